// Creating, deleting and reordering folders, and changing what a folder holds, with the
// folder tiles, the open folder and the saved state kept in line.

#include "catalogue/app_manager.h"
#include "catalogue/catalogue_page_store.h"
#include "kit/backend.h"
#include "kit/user_defaults.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const QString kHotCornersSettingsChanged = QStringLiteral("HotCornersSettingsChanged");

// Unlike a test for applications alone, this also matches empty tiles by their path.
bool holdsPath(const QList<AppInfo>& tiles, const QString& path) {
  return std::any_of(tiles.cbegin(), tiles.cend(), [&](const AppInfo& a) { return a.path == path; });
}


}  // namespace

// Each application is first taken out of the folder that holds it, so that it does not end up in
// two. That removal can delete a folder left without applications. The caller chooses whether the
// grid gives up its tiles as well.
Folder AppManager::createFolder(const QString& name, const QList<AppInfo>& apps, bool takeOffGrid) {
  for (const AppInfo& app : apps) {
    if (app.isEmptyIcon) continue;
    std::optional<QUuid> holder;  // a copy: the removal replaces the folder list
    for (const Folder& folder : folders_) {
      if (holdsPath(folder.apps, app.path)) {
        holder = folder.id;
        break;
      }
    }
    // Not put back on the grid, because the application is on its way into the new folder.
    if (holder) removeAppFromFolder(app, *holder, false);
  }
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = name;
  folder.apps = apps;
  folder.icon = settings_.images.folderBackground ? settings_.images.folderBackground() : QImage();
  folder.createdAt = kit::clock().now();

  if (takeOffGrid) {
    // Copied only now, since the removals above may have changed the grid.
    QList<AppInfo> grid = apps_;
    for (const AppInfo& app : apps) removeTilesWithPath(grid, app.path);
    setApps(grid);
    rebuildPages();
  }
  QList<Folder> list = folders_;
  if (settings_.foldersListSortOption() == QLatin1String("Custom") && settings_.compactMode()) {
    list.prepend(folder);
  } else {
    list.append(folder);
  }
  setFolders(list);
  sortFolders(false);
  saveFolders();
  saveApps();
  // Must follow setFolders, as the icons are gathered from the stored folders.
  prerenderFolderIcons(folder.id);
  kit::notificationCenter().post(kHotCornersSettingsChanged);
  return folder;
}

// The index counts positions after the tiles in `paths` are gone. With A, B, C, D, paths of A and
// B and index 2, the list is C, D and the folder tile lands at its end. In compact mode the
// applications still leave the grid, but no folder tile takes their place.
void AppManager::insertFolderTile(const Folder& folder, const QSet<QString>& paths, std::optional<int> index) {
  QList<AppInfo> list;
  for (const AppInfo& a : apps_) {
    if (!paths.contains(a.path)) list << a;
  }
  if (!settings_.compactMode()) {
    const AppInfo tile = makeFolderTile(folder);
    if (index) {
      list.insert(std::clamp<qsizetype>(*index, 0, list.size()), tile);
    } else {
      list.append(tile);
    }
  }
  setApps(list);
  rebuildPages();
  saveApps();
}

// Without an index the tile goes to the start of the current page. The page store knows where that
// is even when pages are not full; without a store, full pages are assumed, so page 2 with 35
// tiles a page gives position 70. Positions past the end mean the end.
void AppManager::addFolderTile(const Folder& folder, std::optional<int> index) {
  if (settings_.compactMode()) return;
  const AppInfo tile = makeFolderTile(folder);
  int position = 0;
  if (index) {
    position = *index;
  } else if (CataloguePageStore* store = pageStore()) {
    position = store->firstAppIndex(pageState_.currentPage());
  } else {
    position = pageState_.currentPage() * pageSize();
  }
  QList<AppInfo> list = apps_;
  list.insert(std::clamp<qsizetype>(position, 0, list.size()), tile);
  setApps(list);
  rebuildPages();
  saveApps();
}

