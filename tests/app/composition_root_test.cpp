// The composition root as the program builds it at start-up, on the Qt backend in a temporary
// home. Its shared objects live as long as the process, so each case runs in a process of its
// own: every hook of the records it fills is connected except the entries still waiting for
// their subsystems, "ReloadApps" refreshes the catalogue, and a relaunch whose restart script
// cannot start gives up the instance lock before it starts the new instance.

#include "window/compact_window_frame.h"
#include "window/compact_window_height_controller.h"
#include "window/compact_window_height_reveal.h"
#include "window/gesture_window_presenter.h"
#include "app/app_relaunch.h"
#include "app/dock_wiring.h"
#include "app/launch_presentation_gate.h"
#include "app/program_launch_host.h"
#include "dock/app_notification_manager.h"
#include "app/window_control.h"
#include "dock/app_notification_manager.h"
#include "dock/dock_drag_controller.h"
#include "dock/dock_menu_builder.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "onboarding/app_icon_store.h"
#include "kit/status_item.h"
#include "kit/user_defaults.h"
#include "triggers/hot_corners_menu_bar.h"
#include "app/shell_commands.h"
#include "app/program_shell_services.h"
#include "app/shell_wiring.h"
#include "app/status_wiring.h"
#include "app/subsystem_wiring.h"
#include "kit/distributed_notification_center.h"
#include "kit/environment.h"
#include "kit/file_progress.h"
#include "status/app_store_update_progress_manager.h"
#include "status/calendar_live_icon.h"
#include "status/dock_tile_bridge.h"
#include "grid/tile_progress_views.h"
#include "bars/bookmarks_section_view.h"
#include "bars/folder_bar_reorder.h"
#include "kit/scroll_view.h"
#include "bars/favorite_apps_store.h"
#include "grid/grid_column_bar.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_hover_prepare.h"
#include "dragdrop/spring_folder_drag.h"
#include "folders/folder_page_view.h"
#include "folders/folder_tile_drag.h"
#include "folders/folder_view_services.h"
#include "folders/folder_zoom_transition.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_cache.h"
#include "grid/folder_app_button.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_view.h"
#include "triggers/global_event_manager.h"
#include "grid/page_transition_frame_pacer.h"
#include "search/auto_focus_search_field.h"
#include "app/bars_wiring.h"
#include "app/program_tile_menus.h"
#include "kit/menu.h"
#include "layout/app_grid_page_store.h"
#include "layout/grid_undo_history.h"
#include "grid/app_file_actions.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "settings/notification_badge_switch.h"
#include "kit/localized.h"
#include "settings/settings_manager.h"
#include "triggers/global_event_manager.h"
#include "status/app_update_indicator_manager.h"
#include "kit/window.h"
#include "kit/hot_keys.h"
#include "kit/multitouch_reader.h"
#include "triggers/hot_corners_manager.h"
#include "support/launcher_program.h"
#include "support/qt_backend_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Runs the disabled case `name` of CompositionRootProcess in a child process of this executable.
void runInOwnProcess(const QString& name) {
  runCaseInOwnProcess(QStringLiteral("CompositionRootProcess.DISABLED_") + name);
}

TEST(CompositionRootTest, FillsEveryFileActionHookButTheWaitingOnes) { runInOwnProcess(QStringLiteral("FileActionHooks")); }
TEST(CompositionRootTest, ConnectsTheTileDragButTheWaitingSeams) { runInOwnProcess(QStringLiteral("TileDragHooks")); }
TEST(CompositionRootTest, ConnectsTheDragPreviewsAndTheSpringBlink) { runInOwnProcess(QStringLiteral("DragPreviewHooks")); }
TEST(CompositionRootTest, TheGridsKeyboardAndTheHubsSearchHooksAreConnected) {
  runInOwnProcess(QStringLiteral("KeyboardHooks"));
}
TEST(CompositionRootTest, ConnectsTheLayeredFolderZoom) { runInOwnProcess(QStringLiteral("FolderZoomHooks")); }
TEST(CompositionRootTest, PresentsTheLauncherThroughThePresenterAndTheFullScreenChrome) {
  runInOwnProcess(QStringLiteral("WindowPresentation"));
}
TEST(CompositionRootTest, ConnectsTheFavouritesRowAndTheFoldersBar) { runInOwnProcess(QStringLiteral("BarsHooks")); }
TEST(CompositionRootTest, ReloadAppsRefreshesTheCatalogue) { runInOwnProcess(QStringLiteral("ReloadApps")); }
TEST(CompositionRootTest, ConnectsTheOptionSections) { runInOwnProcess(QStringLiteral("OptionSections")); }
TEST(CompositionRootTest, TheMultiSelectionAnswersTheGridFoldersMenusAndEditing) {
  runInOwnProcess(QStringLiteral("SelectionSeams"));
}
TEST(CompositionRootTest, ConnectsTheGlobalTriggers) { runInOwnProcess(QStringLiteral("TriggerHooks")); }
TEST(CompositionRootTest, TheProgramsSettingsRefreshTheWallpaperOfItsScreens) {
  runInOwnProcess(QStringLiteral("WallpaperRefresh"));
}
TEST(CompositionRootTest, ConnectsTheDockAndTheTrayItem) { runInOwnProcess(QStringLiteral("DockHooks")); }
TEST(CompositionRootTest, TilesLeaveTheWindowThroughTheDockDragController) {
  runInOwnProcess(QStringLiteral("DockDrag"));
}
TEST(CompositionRootTest, ConnectsTheStatusDecorations) { runInOwnProcess(QStringLiteral("StatusHooks")); }
TEST(CompositionRootTest, TheLaunchsGridMakesThePageInViewFirst) {
  runInOwnProcess(QStringLiteral("LaunchPageHold"));
}
TEST(CompositionRootTest, AnotherProcesssDownloadBecomesAnInstallingTile) {
  runInOwnProcess(QStringLiteral("AppStoreProgress"));
}
TEST(CompositionRootTest, FillsEveryPagingHookAndCatalogueHook) {
  runInOwnProcess(QStringLiteral("ShellPagingCatalogueRecords"));
}
TEST(CompositionRootTest, ThePagersSeeIconDragsAndTheWindowsShowsPaceThem) {
  runInOwnProcess(QStringLiteral("PagingAndPacing"));
}
TEST(CompositionRootTest, ARelaunchWithoutItsScriptFreesTheInstanceLockFirst) {
  runInOwnProcess(QStringLiteral("RelaunchFallback"));
}

