#pragma once
// What the grid editing (snapshots, undo, drags, renaming, removal) needs of the subsystems that
// sit around it: the favourites row, the folders bar, the multi-selection, the drag previews, the
// pagers, the folder name field, the global input object and the settings object. Each seam is
// filled in by its subsystem (or by the composition root for the shared catalogue); until then it
// answers as an idle, empty subsystem would.

#include "catalogue/app_manager.h"
#include "settings/settings_options.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>

namespace kit {
class View;
class Window;
}  // namespace kit

// One slot of the favourites row, as the row's store keeps it.
struct FavoriteSlot {
  QString key;
  QString path;
  bool isPinned = false;
  QDateTime addedAt;
};

// The favourites row as a layout snapshot carries it.
struct FavoritesUndoState {
  QList<FavoriteSlot> rowSlots;  // the row in order
  QSet<QString> removedKeys;
};

// "favorites", then "<key>|true" or "<key>|false" per slot: the row's part of a snapshot signature.
QStringList favoritesUndoSignatureLines(const QList<FavoriteSlot>& rowSlots);

// The launcher's main window: identifier "TilefoldMainWindow" or title "Tilefold", at the normal
// or the floating level.
bool isLauncherMainWindow(const kit::Window& window);

// One pager's motion as the undo history sees it.
struct PagerMotionSeam {
  std::function<bool()> isMoving;              // phase not idle, or a slide in progress
  std::function<void(bool)> resetMotion;       // stops every slide, settle and tracking at once
};

struct AppManager::EditingSeams {
  // Favourites row (FavoriteAppsStore).
  std::function<QList<FavoriteSlot>()> favoriteSlots;
  std::function<QSet<QString>()> favoriteRemovedKeys;
  std::function<void(const QList<FavoriteSlot>&, const QSet<QString>&)> restoreFavorites;

  // Folders bar (FolderBarReorder): a press-and-drag reorder of folder buttons is under way.
  std::function<bool()> folderBarReorderActive;

  // Multi-selection (AppMultiSelection).
  std::function<void()> clearSelection;
  // Tiles leave with their animation, then the page switch, then the work; see the default.
  std::function<void(const QSet<QUuid>&, std::function<void()> pageSwitch, std::function<void()> work)>
      departThenPerform;

  // Drag previews (GridDragPreview of the main grid and of the folder): a drag is being previewed.
  std::function<bool()> dragPreviewActive;

  // Pagers (LaunchpadPager.mainGrid and LaunchpadPager.folder).
  PagerMotionSeam mainGridPager;
  PagerMotionSeam folderPager;

  // Shell: whether a window is the launcher's main window.
  std::function<bool(const kit::Window&)> isMainWindow = isLauncherMainWindow;
  // Folder opening: whether a text view is the folder name field (FolderNameTextField).
  std::function<bool(const kit::View&)> isFolderNameField;

  // Global input (GlobalEventManager.isDragPagingActive).
  std::function<void(bool)> setDragPagingActive;

  // Settings object: assigns the folder sort option (its observer stores it).
  std::function<void(FoldersListSortOption)> setFoldersListSortOption;

  // Calls that fall back to the idle answer when a seam is not filled in.
  QList<FavoriteSlot> slotsNow() const { return favoriteSlots ? favoriteSlots() : QList<FavoriteSlot>{}; }
  QSet<QString> removedKeysNow() const { return favoriteRemovedKeys ? favoriteRemovedKeys() : QSet<QString>{}; }
  bool isFolderBarReordering() const { return folderBarReorderActive && folderBarReorderActive(); }
  bool isPreviewingDrag() const { return dragPreviewActive && dragPreviewActive(); }
  // Without a multi-selection: the page switch after 0.12 s and the work 0.5 s after that, as
  // the departure does, so the restore keeps the same timing.
  void depart(const QSet<QUuid>& ids, std::function<void()> pageSwitch, std::function<void()> work) const;
};
