// Empty tiles: placeholders the user adds to leave gaps, and their stored count. Edits of empty
// tiles are not undoable: each clears the undo history.

#include "catalogue/app_manager.h"
#include "catalogue/catalogue_page_store.h"
#include "kit/user_defaults.h"

namespace {

// The count is taken from the isEmptyIcon flag of each tile, so it stays independent of the stored
// number and can be used to check it.
int countEmpty(const QList<AppInfo>& tiles) {
  return static_cast<int>(std::count_if(tiles.cbegin(), tiles.cend(), [](const AppInfo& a) { return a.isEmptyIcon; }));
}

}  // namespace

// The tile goes to the start of the current page, or of the current folder page when a folder is
// open. The stored count is read before the edit and written as count + 1 after it.
void AppManager::addEmptyIcon() {
  if (hooks_.undoReset) hooks_.undoReset();
  const qint64 count = defaults_.integer(emptyIconsCountKey);
  if (!currentlyOpenFolder_) {
    const int page = pageState_.currentPage();
    CataloguePageStore* store = pageStore();
    // Without a page store the index is the list's size, which makes the insertion below an
    // append.
    const int index = store ? store->firstAppIndex(page) : static_cast<int>(apps_.size());
    const AppInfo tile = makeEmptyIcon(std::nullopt);
    // The store is told the tile's page by path before setApps and rebuildPages run, so the
    // rebuild already finds the placement.
    if (store) store->placeAtStartOfPage(tile.path, page);
    QList<AppInfo> apps = apps_;
    // The store's index can lie past the end of the list, so it is capped: index 40 in a list of
    // 35 inserts at 35.
    apps.insert(std::min<qsizetype>(index, apps.size()), tile);
    setApps(apps);
    rebuildPages();
    saveApps();
  } else {
    Folder folder = *currentlyOpenFolder_;
    const AppInfo tile = makeEmptyIcon(std::nullopt);
    CataloguePageStore* store = pageStore();
    const auto index = store ? store->firstFolderAppIndex(currentFolderPage, folder.id) : std::nullopt;
    if (!index) {
      folder.apps.append(tile);
    } else {
      folder.apps.insert(std::min<qsizetype>(*index, folder.apps.size()), tile);
    }
    QList<Folder> list = folders_;
    // The open folder is a separate copy, so the changed copy has to be written both into the list
    // and back as the open folder. If the list no longer holds its id, the list stays as it was.
    if (const auto at = indexOfFolderWithId(folder.id, list)) list[*at] = folder;
    setFolders(list);
    setCurrentlyOpenFolder(folder);
    refreshFolderTiles();
    saveFolders();
  }
  defaults_.set(emptyIconsCountKey, count + 1);
}

// "Last" means position, not time of adding: the grid is searched from its end, and the folders
// are tried when the grid holds no empty tile. A count of zero or less ends the call before any
// search.
void AppManager::removeLastEmptyIcon() {
  if (hooks_.undoReset) hooks_.undoReset();
  const qint64 count = defaults_.integer(emptyIconsCountKey);
  if (count <= 0) return;
  bool removed = false;
  for (qsizetype i = apps_.size() - 1; i >= 0 && !removed; --i) {
    if (!apps_[i].isEmptyIcon) continue;
    QList<AppInfo> apps = apps_;
    apps.removeAt(i);
    setApps(apps);
    rebuildPages();
    clampCurrentPage();
    saveApps();
    removed = true;
  }
  if (!removed) {
    QList<Folder> list = folders_;
    for (Folder& folder : list) {
      auto it = std::find_if(folder.apps.rbegin(), folder.apps.rend(), [](const AppInfo& a) { return a.isEmptyIcon; });
      if (it == folder.apps.rend()) continue;
      // A reverse iterator's base() points one element behind it, hence the step forward first.
      // With the tile at index 2 of 4, it.base() is index 3 and std::next(it).base() is index 2,
      // the one to erase.
      folder.apps.erase(std::next(it).base());
      setFolders(list);
      if (currentlyOpenFolder_ && currentlyOpenFolder_->id == folder.id) setCurrentlyOpenFolder(folder);
      refreshFolderTiles();
      saveFolders();
      break;
    }
  }
  defaults_.set(emptyIconsCountKey, count - 1);
}

// Both the id and the isEmptyIcon flag must match, so the id of a real application removes
// nothing.
void AppManager::removeEmptyIcon(const QUuid& id) {
  if (hooks_.undoReset) hooks_.undoReset();
  const qint64 count = defaults_.integer(emptyIconsCountKey);
  if (count < 1) return;
  const auto inGrid = std::find_if(apps_.cbegin(), apps_.cend(),
                                   [&](const AppInfo& a) { return a.id == id && a.isEmptyIcon; });
  if (inGrid != apps_.cend()) {
    QList<AppInfo> apps = apps_;
    apps.removeAt(inGrid - apps_.cbegin());
    setApps(apps);
    rebuildPages();
    clampCurrentPage();
    saveApps();
  } else {
    QList<Folder> list = folders_;
    for (Folder& folder : list) {
      const auto it = std::find_if(folder.apps.cbegin(), folder.apps.cend(),
                                   [&](const AppInfo& a) { return a.id == id && a.isEmptyIcon; });
      if (it == folder.apps.cend()) continue;
      folder.apps.removeAt(it - folder.apps.cbegin());
      setFolders(list);
      if (currentlyOpenFolder_ && currentlyOpenFolder_->id == folder.id) setCurrentlyOpenFolder(folder);
      refreshFolderTiles();
      saveFolders();
      break;
    }
  }
  defaults_.set(emptyIconsCountKey, count - 1);
}

// This does not look at the stored count first, so it also clears tiles when the count is wrong,
// and then sets it to 0.
void AppManager::removeAllEmptyIcons() {
  if (hooks_.undoReset) hooks_.undoReset();
  QList<AppInfo> apps = apps_;
  apps.removeIf([](const AppInfo& a) { return a.isEmptyIcon; });
  QList<Folder> list = folders_;
  for (Folder& folder : list) folder.apps.removeIf([](const AppInfo& a) { return a.isEmptyIcon; });
  setApps(apps);
  setFolders(list);
  if (currentlyOpenFolder_) {
    // The open folder is looked up again in folders_, which works because setFolders has already
    // run; otherwise the open copy would keep its empty tiles.
    if (const auto open = findFolder(currentlyOpenFolder_->id, folders_)) setCurrentlyOpenFolder(*open);
  }
  rebuildPages();
  clampCurrentPage();
  refreshFolderTiles();
  saveApps();
  saveFolders();
  defaults_.set(emptyIconsCountKey, 0);
}

// The tiles themselves decide: two in the grid and one in a folder give 3, and a stored 5 is
// replaced by it. An equal value is not written again.
void AppManager::syncEmptyIconsCount() {
  int total = countEmpty(apps_);
  for (const Folder& folder : folders_) total += countEmpty(folder.apps);
  if (defaults_.integer(emptyIconsCountKey) != total) {
    defaults_.set(emptyIconsCountKey, total);
  }
}