// The program's start-up up to its event loop, without a display: the backend's folders and the
// system's application folders lie in a temporary folder. The backend is left to the end of the
// process, as the shared objects are.
class CompositionRootProcess : public ::testing::Test {
 protected:
  CompositionRootProcess() {
    kit::setEnvironmentVariable("TILEFOLD_ROOT", QFile::encodeName(home.path() + QStringLiteral("/system")));
    kit::installBackend(new kit::QtBackend);
    lock = acquireInstanceLock(kit::paths().runtime);
    if (lock) {
      const ComposedProgram program = installCompositionRoot(*lock, launchHost());
      services = &program.services;
      relaunch = &program.relaunch;
      tiles = program.tiles;
      settingsWindow = program.settingsWindow;
    }
  }

  // The shared catalogue's launch host, which lives as long as the process, as the catalogue does.
  static ProgramLaunchHost& launchHost() {
    static ProgramLaunchHost host;
    return host;
  }

  // What the root hands to a folder view that a main grid it makes opens.
  FolderPageServices openedFolderPageServices() const {
    const std::shared_ptr<kit::View> view = services->makeMainGridView();
    auto* grid = dynamic_cast<PagedGridView*>(view.get());
    if (!grid) return {};
    FolderOverlayRequest request;
    request.folder.id = QUuid::createUuid();
    const kit::ViewPtr overlay = grid->services().makeFolderOverlay(request);
    auto* folder = dynamic_cast<FolderDetailView*>(overlay.get());
    return folder ? folder->pageServices() : FolderPageServices();
  }

  static int countLogLines(const QString& line) {
    return static_cast<int>(LogManager::shared().getAllLogs().count(line));
  }

  TemporaryHome home;
  std::unique_ptr<kit::InstanceLock> lock;
  ShellServices* services = nullptr;  // what the program's delegate starts and asks
  AppRelaunch* relaunch = nullptr;    // the program's relaunch
  std::shared_ptr<const MainGridTileServices> tiles;  // what the program's tiles reach
  std::shared_ptr<const SettingsWindowContent> settingsWindow;  // what the program's settings windows show
};

// The settings object as the program makes it reads each screen's desktop picture (here the
// picture chosen for the program, where the desktop names none or one that cannot be read) and
// refreshes the screens' wallpaper images, from which it makes their backdrops.
TEST_F(CompositionRootProcess, DISABLED_WallpaperRefresh) {
  ASSERT_TRUE(lock);
  const QString picture = home.path() + QStringLiteral("/chosen.png");
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::darkMagenta);
  ASSERT_TRUE(image.save(picture));
  kit::standardUserDefaults().set(QStringLiteral("chosenDesktopPicturePath"), picture);
  SettingsManager& settings = SettingsManager::shared();
  settings.setAppleLaunchpadBlurWallpaperAccess(AppleLaunchpadWallpaperAccess::granted);
  settings.setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  const QList<kit::ScreenInfo> screens = kit::backend().screens().screens();
  ASSERT_FALSE(screens.isEmpty());
  bool done = false;
  settings.refreshWallpaperSnapshots(screens, [&done] { done = true; });
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return done; }));
  EXPECT_TRUE(settings.cachedWallpaperImageByScreenNumber.contains(screens.first().number));
  EXPECT_FALSE(settings.launchpadBackdropImage(screens.first()).isNull());
}

TEST_F(CompositionRootProcess, DISABLED_FileActionHooks) {
  ASSERT_TRUE(lock);
  const std::shared_ptr<AppFileActions>& files = AppMultiSelection::shared().environment().fileActions;
  ASSERT_TRUE(files);
  EXPECT_EQ(files->services().unsetEntries(), AppFileActionServices::waitingEntries());
}

TEST_F(CompositionRootProcess, DISABLED_TileDragHooks) {
  ASSERT_TRUE(lock);
  EXPECT_EQ(MainGridTileDrag::shared().peers().unsetEntries(), MainGridDragPeers::waitingEntries());
  EXPECT_TRUE(tiles->beginDrag && tiles->updateDrag && tiles->completeDrag);
  EXPECT_TRUE(tiles->endDragOnDisappear && tiles->cancelDragFromNotification);
  const std::shared_ptr<const MainGridPagingServices> made = makeMainGridPagingServices();
  const MainGridPagingServices& paging = *made;
  EXPECT_TRUE(paging.mainGridDragManagerIsDragging && paging.dragSourcePageIndex);
  // The drag inside an open folder.
  EXPECT_EQ(FolderTileDrag::shared().peers().unsetEntries(), FolderTileDragPeers::waitingEntries());
  const FolderTileServices& folderTiles = tiles->folder;
  EXPECT_TRUE(folderTiles.beginDrag && folderTiles.continueDrag && folderTiles.completeDrag);
  EXPECT_TRUE(folderTiles.cancelDrag && folderTiles.tileDisappeared && folderTiles.moveApps);
  // The spring-loaded drag behind both.
  EXPECT_EQ(SpringFolderDrag::shared().peers().unsetEntries(), SpringFolderDragPeers::waitingEntries());
  EXPECT_TRUE(paging.springDragActive && paging.springDragActiveOnMainGrid && paging.publishMainGridLayout);
  EXPECT_TRUE(makeFolderViewServices(tiles)->springFolderDragPreview);
}

