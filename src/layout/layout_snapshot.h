#pragma once
// A layout snapshot: the whole arrangement of the launcher at one moment (main grid tiles,
// folders, hidden applications, the page layout store's layouts, the favourites row and the
// folder sort option) with a text signature. Equal signatures mean the same arrangement, which
// is how the undo history tells a real change from an action that changed nothing visible.

#include "catalogue/app_manager.h"
#include "layout/app_grid_page_store.h"
#include "layout/favorites_undo_state.h"
#include "settings/settings_options.h"

#include <QSet>
#include <QStringList>
#include <functional>

struct AppManager::LayoutSnapshot {
  QList<AppInfo> apps;
  QList<Folder> folders;
  QSet<QString> hiddenApps;
  AppGridPageStore::Snapshot store;
  FavoritesUndoState favorites;
  FoldersListSortOption foldersSortOption = FoldersListSortOption::newestFirst;
  QStringList signature;
};

// What a restore hands to the pieces outside the catalogue, at its moment: the folder sort option
// (before the folders are set) and the favourites row (after the page layouts are announced).
// An empty entry leaves that piece as it is.
struct AppManager::SnapshotRestoreSteps {
  std::function<void(FoldersListSortOption)> setFoldersListSortOption;
  std::function<void(const QList<FavoriteSlot>&, const QSet<QString>&)> restoreFavorites;
};

// The line of one tile in a signature: its path, "|" and its custom name.
QString snapshotTileLine(const AppInfo& tile);

// The signature lines of an arrangement, in the order the snapshot defines them.
QStringList layoutSignature(const QList<AppInfo>& apps, const QList<Folder>& folders, const QSet<QString>& hidden,
                            const AppGridPageStore::ModeLayouts& mainLayouts,
                            const AppGridPageStore::FolderLayouts& folderLayouts,
                            const QList<FavoriteSlot>& favoriteSlots, FoldersListSortOption sortOption);
