#include "app/subsystem_wiring.h"

#include "app/app_delegate.h"
#include "app/dock_wiring.h"
#include "app/bars_wiring.h"
#include "app/launcher_list_wiring.h"
#include "app/program_tile_menus.h"
#include "app/drag_preview_wiring.h"
#include "app/folder_tile_icon.h"
#include "app/grid_keyboard_wiring.h"
#include "app/launched_app_activation.h"
#include "app/launch_presentation_gate.h"
#include "app/settings_window_wiring.h"
#include "app/status_wiring.h"
#include "app/trigger_wiring.h"
#include "app/undo_history_wiring.h"
#include "app/window_control.h"
#include "app/window_presentation_wiring.h"
#include "bars/favorite_apps_store.h"
#include "dock/launchpad_dock_controller.h"
#include "backup/layout_backup_manager.h"
#include "bars/folder_bar_reorder.h"
#include "catalogue/app_manager.h"
#include "diagnostics/folder_zoom_diagnostics.h"
#include "diagnostics/log_manager.h"
#include "dock/dock_drag_controller.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/spring_folder_state_look.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/main_grid_drag_manager.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "app/onboarding_wiring.h"
#include "app/option_sections_wiring.h"
#include "app/paging_wiring.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "app/selection_wiring.h"
#include "folders/classic_grid_fade.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_first_click.h"
#include "folders/folder_hover_prepare.h"
#include "folders/folder_geometry.h"
#include "folders/folder_name_field.h"
#include "folders/folder_page_view.h"
#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"
#include "grid/app_file_actions.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_press_tracking.h"
#include "grid/icon_cache.h"
#include "grid/grid_layout_metrics.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/main_grid_tile_menu_bridge.h"
#include "grid/page_dots.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "grid/quick_look_panel.h"
#include "grid/tile_launch.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/standard_output.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "listview/launcher_list_transfers.h"
#include "search/app_search.h"
#include "settings/settings_manager.h"
#include "triggers/global_event_manager.h"
#include "window/compact_window_height_controller.h"
#include "window/full_screen_presentation_controller.h"
#include "window/gesture_window_presenter.h"

namespace {

void sessionLog(const QString& line) { LogManager::shared().log(line); }

// The launcher window's scroll and key paging: what the input hub reads of the settings, the
// catalogue, the pagers and the window.
void installGlobalEventWiring() {
  GlobalEventHooks& h = GlobalEventManager::shared().hooks();
  h.compactMode = [] { return SettingsManager::shared().compactMode(); };
  h.pageSwitchingStyle = [] { return SettingsManager::shared().pageSwitchingStyle(); };
  h.macOSLauncherStyle = [] { return SettingsManager::shared().macOSLauncherStyle(); };
  h.launcherContentLayout = [] { return SettingsManager::shared().launcherContentLayout(); };
  h.enableKeyboardSelection = [] { return SettingsManager::shared().enableKeyboardSelection(); };
  h.pageCount = [] { return static_cast<int>(AppManager::shared().pages().size()); };
  h.currentPage = [] { return AppManager::shared().pageState().currentPage(); };
  h.openFolderId = [] {
    const auto& folder = AppManager::shared().currentlyOpenFolder();
    return folder ? std::optional<QUuid>(folder->id) : std::nullopt;
  };
  h.isRenaming = [] { return AppManager::shared().renamingAppId.has_value(); };
  h.endRenaming = [] { AppManager::shared().endRenaming(); };
  h.isAppDragging = [] { return AppManager::shared().isDragging || AppManager::shared().draggedAppId.has_value(); };
  const auto pagerOf = [](bool compactFolder) -> LaunchpadPager& {
    return compactFolder ? LaunchpadPager::compactFolder() : LaunchpadPager::mainGrid();
  };
  h.pagerHandleScroll = [pagerOf](const kit::Event& event, bool compactFolder) {
    return pagerOf(compactFolder).handleScroll(event);
  };
  h.isPagerTracking = [pagerOf](bool compactFolder) {
    const LaunchpadPager& pager = pagerOf(compactFolder);
    return pager.interactionActive() && pager.phase() == LaunchpadPager::Phase::tracking;
  };
  h.stepMainGridPager = [](int delta) { return LaunchpadPager::mainGrid().step(delta); };
  h.closeLauncherFromEscape = [](kit::Window& window) {
    WindowControl& control = WindowControl::shared();
    if (SettingsManager::shared().quitOnWindowClose()) {
      control.closeWindowAndQuit(false);
      return;
    }
    control.closeWindowForShortcut();
    kit::mainQueue().after(0.1, [target = window.weak_from_this()] {
      if (const auto shown = target.lock()) WindowControl::shared().hideWindow(*shown);
    });
  };
}

// The multi-selection: what it asks of global input, and the seams of the grid, the folder view,
// the tile menus and the grid editing it answers.
void installMultiSelectionWiring(MainGridTileServices& tiles) {
  AppMultiSelection& selection = AppMultiSelection::shared();
  AppMultiSelectionEnvironment& env = selection.environment();
  env.setSuppressBackgroundCloseUntil = [](double mediaTime) {
    GlobalEventManager::shared().suppressBackgroundCloseUntil = mediaTime;
  };
  env.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
  env.isJiggleModeActive = [&tiles] { return tiles.isJiggleModeActive && tiles.isJiggleModeActive(); };
  env.isTilePressTracked = [] { return IconPressMouseState::pressState().isTilePressActive; };
  tiles.suppressBackgroundCloseUntil = [](double mediaTime) {
    GlobalEventManager::shared().suppressBackgroundCloseUntil = mediaTime;
  };
  installMultiSelectionSeams(selection, tiles);
}

}  // namespace