TEST_F(CompositionRootProcess, DISABLED_DragPreviewHooks) {
  ASSERT_TRUE(lock);
  const std::shared_ptr<const MainGridPagingServices> made = makeMainGridPagingServices();
  const MainGridPagingServices& paging = *made;
  for (const bool set : {bool(paging.dragPreviewPageCount), bool(paging.dragPreviewHoldsOriginalLayout),
                         bool(paging.dragPreviewEnsurePage), bool(paging.extendDragPreviewPageSwitchEnd),
                         bool(paging.resetDragPreview), bool(paging.installDragPreviewHooks),
                         bool(paging.dragPreviewPageCells), bool(paging.observeDragPreview),
                         bool(paging.removeDragPreviewObserver)}) {
    EXPECT_TRUE(set);
  }
  const std::shared_ptr<const FolderViewServices> folderServices = makeFolderViewServices(tiles);
  const FolderViewServices& folder = *folderServices;
  const FolderPageServices pages = openedFolderPageServices();
  for (const bool set : {bool(folder.folderDragPreviewHoldsOriginalLayout), bool(folder.folderDragPreviewPageCount),
                         bool(folder.ensureFolderDragPreviewPage), bool(folder.installFolderDragPreviewHooks),
                         bool(pages.pageCells), bool(pages.dragPreviewPageCount),
                         bool(pages.dragPreviewHoldsProvisionalPage), bool(pages.observeDragPreview),
                         bool(pages.removeDragPreviewObserver)}) {
    EXPECT_TRUE(set);
  }
  EXPECT_TRUE(tiles->expandedFolderId);
  EXPECT_TRUE(tiles->viewedPageProvider);
  EXPECT_TRUE(GridUndoHistory::shared().environment().dragPreviewActive);
  EXPECT_FALSE(GridUndoHistory::shared().environment().isPreviewingDrag());
}

TEST_F(CompositionRootProcess, DISABLED_KeyboardHooks) {
  ASSERT_TRUE(lock);
  const GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
  EXPECT_TRUE(hub.clearSearchText && hub.hideSearchCaret && hub.emptySearchFieldShowsCaret);
  const std::shared_ptr<kit::View> view = services->makeMainGridView();
  auto* grid = dynamic_cast<PagedGridView*>(view.get());
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->services().keyboard.unsetEntries(), GridKeyboardServices::waitingEntries());
}

// A grid made before the program's first window appeared makes only the page in view: the first
// press brings the other pages at once, the first appearance a moment after it. A grid made after
// that holds nothing back.
TEST_F(CompositionRootProcess, DISABLED_LaunchPageHold) {
  ASSERT_TRUE(lock);
  const auto makeGrid = [this] { return std::dynamic_pointer_cast<PagedGridView>(services->makeMainGridView()); };
  const auto pressed = makeGrid();
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(pressed->paging().state().neighbourPagesHeld);
  kit::Event press;
  press.type = kit::EventType::leftMouseDown;
  kit::application().sendEvent(press);
  EXPECT_FALSE(pressed->paging().state().neighbourPagesHeld);

  const auto opened = makeGrid();
  EXPECT_TRUE(opened->paging().state().neighbourPagesHeld);
  LaunchPresentationGate::shared().release(QStringLiteral("test"));
  EXPECT_TRUE(opened->paging().state().neighbourPagesHeld) << "not during the opening animation";
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !opened->paging().state().neighbourPagesHeld; }));
  EXPECT_FALSE(makeGrid()->paging().state().neighbourPagesHeld);
}

TEST_F(CompositionRootProcess, DISABLED_StatusHooks) {
  ASSERT_TRUE(lock);
  EXPECT_TRUE(tiles->indicatorKind && tiles->folder.indicatorKind);
  EXPECT_TRUE(tiles->progressItem && tiles->folderProgressItem &&
              tiles->togglePauseResume && tiles->consumeAppearingTile);
  AppManager& catalogue = AppManager::shared();
  EXPECT_TRUE(catalogue.operationHooks.refreshLastUsedDates && catalogue.operationHooks.refreshUpdateDots &&
              catalogue.hooks().afterLoadFollowUps && catalogue.hooks().applyCachedCalendarIcon);

  // The settings reach both: the icon cache reads the Calendar icon's copy of its setting, and
  // the dots follow theirs.
  SettingsManager& settings = SettingsManager::shared();
  settings.setShowDynamicCalendarIcon(false);
  EXPECT_FALSE(CalendarLiveIcon::shared().isEnabled());
  settings.setShowDynamicCalendarIcon(true);
  EXPECT_TRUE(CalendarLiveIcon::shared().isEnabled());
  settings.setShowUpdateDots(false);
  EXPECT_FALSE(AppUpdateIndicatorManager::shared().isEnabled());
  settings.setShowUpdateDots(true);
  EXPECT_TRUE(AppUpdateIndicatorManager::shared().isEnabled());

  // A launch the program makes takes the application's dot away.
  AppInfo app;
  app.path = QStringLiteral("/Applications/Sample.app");
  AppUpdateIndicatorManager& dots = AppUpdateIndicatorManager::shared();
  dots.noteInstalled({app.path});
  launchHost().noteLaunch(app.path);
  dots.waitForQueue();
  EXPECT_TRUE(dots.recordsSnapshot().value(app.path).dismissed);
}

