#pragma once
// The folders bar and the favourites row: the favourites store's start, undo and hidden apps, the
// menus' "Add to Favorites", the drags' favourites and folder-bar targets, the input hub's bars
// and the grid's keyboard, and the views the main grid stacks in its column.

#include "grid/paged_grid_view.h"

#include <memory>

class AddToFavoritesAction;
class AppManager;
class LauncherListTransfers;
struct MainGridTileServices;
class FavoriteAppsStore;
class SettingsManager;
class TileMenuServices;

// The menus' "Add to Favorites", answering from `settings`, `catalogue` and `store`.
std::shared_ptr<AddToFavoritesAction> makeAddToFavoritesAction(SettingsManager& settings, AppManager& catalogue,
                                                               FavoriteAppsStore& store);
// Returns the "Add to Favorites" it gave the multi-selection's menu, for the tile menus.
std::shared_ptr<AddToFavoritesAction> installBarsWiring(SettingsManager& settings, AppManager& catalogue);
// The grid's bars (its favourites row and folders bar) and the keyboard's favourites; the row's
// tile menus ask `tileMenus`.
void fillGridBarServices(PagedGridView::Services& services, SettingsManager& settings, AppManager& catalogue,
                         std::shared_ptr<TileMenuServices> tileMenus,
                         std::shared_ptr<LauncherListTransfers> listTransfers,
                         std::shared_ptr<const MainGridTileServices> tiles);
// The keyboard's reach into the row once the grid exists.
void connectGridBars(PagedGridView& grid);
