// Hidden applications: the stored set with the system launcher merged in after system
// updates, and the operations that hide and unhide and keep the grid and folders in line.

#include "catalogue/app_bundle.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"

namespace {

// A QSet has no fixed order, so sorting makes equal sets give the same stored array.
QVariant toStoredArray(const QSet<QString>& set) {
  QStringList list(set.cbegin(), set.cend());
  list.sort();
  return QVariant(list);
}

}  // namespace

// The launcher's path depends on the system's major version: 25 gives Launchpad.app, 26 gives
// Apps.app.
QSet<QString> AppManager::defaultHiddenLauncherPaths() {
  const auto version = kit::backend().systemInfo().compatibilityVersion;
  return {kit::paths().system(version.major >= 26 ? QStringLiteral("/System/Applications/Apps.app")
                                                  : QStringLiteral("/System/Applications/Launchpad.app"))};
}

// Although const, this can write to the defaults. With no stored set it stores and returns the
// launcher default. With a stored version equal to the current one it returns the set unchanged.
// Otherwise it adds the launcher default and records the new version.
QSet<QString> AppManager::loadHiddenApps() const {
  const auto stored = defaults_.stringArray(hiddenAppsKey);
  const QString current = kit::backend().systemInfo().compatibilityVersion.toString();
  const auto storedVersion = defaults_.typedString(QStringLiteral("lastKnownOSVersion"));
  if (!stored) {
    const QSet<QString> defaults = defaultHiddenLauncherPaths();
    defaults_.set(hiddenAppsKey, toStoredArray(defaults));
    defaults_.set(QStringLiteral("lastKnownOSVersion"), current);
    return defaults;
  }
  const QSet<QString> set(stored->cbegin(), stored->cend());
  if (storedVersion && *storedVersion == current) return set;
  // The union means a launcher the user had unhidden is hidden again after a version change; the
  // other choices are kept. A missing stored version counts as a change too.
  const QSet<QString> merged = set | defaultHiddenLauncherPaths();
  defaults_.set(hiddenAppsKey, toStoredArray(merged));
  defaults_.set(QStringLiteral("lastKnownOSVersion"), current);
  LogManager::shared().log(QStringLiteral("HIDDEN APPS: OS changed from %1 to %2; kept %3 hidden, merged launcher defaults")
                               .arg(storedVersion.value_or(QStringLiteral("nil")), current)
                               .arg(set.size()));
  return merged;
}

void AppManager::removeHiddenTilesFromGrid(const QSet<QString>& paths) {
  QList<AppInfo> apps;
  for (const AppInfo& a : apps_) {
    // Folder and empty tiles stay even if their path is in the set, so this removes applications
    // alone.
    if (!a.isEmptyIcon && !a.isFolderTile() && paths.contains(a.path)) continue;
    apps << a;
  }
  setApps(apps);
  rebuildPages();
}

// Works on the difference between the stored set and the new one. From {A, B} to {B, C}, C is
// newly hidden and A newly unhidden, while B is left alone.
void AppManager::setHiddenApps(const QSet<QString>& hidden) {
  // The old set must be read before the write below, or both differences would come out empty.
  const QSet<QString> old = loadHiddenApps();
  const QSet<QString> newlyHidden = hidden - old;
  const QSet<QString> newlyUnhidden = old - hidden;
  defaults_.set(hiddenAppsKey, toStoredArray(hidden));
  if (hooks_.removeFavoriteSlots) hooks_.removeFavoriteSlots(newlyHidden);
  // Applications that changed either way leave their folders. Newly unhidden ones are not put back
  // into a folder here; loadApps runs for them further down.
  const bool foldersChanged = removeAppsFromFolders(newlyHidden | newlyUnhidden, hidden);
  recentlyUnhiddenAppPaths |= newlyUnhidden;
  if (!newlyHidden.isEmpty()) {
    removeHiddenTilesFromGrid(newlyHidden);
    saveApps();
  }
  if (foldersChanged) {
    refreshFolderTiles();
    updateFolderTilesInGrid();
  }
  if (!newlyUnhidden.isEmpty()) loadApps(false);
  clampCurrentPage();
  // This reads the hidden set from the defaults again, so it depends on the new set having been
  // stored above.
  removeFoldersWithoutVisibleApps();
  kit::notificationCenter().post(QStringLiteral("HotCornersSettingsChanged"));
}

// Returns true when at least one folder lost an application; otherwise nothing is set or saved.
bool AppManager::removeAppsFromFolders(const QSet<QString>& changed, const QSet<QString>& hidden) {
  if (changed.isEmpty() || folders_.isEmpty()) return false;
  QList<Folder> list = folders_;
  bool any = false;
  for (Folder& folder : list) {
    QList<AppInfo> filtered;
    for (const AppInfo& a : folder.apps) {
      if (!changed.contains(a.path)) filtered << a;
    }
    // Filtering can only shorten the list, so an equal size means this folder is unchanged and
    // keeps its icon.
    if (filtered.size() == folder.apps.size()) continue;
    folder.apps = filtered;
    folder.icon = makeFolderIcon(filtered, hidden);
    if (currentlyOpenFolder_ && currentlyOpenFolder_->id == folder.id) setCurrentlyOpenFolder(folder);
    any = true;
  }
  if (!any) return false;
  setFolders(list);
  saveFolders();
  return true;
}