void installMainGridTileDrag(SettingsManager& settings, AppManager& catalogue, MainGridTileServices& tiles) {
  MainGridTileDrag::Environment environment;
  environment.settings = &settings;
  environment.catalogue = &catalogue;
  environment.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
  environment.setDragPagingActive = [](bool active) { GlobalEventManager::shared().isDragPagingActive = active; };
  environment.isMainPagerIdle = [] {
    const LaunchpadPager& pager = LaunchpadPager::mainGrid();
    return pager.phase() == LaunchpadPager::Phase::idle && !pager.activeSlide();
  };
  environment.resetMainPagerMotion = [] { LaunchpadPager::mainGrid().resetMotion(false); };
  environment.printLine = [](const QString& line) { kit::printLine(line); };
  environment.log = [](const QString& line) { LogManager::shared().log(line); };
  MainGridTileDrag& drag = MainGridTileDrag::shared();
  drag.setEnvironment(environment);

  tiles.beginDrag = [&drag](DraggableAppButton& tile, QPointF translation, QPointF, bool startedInDropMode) {
    drag.beginDrag(tile, translation, startedInDropMode);
  };
  tiles.updateDrag = [&drag](DraggableAppButton& tile, QPointF translation, QPointF location) {
    drag.trackDrag(tile, translation, location);
  };
  tiles.completeDrag = [&drag](DraggableAppButton& tile, QPointF, QPointF) { drag.completeDrag(tile); };
  tiles.endDragOnDisappear = [&drag](DraggableAppButton& tile) { drag.tileDisappeared(tile); };
  tiles.cancelDragFromNotification = [&drag] { drag.cancelDrag(); };

  // Ending a drag reaches the multi-selection and the folders bar through the drag's record, as
  // they are filled.
  MainGridDragPeers& seams = drag.peers();
  MainGridDragManager& manager = MainGridDragManager::shared();
  manager.endGroupDragSoon = [&seams] {
    if (seams.endGroupDragSoon) seams.endGroupDragSoon();
  };
  manager.clearTargetedFolder = [&seams] {
    if (seams.setTargetedFolder) seams.setTargetedFolder(std::nullopt);
  };
  // The preview, the lifted icon, the enlarged folder tile and the group drag reach the drag
  // through the seams their own wirings fill (installDragPreviewWiring, installDragOverlayWiring).

  // A tile dragged to the window's bottom leaves through the Dock-drag controller.
  seams.canDragToDock = [](std::optional<bool> dropMode) { return DockDragController::shared().canDragToDock(dropMode); };
  seams.beginDockDragSession = [](DraggableAppButton&, const AppInfo& app, const QList<AppInfo>& others,
                                  std::optional<bool> dropMode, bool rememberGesture, bool checkFirst) {
    DockDragController::shared().beginDragSession(app, others, dropMode, rememberGesture, checkFirst);
  };
}

