/*
 * Holds the state of a lifted tile and turns each real change into a signal for the views that
 * draw it. A drag starts with beginDrag, is updated through the setters, may play a departure and
 * finishes with endDrag, which resets the overlay. Setters do not animate by themselves: the
 * transaction around the call decides, and beginDeparture relies on that to set a start state and
 * then animate away from it.
 */
#include "dragdrop/drag_overlay_model.h"

#include "kit/animation.h"
#include "kit/transaction.h"

#include <algorithm>

namespace {

// Icons are compared by cache key, which is cheap but treats two separate images with equal pixels
// as different. A change in a field not listed here neither publishes nor replaces the stored
// tile.
bool sameTile(const std::optional<AppInfo>& a, const std::optional<AppInfo>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->id == b->id && a->customName == b->customName && a->name == b->name && a->path == b->path &&
         a->icon.cacheKey() == b->icon.cacheKey();
}

template <typename T>
bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

DragOverlayModel& DragOverlayModel::mainGrid() {
  // Never deleted, so the overlay outlives any static object that may still use it at exit.
  static DragOverlayModel* model = new DragOverlayModel;
  return *model;
}

DragOverlayModel& DragOverlayModel::folder() {
  static DragOverlayModel* model = new DragOverlayModel;
  return *model;
}

DragOverlayModel& DragOverlayModel::springDrag() {
  static DragOverlayModel* model = new DragOverlayModel;
  return *model;
}

std::optional<QUuid> DragOverlayModel::draggedAppId() const {
  return draggedApp_ ? std::optional<QUuid>(draggedApp_->id) : std::nullopt;
}

void DragOverlayModel::setDraggedApp(const std::optional<AppInfo>& app) {
  if (sameTile(draggedApp_, app)) return;
  draggedApp_ = app;
  emit changed();
}

void DragOverlayModel::setLifted(bool lifted) {
  if (assign(isLifted_, lifted)) emit changed();
}
void DragOverlayModel::setPageIndex(int page) {
  if (assign(pageIndex_, page)) emit changed();
}
void DragOverlayModel::setBaseIndexInPage(int slot) {
  if (assign(baseIndexInPage_, slot)) emit changed();
}
void DragOverlayModel::setDragOffset(QPointF offset) {
  if (assign(dragOffset_, offset)) emit changed();
}
void DragOverlayModel::setIconShrunk(bool shrunk) {
  if (assign(isIconShrunk_, shrunk)) emit changed();
}
void DragOverlayModel::setDeleteBadgeHidden(bool hidden) {
  if (assign(isDeleteBadgeHidden_, hidden)) emit changed();
}
void DragOverlayModel::setFolderMoveInAnimating(bool animating) {
  if (assign(isFolderMoveInAnimating_, animating)) emit changed();
}
void DragOverlayModel::setDepartureScale(std::optional<double> scale) {
  if (assign(departureScale_, scale)) emit changed();
}
void DragOverlayModel::setDepartureOpacity(double opacity) {
  if (assign(departureOpacity_, opacity)) emit changed();
}

void DragOverlayModel::beginDrag(const AppInfo& app, int page, int slot, QPointF offset) {
  // Every flag is set again, so nothing left from an earlier drag or departure shows. The session
  // signal goes last, when listeners can already read the complete state.
  setDraggedApp(app);
  setPageIndex(page);
  setBaseIndexInPage(slot);
  setDragOffset(offset);
  setLifted(false);
  setIconShrunk(false);
  setDeleteBadgeHidden(false);
  setFolderMoveInAnimating(false);
  setDepartureScale(std::nullopt);
  setDepartureOpacity(1);
  emit iconDragSessionChanged(true);
}

void DragOverlayModel::reset() {
  setDraggedApp(std::nullopt);
  setLifted(false);
  setDragOffset({});
  setIconShrunk(false);
  setDeleteBadgeHidden(false);
  setFolderMoveInAnimating(false);
  setDepartureScale(std::nullopt);
  setDepartureOpacity(1);
}

void DragOverlayModel::endDrag(const QUuid& id) {
  // A late end for an earlier tile must not drop the drag that has since replaced it.
  if (!draggedApp_ || draggedApp_->id != id) return;
  kit::Transaction::withoutActions([this] { reset(); });
  // The spring-loaded overlay is left out: that drag sets the flag again itself while it runs.
  if (!mainGrid().draggedApp_ && !folder().draggedApp_) emit iconDragSessionChanged(false);
}

std::optional<QPointF> DragOverlayModel::slotOrigin(int slot, double width, double cellWidth, double columnStride,
                                                    double rowStride, int columns) {
  if (columns < 1) return std::nullopt;
  const int column = slot % columns;
  const int row = slot / columns;
  // The block has one gap fewer than columns. With a width of 1000, cells of 100, a stride of 120
  // and 5 columns it is 500 + 20 * 4 = 580 wide, so the inset is 210; slot 7 is column 2 of row 1,
  // at x = 210 + 240 = 450. A block wider than the surface starts at 0.
  const double block = columns * cellWidth + (columnStride - cellWidth) * (columns - 1);
  const double inset = std::max(0.0, (width - block) * 0.5);
  return QPointF(inset + columnStride * column, rowStride * row);
}

std::optional<QPointF> DragOverlayModel::liftedIconCenter(double rowHeight) const {
  if (!draggedApp_ || !hostGeometry_ || hostGeometry_->frame.width() <= 1) return std::nullopt;
  const HostGeometry& g = *hostGeometry_;
  const auto origin = slotOrigin(baseIndexInPage_, g.frame.width(), g.cellWidth, g.columnStride, g.rowStride, g.columns);
  if (!origin) return std::nullopt;
  // Half a cell is added across, but half of rowHeight down, since the row stride may include
  // spacing.
  return QPointF(g.frame.left() + origin->x() + g.cellWidth * 0.5 + dragOffset_.x(),
                 g.frame.top() + origin->y() + rowHeight * 0.5 + dragOffset_.y());
}

void DragOverlayModel::beginDeparture(double duration, std::optional<double> endScale, double factor) {
  // Read before the block below clears the flag; afterwards the shown scale could no longer be
  // told.
  const double shown = isIconShrunk_ ? 0.5 : 1.0;
  // The icon is first drawn at the scale it was shown at, without its half-size look.
  kit::Transaction::withoutActions([&] {
    setIconShrunk(false);
    setDeleteBadgeHidden(false);
    setLifted(false);
    setDepartureScale(shown);
    setDepartureOpacity(1);
    setFolderMoveInAnimating(true);
  });
  // The scope lasts until the method returns, so the two setters after it are the ones that
  // animate.
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(duration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  // An end scale is absolute, a factor is relative to what was shown: 0.65 ends at 0.65 for a
  // full-size icon and at 0.325 for a shrunk one.
  setDepartureScale(endScale ? *endScale : factor * shown);
  setDepartureOpacity(0);
}

void DragOverlayModel::departIntoFolder() { beginDeparture(0.18, std::nullopt, 0.65); }

// The factor of 1 has no effect, because an end scale is given.
void DragOverlayModel::depart(double duration, double scale) { beginDeparture(duration, scale, 1); }
