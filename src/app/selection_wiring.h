#pragma once
// Connects the multi-selection to the main grid's tiles and pages, the folder view, the tile
// menus and the grid editing: the seams those fill with the selection's answers.

class AppMultiSelection;
struct FolderPageServices;

void installMultiSelectionSeams(AppMultiSelection& selection);
// An open folder's rubber band and page changes select and clear through `selection`.
void fillFolderPageSelection(AppMultiSelection& selection, FolderPageServices& folder);
