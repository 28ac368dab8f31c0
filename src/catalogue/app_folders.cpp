// The folder list: loading, saving, ordering and refreshing its applications; and the folder
// tiles that stand for the folders in the full-screen grid.

#include "catalogue/app_manager.h"
#include "catalogue/rejected_value.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"

#include <QCollator>
#include <QElapsedTimer>
#include <algorithm>
#include <climits>

namespace {

void log(const QString& line) { LogManager::shared().log(line); }

// The division drops the fraction, so 1,999,999 ns counts as 1 ms.
qint64 elapsedMs(const QElapsedTimer& t) { return t.nsecsElapsed() / 1000000; }

}  // namespace

// A null id yields a new one. Callers that replace a tile already in the grid pass its id, so the
// tile keeps its identity while its name and icon change.
AppInfo AppManager::makeFolderTile(const Folder& folder, const QUuid& id) {
  AppInfo tile;
  tile.id = id.isNull() ? QUuid::createUuid() : id;
  tile.name = folder.name;
  tile.icon = folder.icon;
  tile.path = folderTilePath(folder.id);
  tile.category = QStringLiteral("Folder");
  return tile;
}

// The path is built from the folder's id and not its name, so renaming a folder leaves the path of
// its tile unchanged.
QString AppManager::folderTilePath(const QUuid& folderId) { return QStringLiteral("folder_") + uuidString(folderId); }

// Returns false, with folders_ untouched, when nothing could be decoded. Otherwise the list is
// set, missing dates are repaired, and it is sorted without a notification before the optional
// refresh.
bool AppManager::loadFolders(bool refresh, bool readIcons) {
  log(QStringLiteral("FOLDERS: Loading saved folders from UserDefaults"));
  const QVariant stored = defaults_.object(foldersKey);
  std::optional<QList<Folder>> decoded;
  // With readIcons false the decoder gets this set, which has no icon source. Applications can
  // then come out without an icon, which refreshFolderApps fills in later for those it does not
  // find in the reference list.
  const RecordImageSources backgroundOnly{{}, settings_.images.folderBackground};
  if (stored.metaType().id() == QMetaType::QByteArray) {
    decoded = decodeFolders(stored.toByteArray(), readIcons ? &settings_.images : &backgroundOnly);
  }
  if (!decoded) {
    // A missing value is just an empty start, but a value that is present and unreadable is handed
    // to unreadableFolders_, which saveFolders asks before it overwrites the key.
    if (stored.isValid()) {
      unreadableFolders_->reject(
          stored, unreadableStoredValueReason(stored, QJsonValue::Array,
                                              QStringLiteral("a folder record lacks a member or holds one of the "
                                                             "wrong type")));
    }
    log(QStringLiteral("FOLDERS: No saved folders found"));
    return false;
  }
  setFolders(*decoded);
  log(QStringLiteral("FOLDERS: Loaded %1 folder(s)").arg(folders_.size()));
  bool repaired = false;
  QList<Folder> list = folders_;
  for (int i = 0; i < list.size(); ++i) {
    // distantPast marks a folder without a real date. It gets its place in the list in seconds
    // after the epoch, so the third folder gets 3, which keeps the dates distinct and in list
    // order.
    if (list[i].createdAt == distantPast()) {
      list[i].createdAt = QDateTime::fromSecsSinceEpoch(i + 1, Qt::UTC);
      repaired = true;
    }
  }
  if (repaired) {
    setFolders(list);
    saveFolders();
  }
  sortFolders(false);
  if (refresh) refreshFolderApps(std::nullopt);
  return true;
}

void AppManager::saveFolders() {
  // Unreadable saved folders that could not be copied aside are the user's only copy of them.
  if (!unreadableFolders_->mayWrite()) return;
  defaults_.set(foldersKey, encodeFolders(folders_));
}

// Returns true when the order really changed, and saves and notifies only then. "Custom" leaves
// the user's order alone; any other option except "NewestFirst" sorts by name.
bool AppManager::sortFolders(bool notify) {
  const QString option = settings_.foldersListSortOption();
  if (option == QLatin1String("Custom") || folders_.isEmpty()) return false;
  QList<QUuid> before;
  for (const Folder& f : folders_) before << f.id;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QList<Folder> sorted = folders_;
  const bool newestFirst = option == QLatin1String("NewestFirst");
  // Each key breaks ties of the other. By name, "mail" and "Mail" compare equal, so the newer
  // comes first; by date, folders of the same moment go by name. Full ties keep their earlier
  // order.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Folder& a, const Folder& b) {
    const int names = collator.compare(a.name, b.name);
    if (newestFirst) {
      if (a.createdAt == b.createdAt) return names < 0;
      return a.createdAt > b.createdAt;
    }
    if (names != 0) return names < 0;
    return a.createdAt > b.createdAt;
  });
  setFolders(sorted);
  QList<QUuid> after;
  for (const Folder& f : folders_) after << f.id;
  if (after == before) return false;
  saveFolders();
  if (notify) kit::notificationCenter().post(QStringLiteral("folderOrderChanged"));
  return true;
}

