// What lies under the spring-loaded drag's icon: the favourites row, the Dock band, the tiles and
// folders-bar buttons it may drop on (each after a short dwell, restarted while the pointer is
// fast), the slot the grid's preview makes room at, and the edges that turn pages.

#include "dragdrop/spring_folder_drag.h"

#include "catalogue/app_manager.h"
#include "dragdrop/app_group_drag.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_folder_state.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// Translates the side from hoverSlot(): 0 is left of the icon's centre, 1 is at or right of it,
// and 2 is above or below the icon, where either side will do.
GridHoverSide hoverSide(int side) {
  return side == 0 ? GridHoverSide::before : side == 1 ? GridHoverSide::after : GridHoverSide::either;
}

// The target a folders-bar button stands for: a tile record carrying the folder's own id.
SpringTarget folderRecordTarget(const Folder& folder) {
  AppInfo item;
  item.id = folder.id;
  item.name = folder.name;
  item.icon = folder.icon;
  // The same path form as a folder's tile in the grid, which mainGridTarget() parses by cutting
  // off these seven characters.
  item.path = QStringLiteral("folder_") + uuidString(folder.id);
  item.category = QStringLiteral("Folder");
  return {item, folder.id};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared geometry

bool SpringFolderDrag::isUsable(const std::optional<DragOverlayModel::HostGeometry>& g) { return g && g->columns >= 1; }

// Centre of slot `i` in the coordinates of g.frame, with the columns centred as a block. Seven
// cells of 100 at a stride of 120 make 820; in a frame 1000 wide the inset is 90. Slot 8 is column
// 1, row 1, so x is left + 90 + 120 + 50 = left + 260.
QPointF SpringFolderDrag::slotCenter(int i, const DragOverlayModel::HostGeometry& g, double h) {
  const int c = std::max(g.columns, 1);
  const double block = c * g.cellWidth + (c - 1) * (g.columnStride - g.cellWidth);
  const double inset = std::max((g.frame.width() - block) * 0.5, 0.0);
  return {g.frame.left() + inset + g.columnStride * (i % c) + g.cellWidth * 0.5,
          g.frame.top() + (i / c) * g.rowStride + h * 0.5};
}

// Turns a point into one measured from the first cell's top-left corner, using the same centring
// as slotCenter(), and adds the width of the row. With an inset of 90, a point 75 from the frame's
// left edge gives x = -15, so callers must expect values outside the row.
SpringFolderDrag::GridPoint SpringFolderDrag::gridPoint(QPointF center, const DragOverlayModel::HostGeometry& g) {
  const double gap = g.columnStride - g.cellWidth;
  const double w = (g.columns - 1) * gap + g.columns * g.cellWidth;
  return {center.x() - (g.frame.left() + std::max((g.frame.width() - w) * 0.5, 0.0)), center.y() - g.frame.top(), w};
}

// Finds the slot nearest to a point from gridPoint(). Half of each gap belongs to the cell on
// either side: with cells of 100 and a stride of 120, x = 109 is still column 0 and x = 110 is
// column 1. Points beyond the grid are clamped to its outer cells, so there is always a slot.
SpringFolderDrag::HoverSlot SpringFolderDrag::hoverSlot(const DragOverlayModel::HostGeometry& g, double x, double y,
                                                        int rows, double rowOffset, double rowHeight,
                                                        double iconSize) {
  const int c = std::max(g.columns, 1);
  const double gap = g.columnStride - g.cellWidth;
  const int column = std::clamp(static_cast<int>(std::floor((gap * 0.5 + x) / std::max(g.columnStride, 1.0))), 0, c - 1);
  const int row =
      std::clamp(static_cast<int>(std::floor((rowOffset * 0.5 + y) / std::max(g.rowStride, 1.0))), 0, std::max(rows, 1) - 1);
  const int slot = row * c + column;
  const double cx = (slot % c) * g.columnStride + g.cellWidth * 0.5;
  const double cy = (slot / c) * g.rowStride + rowHeight * 0.5;
  // Left and right count only level with the icon. With an icon of 80, a point more than 40 above
  // or below its centre gives 2.
  const int side = std::abs(y - cy) > iconSize * 0.5 ? 2 : x >= cx ? 1 : 0;
  return {slot, side};
}

// In compact mode the geometry is put together from the folder's measured frame, with seven
// columns. Until those measures are all usable there is none, and callers then skip the hover or
// the glide.
std::optional<DragOverlayModel::HostGeometry> SpringFolderDrag::folderHostGeometry() const {
  if (!isCompact()) return folderOverlay().hostGeometry();
  const FolderDragOutGeometry& f = geometry();
  if (f.overlayHostGlobal.width() > 1 && f.cellWidth > 0 && f.columnStride > 0 && f.rowStride > 0) {
    return DragOverlayModel::HostGeometry{f.overlayHostGlobal, f.cellWidth, f.columnStride, f.rowStride, 7};
  }
  return std::nullopt;
}

// Prefers the preview's own answer, then the page a running slide is heading for, and last the
// catalogue's stored page. During a slide the drag thus works on the page about to be shown;
// viewedMainPage() follows the same order.
int SpringFolderDrag::viewedFolderPage() const {
  if (folderPreview().viewedPage) return folderPreview().viewedPage();
  if (peers().folderSlideTarget) {
    if (const std::optional<int> target = peers().folderSlideTarget()) return *target;
  }
  return catalogue().currentFolderPage;
}

int SpringFolderDrag::viewedMainPage() const {
  if (mainPreview().viewedPage) return mainPreview().viewedPage();
  if (peers().mainSlideTarget) {
    if (const std::optional<int> target = peers().mainSlideTarget()) return *target;
  }
  return catalogue().pageState().currentPage();
}

bool SpringFolderDrag::isPointerFast() const { return gridPreview().isPointerFaster(kFastSpeed); }

// ---------------------------------------------------------------------------------------------
// The favourites row and the Dock

bool SpringFolderDrag::checkFavoritesRow() {
  SpringFolderDragPeers& s = peers();
  if (!s.favoritesRowShown || !s.favoritesRowShown() || !s.favoritesUpdateHover) return false;
  if (!s.favoritesUpdateHover(pointerInContent())) return false;
  clearTarget(true);
  stopEdgeTimer();
  GridDragPreview& preview = gridPreview();
  // The original layout exists only once the preview has begun. The page count is refreshed after
  // that layout is back, because the preview may have had a different number of pages.
  if (preview.original()) {
    preview.cancelReorderTimer();
    kit::Transaction::withoutActions([&] { preview.showOriginal(); });
    preview.refreshPageCount();
  }
  return true;
}

bool SpringFolderDrag::checkDockZone() {
  if (!app_) return false;
  SpringFolderDragPeers& s = peers();
  if (dropMode_ || !s.canDragToDock || !s.canDragToDock(dropMode_)) return false;
  if (s.isDragDropModeActive && s.isDragDropModeActive()) return false;
  kit::Window* window = visibleMainWindow();
  if (!window) return false;
  // Screen points grow downwards here: the height above the window's bottom edge.
  const QPointF m = kit::application().mouseLocation();
  // The strip's depth depends on the window's height. At 800 the band is 160 and the depth 96; at
  // 1200 the band is 240, so the zone is capped at 200 and the depth is 120. A pointer below the
  // window's bottom edge gives a negative distance and still counts.
  const QRectF f = window->frame();
  const bool inX = f.left() <= m.x() && m.x() <= f.right();
  const double d = f.bottom() - m.y();
  const double band = 0.2 * f.height();
  const bool inZone = band < 200 ? inX && d <= band : inX && d <= 200;
  const double depth = band < 200 ? std::max(0.6 * band, 60.0) : 120.0;
  if (!inZone || d > depth) return false;
  // The system drag takes the pointer over once the session has ended.
  const AppInfo app = *app_;
  const bool dropMode = dropMode_;
  withAnimation(0.2, false, [&] {
    mainPreview().reset();
    folderPreview().reset();
    copy_.setOpacity(0);
  });
  finishGroup(false);
  endSession(kCancelEnd);
  if (s.beginDockDragSession) {
    // The block may run after this object has gone, so it checks the weak token before touching
    // members. The hook is looked up again for the same reason of elapsed time.
    std::weak_ptr<int> alive = alive_;
    kit::mainQueue().async([this, alive, app, dropMode] {
      if (alive.lock() && peers().beginDockDragSession) peers().beginDockDragSession(app, dropMode);
    });
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Over the main grid

void SpringFolderDrag::trackMainGrid() {
  GridDragPreview& preview = mainPreview();
  preview.samplePointer();
  if (checkDockZone()) return;
  const std::optional<DragOverlayModel::HostGeometry> g = mainOverlay().hostGeometry();
  if (!isUsable(g) || !mainGridLayout_) return;
  const LayoutInfo& L = *mainGridLayout_;
  const GridPoint p = gridPoint(pointer_ + grabOffset_, *g);
  if (const std::optional<Target> hit = mainGridTarget(*g, L, p.x, p.y)) {
    stopEdgeTimer();
    preview.cancelReorderTimer();
    offerTarget(*hit);
    return;
  }
  clearTarget(true);
  // A quarter of a cell, but at least 20: cells of 100 give 25, cells of 60 give 20. The position
  // tested is the icon's, not the pointer's.
  const double band = std::max(0.25 * g->cellWidth, 20.0);
  setEdgeSide(p.x <= band ? -1 : p.x >= p.rowWidth - band ? 1 : 0);
  // The target area can be smaller than the icon. With an icon of 80 in normal mode outside drop
  // mode, it reaches 30 from the centre and the icon 40; in the ring between, no target is offered
  // and no tile moves, so the icon does not slip away as the drag nears it.
  if (isOverOtherIcon(*g, L, p.x, p.y)) {
    preview.cancelReorderTimer();
    return;
  }
  const int rows = isCompact() ? 3 : settings().normalModeRows();
  const HoverSlot h = hoverSlot(*g, p.x, p.y, rows, L.spacing, L.rowHeight, L.iconSize);
  preview.updateHover(viewedMainPage(), h.slot, hoverSide(h.side));
}

std::optional<SpringTarget> SpringFolderDrag::mainGridTarget(const DragOverlayModel::HostGeometry& g,
                                                             const LayoutInfo& L, double x, double y) {
  if (isCompact() && peers().folderBarFolderId) {
    const std::optional<QUuid> id = peers().folderBarFolderId(pointer_);
    // Set even when no button is under the pointer, which clears the mark on the button just left.
    setTargetedFolder(id);
    if (id) {
      if (const std::optional<Folder> folder = AppManager::findFolder(*id, catalogue().folders())) {
        return folderRecordTarget(*folder);
      }
    }
  }
  const int page = viewedMainPage();
  // The current or waiting target gets an area 1.2 times as large, so small movements at its
  // border do not flip it. A reach of 30 becomes 36: at 33 a target is kept, but a new one is not
  // taken.
  const std::optional<QUuid> hot = target_ ? std::optional(target_->item.id)
                                   : pendingTarget_ ? std::optional(pendingTarget_->item.id)
                                                    : std::nullopt;
  const double base = dropMode_ ? (isCompact() ? 0.75 : 1.15) : (isCompact() ? 0.5 : 0.75);
  const int c = std::max(g.columns, 1);
  for (const auto& [s, a] : mainPreview().shownItems(page, catalogue().appsOnPage(page))) {
    if (app_ && a.id == app_->id) continue;
    if (a.isEmptyIcon) continue;
    const double cx = (s % c) * g.columnStride + g.cellWidth * 0.5;
    const double cy = (s / c) * g.rowStride + L.rowHeight * 0.5;
    const double r = base * (a.id == hot ? 1.2 : 1.0) * L.iconSize * 0.5;
    // The area is a square around the icon's centre, not a circle.
    if (std::abs(x - cx) > r || std::abs(y - cy) > r) continue;
    if (a.path.startsWith(QLatin1String("folder_"))) {
      const QUuid id = QUuid::fromString(a.path.mid(7));
      // A folder tile with an unreadable id or no matching folder ends the search without a
      // target.
      if (id.isNull() || !AppManager::findFolder(id, catalogue().folders())) return std::nullopt;
      return Target{a, id};
    }
    return Target{a, std::nullopt};
  }
  return std::nullopt;
}

// Tests the full icon square, without the factors of mainGridTarget(). Empty icons count here too,
// although they are never targets.
bool SpringFolderDrag::isOverOtherIcon(const DragOverlayModel::HostGeometry& g, const LayoutInfo& L, double x,
                                       double y) const {
  const int page = viewedMainPage();
  const int c = std::max(g.columns, 1);
  const double half = L.iconSize * 0.5;
  for (const auto& [s, a] : mainPreview().shownItems(page, catalogue().appsOnPage(page))) {
    if (app_ && a.id == app_->id) continue;
    const double cx = (s % c) * g.columnStride + g.cellWidth * 0.5;
    const double cy = (s / c) * g.rowStride + L.rowHeight * 0.5;
    if (std::abs(x - cx) <= half && std::abs(y - cy) <= half) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Over an open folder

void SpringFolderDrag::trackFolderGrid(const QUuid& folderId) {
  GridDragPreview& preview = folderPreview();
  preview.samplePointer();
  if (const std::optional<Target> hit = folderBarTarget(folderId)) {
    stopEdgeTimer();
    cancelCloseArm();
    preview.revertToOriginal();
    setTargetedFolder(hit->folderId);
    offerTarget(*hit);
    return;
  }
  if (target_ || pendingTarget_) {
    setTargetedFolder(std::nullopt);
    clearTarget(true);
  }
  FolderDragOutGeometry& out = geometry();
  if (out.isOutsideKeepZone(pointer_)) {
    stopEdgeTimer();
    preview.revertToOriginal();
    // A folder may open with the pointer already outside its keep zone. Until the pointer has been
    // inside once, it has to move more than kCloseDistance from where the folder opened before
    // closing is armed, so the folder does not shut again at once.
    const QPointF d = pointer_ - folderOpenPointer_;
    if (!hasEnteredFolder_ && std::hypot(d.x(), d.y()) <= kCloseDistance) return;
    armSpringClose();
    return;
  }
  hasEnteredFolder_ = true;
  cancelCloseArm();
  const std::optional<DragOverlayModel::HostGeometry> g = folderHostGeometry();
  if (!isUsable(g) || !out.folderLayout) return;
  const FolderLayoutInfo F = *out.folderLayout;
  const GridPoint p = gridPoint(pointer_ + grabOffset_, *g);
  const double band = std::max(0.25 * g->cellWidth, 20.0);
  setEdgeSide(folderEdgeSide(*g, p.x, band));
  // Near a side edge the page may be about to turn, so no slot is opened there.
  if (out.isNearSideEdge(pointer_, band)) {
    preview.cancelReorderTimer();
    return;
  }
  const int rows = isCompact() ? 3 : settings().normalModeRows();
  // The space between rows is derived from the geometry: a row stride of 130 and a row height of
  // 110 leave 20, and the lower half of it belongs to the next row.
  const HoverSlot h = hoverSlot(*g, p.x, p.y, rows, g->rowStride - F.rowHeight, F.rowHeight, F.iconSize);
  preview.updateHover(viewedFolderPage(), h.slot, hoverSide(h.side));
}

std::optional<SpringTarget> SpringFolderDrag::folderBarTarget(const QUuid& openFolderId) {
  const QPointF d = pointer_ - folderOpenPointer_;
  // The buttons stay inactive after a folder opens until the pointer has moved far enough away, so
  // the button that opened it does not react at once. Coming back near the starting point does not
  // disarm them.
  if (!areBarTargetsArmed_ && std::hypot(d.x(), d.y()) > kBarRearmDistance) areBarTargetsArmed_ = true;
  if (!isCompact() || !areBarTargetsArmed_ || !peers().folderBarFolderId) return std::nullopt;
  const std::optional<QUuid> id = peers().folderBarFolderId(pointer_);
  if (!id || *id == openFolderId) return std::nullopt;
  if (const std::optional<Folder> folder = AppManager::findFolder(*id, catalogue().folders())) {
    return folderRecordTarget(*folder);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Targets: dwell, speed gate, look

void SpringFolderDrag::offerTarget(const Target& t) {
  if (target_ == t) {
    if (t.folderId) armSpringOpen(*t.folderId);
    return;
  }
  if (target_) clearTarget(true);
  const bool fast = isPointerFast();
  if (pendingTarget_ == t && !fast) return;
  pendingTarget_ = t;
  cancel(pendingTargetTimer_);
  pendingTargetTimer_ = after(t.folderId ? kFolderDwell : kAppDwell, [this, t] { pendingTargetFired(t); });
}

void SpringFolderDrag::pendingTargetFired(const Target& t) {
  // Ignores a timer whose target has since been cleared or replaced.
  if (!pendingTarget_ || !(*pendingTarget_ == t)) return;
  pendingTargetTimer_ = 0;
  // A pointer still moving fast when the dwell ends does not take the target; tracking runs again
  // for what lies under it now.
  if (isPointerFast()) {
    trackPointer();
    return;
  }
  pendingTarget_.reset();
  target_ = t;
  // In normal mode a folder shows the hit itself and the copy keeps its size. Otherwise the copy
  // shrinks to 0.5, which dropOnTarget() later reads to choose its departure scale.
  if (t.folderId && !isCompact()) {
    blink().setExpanded(*t.folderId);
  } else {
    withAnimation(0.3, true, [&] { copy_.setIconScale(0.5); });
  }
  if (t.folderId) armSpringOpen(*t.folderId);
}

// The waiting target and its timer go in any case. The rest is undone only if a target had been
// taken, so a call without one leaves the copy's scale alone.
void SpringFolderDrag::clearTarget(bool animated) {
  cancel(pendingTargetTimer_);
  pendingTarget_.reset();
  if (!target_) return;
  target_.reset();
  cancelOpenArm();
  blink().setExpanded(std::nullopt);
  if (animated) withAnimation(0.3, false, [&] { copy_.setIconScale(1); });
  else copy_.setIconScale(1);
}

// ---------------------------------------------------------------------------------------------
// Edges

int SpringFolderDrag::folderEdgeSide(const DragOverlayModel::HostGeometry& g, double x, double band) const {
  const QRectF zone = geometry().keepZoneGlobal;
  if (!isCompact() && zone.width() > 1 && pointer_.y() >= zone.top() && pointer_.y() <= zone.bottom()) {
    if (pointer_.x() <= zone.left() + band) return -1;
    if (pointer_.x() >= zone.right() - band) return 1;
  }
  // Only the row's width is used, so the point passed in does not matter.
  const GridPoint p = gridPoint(QPointF(), g);
  if (x <= band) return -1;
  if (x >= p.rowWidth - band) return 1;
  return 0;
}

void SpringFolderDrag::setEdgeSide(int side) {
  // Staying on the same side must not restart the timer, or steady movement along an edge would
  // keep putting the page turn off.
  if (side == edgeSide_) return;
  cancel(edgeTimer_);
  edgeSide_ = side;
  if (side == 0) return;
  std::weak_ptr<int> alive = alive_;
  edgeTimer_ = kit::mainQueue().every(kEdgeInterval, [this, alive, side] {
    if (alive.lock()) edgeTimerFired(side);
  });
}

void SpringFolderDrag::stopEdgeTimer() {
  cancel(edgeTimer_);
  edgeSide_ = 0;
}

void SpringFolderDrag::edgeTimerFired(int side) {
  // A tick for a side the drag has already left, or after the session's end, does nothing.
  if (!isActive_ || edgeSide_ != side) return;
  const bool main = phase_.isMain();
  const int page = (main ? viewedMainPage() : viewedFolderPage()) + side;
  if (page < 0) return;
  kit::notificationCenter().post(main ? QStringLiteral("MainGridDragEdgeSwitch") : QStringLiteral("FolderDragEdgeSwitch"),
                                 {}, {{QStringLiteral("targetPage"), page}});
  // The page changes under a pointer that may be still, so no movement would bring a new hover. It
  // is asked for twice, on the next turn of the queue and again after the switch, both times on
  // the preview in use at this tick.
  GridDragPreview* preview = &gridPreview();
  const auto rehover = [preview] {
    if (preview->rehover) preview->rehover();
  };
  kit::mainQueue().async(rehover);
  after(kRehoverAfterPageSwitch, rehover);
}