void installFolderZoomWiring() {
  LayeredFolderZoom& zoom = LayeredFolderZoom::shared();
  // Page changes of the open folder keep its content drawing while the container hosts it.
  LaunchpadPager::folder().hooks().keepFolderZoomRendering = [&zoom](double seconds) { zoom.keepRendering(seconds); };
  // The input hub's paging waits for a closing folder's container to go.
  GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
  hub.isFolderZoomClosing = [&zoom] { return zoom.phase() == FolderZoomTransition::Phase::closing; };
  hub.runAfterFolderClose = [&zoom](std::function<void()> work) { zoom.runAfterClose(std::move(work)); };
  LayeredFolderZoom::Steps& steps = zoom.steps();
  steps.usesRealLiquidGlass = [] { return SettingsManager::shared().usesRealLiquidGlass(); };
  steps.storedSetting = [](const QString& key) { return SettingsManager::shared().userDefaults().object(key).toString(); };
  zoom.setTrace(&FolderZoomDiagnostics::shared());
  if (!steps.holdHeartbeatUntil) {
    steps.holdHeartbeatUntil = [](double mediaTime) { PageTransitionFramePacer::shared().holdHeartbeatUntil(mediaTime); };
  }
}

namespace {

// The open folder reads drag-and-drop mode when it is made; its keys and scrolls step back
// through the hub's drags and record keyboard navigation beside it.
void fillFolderHubServices(FolderViewServices& folder) {
  folder.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
  folder.observeDragDropMode = [](std::function<void(bool)> changed) {
    return GlobalEventManager::shared().observeDragDropMode(std::move(changed));
  };
  folder.exitDragDropMode = [] {
    GlobalEventManager& hub = GlobalEventManager::shared();
    if (hub.hooks().exitDragDropMode) hub.hooks().exitDragDropMode();
    hub.isDragDropModeActive = false;
  };
  folder.isIconDragSessionActive = [] { return GlobalEventManager::shared().isIconDragSessionActive; };
  folder.cancelIconDrag = [] {
    const GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
    return hub.cancelIconDrag && hub.cancelIconDrag();
  };
  folder.lastKeyboardNavigationUptime = [] { return GlobalEventManager::shared().lastKeyboardNavigationUptime; };
  folder.setLastKeyboardNavigationUptime = [](double uptime) {
    GlobalEventManager::shared().lastKeyboardNavigationUptime = uptime;
  };
}

}  // namespace

std::shared_ptr<const FolderViewServices> makeFolderViewServices(std::shared_ptr<const MainGridTileServices> tiles) {
  auto folder = std::make_shared<FolderViewServices>();
  folder->tiles = std::move(tiles);
  fillFolderHubServices(*folder);
  LayeredFolderZoom& zoom = LayeredFolderZoom::shared();
  folder->zoomTransition = [&zoom]() -> FolderZoomTransition* { return &zoom; };
  fillFolderDragOverlayServices(*folder);
  fillFolderDragPreviewServices(*folder);
  fillFolderSpringDragServices(*folder);
  fillFolderDockServices(*folder);
  return folder;
}

std::shared_ptr<MainGridPagingServices> makeMainGridPagingServices() {
  auto paging = std::make_shared<MainGridPagingServices>();
  MainGridDragManager& manager = MainGridDragManager::shared();
  paging->mainGridDragManagerIsDragging = [&manager] { return manager.isDragging(); };
  paging->dragSourcePageIndex = [&manager] { return manager.dragSourcePageIndex(); };
  // The grid's page drag gesture sets the flag that keeps scroll events away from paging.
  paging->setDragPagingActive = [](bool active) { GlobalEventManager::shared().isDragPagingActive = active; };
  fillMainGridPagingOverlay(*paging);
  fillMainGridPagingSelection(AppMultiSelection::shared(), *paging);
  fillMainGridPagingSpringDrag(*paging);
  fillMainGridPagingPreview(*paging);
  return paging;
}

