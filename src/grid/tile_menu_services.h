#pragma once
// What the tile context menus ask of the multi-selection, the favourites row and the file actions.
// The composition root implements it over the program's objects; tests implement their own.

#include "catalogue/app_info.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>

class AppFileActions;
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

class TileMenuServices {
 public:
  virtual ~TileMenuServices() = default;

  // Multi-selection: true when a selection of two or more tiles holds the tile; a selection that
  // does not hold it is cleared.
  virtual bool showsBulkMenu(const QUuid& appId) = 0;
  // The bulk-actions menu of the current selection, with the folders to offer and the page moves.
  virtual std::shared_ptr<kit::Menu> makeBulkMenu(const QList<TileMenuFolderChoice>& destinations,
                                                  bool includesPageMoves) = 0;
  // The tile whose context menu is open, and its clearing when the menu closes.
  virtual void setContextMenuAppId(const QUuid& appId) = 0;
  virtual void clearContextMenuApp() = 0;

  // Favourites row: an "Add to Favorites" item with its own target, or none when the application
  // cannot be added.
  virtual std::shared_ptr<kit::MenuItem> addToFavoritesItem(const QString& path) = 0;
  // Those of the apps that can still go into the row, and adding apps at an index (clamped to the
  // row, so the largest index appends).
  virtual QList<AppInfo> addableFavorites(const QList<AppInfo>& apps) = 0;
  virtual void addFavoriteApps(const QList<AppInfo>& apps, qsizetype index) = 0;

  // Show in Finder, Get Info and Quick Look.
  virtual AppFileActions& fileActions() = 0;
};
