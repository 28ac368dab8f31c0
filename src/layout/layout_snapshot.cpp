// Signatures of layout snapshots and writing a snapshot back into the catalogue.

#include "layout/layout_snapshot.h"

#include "kit/backend.h"
#include "kit/user_defaults.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <algorithm>

// A tile without a custom name and one with an empty custom name give the same line, the path
// followed by a bare "|".
QString snapshotTileLine(const AppInfo& tile) { return tile.path + QLatin1Char('|') + tile.customName.value_or(QString()); }

// The lines follow list order, so moving a tile changes the signature even when the same tiles
// remain. Each folder writes a heading line before its tiles, which tells a tile in one folder
// from the same tile in the next.
QStringList layoutSignature(const QList<AppInfo>& apps, const QList<Folder>& folders, const QSet<QString>& hidden,
                            const AppGridPageStore::ModeLayouts& mainLayouts,
                            const AppGridPageStore::FolderLayouts& folderLayouts,
                            const QList<FavoriteSlot>& favoriteSlots, FoldersListSortOption sortOption) {
  QStringList lines;
  for (const AppInfo& tile : apps) lines.append(snapshotTileLine(tile));
  for (const Folder& folder : folders) {
    lines.append(QStringLiteral("folder ") + uuidString(folder.id) + QLatin1Char(' ') + folder.name);
    for (const AppInfo& tile : folder.apps) lines.append(snapshotTileLine(tile));
  }
  lines.append(QStringLiteral("hidden"));
  // A set has no stable iteration order. Without the sort, two equal sets of hidden paths could
  // give different signatures.
  QStringList hiddenPaths(hidden.cbegin(), hidden.cend());
  std::sort(hiddenPaths.begin(), hiddenPaths.end());
  lines += hiddenPaths;
  lines += AppGridPageStore::signatureLines(mainLayouts, folderLayouts);
  lines += favoritesUndoSignatureLines(favoriteSlots);
  lines.append(QStringLiteral("foldersSort ") + rawValue(sortOption));
  return lines;
}

// A folder's tile on the grid is tied to its folder only by its path, "folder_" plus the folder's
// id.
bool AppManager::isTileOfFolder(const Folder& folder, const AppInfo& tile) {
  return tile.path == QStringLiteral("folder_") + uuidString(folder.id);
}