namespace {

// Opening folders from the grid: the hover preparation's drag-and-drop mode.
void installFolderOpeningWiring(MainGridTileServices& tiles) {
  FolderHoverPrepare::shared().environment().isDragDropModeActive = [] {
    return GlobalEventManager::shared().isDragDropModeActive;
  };
  // No folder is prepared under a window that a gesture or its landing is moving.
  FolderHoverPrepare::shared().environment().isPresenterBusy = [] {
    return !wiredGesturePresenter().isIdle();
  };
  // A folder tile's click and the Dock's write delay follow the style the main grid latched for
  // its open or prepared folder.
  tiles.effectiveLaunchpadStyleFolderAnimation = [] { return FolderAnimationStyle::shared().pinned; };
}

}  // namespace

MainGridViewFactory installSubsystemWiring(ShellSettingsSystem& settingsSystem, AppRelaunch& relaunch,
                                           std::shared_ptr<MainGridTileServices> tiles,
                                           SettingsWindowContent& settingsWindow) {
  installGlobalEventWiring();
  installTriggerWiring(settingsSystem, *tiles);
  installGridKeyboardHubWiring();
  installFolderOpeningWiring(*tiles);
  installDragOverlayWiring(*tiles);
  installMultiSelectionWiring(*tiles);
  const std::shared_ptr<AddToFavoritesAction> addToFavorites =
      installBarsWiring(SettingsManager::shared(), AppManager::shared());

  AppManager& catalogue = AppManager::shared();
  catalogue.hooks().makeFolderIcon = [](const QList<AppInfo>& apps, const QSet<QString>& hidden) {
    return makeFolderIcon(apps, hidden);
  };
  catalogue.hooks().deleteFolder = [&catalogue](const Folder& folder) { catalogue.deleteFolder(folder); };
  catalogue.hooks().prerenderFolderIcons = [&catalogue] { catalogue.prerenderFolderIcons(std::nullopt); };
  catalogue.operationHooks.prefetchFolderIcons = [](const QList<std::pair<QString, QImage>>& items) {
    const SettingsManager& settings = SettingsManager::shared();
    const FolderGeometrySettings geometry{settings.compactMode(), settings.launchpadStyleFolderSize(),
                                          settings.applyScalingToFolders(), settings.gridScalePercent(),
                                          settings.folderIconSizePercent()};
    const auto screen = kit::backend().screens().mainScreen();
    const auto pixels = folderPrerenderPixelSize(geometry, screen ? std::optional(screen->frame.width()) : std::nullopt,
                                                 screen ? std::optional(screen->backingScale) : std::nullopt);
    if (pixels) IconCache::sizedIcons().prefetchSizedIcons(items, *pixels);
  };
  catalogue.operationHooks.pruneIconCaches = [](const QString& path) { IconCache::pruneSharedCaches(path); };
  catalogue.operationHooks.setFoldersSortOptionCustom = [] {
    SettingsManager::shared().setFoldersListSortOption(FoldersListSortOption::custom);
  };

  // Undo records from now on; the catalogue's hooks lead to it.
  installUndoHistoryWiring(GridUndoHistory::shared(), FavoriteAppsStore::shared(), FolderBarReorder::shared(),
                           AppMultiSelection::shared());
  installPagingWiring(catalogue);

  // The main grid's tiles: the shell's launch hold and closing, their menus, the launch flight
  // and the windows of the file actions.
  tiles->extendLaunchAnimationHold = [](double seconds) { WindowControl::shared().extendLaunchAnimationHold(seconds); };
  tiles->closeAfterAppLaunch = [] { WindowControl::shared().closeAfterAppLaunch(); };
  tiles->applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
  tiles->closeMainWindow = [](bool launchpadExit) { WindowControl::shared().closeMainWindow(launchpadExit); };
  // The tiles' file actions, which close the launcher first as a launch does; the main grid's
  // and the folders' tile menus offer them with the selection's bulk menu and the favourites.
  const std::shared_ptr<AppFileActions> fileActions =
      makeAppFileActions(SettingsManager::shared(), WindowControl::shared(), sessionLog);
  AppMultiSelection::shared().environment().fileActions = fileActions;
  installMainGridTileMenus(std::make_shared<ProgramTileMenuServices>(AppMultiSelection::shared(),
                                                                     FavoriteAppsStore::shared(), addToFavorites,
                                                                     fileActions),
                           *tiles);
  installMainGridTileDrag(SettingsManager::shared(), AppManager::shared(), *tiles);
  installFolderTileDrag(SettingsManager::shared(), AppManager::shared(), *tiles);
  installSpringFolderDragWiring(SettingsManager::shared(), AppManager::shared(), tiles);
  // Drags preview their reflow on the grid's and the open folder's pages.
  installDragPreviewWiring(*tiles);
  installWindowPresentationWiring();
  installDockWiring(*tiles);

  LogManager::shared().setBackupSource(&LayoutBackupManager::shared());
  installLauncherListWiring(&appNotificationManager());
  MainGridViewFactory makeMainGridView =
      installMainGridView(SettingsManager::shared(), AppManager::shared(), WindowControl::shared(), tiles);
  // The Options tab's relaunch, settings window and chosen icon: the program's own, for its life.
  static ProgramOptionSectionShell* optionsShell = nullptr;
  optionsShell = new ProgramOptionSectionShell(relaunch);
  installSettingsWindowWiring(SettingsManager::shared(), AppManager::shared(), GridUndoHistory::shared(), *optionsShell,
                              settingsWindow);
  installOnboardingWiring();
  return makeMainGridView;
}

