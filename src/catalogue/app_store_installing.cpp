// The catalogue's side of App Store installs: the tile shown while an application downloads,
// its end as the installed application or as a cancelled install, and icon replacement by
// bundle identifier; and the renewal of an application's tiles after an install or update.

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"

#include <QFileInfo>

namespace {

void log(const QString& line) { LogManager::shared().log(line); }

// Empty tiles carry paths as well, so the flag is tested first to keep them from passing for an
// application.
bool holdsPath(const AppInfo& tile, const QString& path) { return !tile.isEmptyIcon && tile.path == path; }

// A tile without a bundle identifier matches nothing, not even an empty identifier.
bool holdsBundleIdentifier(const AppInfo& tile, const QString& identifier) {
  return !tile.isEmptyIcon && tile.bundleIdentifier && *tile.bundleIdentifier == identifier;
}

// Replaces, in place, every tile for which `matches` holds by `replace` of it; true when any did.
template <typename Matches, typename Replace>
bool replaceTiles(QList<AppInfo>& tiles, Matches matches, Replace replace) {
  bool any = false;
  for (AppInfo& tile : tiles) {
    if (!matches(tile)) continue;
    tile = replace(tile);
    any = true;
  }
  return any;
}

}  // namespace

// Hidden applications count as present, though they have no tile to find. The lists in memory are
// searched first, and the hidden set is loaded only when they give no match.
bool AppManager::containsApp(const QString& path) const {
  for (const AppInfo& a : apps_) {
    if (holdsPath(a, path)) return true;
  }
  for (const Folder& f : folders_) {
    for (const AppInfo& a : f.apps) {
      if (holdsPath(a, path)) return true;
    }
  }
  return loadHiddenApps().contains(path);
}

// Returns the new tile's id, or nothing when the path is already in the catalogue, in which case
// no state changes. The path also enters installingAppPaths, without which removeInstallingAppTile
// would later ignore it.
std::optional<QUuid> AppManager::addInstallingAppTile(const QString& path, const QString& name, const QImage& icon) {
  if (containsApp(path)) return std::nullopt;
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = name;
  tile.icon = icon;
  tile.path = path;
  tile.category = categoryForAppName(name);
  installingAppPaths.insert(path);
  QList<AppInfo> list = apps_;
  list << tile;
  setApps(list);
  rebuildPages();
  if (!settings_.compactMode()) saveApps();
  log(QStringLiteral("APP STORE PROGRESS: added installing app tile for ") + path);
  return tile.id;
}

// Whether the path exists on disk at this moment decides the outcome: if it does, the tile becomes
// the installed application, otherwise the install counts as cancelled and the tile goes. Paths
// that addInstallingAppTile did not record are ignored.
void AppManager::removeInstallingAppTile(const QString& installingPath) {
  const QString path = installingPath;  // a copy: the caller's string may be the set's own
  if (!installingAppPaths.contains(path)) return;
  // Taken out before any other work, so a second call for the same path stops at the test above.
  installingAppPaths.remove(path);
  if (QFileInfo::exists(path)) {
    // The record is built off the main thread, and the result goes back to the main queue because
    // the tile lists are changed there. Icon caches are pruned before makeAppInfo runs, so that
    // the new record does not start from an icon cached during the download.
    kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([this, path] {
      if (operationHooks.pruneIconCaches) operationHooks.pruneIconCaches(path);
      DiscoveredAppCandidate candidate;
      candidate.sourcePath = path;
      candidate.contentPath = path;
      // For a path such as /apps/Foo.app the item name is Foo.app and the top root /apps.
      candidate.sourceItemName = QFileInfo(path).fileName();
      candidate.topRoot = QFileInfo(path).path();
      const AppInfo fresh = makeAppInfo(candidate);
      kit::mainQueue().async([this, path, fresh] {
        // Called for each matching tile with its current state, so the id and custom name are
        // those at the time of replacement, not those from when the background work began.
        // Everything else comes from the fresh record or keeps its default.
        finishInstallingAppTile(path, [&](const AppInfo& current) {
          AppInfo tile;
          tile.id = current.id;
          tile.customName = current.customName;
          tile.name = fresh.name;
          tile.icon = fresh.icon;
          tile.bundleIdentifier = fresh.bundleIdentifier;
          tile.category = fresh.category;
          tile.path = path;
          return tile;
        });
        cachedAllAvailableApps.clear();
        if (!settings_.compactMode()) saveApps();
        // Saved in compact mode too, since the tile may have been moved into a folder while it was
        // downloading.
        saveFolders();
        if (operationHooks.showUpdateDots && operationHooks.showUpdateDots() && operationHooks.refreshUpdateDots) {
          operationHooks.refreshUpdateDots();
        }
        log(QStringLiteral("APP STORE PROGRESS: installed app tile updated for ") + path);
      });
    });
    return;
  }
  QList<AppInfo> grid = apps_;
  removeTilesWithPath(grid, path);
  setApps(grid);
  QList<Folder> list = folders_;
  for (Folder& f : list) removeTilesWithPath(f.apps, path);
  setFolders(list);
  // The open folder is held as a separate copy, so the change to folders_ does not reach it and it
  // must be edited as well.
  if (currentlyOpenFolder_) {
    Folder open = *currentlyOpenFolder_;
    removeTilesWithPath(open.apps, path);
    setCurrentlyOpenFolder(open);
  }
  rebuildPages();
  // Losing a tile can leave fewer pages than before, so the current page is checked against the
  // rebuilt ones.
  clampCurrentPage();
  if (!settings_.compactMode()) saveApps();
  saveFolders();
  log(QStringLiteral("APP STORE PROGRESS: removed tile of cancelled install ") + path);
}

