// Finding a saved tile's application among the scanned ones, lookups over the catalogue, and
// the bookkeeping that reopens a folder after a launch from it.

#include "catalogue/app_manager.h"
#include "kit/backend.h"

#include <QCollator>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

// Gives the lower-case file name without its last extension, so "/Applications/Foo 2.1.app"
// becomes "foo 2.1". A path ending in a slash has no file name and gives an empty string.
QString baseName(const QString& path) {
  return QFileInfo(QUrl::fromLocalFile(path).path()).completeBaseName().trimmed().toLower();
}

// Lower ranks are preferred. The slash added to each prefix keeps a sibling such as
// "/Applications2/Foo.app" from counting as "/Applications".
int locationRank(const QString& path) {
  if (path.startsWith(kit::paths().system(QStringLiteral("/Applications")) + QLatin1Char('/'))) return 0;
  if (path.startsWith(kit::paths().system(QStringLiteral("/System/Applications")) + QLatin1Char('/'))) return 1;
  return 2;
}

}  // namespace

// Looks for an exact path, first among the top-level tiles and then inside folders, so a top-level
// record wins when both hold the path.
std::optional<AppInfo> AppManager::currentAppInfo(const QString& path) const {
  for (const AppInfo& a : apps_) {
    if (a.path == path) return a;
  }
  for (const Folder& f : folders_) {
    for (const AppInfo& a : f.apps) {
      if (a.path == path) return a;
    }
  }
  return std::nullopt;
}

// Location decides first, then the shorter path, and the collator only settles paths of equal
// length. Within one root, "Foo.app" therefore comes before "Utilities/Foo.app".
bool AppManager::preferredCandidateOrder(const AppInfo& a, const AppInfo& b) {
  const int ra = locationRank(a.path);
  const int rb = locationRank(b.path);
  if (ra != rb) return ra < rb;
  if (a.path.size() == b.path.size()) {
    QCollator collator;
    return collator.compare(a.path, b.path) < 0;
  }
  return a.path.size() < b.path.size();
}

std::optional<AppInfo> AppManager::preferredCandidate(QList<AppInfo> candidates) {
  if (candidates.isEmpty()) return std::nullopt;
  if (candidates.size() == 1) return candidates.first();
  std::stable_sort(candidates.begin(), candidates.end(), &AppManager::preferredCandidateOrder);
  return candidates.first();
}

// Tries evidence from strongest to weakest: path, bundle identifier, file name, then name. Each
// step runs only when the ones before it settled nothing.
std::optional<AppInfo> AppManager::matchSavedApp(const AppInfo& saved, const QList<AppInfo>& scanned) {
  if (saved.isEmptyIcon || saved.isFolderTile()) return std::nullopt;
  QList<AppInfo> candidates;
  for (const AppInfo& a : scanned) {
    // An alias and a real application never stand in for each other, even when every other detail
    // agrees.
    if (a.isAlias == saved.isAlias) candidates << a;
  }
  for (const AppInfo& a : candidates) {
    if (a.path == saved.path) return a;
  }
  if (saved.bundleIdentifier && !saved.bundleIdentifier->isEmpty()) {
    QList<AppInfo> same;
    for (const AppInfo& a : candidates) {
      if (a.bundleIdentifier && *a.bundleIdentifier == *saved.bundleIdentifier) same << a;
    }
    // Several copies may share an identifier, so this step ranks them, while the two weaker steps
    // below accept only a single hit.
    if (!same.isEmpty()) return preferredCandidate(same);
  }
  const QString savedBase = baseName(saved.path);
  if (!savedBase.isEmpty()) {
    QList<AppInfo> same;
    for (const AppInfo& a : candidates) {
      const QString base = baseName(a.path);
      // A prefix counts in either direction, so a saved "photo" finds "photo 2". If "photo booth"
      // was scanned as well, there are two hits and the choice passes to the name comparison.
      if (base == savedBase || base.startsWith(savedBase) || savedBase.startsWith(base)) same << a;
    }
    if (same.size() == 1) return same.first();
  }
  const QString savedName = saved.name.trimmed().toLower();
  if (!savedName.isEmpty()) {
    QList<AppInfo> same;
    for (const AppInfo& a : candidates) {
      if (a.name.trimmed().toLower() == savedName) same << a;
    }
    if (same.size() == 1) return same.first();
  }
  return std::nullopt;
}