namespace {

// How long after the first appearance the pages kept back are made: past the opening animation.
constexpr double kNeighbourPagesDelay = 0.6;

// A launch's first frames show only the page in view, so the first publication makes that
// page's tiles alone. The pages around it follow once the window has opened, one per turn; a
// press, scroll, pinch or key before then brings them at once, as a page switch does.
void holdNeighbourPagesUntilOpened(const std::shared_ptr<PagedGridView>& grid, LaunchPresentationGate& gate) {
  if (gate.hasAppeared()) return;
  grid->paging().holdNeighbourPages();
  auto monitor = std::make_shared<std::optional<kit::MonitorToken>>();
  const auto release = [weak = std::weak_ptr<PagedGridView>(grid), monitor](bool gradually) {
    if (const auto token = *monitor) {
      monitor->reset();
      // Not from inside the monitors' own run.
      kit::mainQueue().async([token = *token] { kit::application().removeMonitor(token); });
    }
    if (const auto shown = weak.lock()) shown->paging().releaseNeighbourPages(gradually);
  };
  using namespace kit::EventMasks;
  *monitor = kit::application().addLocalMonitor(
      leftMouseDown | rightMouseDown | otherMouseDown | keyDown | scrollWheel | magnify,
      [release](const kit::Event& event) {
        release(false);
        return std::optional<kit::Event>(event);
      });
  gate.afterFirstAppearance([release] { kit::mainQueue().after(kNeighbourPagesDelay, [release] { release(true); }); });
}

}  // namespace

