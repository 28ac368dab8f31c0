#pragma once
// The "Add to Favorites" item of the tile and multi-selection menus: offered only where the
// favourites row exists (compact launcher style with the row switched on), enabled while one of
// its apps can still join the row, and appending the addable ones in order. The item carries its
// apps as the list of their paths, resolved again when it is chosen.

#include "catalogue/app_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kit {
class MenuItem;
}
class FavoriteAppsStore;

class AddToFavoritesAction : public std::enable_shared_from_this<AddToFavoritesAction> {
 public:
  struct Environment {
    std::function<bool()> isAvailable;  // compactMode, macOSLauncherStyle and showFavoriteAppsRow
    std::function<QList<AppInfo>()> allAvailableApps;
    FavoriteAppsStore* store = nullptr;
  };

  // Made shared: the items it makes reach it weakly when chosen.
  static std::shared_ptr<AddToFavoritesAction> make(Environment environment);

  bool isAvailable() const;
  // For each path in order, the first available app with that path; paths without one are skipped.
  QList<AppInfo> apps(const QStringList& paths) const;
  std::shared_ptr<kit::MenuItem> menuItems(const QList<AppInfo>& apps, const QString& title);
  std::shared_ptr<kit::MenuItem> menuItem(const QString& path);
  // The item's action: the addable apps of its represented paths go to the end of the row.
  void add(const kit::MenuItem& sender);

 private:
  explicit AddToFavoritesAction(Environment environment) : env_(std::move(environment)) {}

  Environment env_;
};
