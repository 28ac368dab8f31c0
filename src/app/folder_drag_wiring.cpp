// The drag of a tile inside an open folder, connected to the folder tiles, the global input hub,
// the folder pagers of both presentations and the drag out to the Dock.

#include "app/subsystem_wiring.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "dock/dock_drag_controller.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "folders/folder_drag_overlay_icon.h"
#include "folders/folder_tile_drag.h"
#include "grid/paged_grid_view.h"
#include "grid/launchpad_pager.h"
#include "settings/settings_manager.h"
#include "triggers/global_event_manager.h"

namespace {

// The pager that turns the open folder's pages in the presentation shown.
LaunchpadPager& folderPager(const SettingsManager& settings) {
  return settings.compactMode() ? LaunchpadPager::compactFolder() : LaunchpadPager::folder();
}

}  // namespace

void installFolderTileDrag(SettingsManager& settings, AppManager& catalogue, MainGridTileServices& tiles) {
  FolderTileDrag::Environment environment;
  environment.settings = &settings;
  environment.catalogue = &catalogue;
  environment.setDragPagingActive = [](bool active) { GlobalEventManager::shared().isDragPagingActive = active; };
  environment.activeSlideTarget = [&settings]() -> std::optional<int> {
    if (const auto slide = folderPager(settings).activeSlide()) return slide->target;
    return std::nullopt;
  };
  environment.isFolderPagerIdle = [&settings] {
    const LaunchpadPager& pager = folderPager(settings);
    return pager.phase() == LaunchpadPager::Phase::idle && !pager.activeSlide();
  };
  environment.resetFolderPagerMotion = [&settings] { folderPager(settings).resetMotion(false); };
  environment.log = [](const QString& line) { LogManager::shared().log(line); };
  FolderTileDrag& drag = FolderTileDrag::shared();
  drag.setEnvironment(std::move(environment));
  drag.installTileServices(tiles.folder);

  // A tile dragged below the folder to the window's bottom leaves through the Dock-drag controller.
  FolderTileDragPeers& seams = drag.peers();
  seams.canDragToDock = [](std::optional<bool> dropMode) { return DockDragController::shared().canDragToDock(dropMode); };
  seams.beginDockDragSession = [](FolderAppButton&, const AppInfo& app, std::optional<bool> dropMode) {
    return DockDragController::shared().beginDragSession(app, {}, dropMode, true, true);
  };
}

void connectCompactFolderDrag(PagedGridView& grid) {
  PagedGridView::Services& services = grid.services();
  TileEnvironment environment;
  environment.catalogue = &grid.appManager();
  environment.settings = &grid.settings();
  environment.tiles = services.tiles;
  services.makeCompactFolderDragHost = [environment] {
    return makeCompactFolderDragHost(DragOverlayModel::folder(), FolderDragOutGeometry::shared(), environment);
  };
  services.publishCompactFolderDragGeometry = [](const QRectF& zone, const QRectF& host, const FolderLayoutInfo& layout) {
    FolderDragOutGeometry& geometry = FolderDragOutGeometry::shared();
    geometry.keepZoneGlobal = zone;
    geometry.overlayHostGlobal = host;
    geometry.cellWidth = layout.cellWidth;
    geometry.columnStride = layout.cellWidth + layout.columnSpacing;
    geometry.rowStride = layout.rowHeight + layout.spacing;
    geometry.folderLayout = layout;
  };
}