MainGridViewFactory installMainGridView(SettingsManager& settings, AppManager& catalogue, WindowControl& control,
                                        std::shared_ptr<MainGridTileServices> tiles,
                                        std::shared_ptr<LaunchpadPager> pager,
                                        std::shared_ptr<PageTransitionFramePacer> pacer,
                                        std::shared_ptr<LaunchpadPager> folderPager) {
  // The grid starts from the run state of a launch: what an earlier composition root of this
  // process left belongs to its own windows and application.
  resetCompactHeightRunState();
  IconPressMouseState::forgetPresses();
  // The grid's tiles read the catalogue and the settings the grid is built over.
  tiles->catalogue = &catalogue;
  tiles->settings = &settings;
  // A tile drag's end clears global input's drag-paging flag.
  QObject::connect(&catalogue, &AppManager::dropTargetCleared, &catalogue,
                   [] { GlobalEventManager::shared().isDragPagingActive = false; });
  // The grid asks for the layered folder zoom: it must be there.
  installFolderZoomWiring();
  // The pagers the grid is given read the program's input hub and search field, as the shared ones.
  if (pager) installPagerHooks(*pager);
  if (folderPager) installPagerHooks(*folderPager);
  // The open folders' views share one record of what they reach.
  std::shared_ptr<const FolderViewServices> folderServices = makeFolderViewServices(tiles);
  // The tiles launch through the grid's catalogue; their icons fly once the program has its
  // application delegate.
  auto tileLaunch =
      std::make_shared<ProgramTileLaunch>(catalogue, [] { return AppDelegate::shared() != nullptr; });
  return [&settings, &catalogue, &control, tiles, tileLaunch, pager, pacer, folderPager,
          folderServices]() -> std::shared_ptr<kit::View> {
    PagedGridView::Services services;
    services.tiles = tiles;
    services.tileLaunch = tileLaunch;
    services.hideWindow = [&control](kit::Window& window) { control.hideWindow(window); };
    services.closeWindowAndQuit = [&control](bool launchpadExit) { control.closeWindowAndQuit(launchpadExit); };
    services.closeAfterAppLaunch = [&control] { control.closeAfterAppLaunch(); };
    services.applyAppVisibility = [&control] { control.applyAppVisibility(); };
    services.suppressBackgroundCloseUntil = [] { return GlobalEventManager::shared().suppressBackgroundCloseUntil; };
    // Drag-and-drop mode is the hub's; Escape and the Done button leave it through the hub.
    services.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
    services.exitDragDropMode = [] {
      GlobalEventManager& hub = GlobalEventManager::shared();
      if (hub.hooks().exitDragDropMode) hub.hooks().exitDragDropMode();
      hub.isDragDropModeActive = false;
    };
    fillGridKeyboardServices(services.keyboard, catalogue);
    // The menus of the grid's favourites row and list: the program's selection and favourites,
    // and file actions that close the launcher through `control`.
    auto tileMenus = std::make_shared<ProgramTileMenuServices>(
        AppMultiSelection::shared(), FavoriteAppsStore::shared(),
        makeAddToFavoritesAction(settings, catalogue, FavoriteAppsStore::shared()),
        makeAppFileActions(settings, control, sessionLog));
    // List drags dropped on a folder chip or on the header move through the grid's catalogue.
    auto listTransfers = std::make_shared<LauncherListTransfers>(LauncherListTransfers::Environment{
        catalogue, [] { GridUndoHistory::shared().beginChange(); }, kit::mainQueue(), kit::notificationCenter(),
        DockDragController::shared()});
    fillGridBarServices(services, settings, catalogue, tileMenus, listTransfers, tiles);
    fillLauncherListServices(services, settings, catalogue, control, tileMenus, listTransfers);
    fillGridStatusServices(services);
    services.mainGridPager = pager;
    services.paging = makeMainGridPagingServices();
    // The search over the installed applications (hidden ones only when the setting says so);
    // the names' normal forms are kept across keystrokes.
    services.searchResults = [&settings, &catalogue, names = std::make_shared<AppSearch::NameCache>()](
                                 const QString& query) {
      if (AppSearch::normalized(query).isEmpty()) return QList<AppInfo>();
      const QList<AppInfo> candidates =
          settings.showHiddenAppsInSearch() ? catalogue.allAppsIncludingHidden() : catalogue.allAvailableApps();
      return AppSearch::results(candidates, query, GridLayout::kMainGridColumns, *names);
    };
    services.makePageDragOverlay = [tiles](const PageDragOverlayRequest& request) {
      return makeMainGridDragOverlay(request, tiles);
    };
    // The folder tiles blink before a spring-loaded open and leave out what a drag carries away.
    services.springFolderLook = std::shared_ptr<SpringFolderLook>(std::shared_ptr<void>(), &SpringFolderStateLook::shared());
    services.endFolderDrag = [] {
      DragOverlayModel& folder = DragOverlayModel::folder();
      if (const auto id = folder.draggedAppId()) folder.endDrag(*id);
    };
    services.resetFolderDragOutGeometry = [] { FolderDragOutGeometry::shared().resetFolder(); };
    services.folderWillOpen = [](bool launchpadStyle) { dockFolderWillOpen(launchpadStyle); };
    // Folder opening: the first click into the box, the hover preparation and the classic fade.
    services.armFolderFirstClick = [&settings] {
      FolderFirstClick& first = FolderFirstClick::shared();
      first.compactMode = [&settings] { return settings.compactMode(); };
      first.arm();
    };
    services.startFolderHover = [&settings, &catalogue] {
      FolderHoverPrepare& hover = FolderHoverPrepare::shared();
      if (hover.isStarted()) return;
      FolderHoverPrepare::Environment& env = hover.environment();
      env.compactMode = [&settings] { return settings.compactMode(); };
      env.launchpadStyleFolderAnimation = [&settings] { return settings.launchpadStyleFolderAnimation(); };
      env.isFolderOpen = [&catalogue] { return catalogue.currentlyOpenFolder().has_value(); };
      env.observeOpenFolder = [&catalogue](std::function<void()> changed) {
        return QObject::connect(&catalogue, &AppManager::currentlyOpenFolderChanged, std::move(changed));
      };
      hover.start();
    };
    services.classicGridFade = [](bool visible, std::function<void()> completion, double delay, double duration) {
      return ClassicGridFade::shared().fade(PagedGridView::findMainWindow(), visible, delay, duration,
                                            std::move(completion));
    };
    services.isClassicGridFading = [] { return ClassicGridFade::shared().isFading(); };
    services.framePacer = pacer;
    // The grid's own pacer, else the program's: paced at the display's rate while the window
    // shows, and the pagers' motion stopped when the window has hidden.
    const auto framePacer = [pacer]() -> PageTransitionFramePacer& {
      return pacer ? *pacer : PageTransitionFramePacer::shared();
    };
    services.beginVisiblePacing = [framePacer] { framePacer().beginVisiblePacing(); };
    services.endVisiblePacing = [framePacer] { framePacer().endVisiblePacing(); };
    services.resetPagerMotion = [pager](bool runsPendingLanding) {
      (pager ? *pager : LaunchpadPager::mainGrid()).resetMotion(runsPendingLanding);
      LaunchpadPager::compactFolder().resetMotion(runsPendingLanding);
    };
    // The layered folder zoom: the grid holds a prepared folder's open and releases it on the
    // click, resets the zoom when a folder is closed at once, and hosts the folder in the zoom's
    // container.
    services.layerZoomAvailable = [] { return true; };
    // A close fades in the newest dots row as it lands; the zoom holds the row weakly.
    auto dotsFade = std::make_shared<std::weak_ptr<PageDotsFadeView>>();
    services.registerPageDotsFade = [dotsFade](const std::shared_ptr<PageDotsFadeView>& row) { *dotsFade = row; };
    LayeredFolderZoom::shared().steps().fadeInPageDots = [dotsFade] {
      if (const auto row = dotsFade->lock()) row->fadeIn();
    };
    services.openHeldFolderZoom = [] { LayeredFolderZoom::shared().openHeld(); };
    services.resetFolderZoom = [] { LayeredFolderZoom::shared().reset(); };
    // The zoom holds the grid's own pacer weakly: the grid may go before the program ends.
    LayeredFolderZoom::shared().steps().holdHeartbeatUntil = [weakPacer = std::weak_ptr(pacer),
                                                              ownPacer = pacer != nullptr](double mediaTime) {
      if (!ownPacer) PageTransitionFramePacer::shared().holdHeartbeatUntil(mediaTime);
      else if (const auto shown = weakPacer.lock()) shown->holdHeartbeatUntil(mediaTime);
    };
    services.makeFolderOverlay = [&settings, &catalogue, folderPager, pacer, folderServices,
                                  tileLaunch](const FolderOverlayRequest& request) -> kit::ViewPtr {
      FolderDetailEnvironment environment;
      environment.settings = &settings;
      environment.appManager = &catalogue;
      environment.tileLaunch = tileLaunch.get();
      environment.folderPager = folderPager.get();
      // The folder's page changes are paced with the grid's own (none: the program's shared one).
      environment.pacer = pacer.get();
      environment.keepZoomRendering = [](double seconds) { LayeredFolderZoom::shared().keepRendering(seconds); };
      FolderPageServices& pages = environment.pageServices;
      fillFolderPagePreview(pages);
      fillFolderPageDragOut(pages);
      fillFolderPageSelection(AppMultiSelection::shared(), pages);
      pages.lastKeyboardNavigationUptime = [] {
        return std::optional<double>(GlobalEventManager::shared().lastKeyboardNavigationUptime);
      };
      environment.printLine = request.printLine;
      auto folder = std::make_shared<FolderDetailView>(
          request.folder, request.onClose, request.onAppRemove, request.keyboardNavigationActive,
          request.skipInitialOpenAnimation, request.sourceFrame, request.gridZoomAnchor, request.gridZoomAmount,
          request.usesLayerZoom, folderServices, std::move(environment));
      if (!request.usesLayerZoom) return folder;
      return std::make_shared<FolderZoomContainerView>(folder);
    };
    auto grid = std::make_shared<PagedGridView>(settings, catalogue, std::move(services));
    // Drags out of the launcher start from the grid's own invisible host view.
    grid->addSubview(std::make_shared<DockDragHostView>(DockDragController::shared()));
    connectCompactFolderDragPreview(*grid);
    connectCompactFolderDrag(*grid);
    connectGridBars(*grid);
    connectSpringFolderDrag(*grid);
    holdNeighbourPagesUntilOpened(grid, LaunchPresentationGate::shared());
    return grid;
  };
}