void AppManager::toggleHidden(const QString& path) {
  // The set is read when the step runs, so toggles queued in one turn build on each other.
  QPointer<AppManager> self(this);
  kit::mainQueue().async([self, path] {
    // The manager may be gone by the time the queued step runs; the QPointer is then null.
    if (!self) return;
    QSet<QString> set = self->loadHiddenApps();
    if (set.contains(path)) {
      set.remove(path);
    } else {
      set.insert(path);
    }
    // The undo step is opened before the change, while the grid, folders and stored set are still
    // in their old state.
    if (self->hooks_.undoBeginChange) self->hooks_.undoBeginChange();
    self->setHiddenApps(set);
  });
}

// Adds to the stored set and takes nothing out of it. One match is enough: the bundle's name, the
// application's name, a fixed path or the bundle identifier.
void AppManager::hideSystemLauncherApps(const QList<AppInfo>& apps) {
  QSet<QString> set = loadHiddenApps();
  const QStringList fixed = {QStringLiteral("/System/Applications/Launchpad.app"),
                             QStringLiteral("/Applications/Launchpad.app"),
                             QStringLiteral("/System/Applications/Apps.app")};
  for (const AppInfo& a : apps) {
    // The bundle's own name, so "/Applications/SetApps.app" is not taken for the launcher.
    const QString bundleName = a.path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    bool launcher = bundleName == QLatin1String("Launchpad.app") || a.name == QLatin1String("Launchpad") ||
                    bundleName == QLatin1String("Apps.app") || a.name == QLatin1String("Apps");
    for (const QString& p : fixed) launcher |= a.path == kit::paths().system(p);
    // The identifier still finds a launcher whose bundle was renamed or moved.
    launcher |= bundleIdentifierAt(a.path) == QStringLiteral("com.apple.launchpad.launcher");
    if (launcher) set.insert(a.path);
  }
  setHiddenApps(set);
}

// Puts back a whole set without working out differences, so unlike setHiddenApps it does not take
// changed applications out of folders or reload any.
void AppManager::restoreHiddenApps(const QSet<QString>& hidden) {
  defaults_.set(hiddenAppsKey, toStoredArray(hidden));
  // The stored set has to be written first, because the folder icons are drawn with the set
  // loadHiddenApps returns.
  refreshFolderTiles();
  removeHiddenTilesFromGrid(hidden);
  clampCurrentPage();
  removeFoldersWithoutVisibleApps();
  saveApps();
}

// Redraws every folder icon and copies it to the folder's tile, keeping the tile's id. A folder
// without a tile gets none here; ensureFolderTilesInGrid and updateFolderTilesInGrid add them.
// Folders and grid are both saved.
void AppManager::refreshFolderTiles() {
  const QSet<QString> hidden = loadHiddenApps();
  QList<Folder> list = folders_;
  QList<AppInfo> apps = apps_;
  for (Folder& folder : list) {
    folder.icon = makeFolderIcon(folder.apps, hidden);
    if (const auto index = folderTileIndex(folder.id, apps)) apps[*index] = makeFolderTile(folder, apps[*index].id);
  }
  setFolders(list);
  setApps(apps);
  rebuildPages();
  saveFolders();
  saveApps();
}

// Empty tiles do not count as visible, so a folder with one hidden application and two empty tiles
// is removed, as is a folder with nothing in it.
void AppManager::removeFoldersWithoutVisibleApps() {
  const QSet<QString> hidden = loadHiddenApps();
  // The folders are collected first, so a deleteFolder hook that changes folders_ does not disturb
  // the loop over it.
  QList<Folder> collected;
  for (const Folder& folder : folders_) {
    const bool anyVisible = std::any_of(folder.apps.cbegin(), folder.apps.cend(), [&](const AppInfo& a) {
      return !a.isEmptyIcon && !hidden.contains(a.path);
    });
    if (!anyVisible) collected << folder;
  }
  for (const Folder& folder : collected) {
    if (currentlyOpenFolder_ && currentlyOpenFolder_->id == folder.id) {
      // The notification is queued while the open folder is cleared at once, so its observers run
      // after the state has changed.
      kit::mainQueue().async([] { kit::notificationCenter().post(QStringLiteral("closeFolder")); });
      setCurrentlyOpenFolder(std::nullopt);
    }
    if (hooks_.deleteFolder) hooks_.deleteFolder(folder);
  }
}