// A download another process of the user publishes reaches the catalogue as an installing tile
// with its progress item, which the tiles' click pauses through the publisher; the setting stops
// it all.
TEST_F(CompositionRootProcess, DISABLED_AppStoreProgress) {
  ASSERT_TRUE(lock);
  const QString apps = kit::paths().system(QStringLiteral("/Applications"));
  ASSERT_TRUE(QDir().mkpath(apps + QStringLiteral("/Pebble.appdownload/Contents")));
  services->syncAppStoreProgress();
  ASSERT_TRUE(appStoreProgressManager().isSubscribed());

  kit::FileProgressPublisher publisher(kit::backend().distributedNotificationCenter());
  QList<bool> controls;
  publisher.onControl = [&](const QString&, bool pause) { controls << pause; };
  kit::FileProgressState state;
  state.filePath = apps + QStringLiteral("/Pebble.appdownload");
  state.fileOperationKind = kit::kFileOperationDownloading;
  state.kind = kit::kProgressKindFile;
  state.totalUnitCount = 100;
  state.completedUnitCount = 30;
  state.fractionCompleted = 0.3;
  state.pausable = true;
  const QString id = publisher.publish(state);
  const QString path = apps + QStringLiteral("/Pebble.app");
  AppManager& catalogue = AppManager::shared();
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return catalogue.installingAppPaths.contains(path); }));
  const auto tile = std::find_if(catalogue.apps().cbegin(), catalogue.apps().cend(),
                                 [&](const AppInfo& a) { return a.path == path; });
  ASSERT_NE(tile, catalogue.apps().cend());
  EXPECT_EQ(tile->name, QStringLiteral("Pebble"));
  const auto item = tiles->progressItem(*tile);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->snapshot().fraction, 0.3);
  EXPECT_TRUE(launchHost().isTrackingInstall(path));
  EXPECT_TRUE(tiles->togglePauseResume(*tile));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !controls.isEmpty(); }));
  EXPECT_EQ(controls, (QList<bool>{true}));

  SettingsManager::shared().setShowDockUpdateProgress(false);
  EXPECT_FALSE(appStoreProgressManager().isSubscribed());
  EXPECT_FALSE(launchHost().isTrackingInstall(path));
  EXPECT_FALSE(dockTileBridge().lastValue());
  publisher.unpublish(id);
}

TEST_F(CompositionRootProcess, DISABLED_TriggerHooks) {
  ASSERT_TRUE(lock);
  GlobalEventManager& hub = GlobalEventManager::shared();
  // The tiles' pressure views keep the hub's Force Touch state.
  EXPECT_EQ(tiles->forceTouch, &hub.forceTouch);
  const GlobalEventHooks& h = hub.hooks();
  for (const bool set : {bool(h.openShortcut), bool(h.customOpenShortcut), bool(h.closeMainWindow),
                         bool(h.extendLaunchAnimationHold), bool(h.applyAppVisibility), bool(h.usesMenuBarAlpha),
                         bool(h.hasHiddenMainWindow), bool(h.showMainWindow), bool(h.applyF4HardwareRemap),
                         bool(h.clearF4HardwareRemap), bool(h.isDragging), bool(h.draggedAppId), bool(h.cancelDrag),
                         bool(h.endDragging), bool(h.clearDropTarget), bool(h.cancelIconDrag), bool(h.exitDragDropMode),
                         bool(makeFolderViewServices(tiles)->observeDragDropMode)}) {
    EXPECT_TRUE(set);
  }
  EXPECT_TRUE(tiles->isDragDropModeActive && tiles->isJiggleModeActive && tiles->setMouseDragDropMode &&
              tiles->shouldSuppressMouseDragDrop && tiles->shouldSuppressIconTap);

  // The program's start: the hub with the chosen open shortcut, the hot corners, the pinch.
  SettingsManager::shared().setOpenShortcut(OpenShortcutType::custom);
  SettingsManager::shared().setCustomOpenShortcut(QStringLiteral("keyCode:49;mods:command"));
  services->initializeGlobalEventManager();
  EXPECT_TRUE(hub.isInitialized);
  // Offscreen there is no X connection: the hot key is refused and the key-down monitor stands in.
  EXPECT_FALSE(hub.hotKeyRef.has_value());
  EXPECT_TRUE(hub.localKeyDownMonitor.has_value());
  EXPECT_GE(countLogLines(QStringLiteral("HotCornersManager: Initialization complete (monitoring deferred)")), 1);
  ASSERT_TRUE(HotCornersManager::shared().hooks().showMainWindow);
  SettingsManager::shared().setEnableTrackpadGestures(true);
  services->startPinchIfEnabled();
  EXPECT_TRUE(kit::MultitouchReader::shared().isListening());

  // The drag-and-drop mode: click-and-hold enters it through the tiles' services, and the shell's
  // way out leaves it.
  tiles->setMouseDragDropMode(true);
  const QDeadlineTimer deadline(10000);
  while (!hub.isDragDropModeActive && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(hub.isDragDropModeActive && hub.isJiggleModeActive);
  ProgramWindowHidingServices().exitDragDropMode();
  EXPECT_FALSE(hub.isDragDropModeActive || hub.isJiggleModeActive);
  services->cleanUpGlobalEventManager();
}

TEST_F(CompositionRootProcess, DISABLED_BarsHooks) {
  ASSERT_TRUE(lock);
  ShellServices& shell = *services;
  shell.startFavoritesStore();
  EXPECT_TRUE(FavoriteAppsStore::shared().isStarted());
  const GridUndoHistory::Environment& editing = GridUndoHistory::shared().environment();
  EXPECT_TRUE(editing.favoriteSlots && editing.favoriteRemovedKeys && editing.restoreFavorites);
  EXPECT_TRUE(AppManager::shared().hooks().removeFavoriteSlots);
  const GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
  EXPECT_TRUE(hub.isOverFoldersBar && hub.isOverFavoritesRow && hub.scrollHorizontallyUnderPointer);
  // The compact launcher-style grid shows its favourites row in its column.
  SettingsManager::shared().setCompactMode(true);
  SettingsManager::shared().setMacOSLauncherStyle(true);
  const std::shared_ptr<kit::View> view = shell.makeMainGridView();
  auto* grid = dynamic_cast<PagedGridView*>(view.get());
  ASSERT_TRUE(grid);
  grid->setFrame(QRectF(0, 0, 763, 632));
  grid->update();
  grid->layoutSubtreeIfNeeded();
  ASSERT_TRUE(grid->favoritesRow());
  EXPECT_FALSE(grid->favoritesRow()->isHidden());
  EXPECT_GT(grid->favoritesRow()->frame().height(), 29);
  EXPECT_GE(grid->gridArea()->frame().top(), grid->favoritesRow()->frame().bottom());
  // A folder brings the folders bar above the row.
  AppManager::shared().setFolders({Folder{QUuid::createUuid(), QStringLiteral("Work"), {}}});
  grid->update();
  grid->layoutSubtreeIfNeeded();
  ASSERT_TRUE(grid->foldersBar());
  EXPECT_FALSE(grid->foldersBar()->isHidden());
  EXPECT_LE(grid->foldersBar()->frame().bottom(), grid->favoritesRow()->frame().top());

  // The buttons reorder by press and drag, and the layout's undo waits while they do.
  const FolderBarReorder::Environment& reorder = FolderBarReorder::shared().environment();
  EXPECT_TRUE(reorder.compactMode && reorder.folderIds && reorder.isBlocked && reorder.isMainWindow &&
              reorder.moveFolder && reorder.releaseEnded);
  EXPECT_EQ(reorder.folderIds(), QList<QUuid>{AppManager::shared().folders()[0].id});
  ASSERT_TRUE(editing.folderBarReorderActive);
  EXPECT_FALSE(editing.folderBarReorderActive());
  // An open folder shows the unified bar of tabs in place of the row, and a close button.
  auto* bar = dynamic_cast<BookmarksSectionView*>(grid->foldersBar());
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->unifiedBar());
  grid->selectFolderFromBar(AppManager::shared().folders()[0]);
  grid->layoutSubtreeIfNeeded();
  ASSERT_TRUE(bar->unifiedBar());
  EXPECT_TRUE(bar->unifiedBar()->tab(AppManager::shared().folders()[0].id));
  EXPECT_TRUE(bar->scrollView()->isHiddenOrHasHiddenAncestor());
  EXPECT_TRUE(bar->closeButton());
  EXPECT_FALSE(bar->button(AppManager::shared().folders()[0].id));
  grid->closeFolderAnimated();
  grid->layoutSubtreeIfNeeded();
  EXPECT_FALSE(bar->unifiedBar());
  EXPECT_TRUE(bar->button(AppManager::shared().folders()[0].id));
}

