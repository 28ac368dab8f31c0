// The drag state the views read while a main-grid tile is dragged, and the catalogue edits of a
// drop: one tile into a folder, and a selected group gathered next to its anchor.

#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "kit/user_defaults.h"

#include <QHash>
#include <algorithm>

// The change signal goes out before the fields change, so a listener that reads at once still sees
// the old state.
void AppManager::beginDragging(const QUuid& id) {
  emit objectWillChange();
  isDragging = true;
  draggedAppId = id;
}

// Names the dragged tile while leaving isDragging off, so cancelDrag will not run endDragging for
// it.
void AppManager::setDraggedApp(const QUuid& id) {
  emit objectWillChange();
  draggedAppId = id;
  isDragging = false;
}

// Pages are rebuilt after the dragged id is cleared, so they are laid out without a tile in
// flight.
void AppManager::endDragging() {
  emit objectWillChange();
  isDragging = false;
  draggedAppId.reset();
  rebuildPages();
}

// When no drag is running, the dragged id stays as it is and only the change is announced.
void AppManager::cancelDrag() {
  if (isDragging) endDragging();
  emit objectWillChange();
}

// Forgets the dragged tile but leaves isDragging alone. The change is announced on both sides of
// dropTargetCleared, so views also refresh after its listeners have acted.
void AppManager::clearDropTarget() {
  emit objectWillChange();
  draggedAppId.reset();
  emit dropTargetCleared();
  emit objectWillChange();
}

// Either match is enough: a record keeps its path when its id changes, and the other way round.
bool AppManager::isSameApp(const AppInfo& a, const AppInfo& b) { return a.id == b.id || a.path == b.path; }

// Searches the grid before the folders, so the grid's place wins for a path in both. No folder id
// in the result means the main grid; no result means the path is nowhere.
std::optional<AppManager::TileLocation> AppManager::locateApp(const QString& path) const {
  for (int i = 0; i < apps_.size(); ++i) {
    if (apps_[i].path == path) return TileLocation{std::nullopt, i};
  }
  for (const Folder& folder : folders_) {
    for (int i = 0; i < folder.apps.size(); ++i) {
      if (folder.apps[i].path == path) return TileLocation{folder.id, i};
    }
  }
  return std::nullopt;
}

bool AppManager::moveAppIntoFolder(const AppInfo& tile, const QUuid& folderId) {
  // An unknown folder is refused before anything changes, and so is a folder tile, which keeps
  // folders from being nested.
  if (!indexOfFolderWithId(folderId, folders_) || tile.isFolderTile()) return false;

  QList<AppInfo> remaining = apps_;
  const bool leftGrid = remaining.removeIf([&tile](const AppInfo& other) { return isSameApp(other, tile); }) > 0;
  setApps(remaining);
  rebuildPages();

  // The index is looked up again because setting the tiles and rebuilding the pages came in
  // between.
  const auto index = indexOfFolderWithId(folderId, folders_);
  if (!index) return false;
  Folder folder = folders_[*index];
  // A tile the folder already holds is not added a second time.
  const bool holds = std::any_of(folder.apps.cbegin(), folder.apps.cend(),
                                 [&tile](const AppInfo& other) { return isSameApp(other, tile); });
  if (!holds) folder.apps.append(tile);
  updateFolder(folder, false);
  saveApps();
  saveFolders();
  kit::notificationCenter().post(QStringLiteral("HotCornersSettingsChanged"));
  // A tile the folder already held, and that was not on the grid either, did not move.
  return leftGrid || !holds;
}

// Gathers the members next to the anchor in the container where the anchor lies. The records are
// collected first, then the members leave their source if it is another container, and last the
// group is placed in the anchor's list.
void AppManager::moveApps(const QStringList& memberPaths, const QString& anchorPath,
                          const std::optional<QUuid>& sourceFolderId) {
  const auto location = locateApp(anchorPath);
  if (!location) return;
  // "all" includes the anchor and "others" leaves it out, whether or not the caller listed it
  // among the members.
  QSet<QString> all(memberPaths.cbegin(), memberPaths.cend());
  QSet<QString> others = all;
  others.remove(anchorPath);
  all.insert(anchorPath);

  const auto sourceIndex = sourceFolderId ? indexOfFolderWithId(*sourceFolderId, folders_) : std::nullopt;
  // This refers to the live list, so it is read only before the edits below.
  const QList<AppInfo>& source = sourceIndex ? folders_[*sourceIndex].apps : apps_;
  QHash<QString, AppInfo> byPath;
  for (const AppInfo& tile : source) {
    if (others.contains(tile.path)) byPath.insert(tile.path, tile);
  }
  const auto anchorFolder = location->folderId ? indexOfFolderWithId(*location->folderId, folders_) : std::nullopt;
  // The anchor's record comes from its own container, which need not be the source.
  byPath.insert(anchorPath, anchorFolder ? folders_[*anchorFolder].apps[location->index] : apps_[location->index]);

  QList<AppInfo> group;
  // The group follows the order of memberPaths, not that of the grid. Paths not found in the
  // source are skipped.
  for (const QString& path : memberPaths) {
    if (const auto it = byPath.constFind(path); it != byPath.cend()) group.append(*it);
  }
  // With one tile or none there is nothing to gather, and nothing has been changed so far.
  if (group.size() <= 1) return;

  bool mainChanged = false;
  if (sourceFolderId) {
    // Within one folder the members stay for now; placeGroupAtAnchor moves them inside the list.
    if (location->folderId != sourceFolderId) {
      for (const QString& path : others) {
        if (!byPath.contains(path)) continue;
        // The folder is looked up before each removal, because taking tiles out may make it
        // disappear.
        if (!indexOfFolderWithId(*sourceFolderId, folders_)) break;
        removeAppFromFolder(byPath.value(path), *sourceFolderId, false);
      }
    }
  } else if (location->folderId) {
    // Grid members going into a folder leave the grid here. If the anchor is on the grid too,
    // placeGroupAtAnchor takes them out.
    QList<AppInfo> remaining = apps_;
    remaining.removeIf([&others](const AppInfo& tile) { return others.contains(tile.path); });
    setApps(remaining);
    mainChanged = true;
  }

  if (!location->folderId) {
    setApps(placeGroupAtAnchor(apps_, anchorPath, *location, sourceFolderId, others, all, group, pageSize()));
    mainChanged = true;
  } else if (const auto index = indexOfFolderWithId(*location->folderId, folders_)) {
    Folder folder = folders_[*index];
    folder.apps =
        placeGroupAtAnchor(folder.apps, anchorPath, *location, sourceFolderId, others, all, group, pageSize());
    // The group may have changed the folder's leading tiles, so its icon is composed again before
    // the folder is stored.
    folder.icon = makeFolderIcon(folder.apps, loadHiddenApps());
    updateFolder(folder, true);
  }

  if (mainChanged) {
    rebuildPages();
    clampCurrentPage();
    saveApps();
  }
}

