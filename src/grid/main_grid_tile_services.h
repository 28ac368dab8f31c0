#pragma once
// The record of what the tiles reach of the subsystems around them.

#include "catalogue/app_info.h"
#include "grid/tile_badges.h"
#include "grid/tile_context_menus.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppManager;
class AppStoreProgressItem;
class DraggableAppButton;
class FolderAppButton;
class FolderAppStableContextMenu;
class SettingsManager;
struct Folder;
struct ForceTouchState;

namespace kit {
class Menu;
}  // namespace kit

// What a tile inside an open folder needs of subsystems built around it that the main grid's
// tiles do not: the multi-selection in the folder's scope, the update dots, and the in-folder
// drag. An empty member answers as an idle, empty subsystem would.
struct FolderTileServices {
  // True: the click toggled the tile in the multi-selection of the folder `folderId`.
  std::function<bool(const AppInfo&, const QUuid& folderId)> handleCommandClick;
  std::function<std::optional<UpdateIndicatorKind>(const AppInfo&)> indicatorKind;
  // The in-folder drag: begins once the translation passes 10 points, continues, completes.
  std::function<void(FolderAppButton&, QPointF translation, QPointF location)> beginDrag;
  std::function<void(FolderAppButton&, QPointF translation, QPointF location)> continueDrag;
  std::function<void(FolderAppButton&, QPointF translation, QPointF location)> completeDrag;
  // "CancelDragDropDrag" reached a dragging tile; the tile left the view tree.
  std::function<void(FolderAppButton&)> cancelDrag;
  std::function<void(FolderAppButton&)> tileDisappeared;
  // The context menu's move of the tile one page forward (+1) or back (-1).
  std::function<void(const FolderAppButton&, int delta)> moveApps;
  // The menu of a tile's model (none: no menu).
  std::function<std::shared_ptr<kit::Menu>(const FolderAppStableContextMenu&)> makeContextMenu;
};

// What the tiles need of subsystems built around them (the global input object, the
// multi-selection, the drag overlay and drag code, the notification badges, the App Store
// progress, the Dock drag, spring-loaded folders, the main grid view). The composition root makes
// one record, each subsystem's wiring fills its members, and the makers of the tiles hand it to
// them: the main grid's tiles in their Config, the folder's and the search's tiles in their
// TileEnvironment. An empty member answers as an idle, empty subsystem would.
struct MainGridTileServices {
  // The catalogue and the settings the tiles read; null: the shared instances.
  AppManager* catalogue = nullptr;
  SettingsManager* settings = nullptr;
  // Global input.
  std::function<bool()> isDragDropModeActive;
  std::function<bool()> isJiggleModeActive;
  std::function<void(bool)> setMouseDragDropMode;
  std::function<bool()> shouldSuppressMouseDragDrop;
  std::function<bool()> shouldSuppressIconTap;
  // Where the tiles' pressure views keep the Force Touch state (null: a record nothing reads).
  ForceTouchState* forceTouch = nullptr;
  std::function<void(double mediaTime)> suppressBackgroundCloseUntil;
  // Multi-selection.
  std::function<bool()> hasSelection;
  std::function<bool()> isDeselectPressHeld;
  std::function<std::optional<QDateTime>()> tapSuppressedUntil;
  std::function<bool(const AppInfo&)> handleCommandClick;  // true: the click toggled the selection
  std::function<bool(const QStringList& keys, const QList<QUuid>& ids)> moveEmptyingCurrentPage;
  // The selection's look of a tile: darkened as if pressed (selected, or its menu open), and
  // shrunk away (departing before a bulk action, or following a group drag's anchor). The
  // observer runs at once on every change, so that changes made inside an animation animate the
  // tiles; dropping the handle ends it.
  std::function<bool(const QUuid&)> isHighlighted;
  std::function<bool(const QUuid&)> isDepartingOrFollowing;
  std::function<std::shared_ptr<void>(std::function<void()> changed)> observeSelection;
  // Drag overlay of the main grid and the drag code.
  std::function<bool()> overlayIsIconShrunk;
  std::function<bool()> overlayIsDeleteBadgeHidden;
  std::function<bool()> overlayIsFolderMoveInAnimating;
  std::function<std::optional<QUuid>()> overlayDraggedAppId;
  std::function<int()> overlayBaseIndexInPage;
  std::function<void(const AppInfo&)> overlayEndDrag;
  std::function<std::optional<int>()> viewedPageProvider;  // the drag preview's viewed page
  std::function<void()> cancelDragFromNotification;       // the drag half's cancellation
  std::function<void(DraggableAppButton&, QPointF translation, QPointF location, bool startedInDropMode)>
      beginDrag;
  std::function<void(DraggableAppButton&, QPointF translation, QPointF location)> updateDrag;
  std::function<void(DraggableAppButton&, QPointF translation, QPointF location)> completeDrag;
  // The tile leaves the view tree: a drag it still owns ends with it.
  std::function<void(DraggableAppButton&)> endDragOnDisappear;
  // Notification badges, update dots and App Store progress.
  std::function<int(const AppInfo&)> badgeCount;
  std::function<int(const Folder&)> badgeCountForFolder;
  std::function<bool(const AppInfo&)> togglePauseResume;  // true: a download was paused or resumed
  std::function<std::optional<UpdateIndicatorKind>(const AppInfo&)> indicatorKind;  // the update dot
  std::function<bool(const AppInfo&)> consumeAppearingTile;
  // The App Store progress item of an application tile, and the aggregate item of a folder's
  // applications (none: the tile is plain).
  std::function<std::shared_ptr<AppStoreProgressItem>(const AppInfo&)> progressItem;
  std::function<std::shared_ptr<AppStoreProgressItem>(const QList<AppInfo>&)> folderProgressItem;
  // Dock drag.
  std::function<void(const AppInfo&, double iconSize)> recordIconPress;
  // Spring-loaded folders: the folder tile a hovering drag has enlarged.
  std::function<std::optional<QUuid>()> expandedFolderId;
  // Main grid view: the folder style it has latched for an open or prepared folder.
  std::function<std::optional<bool>()> effectiveLaunchpadStyleFolderAnimation;
  // The context menu built from the tile's menu model (none: the tile offers no menu).
  std::function<std::shared_ptr<kit::Menu>(const MainGridAppStableContextMenu&)> makeContextMenu;
  // Application shell: the launch hold, closing after a launch, the visibility, closing.
  std::function<void(double seconds)> extendLaunchAnimationHold;
  std::function<void()> closeAfterAppLaunch;
  std::function<void()> applyAppVisibility;
  std::function<void(bool launchpadExit)> closeMainWindow;
  // What only the tiles inside an open folder ask.
  FolderTileServices folder;
};

// The record behind `tiles`, or an idle one (every member empty) for a tile made without one.
inline const MainGridTileServices& tileServicesOrIdle(const std::shared_ptr<const MainGridTileServices>& tiles) {
  static const MainGridTileServices idle;
  return tiles ? *tiles : idle;
}