std::shared_ptr<AppFileActions> makeAppFileActions(SettingsManager& settings, WindowControl& control,
                                                   std::function<void(const QString&)> log) {
  AppFileActionServices files;
  files.showMoreOptionsInContextMenus = [&settings] { return settings.showMoreOptionsInContextMenus(); };
  files.quitOnWindowClose = [&settings] { return settings.quitOnWindowClose(); };
  files.usesRealLiquidGlass = [&settings] { return settings.usesRealLiquidGlass(); };
  // Closing the launcher first, as a launch does; a deferred action runs once the window has gone.
  files.closeAfterAppLaunch = [&control] { control.closeAfterAppLaunch(); };
  files.applyAppVisibility = [&control] { control.applyAppVisibility(); };
  files.beginExternalAppLaunch = [&settings] { settings.beginExternalAppLaunch(); };
  files.presentationOptionsActive = [] { return wiredFullScreenPresentation().isActiveWithPresentationOptions(); };
  files.blankMenuBarForLaunch = [] { wiredFullScreenPresentation().blankMenuBarForLaunch(); };
  files.setPendingActionAfterClose = [&settings](std::function<void()> action) {
    settings.pendingActionAfterClose = std::move(action);
  };
  files.isLaunchingExternalApp = [&settings] { return settings.isLaunchingExternalApp; };
  files.activatePendingLaunchedApp = [&control] { control.activatePendingLaunchedApp(); };
  // The Dock comes back as for a launch (the Dock controller behind the shell's hand-back).
  files.handDockBack = [](const QString& reason) { launchpadDockController().handDockBack(reason); };
  files.revealInFileManager = [](const QList<QUrl>& urls) { return kit::application().revealInFileManager(urls); };
  files.log = std::move(log);
  fillAppFileActionWindows(files);
  return std::make_shared<AppFileActions>(std::move(files));
}

