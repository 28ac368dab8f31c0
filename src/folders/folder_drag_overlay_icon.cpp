/*
 * Builds the views that draw a dragged folder tile: one callback makes or reuses a
 * FolderAppButton, and a bundle of callbacks answers for the group drag. The two factories at the
 * end join them, one with a layout fixed at creation, the other with a layout read from the
 * geometry at each call. The callbacks hold plain pointers and references to the selection and the
 * geometry, so those must outlive the views.
 */
#include "folders/folder_drag_overlay_icon.h"

#include "dragdrop/app_multi_selection.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/folder_floating_drag_overlay_host.h"
#include "dragdrop/group_drag_flights.h"

GridDragOverlayView::Content folderDragOverlayContent(FolderTileLayout layout, TileEnvironment environment) {
  return [layout, environment](const AppInfo& app, int slot, const DragOverlayModel& model,
                  const kit::ViewPtr& previous) -> kit::ViewPtr {
    FolderAppButton::Config config;
    config.app = app;
    config.layout = layout;
    config.pageIndex = model.pageIndex();
    config.slotIndex = slot;
    config.isOverlay = true;
    // A null `previous`, or a view of another kind, fails the cast and leads to a new tile below.
    if (auto* tile = dynamic_cast<FolderAppButton*>(previous.get())) {
      // The same app in the same layout gets its view back untouched. Otherwise the tile is
      // reconfigured in place, and its frame is set again because the cell size follows the
      // layout.
      if (tile->config().layout == layout && tile->app().id == app.id) return previous;
      tile->setConfig(config);
      tile->setFrame(QRectF(QPointF(), FolderAppButton::cellSize(layout)));
      return previous;
    }
    auto tile = kit::View::make<FolderAppButton>(config, environment);
    tile->setFrame(QRectF(QPointF(), FolderAppButton::cellSize(layout)));
    return tile;
  };
}

GridDragOverlayView::GroupDecoration folderDragOverlayGroupDecoration(GroupDragFlights* flights,
                                                                      AppMultiSelection* selection) {
  GridDragOverlayView::GroupDecoration decoration;
  decoration.flights = flights ? flights : &GroupDragFlights::shared();
  AppMultiSelection* s = selection ? selection : &AppMultiSelection::shared();
  // The selection is asked again at each call, and only the anchor of a running group drag gets a
  // count.
  decoration.memberCount = [s](const QUuid& anchor) -> std::optional<int> {
    const auto& drag = s->groupDrag();
    if (!drag || drag->anchorId != anchor) return std::nullopt;
    return int(drag->memberIds.size());
  };
  decoration.iconFrame = [](const kit::View& view) {
    const auto* tile = dynamic_cast<const FolderAppButton*>(&view);
    return tile ? tile->iconFrame() : view.bounds();
  };
  decoration.stackIcons = [s](const QUuid& anchor) {
    const auto& drag = s->groupDrag();
    return drag && drag->anchorId == anchor ? drag->stackIcons : QList<QImage>{};
  };
  return decoration;
}

std::shared_ptr<GridDragOverlayView> makeFolderDragOverlay(DragOverlayModel& model, const GridDragOverlayView::Grid& grid,
                                                           FolderTileLayout layout, TileEnvironment environment) {
  auto overlay = std::make_shared<GridDragOverlayView>(model, grid, folderDragOverlayContent(layout, environment));
  overlay->setGroupDecoration(folderDragOverlayGroupDecoration());
  return overlay;
}

kit::ViewPtr makeCompactFolderDragHost(DragOverlayModel& model, FolderDragOutGeometry& geometry,
                                       TileEnvironment environment) {
  GridDragOverlayView::Content content = [&geometry, environment](const AppInfo& app, int slot, const DragOverlayModel& m,
                                                      const kit::ViewPtr& previous) -> kit::ViewPtr {
    // Until metrics are published there is nothing to lay out with, so no view is returned.
    if (!geometry.folderLayout) return nullptr;
    const FolderLayoutInfo& f = *geometry.folderLayout;
    // Filled by position, so the order must match the members of FolderTileLayout. When the
    // published metrics change, the layout comparison in folderDragOverlayContent fails and the
    // tile is resized.
    const FolderTileLayout layout{f.baseRowSpacing, f.spacing,  f.columnSpacing, f.cellWidth,
                                  f.iconSize,       f.fontSize, f.rowHeight,     f.iconTextSpacing};
    return folderDragOverlayContent(layout, environment)(app, slot, m, previous);
  };
  auto host = std::make_shared<FolderFloatingDragOverlayHost>(7, std::move(content), model, geometry);
  host->setGroupDecoration(folderDragOverlayGroupDecoration());
  return host;
}
