// The drag overlays and the folder drag-out geometry, connected to the tiles, the page switching,
// the main grid view, the folder view and the global input hub.

#include "app/subsystem_wiring.h"

#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_overlay_view.h"
#include "folders/folder_page_view.h"
#include "folders/folder_view_seams.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_press_tracking.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_state.h"
#include "grid/paged_grid_view.h"
#include "triggers/global_event_manager.h"

kit::ViewPtr makeMainGridDragOverlay(const PageDragOverlayRequest& request) {
  const LayoutInfo layout = request.layout;
  // The lifted copy is the main-grid tile in its overlay look.
  auto content = [layout](const AppInfo& app, int slot, const DragOverlayModel& model,
                          const kit::ViewPtr& previous) -> kit::ViewPtr {
    DraggableAppButton::Config config;
    config.app = app;
    config.layout = layout;
    config.pageIndex = model.pageIndex();
    config.appIndex = slot;
    config.isOverlay = true;
    config.overlayShrunk = model.isIconShrunk();
    config.overlayBadgeHidden = model.isDeleteBadgeHidden();
    config.overlayFolderMoveIn = model.isFolderMoveInAnimating();
    config.overlayPressed = IconPressMouseState::shared().isDown();
    if (auto* tile = dynamic_cast<DraggableAppButton*>(previous.get())) {
      tile->setConfig(config);
      return previous;
    }
    auto tile = kit::View::make<DraggableAppButton>(config);
    tile->setFrame(QRectF(QPointF(), DraggableAppButton::cellSize(layout)));
    return tile;
  };
  const GridDragOverlayView::Grid grid{request.page, layout.cellWidth, layout.cellWidth + layout.columnSpacing,
                                       layout.rowHeight + layout.spacing, request.columns, false};
  return std::make_shared<GridDragOverlayView>(DragOverlayModel::mainGrid(), grid, std::move(content),
                                               [] { return FavoritesRowReveal::shared().isActive; });
}

void installDragOverlayWiring() {
  DragOverlayModel& grid = DragOverlayModel::mainGrid();
  DragOverlayModel& folder = DragOverlayModel::folder();
  FolderDragOutGeometry& out = FolderDragOutGeometry::shared();
  DragOverlayModel::hooks().setIconDragSessionActive = [](bool active) {
    GlobalEventManager::shared().isIconDragSessionActive = active;
  };

  MainGridTileSeams& tiles = mainGridTileSeams();
  tiles.overlayIsIconShrunk = [&grid] { return grid.isIconShrunk(); };
  tiles.overlayIsDeleteBadgeHidden = [&grid] { return grid.isDeleteBadgeHidden(); };
  tiles.overlayIsFolderMoveInAnimating = [&grid] { return grid.isFolderMoveInAnimating(); };
  tiles.overlayDraggedAppId = [&grid] { return grid.draggedAppId(); };
  tiles.overlayBaseIndexInPage = [&grid] { return grid.baseIndexInPage(); };
  tiles.overlayEndDrag = [&grid](const AppInfo& app) { grid.endDrag(app.id); };
  MainGridPagingSeams::shared().dragOverlayHasDraggedApp = [&grid] { return grid.draggedApp().has_value(); };

  FolderViewSeams& view = FolderViewSeams::shared();
  view.folderDragOverlayPage = [&folder] {
    return folder.draggedApp() ? std::optional<int>(folder.pageIndex()) : std::nullopt;
  };
  view.publishDragOutHost = [&out](const FolderDragOutHost& host) {
    out.overlayHostGlobal = host.overlayHostGlobal;
    out.cellWidth = host.cellWidth;
    out.columnStride = host.columnStride;
    out.rowStride = host.rowStride;
    out.folderLayout = host.folderLayout;
  };
  view.publishKeepZone = [&out](const QRectF& zone) { out.keepZoneGlobal = zone; };
  view.overlayHostGlobal = [&out] { return out.overlayHostGlobal; };
  view.publishWindowBounds = [&out](const QRectF& bounds) { out.windowBoundsGlobal = bounds; };
  view.resetDragOutGeometry = [&out] { out.resetFolder(); };
  view.endFolderOverlayDrag = [&folder] {
    if (const auto id = folder.draggedAppId()) folder.endDrag(*id);
  };
  FolderPageSeams& pages = FolderPageSeams::shared();
  pages.overlayHostRefreshToken = [&out] { return out.overlayHostRefreshToken(); };
  pages.setWindowBoundsGlobal = [&out](const QRectF& bounds) { out.windowBoundsGlobal = bounds; };
}
