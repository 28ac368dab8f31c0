#include "folders/folder_drag_overlay_icon.h"

#include "dragdrop/app_multi_selection.h"
#include "dragdrop/group_drag_flights.h"

GridDragOverlayView::Content folderDragOverlayContent(FolderTileLayout layout) {
  return [layout](const AppInfo& app, int slot, const DragOverlayModel& model,
                  const kit::ViewPtr& previous) -> kit::ViewPtr {
    FolderAppButton::Config config;
    config.app = app;
    config.layout = layout;
    config.pageIndex = model.pageIndex();
    config.slotIndex = slot;
    config.isOverlay = true;
    if (auto* tile = dynamic_cast<FolderAppButton*>(previous.get())) {
      if (tile->config().layout == layout && tile->app().id == app.id) return previous;
      tile->setConfig(config);
      tile->setFrame(QRectF(QPointF(), FolderAppButton::cellSize(layout)));
      return previous;
    }
    auto tile = kit::View::make<FolderAppButton>(config);
    tile->setFrame(QRectF(QPointF(), FolderAppButton::cellSize(layout)));
    return tile;
  };
}

GridDragOverlayView::GroupDecoration folderDragOverlayGroupDecoration(GroupDragFlights* flights,
                                                                      AppMultiSelection* selection) {
  GridDragOverlayView::GroupDecoration decoration;
  decoration.flights = flights ? flights : &GroupDragFlights::shared();
  AppMultiSelection* s = selection ? selection : &AppMultiSelection::shared();
  decoration.memberCount = [s](const QUuid& anchor) -> std::optional<int> {
    const auto& drag = s->groupDrag();
    if (!drag || drag->anchorId != anchor) return std::nullopt;
    return int(drag->memberIds.size());
  };
  decoration.iconFrame = [](const kit::View& view) {
    const auto* tile = dynamic_cast<const FolderAppButton*>(&view);
    return tile ? tile->iconFrame() : view.bounds();
  };
  return decoration;
}

std::shared_ptr<GridDragOverlayView> makeFolderDragOverlay(DragOverlayModel& model, const GridDragOverlayView::Grid& grid,
                                                           FolderTileLayout layout) {
  auto overlay = std::make_shared<GridDragOverlayView>(model, grid, folderDragOverlayContent(layout));
  overlay->setGroupDecoration(folderDragOverlayGroupDecoration());
  return overlay;
}
