#pragma once
// Connects the layout's undo history to the pieces around the grid that it asks: the favourites
// row, the folders bar's reorder, the multi-selection, the drag previews and the folder name field.

class AppMultiSelection;
class FavoriteAppsStore;
class FolderBarReorder;
class GridUndoHistory;

// Fills `history`'s environment from `favorites`, `reorder` and `selection`, the shared drag
// previews and the folder name field.
void installUndoHistoryWiring(GridUndoHistory& history, FavoriteAppsStore& favorites, FolderBarReorder& reorder,
                              AppMultiSelection& selection);