// Works out the restored folders and grid in local lists first, then writes hidden apps, page
// layouts, folders and tiles, and finally rebuilds, saves and announces. Folders are settled
// before the grid because folder tiles take their name and icon from them.
void AppManager::restoreLayoutSnapshot(const LayoutSnapshot& snapshot, const SnapshotRestoreSteps& steps) {
  // Current records by path, the first occurrence winning.
  QHash<QString, AppInfo> current;
  // Grid records come before those in folders, so the grid's record wins when a path stands in
  // both.
  QList<AppInfo> currentRecords = apps_;
  for (const Folder& folder : folders_) currentRecords += folder.apps;
  for (const AppInfo& record : currentRecords) {
    if (!current.contains(record.path)) current.insert(record.path, record);
  }

  // An application is dropped when its file is gone, unless it is being installed, since its path
  // may not exist yet. Empty tiles and folder tiles have no file to check.
  const auto survives = [this](const AppInfo& tile) {
    return tile.isEmptyIcon || tile.isFolderTile() || installingAppPaths.contains(tile.path) ||
           QFileInfo::exists(tile.path);
  };
  // An application keeps the snapshot's id and custom name on its current record.
  const auto refreshed = [&current](const AppInfo& tile) {
    // Empty and folder tiles pass through unchanged, and so does an application that the catalogue
    // no longer holds: it comes back with the snapshot's own record.
    if (tile.isEmptyIcon || tile.isFolderTile()) return tile;
    const auto it = current.constFind(tile.path);
    if (it == current.cend()) return tile;
    AppInfo record = *it;
    record.id = tile.id;
    record.customName = tile.customName;
    return record;
  };

  QList<Folder> restoredFolders;
  for (const Folder& saved : snapshot.folders) {
    Folder folder = saved;
    folder.apps.clear();
    for (const AppInfo& tile : saved.apps) {
      if (survives(tile)) folder.apps.append(refreshed(tile));
    }
    const bool anyApp =
        std::any_of(folder.apps.cbegin(), folder.apps.cend(), [](const AppInfo& a) { return !a.isEmptyIcon; });
    // A folder left with nothing but empty tiles is not restored; its grid tile is dropped further
    // down for want of a folder.
    if (!anyApp) continue;
    // The saved icon still fits when no tile was lost; otherwise it is composed again from the
    // tiles that remain.
    if (folder.apps.size() != saved.apps.size()) folder.icon = makeFolderIcon(folder.apps, snapshot.hiddenApps);
    // The current name wins over the saved one, so going back to an older arrangement does not
    // take back a folder rename.
    if (const auto existing = findFolder(folder.id, folders_)) folder.name = existing->name;
    restoredFolders.append(folder);
  }

  QList<AppInfo> restoredApps;
  for (const AppInfo& tile : snapshot.apps) {
    if (!survives(tile)) continue;
    if (tile.isFolderTile()) {
      const auto folder = std::find_if(restoredFolders.cbegin(), restoredFolders.cend(),
                                       [&tile](const Folder& f) { return isTileOfFolder(f, tile); });
      if (folder == restoredFolders.cend()) continue;
      // The folder tile is built anew with the saved id and path, so it shows the folder's present
      // name and icon rather than those saved with the tile.
      AppInfo folderTile;
      folderTile.id = tile.id;
      folderTile.path = tile.path;
      folderTile.name = folder->name;
      folderTile.icon = folder->icon;
      folderTile.category = QStringLiteral("Folder");
      restoredApps.append(folderTile);
    } else {
      restoredApps.append(refreshed(tile));
    }
  }

  // Applications the snapshot does not know (installed since) stay, at the end of the grid.
  QSet<QString> snapshotPaths = snapshot.hiddenApps;
  for (const AppInfo& tile : snapshot.apps) snapshotPaths.insert(tile.path);
  for (const Folder& folder : snapshot.folders) {
    for (const AppInfo& tile : folder.apps) snapshotPaths.insert(tile.path);
  }
  for (const AppInfo& record : currentRecords) {
    // The path set started from the snapshot's hidden applications, so one that was hidden then is
    // not taken for a new one and put on the grid.
    if (record.isEmptyIcon || record.isFolderTile() || snapshotPaths.contains(record.path)) continue;
    snapshotPaths.insert(record.path);  // one tile per path, as step one keeps one record per path
    restoredApps.append(current.value(record.path));
  }

  QStringList hidden(snapshot.hiddenApps.cbegin(), snapshot.hiddenApps.cend());
  hidden.sort();
  // Stored before the catalogue's lists are replaced and the pages rebuilt further down.
  defaults_.set(hiddenAppsKey, QVariant(hidden));

  AppGridPageStore* store = AppGridPageStore::forCatalogue(*this);
  if (store) store->restoreSnapshot(snapshot.store.main, snapshot.store.folders);

  const auto idsOf = [](const QList<Folder>& list) {
    QList<QUuid> ids;
    for (const Folder& f : list) ids.append(f.id);
    return ids;
  };
  // Compared here because setFolders replaces folders_; afterwards the two lists could no longer
  // differ.
  const bool folderOrderChanged = idsOf(folders_) != idsOf(restoredFolders);

  if (steps.setFoldersListSortOption) steps.setFoldersListSortOption(snapshot.foldersSortOption);

  setFolders(restoredFolders);
  setApps(restoredApps);

  // An open folder is switched to its restored copy, or closed when the restore dropped it. The
  // close announcement waits for the next turn of the main queue, and the guarded pointer covers a
  // catalogue destroyed before then.
  if (currentlyOpenFolder_) {
    if (const auto open = findFolder(currentlyOpenFolder_->id, restoredFolders)) {
      setCurrentlyOpenFolder(*open);
    } else {
      setCurrentlyOpenFolder(std::nullopt);
      QPointer<AppManager> self(this);
      kit::mainQueue().async([self] {
        if (self) self->postCloseFolder();
      });
    }
  }

  // Pages are rebuilt from the new lists before the folders and tiles are saved.
  rebuildPages();
  sortFolders(false);
  syncEmptyIconsCount();
  saveFolders();
  saveApps();

  if (store) {
    // The page layouts were put back into the store above; they are applied here, once the
    // catalogue holds the tiles they refer to.
    store->syncAndApplyToAppManager();
    store->save();
    kit::notificationCenter().post(AppGridPageStore::didChangeNotification, QVariant::fromValue<QObject*>(store));
  }

  if (steps.restoreFavorites) steps.restoreFavorites(snapshot.favorites.rowSlots, snapshot.favorites.removedKeys);
  // A load already under way began before the restore, so another full reload is requested.
  if (isLoadingApps) pendingFullReload = true;
  kit::notificationCenter().post(QStringLiteral("HotCornersSettingsChanged"));
  if (folderOrderChanged) kit::notificationCenter().post(QStringLiteral("folderOrderChanged"));
}
