/*
 * Joins the tile context menus to three helpers: the multi-selection answers for bulk menus and
 * for the tile whose menu is open, the favourites store filters and inserts apps, and the shared
 * action builds the menu item. Nothing is decided or remembered here.
 */
#include "app/program_tile_menus.h"

#include "bars/add_to_favorites_action.h"
#include "bars/favorite_apps_store.h"
#include "dragdrop/app_multi_selection.h"
#include "kit/menu.h"

// The selection and the store are references that must outlive this object. Both shared pointers
// must be non-null, because addToFavoritesItem and fileActions dereference them without a check.
ProgramTileMenuServices::ProgramTileMenuServices(AppMultiSelection& selection, FavoriteAppsStore& favorites,
                                                 std::shared_ptr<AddToFavoritesAction> addToFavorites,
                                                 std::shared_ptr<AppFileActions> fileActions)
    : selection_(selection),
      favorites_(favorites),
      addToFavorites_(std::move(addToFavorites)),
      fileActions_(std::move(fileActions)) {}

// More than a query: the selection prepares itself for a menu on this tile, and its answer picks
// between the bulk and the single menu.
bool ProgramTileMenuServices::showsBulkMenu(const QUuid& appId) { return selection_.prepareContextMenu(appId); }

std::shared_ptr<kit::Menu> ProgramTileMenuServices::makeBulkMenu(const QList<TileMenuFolderChoice>& destinations,
                                                                 bool includesPageMoves) {
  return selection_.makeBulkMenu(destinations, includesPageMoves);
}

void ProgramTileMenuServices::setContextMenuAppId(const QUuid& appId) { selection_.setContextMenuAppId(appId); }

void ProgramTileMenuServices::clearContextMenuApp() { selection_.clearContextMenuApp(); }

std::shared_ptr<kit::MenuItem> ProgramTileMenuServices::addToFavoritesItem(const QString& path) {
  return addToFavorites_->menuItem(path);
}

QList<AppInfo> ProgramTileMenuServices::addableFavorites(const QList<AppInfo>& apps) {
  return favorites_.addableApps(apps);
}

void ProgramTileMenuServices::addFavoriteApps(const QList<AppInfo>& apps, qsizetype index) {
  favorites_.add(apps, index);
}