// The folder's applications return to the grid at the place of its tile, in their order in the
// folder. Empty tiles are dropped and hidden applications stay off the grid.
void AppManager::deleteFolder(const Folder& folderArg) {
  const Folder folder = folderArg;  // a copy: callers may pass the open folder or a stored one
  if (currentlyOpenFolder_ && currentlyOpenFolder_->id == folder.id) {
    const bool compact = settings_.compactMode();
    const QString folderId = uuidString(folder.id);
    // Posted later from copied values, as the folder is gone by the time the notice goes out.
    kit::mainQueue().async([compact, folderId] {
      kit::notificationCenter().post(QStringLiteral("closeFolder"), {},
                                     QVariantMap{{QStringLiteral("reason"), QStringLiteral("folderDeleted")},
                                                 {QStringLiteral("folderId"), folderId},
                                                 {QStringLiteral("returnToFirstPage"), compact}});
    });
    setCurrentlyOpenFolder(std::nullopt);
  }
  const auto emptyCount = std::count_if(folder.apps.cbegin(), folder.apps.cend(),
                                        [](const AppInfo& a) { return a.isEmptyIcon; });
  const QString tilePath = folderTilePath(folder.id);
  QList<AppInfo> list = apps_;
  // A folder without a tile on the grid puts its applications at the end.
  qsizetype position = list.size();
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i].path == tilePath) {
      position = i;
      break;
    }
  }
  // Once the tile is gone, its position is that of the tile that followed it. With A, F, B and a
  // folder F of X and Y, position 1 is kept, X goes in at 1 and Y at 2, giving A, X, Y, B.
  removeTilesWithPath(list, tilePath);
  const QSet<QString> hidden = loadHiddenApps();
  for (const AppInfo& app : folder.apps) {
    if (app.isEmptyIcon) continue;
    AppInfo copy = app;
    // Looked up while the folder is still in folders_, so the lookup runs against the state before
    // the deletion.
    if (const auto known = currentAppInfo(app.path)) {
      copy.id = known->id;
      copy.customName = known->customName;
    }
    // Tested against the growing list, so an application held twice by the folder comes back once.
    if (hidden.contains(copy.path) || holdsPath(list, copy.path)) continue;
    list.insert(std::min(position, list.size()), copy);
    ++position;
  }
  setApps(list);
  QList<Folder> remaining = folders_;
  remaining.removeIf([&](const Folder& f) { return f.id == folder.id; });
  setFolders(remaining);
  rebuildPages();
  clampCurrentPage();
  if (emptyCount > 0) {
    // The stored count drops by the empty tiles lost with the folder but stops at zero: 2 stored
    // and 3 lost gives 0.
    const qint64 stored = defaults_.integer(emptyIconsCountKey);
    defaults_.set(emptyIconsCountKey, std::max<qint64>(0, stored - emptyCount));
  }
  saveFolders();
  saveApps();
  kit::notificationCenter().post(kHotCornersSettingsChanged);
}

void AppManager::deleteFolderTile(const AppInfo& tile) {
  if (!tile.path.startsWith(QLatin1String("folder_"))) return;
  // Skips the 7 characters of "folder_"; text that is not a UUID gives a null id and ends the
  // call.
  const QUuid id = QUuid::fromString(tile.path.mid(7));
  if (id.isNull()) return;
  if (const auto folder = findFolder(id, folders_)) deleteFolder(*folder);
}

void AppManager::moveFolderUp(const QUuid& folderId) {
  const auto i = indexOfFolderWithId(folderId, folders_);
  if (!i || *i == 0) return;
  moveFolder(folderId, *i - 1);
}

void AppManager::moveFolderDown(const QUuid& folderId) {
  const auto i = indexOfFolderWithId(folderId, folders_);
  if (!i || *i == folders_.size() - 1) return;
  moveFolder(folderId, *i + 1);
}

// The destination is the folder's index after the move: in A, B, C, moving A to 2 gives B, C, A.
// Moves that would change nothing or leave the list return before the undo step begins and before
// the sort option turns to custom.
void AppManager::moveFolder(const QUuid& folderId, int destination) {
  const auto i = indexOfFolderWithId(folderId, folders_);
  if (!i || destination == *i || destination < 0 || destination >= folders_.size()) return;
  if (hooks_.undoBeginChange) hooks_.undoBeginChange();
  if (operationHooks.setFoldersSortOptionCustom) operationHooks.setFoldersSortOptionCustom();
  QList<Folder> list = folders_;
  list.move(*i, destination);
  setFolders(list);
  saveFolders();
}

// Name, contents and their order come from the argument; the creation date comes from the stored
// folder. Ids and custom names of known applications also come from the catalogue, so an outdated
// copy passed in cannot undo a rename. An unknown folder id does nothing.
void AppManager::updateFolder(const Folder& folderArg, bool deferGridRefresh) {
  const Folder folder = folderArg;
  const auto index = indexOfFolderWithId(folder.id, folders_);
  if (!index) return;
  // Refers into folders_, so it must not be used once setFolders has replaced the list.
  const Folder& stored = folders_[*index];
  Folder updated;
  updated.id = folder.id;
  updated.name = folder.name;
  updated.createdAt = stored.createdAt;
  for (AppInfo app : folder.apps) {
    std::optional<AppInfo> match;
    for (const AppInfo& s : stored.apps) {
      if (s.path == app.path) {
        match = s;
        break;
      }
    }
    // Reached for applications new to this folder. When this finds nothing either, the record
    // keeps the id and custom name it came with.
    if (!match) match = currentAppInfo(app.path);
    if (match) {
      app.id = match->id;
      app.customName = match->customName;
    }
    updated.apps << app;
  }
  updated.icon = makeFolderIcon(folder.apps, loadHiddenApps());
  QList<Folder> list = folders_;
  list[*index] = updated;
  setFolders(list);
  if (currentlyOpenFolder_ && currentlyOpenFolder_->id == updated.id) setCurrentlyOpenFolder(updated);
  if (const auto tile = folderTileIndex(updated.id, apps_)) {
    QList<AppInfo> grid = apps_;
    // The tile is rebuilt under its existing id and at its index, so the grid sees a changed tile
    // and not a new one.
    grid[*tile] = makeFolderTile(updated, grid[*tile].id);
    setApps(grid);
    rebuildPages();
  }
  sortFolders(false);
  saveFolders();
  saveApps();
  prerenderFolderIcons(updated.id);
  if (deferGridRefresh) {
    kit::mainQueue().async([this] {
      updateFolderTilesInGrid();
      kit::notificationCenter().post(kHotCornersSettingsChanged);
    });
  } else {
    kit::notificationCenter().post(kHotCornersSettingsChanged);
  }
}

