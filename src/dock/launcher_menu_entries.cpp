/*
 * Picks and orders catalogue tiles for menus and scales their icons through one cache shared by
 * the callers of menuIcon.
 */
#include "dock/launcher_menu_entries.h"

#include "dock/menu_name_order.h"

#include <QHash>
#include <algorithm>

namespace launcher_menu {

bool isVisibleApp(const AppInfo& tile, const QSet<QString>& hidden) {
  return !tile.isEmptyIcon && !tile.isFolderTile() && !hidden.contains(tile.path);
}

bool isInsideFolder(const AppInfo& tile, const QList<Folder>& folders) {
  for (const Folder& folder : folders) {
    for (const AppInfo& x : folder.apps) {
      // Skipped before the comparison, so that an empty tile's path never counts as a match.
      if (x.isEmptyIcon) continue;
      if (x.path == tile.path) return true;
      if (!x.isAlias && !tile.isAlias && x.bundleIdentifier && tile.bundleIdentifier &&
          *x.bundleIdentifier == *tile.bundleIdentifier) {
        return true;
      }
    }
  }
  return false;
}

QList<AppInfo> visibleFolderApps(const Folder& folder, const QSet<QString>& hidden) {
  QList<AppInfo> apps;
  for (const AppInfo& app : folder.apps) {
    if (isVisibleApp(app, hidden)) apps.append(app);
  }
  return apps;
}

void sortByMenuNameOrder(QList<AppInfo>& apps) {
  std::stable_sort(apps.begin(), apps.end(),
                   [](const AppInfo& a, const AppInfo& b) { return menuNameOrder(a.displayName(), b.displayName()); });
}

QImage menuIcon(const QImage& image, int side) {
  if (image.isNull()) return {};
  if (image.width() == side && image.height() == side) return image;
  // Icons are shared images: their cache key names them until they change. The cache is
  // bounded by the catalogue's icons and dropped whole when it grows past them.
  static QHash<quint64, QImage> cache;
  // The side sits in the top byte, so one image at 16 and at 32 pixels gets two entries.
  const quint64 key = image.cacheKey() ^ (static_cast<quint64>(side) << 56);
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  // Tested before the insertion, so the cache holds at most 8193 entries.
  if (cache.size() > 8192) cache.clear();
  // A 64 by 32 image at side 16 becomes 16 by 8, not a square.
  QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  cache.insert(key, scaled);
  return scaled;
}

}  // namespace launcher_menu