bool AppManager::folderHoldsAppPath(const Folder& folder, const AppInfo& app) {
  return std::any_of(folder.apps.cbegin(), folder.apps.cend(), [&](const AppInfo& a) { return a.path == app.path; });
}

QList<AppInfo> AppManager::visibleAppsInFolder(const QUuid& folderId) const {
  const auto folder = findFolder(folderId, folders_);
  if (!folder) return {};
  const QSet<QString> hidden = loadHiddenApps();
  QList<AppInfo> out;
  for (const AppInfo& a : folder->apps) {
    if (!hidden.contains(a.path)) out << a;
  }
  return out;
}

bool AppManager::isInAnyFolder(const AppInfo& app) const { return isHeldByAnyFolder(app, folders_); }

// Takes the folder list as an argument, so it can also judge a list that is not stored in
// folders_.
bool AppManager::isHeldByAnyFolder(const AppInfo& app, const QList<Folder>& folders) {
  for (const Folder& folder : folders) {
    for (const AppInfo& f : folder.apps) {
      if (f.isEmptyIcon) continue;
      if (f.path == app.path) return true;
      // Another copy of the same application counts as held even at a different path. An alias is
      // held only through its own path.
      if (!f.isAlias && !app.isAlias && f.bundleIdentifier && app.bundleIdentifier &&
          *f.bundleIdentifier == *app.bundleIdentifier) {
        return true;
      }
    }
  }
  return false;
}

// Returns before the pages are rebuilt, as the work is queued. The clamp follows the rebuild
// because the page count may have changed.
void AppManager::repaginateOnMain() {
  kit::mainQueue().async([this] {
    rebuildPages();
    applyPageStoreAfterRepaginate();
    clampCurrentPage();
    setLastUpdateTime(kit::clock().now());
  });
}

void AppManager::recordFolderAppLaunch(const AppInfo& app) {
  lastAppLaunchedFromFolder = app;
  lastFolderAppLaunchTime = kit::clock().now();
  folderNeedsRefreshOnNewWindow = true;
  // Stays empty when no folder is open, and shouldReopenFolderOnNewWindow then answers false.
  folderToRefreshOnNewWindow = currentlyOpenFolder_;
}

// Only asks and changes nothing. A launch 9,999 ms ago still qualifies, one 10,000 ms ago does
// not.
bool AppManager::shouldReopenFolderOnNewWindow() const {
  return folderNeedsRefreshOnNewWindow && lastFolderAppLaunchTime && folderToRefreshOnNewWindow &&
         lastFolderAppLaunchTime->msecsTo(kit::clock().now()) < 10000;
}

void AppManager::reopenFolderForNewWindow() {
  if (!folderToRefreshOnNewWindow) return;
  // Copied first, because clearFolderLaunchState empties the optional it comes from.
  Folder folder = *folderToRefreshOnNewWindow;
  clearFolderLaunchState();
  folder.icon = makeFolderIcon(folder.apps, loadHiddenApps());
  QList<Folder> list = folders_;
  // The remembered folder replaces the stored one with the same id, or is appended if that folder
  // has gone since the launch.
  if (const auto index = indexOfFolderWithId(folder.id, list)) {
    list[*index] = folder;
  } else {
    list << folder;
  }
  setFolders(list);
  setCurrentlyOpenFolder(folder);
  updateFolderTilesInGrid();
}

void AppManager::clearFolderLaunchState() {
  lastAppLaunchedFromFolder.reset();
  lastFolderAppLaunchTime.reset();
  folderToRefreshOnNewWindow.reset();
  folderNeedsRefreshOnNewWindow = false;
}