// Returns whether the folder itself was deleted, not whether the application was found in it. A
// folder left with nothing but empty tiles counts as having no applications and is deleted.
bool AppManager::removeAppFromFolder(const AppInfo& appArg, const QUuid& folderIdArg, bool addBackToGrid) {
  // Copies: callers may pass records that live in the lists this replaces.
  const AppInfo app = appArg;
  const QUuid folderId = folderIdArg;
  auto folder = findFolder(folderId, folders_);
  if (!folder) return false;
  removeTilesWithPath(folder->apps, app.path);
  const bool keepsRealApp =
      std::any_of(folder->apps.cbegin(), folder->apps.cend(), [](const AppInfo& a) { return !a.isEmptyIcon; });
  bool deleted = false;
  if (keepsRealApp) {
    updateFolder(*folder, true);
  } else {
    if (currentlyOpenFolder_ && currentlyOpenFolder_->id == folderId) {
      kit::mainQueue().async([this] { postCloseFolder(); });
      // Cleared before deleteFolder runs, which therefore does not see the folder as open and
      // posts no second close notice.
      setCurrentlyOpenFolder(std::nullopt);
    }
    deleteFolder(*folder);
    deleted = true;
  }
  // Only an application still on disk and not yet on the grid gets a tile back, which avoids
  // duplicates and tiles for deleted applications.
  if (addBackToGrid && !app.isEmptyIcon && !holdsPath(apps_, app.path) && QFileInfo::exists(app.path)) {
    AppInfo tile = app;
    if (const auto known = currentAppInfo(app.path)) {
      tile.customName = known->customName;
      tile.id = known->id;
    }
    // Must come before the tile enters the grid, because the next main-layout sync uses the
    // request up.
    if (CataloguePageStore* store = pageStore()) store->placeInFirstOpenSlot(app.path);
    QList<AppInfo> grid = apps_;
    grid << tile;
    setApps(grid);
    rebuildPages();
    clampCurrentPage();
    saveApps();
  }
  kit::notificationCenter().post(kHotCornersSettingsChanged);
  return deleted;
}

// Returns true only when the move emptied and deleted the source folder. A false result covers a
// successful move as well as one that was refused, so callers cannot read success from it.
bool AppManager::moveAppToFolder(const AppInfo& appArg, const QUuid& folderIdArg) {
  const AppInfo app = appArg;
  const QUuid folderId = folderIdArg;
  if (app.isEmptyIcon) return false;
  std::optional<Folder> source;
  for (const Folder& f : folders_) {
    if (holdsPath(f.apps, app.path)) {
      source = f;
      break;
    }
  }
  if (!source) {
    moveAppIntoFolder(app, folderId);
    return false;
  }
  if (source->id == folderId) return false;
  const auto target = findFolder(folderId, folders_);
  // Without a target the application would leave its folder for nowhere.
  if (!target) return false;
  if (holdsPath(target->apps, app.path)) return false;
  const bool deleted = removeAppFromFolder(app, source->id, false);
  // Looked up again, since the removal has changed the folder list in the meantime.
  if (findFolder(folderId, folders_)) moveAppIntoFolder(app, folderId);
  return deleted;
}

void AppManager::postCloseFolder() { kit::notificationCenter().post(QStringLiteral("closeFolder")); }

// Without an id the icons of all folders are gathered, and they go to the hook in a single call.
// Compact mode needs none, as it shows no folder tiles on the grid.
void AppManager::prerenderFolderIcons(const std::optional<QUuid>& folderId) {
  if (settings_.compactMode() || !operationHooks.prefetchFolderIcons) return;
  QList<std::pair<QString, QImage>> pairs;
  for (const Folder& folder : folders_) {
    if (folderId && folder.id != *folderId) continue;
    for (const AppInfo& a : folder.apps) {
      if (!a.isEmptyIcon) pairs.append({a.path, a.icon});
    }
  }
  if (pairs.isEmpty()) return;
  operationHooks.prefetchFolderIcons(pairs);
}
