// Swipes on empty space of the main grid, and the hit tests that tell empty space from an icon
// (the main grid's and that of a folder shown in the compact window).

#include "catalogue/app_manager.h"
#include "grid/icon_press_tracking.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a point falls in a grid of cells: its cell and its position inside the cell.
struct CellHit {
  int column = 0;
  int row = 0;
  double xIn = 0;
  double yIn = 0;
};

// Finds the cell by dividing by the pitch (cell plus gap) and keeps the remainder as the position
// inside it. With a pitch of 120 and a cell width of 100, x = 250 is column 2 at xIn 10, while x =
// 230 is column 1 at 110, which lies in the gap and yields nothing.
std::optional<CellHit> hitCell(double x, double y, int columns, int rows, double columnPitch, double rowPitch,
                               double cellWidth, double rowHeight) {
  // Negative values are turned away before the cast, which truncates towards zero and would put x
  // = -5 in column 0.
  if (x < 0 || y < 0 || columnPitch <= 0 || rowPitch <= 0) return std::nullopt;
  const int column = static_cast<int>(x / columnPitch);
  const int row = static_cast<int>(y / rowPitch);
  if (column < 0 || column >= columns || row < 0 || row >= rows) return std::nullopt;
  const double xIn = std::fmod(x, columnPitch);
  const double yIn = std::fmod(y, rowPitch);
  if (xIn > cellWidth || yIn > rowHeight) return std::nullopt;  // a gap between cells
  return CellHit{column, row, xIn, yIn};
}

}  // namespace

bool MainGridPaging::isTileDragActive() const {
  const bool managerDragging = services().mainGridDragManagerIsDragging && services().mainGridDragManagerIsDragging();
  return appManager_.draggedAppId.has_value() || appManager_.isDragging || managerDragging;
}

void MainGridPaging::pageSwipeChanged(const kit::DragValue& value, QSizeF geometry, const LayoutInfo& layout,
                                      const std::function<double(double startX)>& pageOffset) {
  if (settings_.mouseDragAction() != MouseDragAction::switchPages) return;
  const MainGridPagingServices& s = services();
  // A tile drag takes over: page dragging is called off and the decision below is forgotten, so it
  // is made afresh if the swipe goes on after the tile drag has ended. The compact window skips
  // this test.
  if (!compactMode() && isTileDragActive()) {
    if (s.setDragPagingActive) s.setDragPagingActive(false);
    state_.pageDragStartedOnEmptySpace.reset();
    pager_->cancelDrag();
    return;
  }
  // An unset value means undecided. The first change decides from the start location, and later
  // changes keep that answer even when the pointer passes over an icon.
  if (!state_.pageDragStartedOnEmptySpace) {
    const bool pressHeld = s.isTilePressActive ? s.isTilePressActive()
                                               : IconPressMouseState::pressState().isTilePressActive;
    bool emptySpace = false;
    if (!pressHeld) {
      const double startX = value.startLocation.x();
      // Taking off the page's origin and the grid's top turns the start location into page
      // coordinates: an origin of 800 makes startX 950 into 150.
      const double x = startX - (pageOffset ? pageOffset(startX) : 0);
      const double y = value.startLocation.y() - host_.gridTopOffset(geometry.height(), layout);
      emptySpace = !isOnMainGridIcon(layout, currentPage(), x, y, geometry.width(), geometry.height());
    }
    state_.pageDragStartedOnEmptySpace = emptySpace;
    if (emptySpace) {
      if (s.setDragPagingActive) s.setDragPagingActive(true);
      const bool previewLive = s.dragPreviewHoldsOriginalLayout && s.dragPreviewHoldsOriginalLayout();
      if (usesLaunchpadStylePaging() && !previewLive) pager_->beginDrag(value.translation.x());
    }
  }
  if (state_.pageDragStartedOnEmptySpace == true) pager_->updateDrag();
}

// Only the styles without the layer pager step a page here. The clean-up at the end runs whatever
// the outcome, so that the next swipe starts undecided.
void MainGridPaging::pageSwipeEnded(const kit::DragValue& value, QSizeF geometry) {
  const bool switchPages = settings_.mouseDragAction() == MouseDragAction::switchPages;
  const bool dropped = !compactMode() && isTileDragActive();
  if (switchPages && !dropped && state_.pageDragStartedOnEmptySpace == true && !usesLaunchpadStylePaging()) {
    // The layer pager ends its own drag below.
    stepPageByDrag(value.translation.x(), geometry.width());
  }
  setDragPagingActive(false);
  state_.pageDragStartedOnEmptySpace.reset();
  pager_->endDrag();
}

// A drag must pass 1/45 of the width to count: at width 900 that is 20, so dx = -30 goes one page
// forward and dx = 15 does nothing.
void MainGridPaging::stepPageByDrag(double dx, double width) {
  const double threshold = width / 45;
  if (usesLaunchpadStylePaging()) {
    // The pager decides at the ends.
    if (std::abs(dx) > threshold) pager_->step(dx < 0 ? 1 : -1);
    return;
  }
  // A running slide counts from its target, not from the page it left.
  const auto slide = pager_->activeSlide();
  const int base = slide ? slide->target : effectiveCurrentPage();
  const int n = pageCount();
  if (n <= 0) return;
  // Both steps wrap round: on page 0 of 3 a drag to the right gives (0 - 1 + 3) % 3 = 2. Adding n
  // keeps the remainder from going negative, and the check above keeps n from being zero.
  if (dx < -threshold) {
    switchToPage((base + 1) % n, false);
  } else if (dx > threshold) {
    switchToPage((base - 1 + n) % n, false);
  }
}