// Rebuilds the applications of every folder from the given scan, or from the cached list when none
// is given, then their icons, and at last the grid tiles.
void AppManager::refreshFolderApps(const std::optional<QList<AppInfo>>& fresh) {
  log(QStringLiteral("FOLDERS: Refreshing folder app data with fresh apps cache"));
  QList<AppInfo> reference;
  if (fresh) {
    for (AppInfo app : *fresh) {
      // A scan's record takes over the id and custom name already known for its path, so what
      // refers to the application by id still matches after a rescan.
      if (const auto known = currentAppInfo(app.path)) {
        app.id = known->id;
        app.customName = known->customName;
      }
      reference << app;
    }
    // allAppsIncludingHidden starts from this cache, so later refreshes without a scan use these
    // records.
    cachedAllAvailableApps = reference;
  } else {
    reference = allAppsIncludingHidden();
  }
  log(QStringLiteral("FOLDERS: Fresh available apps count (incl hidden)=%1").arg(reference.size()));
  const QSet<QString> hidden = loadHiddenApps();
  QList<Folder> updated;
  for (Folder folder : folders_) {
    QList<AppInfo> apps;
    for (const AppInfo& stored : folder.apps) {
      // An empty tile matches no installed application, so it is copied as it stands to keep the
      // gap in its place.
      if (stored.isEmptyIcon) {
        apps << stored;
        continue;
      }
      // The record found supplies the current data, while the id and custom name stay those stored
      // in the folder. An application that is not found is kept, except an alias, which is
      // dropped.
      if (const auto found = matchSavedApp(stored, reference)) {
        AppInfo app = *found;
        app.id = stored.id;
        app.customName = stored.customName;
        app.name = cachedLocalizedName(found->path).value_or(found->name);
        app.isEmptyIcon = false;
        apps << app;
      } else if (!stored.isAlias) {
        // Kept though the scan did not find it; a start that skipped the icons reads its own now.
        AppInfo kept = stored;
        if (kept.icon.isNull() && settings_.images.icon) kept.icon = settings_.images.icon(kept.path, kept.bundleIdentifier);
        apps << kept;
      }
    }
    folder.apps = apps;
    folder.icon = makeFolderIcon(apps, hidden);
    updated << folder;
  }
  setFolders(updated);
  // The open folder is a copy, so it is read again from the new list to show the refreshed
  // applications.
  if (currentlyOpenFolder_) {
    if (const auto open = findFolder(currentlyOpenFolder_->id, folders_)) setCurrentlyOpenFolder(*open);
  }
  saveFolders();
  // This builds the tiles from folders_, so it has to follow setFolders.
  updateFolderTilesInGrid();
}

// The merged list is written back to the cache, so the next call starts from it and not from
// installedRecords(), unless it is empty.
QList<AppInfo> AppManager::allAppsIncludingHidden() {
  const QList<AppInfo> source = cachedAllAvailableApps.isEmpty() ? installedRecords() : cachedAllAvailableApps;
  QList<AppInfo> merged;
  merged.reserve(source.size());
  for (const AppInfo& app : source) merged << mergedWithCatalogue(app);
  cachedAllAvailableApps = merged;
  return merged;
}

// The hook draws the icon if set; otherwise the plain folder background serves, and without that
// source the result is a null image.
QImage AppManager::makeFolderIcon(const QList<AppInfo>& apps, const QSet<QString>& hidden) const {
  if (hooks_.makeFolderIcon) return hooks_.makeFolderIcon(apps, hidden);
  if (settings_.images.folderBackground) return settings_.images.folderBackground();
  return {};
}