// Works on its own copy of the list and returns it. Members coming from another page of the same
// container leave empty tiles behind; in other cases the list closes up and the group goes in at
// the anchor. Without an anchor the list comes back unchanged.
QList<AppInfo> AppManager::placeGroupAtAnchor(QList<AppInfo> list, const QString& anchorPath,
                                              const TileLocation& location, const std::optional<QUuid>& sourceFolderId,
                                              const QSet<QString>& others, const QSet<QString>& all,
                                              const QList<AppInfo>& group, int pageSize) {
  const auto indexWhere = [&list](const std::function<bool(const AppInfo&)>& test) -> std::optional<qsizetype> {
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (test(list[i])) return i;
    }
    return std::nullopt;
  };
  const auto anchor = indexWhere([&](const AppInfo& tile) { return tile.path == anchorPath; });
  if (!anchor) return list;
  qsizetype anchorIndex = *anchor;
  // Keeps the page divisions below from dividing by zero.
  pageSize = std::max(pageSize, 1);

  const auto firstMember = indexWhere([&](const AppInfo& tile) { return others.contains(tile.path); });
  const bool sameContainer = location.folderId == sourceFolderId;
  // The page of the first member decides alone. With 4 tiles a page, a member at index 0 is on
  // page 0 and an anchor at index 4 on page 1, so this branch runs.
  if (sameContainer && firstMember && *firstMember / pageSize != anchorIndex / pageSize) {
    // The members leave empty tiles behind so their pages keep their shape; the anchor's page
    // gives up as many of its own empty tiles as it can to make room for them.
    int created = 0;
    // Example with 4 a page: A B C D | E F _ _, with A gathered at anchor E. A becomes an empty
    // tile, one empty tile of the second page is removed, and the result is _ B C D | A E F _.
    for (qsizetype k = 0; k < list.size(); ++k) {
      if (k == anchorIndex || !all.contains(list[k].path)) continue;
      list[k] = makeEmptyIcon(std::nullopt);
      ++created;
    }
    const qsizetype pageStart = (anchorIndex / pageSize) * pageSize;
    const qsizetype pageEnd = pageStart + pageSize;
    qsizetype k = std::min(list.size(), pageEnd) - 1;
    int removed = 0;
    // Walks back from the page's end, so a removal does not shift tiles still to be checked. At
    // most one empty tile goes for each member besides the anchor, and the anchor's index follows
    // removals ahead of it.
    while (removed < group.size() - 1 && k >= pageStart) {
      if (k != anchorIndex && list[k].isEmptyIcon) {
        list.removeAt(k);
        ++removed;
        if (k < anchorIndex) --anchorIndex;
      }
      --k;
    }
    list.removeAt(anchorIndex);
    qsizetype insertAt = std::max(pageStart, pageEnd - group.size());
    // Keeps the group inside the anchor's page where it fits. On page 8 to 11 a group of 3 starts
    // at 9 at the latest; an anchor at 10 gives 9, one at 8 gives 8.
    insertAt = std::min({insertAt, anchorIndex, list.size()});
    for (qsizetype i = 0; i < group.size(); ++i) list.insert(insertAt + i, group[i]);
    // The stored count of empty tiles follows the difference between those made and those removed,
    // and never falls below zero.
    if (const int delta = created - removed; delta != 0) {
      defaults_.set(emptyIconsCountKey, std::max<qint64>(0, defaults_.integer(emptyIconsCountKey) + delta));
    }
    return list;
  }

  // Counts the tiles ahead of the anchor that stay, which is the anchor's index once the group is
  // taken out. For A B C D with A gathered at anchor C, only B counts, so the result is B A C D.
  qsizetype before = 0;
  for (qsizetype i = 0; i < anchorIndex; ++i) {
    if (!all.contains(list[i].path)) ++before;
  }
  list.removeIf([&all](const AppInfo& tile) { return all.contains(tile.path); });
  for (qsizetype i = 0; i < group.size(); ++i) list.insert(before + i, group[i]);
  return list;
}
