#pragma once
// Connects the multi-selection to the main grid's tiles and pages, the folder view, the tile
// menus and the grid editing: the seams those fill with the selection's answers.

class AppManager;
class AppMultiSelection;

void installMultiSelectionSeams(AppMultiSelection& selection, AppManager& catalogue);
