// The spring-loaded drag, connected to the two tile drags that hand a drag to it, the main grid's
// paging and layout, the open folder's view, the global input hub, the pagers and the Dock.

#include "app/subsystem_wiring.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "dragdrop/app_group_drag.h"
#include "dock/dock_drag_controller.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_folder_drag.h"
#include "folders/folder_tile_drag.h"
#include "folders/folder_view_services.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_view.h"
#include "kit/application.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "triggers/global_event_manager.h"

namespace {

// A folder drag's hand-over in the spring-loaded drag's terms.
SpringHandoffClosure fromFolderDrag(FolderTileDragPeers::Handoff handOff) {
  if (!handOff) return {};
  return [handOff = std::move(handOff)]() -> std::optional<SpringHandoff> {
    const std::optional<FolderDragHandoff> h = handOff();
    if (!h) return std::nullopt;
    SpringHandoff s;
    s.app = h->app;
    s.memberPaths = h->memberPaths;
    s.home = SpringGrid::ofFolder(h->homeFolderId);
    s.copyCenter = h->copyCenter;
    const FolderTileLayout& l = h->layout;
    s.layout = FolderLayoutInfo{l.baseRowSpacing, l.spacing,    l.columnSpacing, l.cellWidth,
                                l.iconSize,       l.fontSize,   l.rowHeight,     l.iconTextSpacing};
    s.iconShrunk = h->iconShrunk;
    s.dropMode = h->dropMode;
    return s;
  };
}

std::optional<int> slideTarget(const LaunchpadPager& pager) {
  if (const auto slide = pager.activeSlide()) return slide->target;
  return std::nullopt;
}

}  // namespace

void installSpringFolderDragWiring(SettingsManager& settings, AppManager& catalogue,
                                   std::shared_ptr<const MainGridTileServices> tiles) {
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  SpringFolderDrag::Environment environment;
  environment.settings = &settings;
  environment.catalogue = &catalogue;
  environment.copyTiles = std::move(tiles);
  spring.setEnvironment(std::move(environment));

  SpringFolderDragPeers& seams = spring.peers();
  GlobalEventManager& hub = GlobalEventManager::shared();
  seams.isDragDropModeActive = [&hub] { return hub.isDragDropModeActive; };
  seams.setIconDragSessionActive = [&hub](bool active) { hub.isIconDragSessionActive = active; };
  seams.setDragPagingActive = [&hub](bool active) { hub.isDragPagingActive = active; };
  // The spring-loaded drag's own gesture is not a declarative one: nothing to release at the end.
  seams.canDragToDock = [](bool dropMode) { return DockDragController::shared().canDragToDock(dropMode); };
  seams.beginDockDragSession = [](const AppInfo& app, bool dropMode) {
    DockDragController::shared().beginDragSession(app, {}, dropMode, false, true);
  };
  seams.mainSlideTarget = [] { return slideTarget(LaunchpadPager::mainGrid()); };
  seams.folderSlideTarget = [&settings] {
    return slideTarget(settings.compactMode() ? LaunchpadPager::compactFolder() : LaunchpadPager::folder());
  };
  seams.isMainPagerIdle = [] {
    const LaunchpadPager& pager = LaunchpadPager::mainGrid();
    return pager.phase() == LaunchpadPager::Phase::idle && !pager.activeSlide();
  };
  seams.showsAppNames = [&settings] { return settings.showsAppNames(); };

  // The main-grid tile drag arms opens over folders and hands itself over when one fires.
  MainGridDragPeers& tileDrag = MainGridTileDrag::shared().peers();
  tileDrag.armSpringOpen = [&spring](const Folder& folder, SpringHandoffClosure handOff) {
    spring.armSpringOpen(folder.id, std::move(handOff));
  };
  tileDrag.cancelOpenArm = [&spring] { spring.cancelOpenArm(); };
  tileDrag.liftedIconCenter = [](double rowHeight) { return DragOverlayModel::mainGrid().liftedIconCenter(rowHeight); };
  tileDrag.handOverGroupDrag = [](const AppInfo& tile) { return AppGroupDrag::shared().handOverGroupDrag(tile); };

  // The folder's tile drag arms the close of a folder it left and the take-over at another
  // folder's button; the delays are the spring-loaded drag's own.
  FolderTileDragPeers& folderDrag = FolderTileDrag::shared().peers();
  folderDrag.armSpringClose = [&spring](double, FolderTileDragPeers::Handoff handOff) {
    spring.armSpringClose(fromFolderDrag(std::move(handOff)));
  };
  folderDrag.cancelSpringClose = [&spring] { spring.cancelCloseArm(); };
  folderDrag.armTakeOver = [&spring](double, FolderTileDragPeers::Handoff handOff) {
    if (SpringHandoffClosure closure = fromFolderDrag(std::move(handOff))) spring.armTakeOver(std::move(closure));
  };
  folderDrag.cancelTakeOver = [&spring] { spring.releaseOverlayIfIdle(); };
}

void fillMainGridPagingSpringDrag(MainGridPagingServices& paging) {
  // The main grid's paging asks whether a spring-loaded drag runs and publishes its layout.
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  paging.springDragActive = [&spring] { return spring.isActive(); };
  paging.springDragActiveOnMainGrid = [&spring] { return spring.isActive() && spring.phase().isMain(); };
  paging.publishMainGridLayout = [&spring](const LayoutInfo& layout) { spring.setMainGridLayout(layout); };
}

void fillFolderSpringDragServices(FolderViewServices& folder) {
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  folder.springFolderDragPreview = [&spring]() -> std::optional<FolderDragPreviewInfo> {
    if (!spring.isActive() || spring.phase().isMain()) return std::nullopt;
    const GridDragPreview& preview = GridDragPreview::folder();
    return FolderDragPreviewInfo{*spring.phase().folder, preview.shownIsMultiPage(), preview.shownFirstPageCount()};
  };
}

void connectSpringFolderDrag(PagedGridView& grid) {
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  grid.springDragActiveOnFolderGrid = [&spring] { return spring.isActive() && !spring.phase().isMain(); };
}