// Adds tiles for folders that have none in the grid; existing tiles are not touched. Compact mode
// shows no folder tiles, so it returns at once.
void AppManager::ensureFolderTilesInGrid() {
  if (settings_.compactMode()) return;
  log(QStringLiteral("FOLDERS: Ensuring all folders are present in grid"));
  QList<Folder> missing;
  for (const Folder& folder : folders_) {
    if (folderTileIndex(folder.id, apps_)) continue;
    log(QStringLiteral("FOLDERS: Found missing folder '") + folder.name + QStringLiteral("' - will add to grid"));
    missing << folder;
  }
  if (missing.isEmpty()) return;
  const QMap<QString, qint64> positions = loadFolderPositions();
  auto savedIndex = [&](const Folder& f) {
    // A folder without a saved position sorts behind all that have one, and is then appended.
    return positions.value(uuidString(f.id), std::numeric_limits<qint64>::max());
  };
  // Ascending order keeps the saved indexes right while inserting. For saved indexes 2 and 5,
  // inserting 2 first leaves the second tile at 5; the other way round, the insertion at 2 would
  // push it to 6.
  std::stable_sort(missing.begin(), missing.end(),
                   [&](const Folder& a, const Folder& b) { return savedIndex(a) < savedIndex(b); });
  QList<AppInfo> apps = apps_;
  for (const Folder& folder : missing) {
    const auto key = uuidString(folder.id);
    const qint64 wanted = positions.contains(key) ? positions.value(key) : apps.size();
    // The position is held within the list: in a grid of 10, a saved 50 becomes 10 and a negative
    // one becomes 0.
    const qint64 index = std::max<qint64>(0, std::min<qint64>(wanted, apps.size()));
    apps.insert(index, makeFolderTile(folder));
    log(QStringLiteral("FOLDERS: Restored folder '") + folder.name + QStringLiteral("' at saved index %1").arg(index));
  }
  setApps(apps);
  const int restored = missing.size();
  kit::mainQueue().async([this, restored] {
    rebuildPages();
    log(QStringLiteral("FOLDERS: Restored %1 missing folder(s); pages=%2").arg(restored).arg(pages_.size()));
  });
}

// Brings the grid in line with folders_ in three cases: compact mode and an empty folder list take
// folder tiles out; otherwise applications held by folders leave the grid and each folder's tile
// is renewed.
void AppManager::updateFolderTilesInGrid() {
  QElapsedTimer timer;
  timer.start();
  const bool compact = settings_.compactMode();
  log(QStringLiteral("FOLDERS: Updating folder apps in main grid (compact=%1)")
          .arg(compact ? QStringLiteral("true") : QStringLiteral("false")));
  if (compact) {
    QList<AppInfo> apps;
    for (const AppInfo& a : apps_) {
      if (!a.isFolderTile()) apps << a;
    }
    setApps(apps);
    // The timer is copied into the queued step, so the logged time includes the wait in the queue
    // as well as the rebuild.
    kit::mainQueue().async([this, timer] {
      rebuildPages();
      log(QStringLiteral("FOLDERS: Compact mode → removed folder icons; pages=%1 in %2 ms")
              .arg(pages_.size())
              .arg(elapsedMs(timer)));
    });
    return;
  }
  if (folders_.isEmpty()) {
    QList<AppInfo> apps;
    for (const AppInfo& a : apps_) {
      if (!a.isFolderTile()) apps << a;
    }
    // Sizes are enough to tell a change here, as the loop can only leave tiles out; without one,
    // the pages are not rebuilt.
    if (apps.size() != apps_.size()) {
      setApps(apps);
      kit::mainQueue().async([this] { rebuildPages(); });
    }
    log(QStringLiteral("FOLDERS: No folders present → skipped updates; pages=%1 in %2 ms")
            .arg(pages_.size())
            .arg(elapsedMs(timer)));
    return;
  }
  QList<AppInfo> copy;
  for (const AppInfo& a : apps_) {
    // Empty tiles and folder tiles are exempt from the folder check, so gaps and the folders
    // themselves stay in the grid.
    if (!a.isEmptyIcon && !a.isFolderTile() && isInAnyFolder(a)) continue;
    copy << a;
  }
  log(QStringLiteral("FOLDERS: Removed %1 app(s) now contained in folders from main grid").arg(apps_.size() - copy.size()));
  for (const Folder& folder : folders_) {
    if (const auto index = folderTileIndex(folder.id, copy)) {
      // Replacing in place keeps the tile's position and id; a folder without a tile gets one at
      // the end.
      copy[*index] = makeFolderTile(folder, copy[*index].id);
    } else {
      copy << makeFolderTile(folder);
    }
  }
  setApps(copy);
  kit::mainQueue().async([this, timer] {
    rebuildPages();
    log(QStringLiteral("FOLDERS: Folder icons updated in grid; folders=%1, pages=%2 in %3 ms")
            .arg(folders_.size())
            .arg(pages_.size())
            .arg(elapsedMs(timer)));
  });
}

void AppManager::removeTilesWithPath(QList<AppInfo>& tiles, const QString& path) {
  tiles.removeIf([&](const AppInfo& a) { return a.path == path; });
}