TEST_F(CompositionRootProcess, DISABLED_FolderZoomHooks) {
  ASSERT_TRUE(lock);
  const std::shared_ptr<const FolderViewServices> folderServices = makeFolderViewServices(tiles);
  const FolderViewServices& folder = *folderServices;
  ASSERT_TRUE(folder.zoomTransition);
  EXPECT_EQ(folder.zoomTransition(), &LayeredFolderZoom::shared());
  EXPECT_TRUE(LaunchpadPager::folder().hooks().keepFolderZoomRendering);
  const GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
  EXPECT_TRUE(hub.isFolderZoomClosing && hub.runAfterFolderClose);
  EXPECT_FALSE(hub.isFolderZoomClosing());
  const LayeredFolderZoom::Steps& steps = LayeredFolderZoom::shared().steps();
  EXPECT_TRUE(steps.holdHeartbeatUntil && steps.usesRealLiquidGlass);
  // Last, since asking takes the connection away: a shortcut chosen in the settings asks the hub
  // for accessibility.
  EXPECT_TRUE(QObject::disconnect(&SettingsManager::shared(), &SettingsManager::accessibilityRequested, nullptr, nullptr));
}

TEST_F(CompositionRootProcess, DISABLED_WindowPresentation) {
  ASSERT_TRUE(lock);
  // The window control's closes go through the program's presenter and chrome.
  ProgramWindowHidingServices shell;
  // A full-screen launcher window on the Qt backend: the chrome follows it, and a timed close
  // lands on the animator thread and hides it.
  SettingsManager::shared().setCompactMode(false);
  SettingsManager::shared().setHideMenuBarInFullScreen(true);
  auto window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::borderless);
  window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
  window->orderFront();
  // The settings ask for the refresh themselves.
  SettingsManager::shared().setHideMenuBarInFullScreen(true);
  EXPECT_TRUE(window->isFullScreenState());
  shell.refreshFullScreenPresentation();
  EXPECT_TRUE(window->isFullScreenState());
  EXPECT_TRUE(shell.isPresentedThroughPresentationOptions());
  ASSERT_TRUE(shell.beginTimedClose(*window, false, {}));
  EXPECT_TRUE(shell.isGestureSessionOrLandingActive());
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !window->isVisible(); }));
  EXPECT_FALSE(shell.isGestureSessionOrLandingActive());
  EXPECT_EQ(countLogLines(QStringLiteral("GestureWindowPresenter: begin timed close")), 1);
  // The close's alpha ran on the window alpha animator's thread.
  EXPECT_EQ(countLogLines(QStringLiteral("response 0.30s, off the main thread")), 1);
  EXPECT_EQ(window->alphaValue(), 1) << "a hidden window keeps its alpha for the next show";
  shell.refreshFullScreenPresentation();
  EXPECT_FALSE(window->isFullScreenState());

  // A compact window shown on the Qt backend collapses through the program's height controller:
  // the reveal masks it, then leaves it at the collapsed height with nothing left over.
  SettingsManager::shared().setCompactMode(true);
  SettingsManager::shared().setMacOSLauncherStyle(true);
  EXPECT_EQ(CompactWindowHeightReveal::shared().cornerRadius(), 30);
  auto compact = kit::Window::create(QRectF(100, 100, 763, 632), kit::WindowStyle::titled);
  compact->setContentView(kit::View::make<kit::View>());
  compact->orderFront();
  CompactWindowHeightController::shared().apply(*compact, {.collapsedHeight = 200});
  EXPECT_TRUE(CompactWindowHeightReveal::shared().hasPendingFinish());
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !CompactWindowHeightReveal::shared().hasPendingFinish(); }));
  EXPECT_EQ(compact->frame(), QRectF(100, 100, 763, 200));
  EXPECT_EQ(compact->contentView()->layer()->mask(), nullptr);
  EXPECT_FALSE(compactAdjustmentState().isApplyingAutomaticCompactHeight);
  compact->orderOut();
}