void MainGridPaging::setDragPagingActive(bool active) {
  if (services().setDragPagingActive) services().setDragPagingActive(active);
}

void MainGridPaging::pageSwipeCancelled() {
  setDragPagingActive(false);
  state_.pageDragStartedOnEmptySpace.reset();
  pager_->cancelDrag();
}

bool MainGridPaging::isOnMainGridIcon(const LayoutInfo& layout, int page, double x, double y, double width,
                                      double /*height*/) const {
  const int c = host_.columns();
  const int r = host_.rows();
  const double gridWidth = (c - 1) * layout.columnSpacing + c * layout.cellWidth;
  const bool compact = compactMode();
  double x0 = layout.hPadding;
  // Outside the compact window the grid is centred in what the padding leaves. Seven columns of
  // 100 with gaps of 20 make 820; at width 1000 and padding 40 the spare 100 is halved, so x0 = 40
  // + 50 = 90.
  if (!compact) x0 += std::max(0.0, (std::max(0.0, width - 2 * layout.hPadding) - gridWidth) * 0.5);
  const auto hit = hitCell(x - x0, y, c, r, layout.columnSpacing + layout.cellWidth, layout.spacing + layout.rowHeight,
                           layout.cellWidth, layout.rowHeight);
  if (!hit) return false;
  // Slots after the page's last app count as empty space.
  if (hit->row * c + hit->column >= appManager_.appsOnPage(page).size()) return false;
  const double margin = compact ? 5 : 15;
  const double titleAllowance = compact ? 10 : 20;
  // For a cell of 100 and an icon of 64, side is 18: the zone runs from 3 to 97 across and down to
  // 99, or from 13 to 87 and down to 79 in the compact window.
  const double side = (layout.cellWidth - layout.iconSize) * 0.5;
  return hit->xIn >= std::max(side - margin, 0.0) &&
         hit->xIn <= std::min(side + layout.iconSize + margin, layout.cellWidth) &&
         hit->yIn <= layout.iconSize + margin + titleAllowance;
}

// Uses the compact window's margins, 5 at the sides and 5 + 10 below the icon, but insets the grid
// by a fifth of the cell width instead of the layout's padding.
bool MainGridPaging::isPointOnIcon(const FolderLayoutInfo& layout, int itemCount, double x, double y) const {
  const int c = host_.columns();
  const int r = host_.rows();
  const auto hit = hitCell(x - 0.2 * layout.cellWidth, y, c, r, layout.columnSpacing + layout.cellWidth,
                           layout.spacing + layout.rowHeight, layout.cellWidth, layout.rowHeight);
  if (!hit || hit->row * c + hit->column >= itemCount) return false;
  const double side = (layout.cellWidth - layout.iconSize) * 0.5;
  return hit->xIn >= std::max(side - 5, 0.0) && hit->xIn <= std::min(side + layout.iconSize + 5, layout.cellWidth) &&
         hit->yIn <= layout.iconSize + 15;
}

void MainGridPaging::attachPageSwipe(kit::View& pagedArea) {
  // The gesture handlers hold this weak pointer because the view shares ownership of the
  // recognisers and may keep them longer than this object lives; each handler checks it before
  // touching a member.
  const std::weak_ptr<int> alive = lifetime_;
  auto pageOffset = [this](double) {
    return usesLaunchpadStylePaging() ? layerPagerPageOrigin(host_.mainGridGeometry().width()) : 0.0;
  };

  auto swipe = std::make_shared<kit::DragGesture>(5, kit::CoordinateSpace::local);
  swipe->setPriority(kit::GesturePriority::simultaneous);
  swipe->onChanged = [alive, this, pageOffset](const kit::DragValue& value) {
    if (!alive.lock()) return;
    const QSizeF geometry = host_.mainGridGeometry();
    pageSwipeChanged(value, geometry, host_.mainGridLayout(geometry), pageOffset);
  };
  swipe->onEnded = [alive, this](const kit::DragValue& value) {
    if (alive.lock()) pageSwipeEnded(value, host_.mainGridGeometry());
  };
  swipe->onCancelled = [alive, this] {
    if (alive.lock()) pageSwipeCancelled();
  };
  pagedArea.addGestureRecognizer(swipe);

  auto band = std::make_shared<kit::DragGesture>(4, kit::CoordinateSpace::local);
  band->setPriority(kit::GesturePriority::simultaneous);
  band->onChanged = [alive, this](const kit::DragValue& value) {
    if (!alive.lock()) return;
    const MainGridPagingServices& s = services();
    if (!s.updateBandSelection) return;
    const QSizeF size = host_.mainGridGeometry();
    const QPointF origin = usesLaunchpadStylePaging() ? QPointF(layerPagerPageOrigin(size.width()), 0)
                                                      : QPointF(0, verticalShift(size.height()));
    const bool scopeAvailable = !compactMode() && host_.searchText().isEmpty() && !host_.showingFolderView();
    s.updateBandSelection(value, origin, scopeAvailable);
  };
  band->onEnded = [alive, this](const kit::DragValue&) {
    if (alive.lock() && services().endBandSelection) services().endBandSelection();
  };
  pagedArea.addGestureRecognizer(band);
}
