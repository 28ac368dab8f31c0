#pragma once
// What the tile context menus ask of the multi-selection and the favourites row. The subsystems
// fill the shared set when they exist; tests fill their own. Until then every entry answers as
// an empty selection and an unavailable favourites row would.

#include "catalogue/app_info.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

namespace kit {
class Menu;
class MenuItem;
}  // namespace kit

// A folder offered by a tile menu: its id and its name, shown verbatim.
struct TileMenuFolderChoice {
  QUuid id;
  QString name;
  friend bool operator==(const TileMenuFolderChoice&, const TileMenuFolderChoice&) = default;
};

struct TileMenuServices {
  // Multi-selection (AppMultiSelection): true when a selection of two or more tiles holds the
  // tile; a selection that does not hold it is cleared.
  std::function<bool(const QUuid& appId)> prepareContextMenu;
  // The bulk-actions menu of the current selection, with the folders to offer and the page moves.
  std::function<std::shared_ptr<kit::Menu>(const QList<TileMenuFolderChoice>& destinations, bool includesPageMoves)>
      makeBulkMenu;
  // The tile whose context menu is open, and its clearing when the menu closes.
  std::function<void(const QUuid& appId)> setContextMenuAppId;
  std::function<void()> clearContextMenuApp;

  // Favourites row (AddToFavoritesAction): an "Add to Favorites" item with its own target, or
  // none when the application cannot be added.
  std::function<std::shared_ptr<kit::MenuItem>(const QString& path)> addToFavoritesMenuItem;

  // Favourites store (FavoriteAppsStore): those of the apps that can still go into the row, and
  // adding apps at an index (clamped to the row, so the largest index appends).
  std::function<QList<AppInfo>(const QList<AppInfo>& apps)> addableFavoriteApps;
  std::function<void(const QList<AppInfo>& apps, qsizetype index)> addFavoriteApps;

  // Calls that answer as the idle subsystem when an entry is not filled in.
  bool showsBulkMenu(const QUuid& appId) const { return prepareContextMenu && prepareContextMenu(appId); }
  std::shared_ptr<kit::MenuItem> addToFavoritesItem(const QString& path) const {
    return addToFavoritesMenuItem ? addToFavoritesMenuItem(path) : nullptr;
  }
  QList<AppInfo> addableFavorites(const QList<AppInfo>& apps) const {
    return addableFavoriteApps ? addableFavoriteApps(apps) : QList<AppInfo>{};
  }
};
TileMenuServices& tileMenuServices();