TEST_F(CompositionRootProcess, DISABLED_DockHooks) {
  ASSERT_TRUE(lock);
  ShellServices& shell = *services;
  // The badges' switch reaches the Dock-badge poller.
  const bool badgesWereOn = SettingsManager::shared().showNotificationBadges();
  SettingsManager::shared().showNotificationBadgesToggle(false);
  EXPECT_FALSE(appNotificationManager().isMonitoringEnabled());
  SettingsManager::shared().showNotificationBadgesToggle(true);
  EXPECT_TRUE(appNotificationManager().isMonitoringEnabled());
  SettingsManager::shared().showNotificationBadgesToggle(badgesWereOn);
  for (const bool set : {bool(tiles->badgeCount),
                         bool(tiles->badgeCountForFolder), bool(makeFolderViewServices(tiles)->folderWillClose),
                         bool(makeFolderViewServices(tiles)->handDockBack),
                         bool(LayeredFolderZoom::shared().steps().folderWillOpen),
                         bool(GlobalEventManager::shared().hooks().isFullScreenFolderOpening)}) {
    EXPECT_TRUE(set);
  }
  // The companion tile's icon comes through the application-icon store, which knows its entry.
  EXPECT_TRUE(DockTileShortcutController::shared().iconServices().unsetEntries().isEmpty());
  // The tray item follows the visibility setting, and its menu offers the hot corners.
  SettingsManager::shared().setTilefoldVisibility(TilefoldVisibility::dockAndMenuBar);
  WindowControl::shared().applyAppVisibility();
  ASSERT_TRUE(hotCornersMenuBar().statusItem());
  EXPECT_TRUE(hotCornersMenuBar().isVisible());
  EXPECT_TRUE(hotCornersMenuBar().statusItem()->menu()->itemWithTitle(QStringLiteral("Enable Hot Corners")));
  SettingsManager::shared().setTilefoldVisibility(TilefoldVisibility::dockOnly);
  WindowControl::shared().applyAppVisibility();
  EXPECT_FALSE(hotCornersMenuBar().statusItem());
  // The Dock menu, with the fixed items only.
  SettingsManager::shared().setDockIconContextMenuMode(DockIconContextMenuMode::disabled);
  SettingsManager::shared().setShowMoreOptionsInTheDock(true);
  ASSERT_TRUE(dockMenuBuilder().buildMenu());
  EXPECT_EQ(dockMenuBuilder().buildMenu()->numberOfItems(), 3);
  // A full-screen launcher window takes the stand-in Dock's auto-hide; hiding it gives it back.
  kit::UserDefaults& dock = kit::backend().userDefaults(QStringLiteral("com.apple.dock"));
  dock.set(QStringLiteral("autohide"), true);
  SettingsManager::shared().setCompactMode(false);
  SettingsManager::shared().setLaunchpadDockBehavior(true);
  shell.startLaunchpadDock();
  auto window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::borderless);
  window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
  window->orderFront();
  shell.refreshLaunchpadDock();
  EXPECT_EQ(dock.typedBool(QStringLiteral("autohide")), false);
  EXPECT_EQ(SettingsManager::shared().userDefaults().typedBool(QStringLiteral("launchpadDockSavedUserAutoHide")), true);
  window->orderOut();
  shell.refreshLaunchpadDock();
  EXPECT_EQ(dock.typedBool(QStringLiteral("autohide")), true);
  EXPECT_FALSE(SettingsManager::shared().userDefaults().contains(QStringLiteral("launchpadDockSavedUserAutoHide")));
  // The Dock behaviour setting asks the controller for a refresh.
  window->orderFront();
  SettingsManager::shared().setLaunchpadDockBehavior(SettingsManager::shared().launchpadDockBehavior());
  EXPECT_EQ(dock.typedBool(QStringLiteral("autohide")), false);
  window->orderOut();
}

// Every drag out of the window goes through the one controller: its gate follows the setting and
// the input hub's rearranging mode, the main grid holds its host view, and on the Qt backend a
// session of a pressed application's bundle runs and ends.
TEST_F(CompositionRootProcess, DISABLED_DockDrag) {
  ASSERT_TRUE(lock);
  DockDragController& controller = DockDragController::shared();
  EXPECT_TRUE(tiles->recordIconPress);
  SettingsManager::shared().setDraggingIconsToDock(true);
  GlobalEventManager& hub = GlobalEventManager::shared();
  for (const bool rearranging : {true, false}) {
    hub.isDragDropModeActive = rearranging;
    EXPECT_EQ(MainGridTileDrag::shared().peers().canDragToDock(std::nullopt), !rearranging);
    EXPECT_EQ(FolderTileDrag::shared().peers().canDragToDock(std::nullopt), !rearranging);
    EXPECT_FALSE(SpringFolderDrag::shared().peers().canDragToDock(true)) << "a drag begun in the rearranging mode";
  }

  const std::shared_ptr<kit::View> grid = services->makeMainGridView();
  auto window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::borderless);
  window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
  window->setContentView(grid);
  window->orderFront();
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return controller.hostView() != nullptr; }));
  EXPECT_EQ(controller.hostView()->superview(), grid.get());

  const QString bundle = home.path() + QStringLiteral("/Applications/Sample.app");
  QDir().mkpath(bundle);
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = QStringLiteral("Sample");
  app.path = bundle;
  AppInfo folderTile = app;
  folderTile.path = QStringLiteral("folder_") + uuidString(app.id);
  EXPECT_FALSE(controller.beginDragSession(folderTile, {}, std::nullopt, true, true));
  // A press in the window, then the session: the offscreen desktop takes no drop, so it ends at
  // once as a cancelled drag, which plays its grow-and-fade and then takes the overlay away.
  kit::Event press;
  press.type = kit::EventType::leftMouseDown;
  press.window = window.get();
  press.locationInWindow = QPointF(300, 200);
  press.locationOnScreen = window->convertPointToScreen(press.locationInWindow);
  kit::application().sendEvent(press);
  ASSERT_TRUE(controller.beginDragSession(app, {}, std::nullopt, true, true));
  EXPECT_FALSE(controller.isSessionActive());
  ASSERT_TRUE(controller.cancelOverlayLayer());
  EXPECT_TRUE(controller.cancelOverlayLayer()->animation(QStringLiteral("cancelFade")));
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !controller.cancelOverlayLayer(); }));
  window->orderOut();
}