// Applies the maker to the grid, the folders and the open folder's copy, wherever a tile holds the
// path. The maker is used only during the call, so it may capture locals by reference. Saving is
// left to the caller.
void AppManager::finishInstallingAppTile(const QString& path, const std::function<AppInfo(const AppInfo&)>& maker) {
  const auto matches = [&](const AppInfo& t) { return holdsPath(t, path); };
  QList<AppInfo> grid = apps_;
  replaceTiles(grid, matches, maker);
  setApps(grid);
  QList<Folder> list = folders_;
  for (Folder& f : list) replaceTiles(f.apps, matches, maker);
  setFolders(list);
  if (currentlyOpenFolder_) {
    Folder open = *currentlyOpenFolder_;
    replaceTiles(open.apps, matches, maker);
    setCurrentlyOpenFolder(open);
  }
  // While page rebuilds are held the lists still change, but the pages keep their old content
  // until something else rebuilds them.
  if (!holdsPageRebuilds_) rebuildPages();
  setLastUpdateTime(kit::clock().now());
}

// Compares QImage cache keys, not pixels. Copies of one image share a key, while the same picture
// decoded twice has two, so a true result does not prove that the icons look different.
bool AppManager::iconNeedsReplacing(const QString& bundleIdentifier, const QImage& icon) const {
  const auto differs = [&](const AppInfo& t) {
    return holdsBundleIdentifier(t, bundleIdentifier) && t.icon.cacheKey() != icon.cacheKey();
  };
  for (const AppInfo& a : apps_) {
    if (differs(a)) return true;
  }
  for (const Folder& f : folders_) {
    for (const AppInfo& a : f.apps) {
      if (differs(a)) return true;
    }
  }
  if (currentlyOpenFolder_) {
    for (const AppInfo& a : currentlyOpenFolder_->apps) {
      if (differs(a)) return true;
    }
  }
  return false;
}

// On the main thread the icon is replaced before this returns; from another thread the call is
// queued, with its own copies of the arguments.
void AppManager::replaceIconOnMain(const QString& bundleIdentifier, const QImage& icon) {
  if (kit::mainQueue().isMainThread()) {
    replaceIcon(bundleIdentifier, icon);
    return;
  }
  kit::mainQueue().async([this, bundleIdentifier, icon] { replaceIcon(bundleIdentifier, icon); });
}

// Every tile with the identifier changes, so two installed copies of one application both get the
// icon.
void AppManager::replaceIcon(const QString& bundleIdentifier, const QImage& icon) {
  const auto matches = [&](const AppInfo& t) { return holdsBundleIdentifier(t, bundleIdentifier); };
  const auto withIcon = [&](const AppInfo& t) {
    AppInfo copy = t;
    copy.icon = icon;
    return copy;
  };
  QList<AppInfo> grid = apps_;
  replaceTiles(grid, matches, withIcon);
  setApps(grid);
  QList<Folder> list = folders_;
  for (Folder& f : list) replaceTiles(f.apps, matches, withIcon);
  setFolders(list);
  // This cache is edited in place rather than cleared, so that it keeps its content and still
  // shows the new icon.
  replaceTiles(cachedAllAvailableApps, matches, withIcon);
  if (currentlyOpenFolder_) {
    Folder open = *currentlyOpenFolder_;
    replaceTiles(open.apps, matches, withIcon);
    setCurrentlyOpenFolder(open);
  }
  if (!holdsPageRebuilds_) rebuildPages();
  setLastUpdateTime(kit::clock().now());
}

void AppManager::refreshAppTile(const QString& path, const QImage& icon) {
  const auto matches = [&](const AppInfo& t) { return holdsPath(t, path); };
  const auto renewed = [&](const AppInfo& t) {
    AppInfo tile = t;
    // A new id makes the renewed tile a different one to whatever tells tiles apart by id; the
    // name, custom name and path stay.
    tile.id = QUuid::createUuid();
    tile.isEmptyIcon = false;
    tile.icon = icon;
    return tile;
  };
  QList<AppInfo> grid = apps_;
  replaceTiles(grid, matches, renewed);
  setApps(grid);
  QList<Folder> list = folders_;
  for (Folder& f : list) replaceTiles(f.apps, matches, renewed);
  setFolders(list);
  if (currentlyOpenFolder_) {
    Folder open = *currentlyOpenFolder_;
    replaceTiles(open.apps, matches, renewed);
    setCurrentlyOpenFolder(open);
  }
  if (!holdsPageRebuilds_) rebuildPages();
  setLastUpdateTime(kit::clock().now());
}
