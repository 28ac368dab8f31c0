#pragma once
// Connects the multi-selection to the main grid's tiles and pages, the folder view, the tile
// menus and the grid editing: the seams those fill with the selection's answers.

class AppMultiSelection;
struct FolderPageServices;
struct MainGridPagingServices;
struct MainGridTileServices;

void installMultiSelectionSeams(AppMultiSelection& selection, MainGridTileServices& tiles);
// An open folder's rubber band and page changes select and clear through `selection`.
void fillFolderPageSelection(AppMultiSelection& selection, FolderPageServices& folder);
// The main grid's rubber band (and that of the compact window's open folder) selects through
// `selection`, with the grid's window frames.
void fillMainGridPagingSelection(AppMultiSelection& selection, MainGridPagingServices& paging);