TEST_F(CompositionRootProcess, DISABLED_ReloadApps) {
  ASSERT_TRUE(lock);
  ShellCommands commands(SettingsManager::shared(), &AppManager::shared(), *relaunch, settingsWindow);
  const QString refresh = QStringLiteral("APP REFRESH: Starting refreshApps(skipDiskReload=false, forceDiskReload=false)");
  const int before = countLogLines(refresh);
  kit::notificationCenter().post(QStringLiteral("ReloadApps"));
  EXPECT_EQ(countLogLines(refresh), before + 1);
}

// The badges switch reaches the Dock-badge poller, the Localization section's relaunch the shell,
// and texts under symbolic keys read as words.
TEST_F(CompositionRootProcess, DISABLED_OptionSections) {
  ASSERT_TRUE(lock);
  EXPECT_EQ(kit::localized("OtherOptionsSection", "GestureSensitivityDefault"), QStringLiteral("Default"));
  SettingsManager::shared().showNotificationBadgesToggle(true);
  EXPECT_TRUE(appNotificationManager().isMonitoringEnabled());
  SettingsManager::shared().showNotificationBadgesToggle(false);
  EXPECT_FALSE(appNotificationManager().isMonitoringEnabled());
  EXPECT_FALSE(SettingsManager::shared().showNotificationBadges());
}

TEST_F(CompositionRootProcess, DISABLED_SelectionSeams) {
  ASSERT_TRUE(lock);
  for (const bool filled : {bool(tiles->hasSelection), bool(tiles->isDeselectPressHeld), bool(tiles->tapSuppressedUntil),
                            bool(tiles->handleCommandClick), bool(tiles->moveEmptyingCurrentPage),
                            bool(tiles->suppressBackgroundCloseUntil), bool(tiles->folder.handleCommandClick)}) {
    EXPECT_TRUE(filled);
  }
  ProgramTileMenuServices menus(
      AppMultiSelection::shared(), FavoriteAppsStore::shared(),
      makeAddToFavoritesAction(SettingsManager::shared(), AppManager::shared(), FavoriteAppsStore::shared()),
      std::make_shared<AppFileActions>(AppFileActionServices{}));
  const GridUndoHistory::Environment& editing = GridUndoHistory::shared().environment();
  EXPECT_TRUE(editing.clearSelection && editing.departThenPerform);
  const std::shared_ptr<const MainGridPagingServices> made = makeMainGridPagingServices();
  const MainGridPagingServices& paging = *made;
  EXPECT_TRUE(paging.installMainGridWindowFrames && paging.updateBandSelection && paging.endBandSelection &&
              paging.updateCompactFolderBandSelection);
  const FolderPageServices folder = openedFolderPageServices();
  EXPECT_TRUE(folder.updateBandSelection && folder.endBandSelection && folder.clearSelection);
  EXPECT_TRUE(folder.overlayHostRefreshToken && folder.setWindowBoundsGlobal && folder.lastKeyboardNavigationUptime);

  // Two selected tiles get the bulk menu, whose command moves them through the shared page store.
  QList<AppInfo> apps;
  for (const QString& name : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = name;
    app.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
    apps << app;
  }
  AppManager::shared().setApps(apps);
  AppManager::shared().rebuildPages();
  AppMultiSelection::shared().setSelectedIds({apps[0].id, apps[2].id});
  ASSERT_TRUE(menus.showsBulkMenu(apps[2].id));
  const std::shared_ptr<kit::Menu> menu = menus.makeBulkMenu({}, true);
  ASSERT_TRUE(menu && !menu->items().empty());
  kit::MenuItem& next = *menu->items().front();
  EXPECT_EQ(next.title(), QStringLiteral("Move to Next Page (2)"));
  EXPECT_TRUE(next.performAction());
  EXPECT_TRUE(AppMultiSelection::shared().selectedIds().isEmpty());
  EXPECT_EQ(AppGridPageStore::shared().mainLayout().pages.size(), 2);

  // Hiding the window clears a selection.
  AppMultiSelection::shared().setSelectedIds({apps[1].id});
  kit::notificationCenter().post(QStringLiteral("ResetAppButtonState"));
  EXPECT_TRUE(AppMultiSelection::shared().selectedIds().isEmpty());
}

// Every entry of the pagers' hooks and the catalogue's hooks is filled once the program is
// composed as its main composes it. An entry added to one of these records must be
// named here too: the size checks fail until it is.
TEST_F(CompositionRootProcess, DISABLED_ShellPagingCatalogueRecords) {
  ASSERT_TRUE(lock);
  ShellCommands commands(SettingsManager::shared(), &AppManager::shared(), *relaunch, settingsWindow);
  const auto unset = [](std::initializer_list<std::pair<const char*, bool>> entries) {
    QStringList names;
    for (const auto& [name, set] : entries) {
      if (!set) names << QString::fromLatin1(name);
    }
    return names;
  };
  static_assert(sizeof(PagingHooks) == 3 * sizeof(std::function<void()>), "name every entry of PagingHooks below");
  for (const LaunchpadPager* pager : {&LaunchpadPager::mainGrid(), &LaunchpadPager::compactFolder(), &LaunchpadPager::folder()}) {
    const PagingHooks& p = pager->hooks();
    EXPECT_EQ(unset({{"isIconDragSessionActive", bool(p.isIconDragSessionActive)},
                     {"syncSearchCaretInSubviews", bool(p.syncSearchCaretInSubviews)}}),
              QStringList());
  }
  EXPECT_TRUE(LaunchpadPager::folder().hooks().keepFolderZoomRendering);

  const AppManager::Hooks& c = AppManager::shared().hooks();
  static_assert(sizeof(AppManager::Hooks) == 10 * sizeof(std::function<void()>),
                "name every entry of AppManager::Hooks below");
  EXPECT_EQ(unset({{"undoReset", bool(c.undoReset)},
                   {"undoBeginChange", bool(c.undoBeginChange)},
                   {"prerenderFolderIcons", bool(c.prerenderFolderIcons)},
                   {"makeFolderIcon", bool(c.makeFolderIcon)},
                   {"renderIdlePagers", bool(c.renderIdlePagers)},
                   {"scheduleCalendarRefresh", bool(c.scheduleCalendarRefresh)},
                   {"applyCachedCalendarIcon", bool(c.applyCachedCalendarIcon)},
                   {"afterLoadFollowUps", bool(c.afterLoadFollowUps)},
                   {"removeFavoriteSlots", bool(c.removeFavoriteSlots)},
                   {"deleteFolder", bool(c.deleteFolder)}}),
            QStringList());

  // The main grid's own pacing and pager entries, and the folder style its tiles read.
  const std::shared_ptr<kit::View> view = services->makeMainGridView();
  auto* grid = dynamic_cast<PagedGridView*>(view.get());
  ASSERT_TRUE(grid);
  const PagedGridView::Services& g = grid->services();
  EXPECT_EQ(unset({{"beginVisiblePacing", bool(g.beginVisiblePacing)},
                   {"endVisiblePacing", bool(g.endVisiblePacing)},
                   {"resetPagerMotion", bool(g.resetPagerMotion)}}),
            QStringList());
  EXPECT_TRUE(tiles->effectiveLaunchpadStyleFolderAnimation);
  // The presenter's zoom of the content knows the folder zoom's container; the folder hover waits
  // for the presenter.
  services->createGestureWindowPresenter();
  EXPECT_TRUE(GestureWindowPresenter::shared().services().isFolderZoomContainer);
  EXPECT_TRUE(FolderHoverPrepare::shared().environment().isPresenterBusy);
}

// What the records above lead to: the pagers see the hub's icon drag, a tile change keeps the idle
// pagers drawing, the shell's rename end reaches the catalogue, showing the window paces the
// pages until the grid is told the window has hidden, and the tiles read the grid's folder latch.
TEST_F(CompositionRootProcess, DISABLED_PagingAndPacing) {
  ASSERT_TRUE(lock);
  GlobalEventManager& hub = GlobalEventManager::shared();
  const PagingHooks& paging = LaunchpadPager::mainGrid().hooks();
  for (const bool dragging : {true, false}) {
    hub.isIconDragSessionActive = dragging;
    EXPECT_EQ(paging.iconDragActive(), dragging);
  }

  AppManager& catalogue = AppManager::shared();
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = QStringLiteral("Pebble");
  tile.path = QStringLiteral("/Applications/Pebble.app");
  catalogue.setApps({tile});
  catalogue.beginRenaming(tile, false);
  ASSERT_TRUE(catalogue.renamingAppId);
  ProgramWindowHidingServices().endRenaming();
  EXPECT_FALSE(catalogue.renamingAppId);

  PageTransitionFramePacer& pacer = PageTransitionFramePacer::shared();
  EXPECT_FALSE(pacer.isVisiblePacingActive());
  services->beginVisiblePacing();
  EXPECT_TRUE(pacer.isVisiblePacingActive());
  const std::shared_ptr<kit::View> view = services->makeMainGridView();
  auto* grid = dynamic_cast<PagedGridView*>(view.get());
  ASSERT_TRUE(grid);
  kit::notificationCenter().post(QStringLiteral("ResetAppButtonState"));
  EXPECT_FALSE(pacer.isVisiblePacingActive()) << "the hidden window's grid ends the pacing";

  // A slide's caret sync reaches the search field of the program's grid in its window.
  auto window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::borderless);
  window->setContentView(view);
  grid->setFrame(QRectF(0, 0, 800, 600));
  grid->update();
  grid->layoutSubtreeIfNeeded();
  const std::function<AutoFocusSearchField*(kit::View&)> findField = [&findField](kit::View& v) -> AutoFocusSearchField* {
    if (auto* field = dynamic_cast<AutoFocusSearchField*>(&v)) return field;
    for (const kit::ViewPtr& child : v.subviews()) {
      if (AutoFocusSearchField* field = findField(*child)) return field;
    }
    return nullptr;
  };
  AutoFocusSearchField* field = findField(*window->contentView());
  ASSERT_TRUE(field);
  const bool hidden = field->field().isCaretHidden();
  field->field().setCaretHidden(!hidden);
  paging.syncSearchCaretInSubviews(window->contentView());
  EXPECT_EQ(field->field().isCaretHidden(), hidden);

  FolderAnimationStyle::shared().pinned = true;
  EXPECT_EQ(tiles->effectiveLaunchpadStyleFolderAnimation(), std::optional<bool>(true));
  FolderAnimationStyle::shared().pinned.reset();
  EXPECT_EQ(tiles->effectiveLaunchpadStyleFolderAnimation(), std::nullopt);
}

TEST_F(CompositionRootProcess, DISABLED_RelaunchFallback) {
  ASSERT_TRUE(lock);
  const QString runtime = kit::paths().runtime;
  EXPECT_FALSE(acquireInstanceLock(runtime)) << "a second instance finds the lock held";

  // The program's relaunch steps, but a script that cannot start.
  AppRelaunch::Steps hooks = relaunch->steps();
  hooks.startDetached = [](const QString&, const QStringList&, QString* error) {
    *error = QStringLiteral("no shell");
    return false;
  };
  // The new instance takes the lock at start-up, as the program's main does.
  bool newInstanceTookTheLock = false;
  hooks.openNewInstanceDirectly = [&](const QString&) { newInstanceTookTheLock = acquireInstanceLock(runtime) != nullptr; };
  std::optional<int> exitStatus;
  hooks.exitProcess = [&](int status) { exitStatus = status; };

  AppRelaunch(hooks).relaunch();
  EXPECT_TRUE(newInstanceTookTheLock);
  EXPECT_EQ(exitStatus, 0);
}

}  // namespace
