// The main grid's page views: which pages carry tiles, the view of one strip page, the icon
// frames the multi-selection reads, and the two layers that draw a Standard wrap fade and jump
// slide in place of the strip.

#include "catalogue/app_manager.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_state.h"
#include "kit/transaction.h"

#include <algorithm>
#include <cstdlib>

// --- Rendered pages

bool MainGridPaging::isMainGridPageRendered(int page) const {
  // While neighbour pages are held, a page other than the current one must have been released or
  // listed as an extra page to get past this check. Passing it is not enough: the page still has
  // to meet the ordinary rule in rendersPageUnheld().
  if (state_.neighbourPagesHeld && page != currentPage() && !state_.releasedNeighbourPages.contains(page) &&
      !state_.mainGridExtraRenderedPages.contains(page)) {
    return false;
  }
  return rendersPageUnheld(page);
}

// Decides by distance from the current page, ignoring any hold. The count comes from
// pagerPageCount(), so pages that a drag preview reports take part too.
bool MainGridPaging::rendersPageUnheld(int page) const {
  const int n = pagerPageCount();
  if (n < 1) return false;
  const int c = currentPage();
  // The current page can lie past the end, for example when the page list has shrunk and
  // clampCurrentPageToPageCount() has not run yet. The last page then stands in for it, together
  // with the page a drag started from.
  if (c >= n) {
    const auto source = services().dragSourcePageIndex ? services().dragSourcePageIndex() : std::nullopt;
    return page == n - 1 || (source && page == *source);
  }
  // Neighbours wrap around, so both ends of the strip are ready for a wrap. With 5 pages and page
  // 0 current, pages 4, 0 and 1 pass; adding n keeps the left operand of % from going negative.
  if (page == c || page == (c - 1 + n) % n || page == (c + 1) % n) return true;
  // Launchpad-style paging reaches three pages to either side without wrapping.
  // landMainGridLayerSlide() relies on the same distance when it decides whether a landing needs
  // extra pages, so change the two together.
  if (usesLaunchpadStylePaging() && std::abs(page - c) < 4) return true;
  return state_.mainGridExtraRenderedPages.contains(page);
}

std::vector<int> MainGridPaging::renderedPages() const {
  std::vector<int> pages;
  const int n = pagerPageCount();
  for (int page = 0; page < n; ++page) {
    if (isMainGridPageRendered(page)) pages.push_back(page);
  }
  return pages;
}

// --- Page views

namespace {

// A page's content with the page-background click: a zero-distance drag that runs beside the
// tiles' own gestures and reports its end.
class MainGridPageContentView : public kit::View {
 public:
  // The host may hand over no tile view; the page then stays empty but keeps its frame and its
  // background click.
  MainGridPageContentView(kit::ViewPtr tiles, QSizeF size) : tiles_(std::move(tiles)) {
    setFrame(QRectF(QPointF(), size));
    if (tiles_) addSubview(tiles_);
  }
  void layout() override {
    if (tiles_) tiles_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
  }

 private:
  kit::ViewPtr tiles_;
};

}  // namespace

kit::ViewPtr MainGridPaging::mainGridPageContent(int page, QSizeF geometry) {
  auto content = std::make_shared<MainGridPageContentView>(host_.makeMainGridPageContent(page, geometry), geometry);
  auto click = std::make_shared<kit::DragGesture>(0, kit::CoordinateSpace::local);
  click->setPriority(kit::GesturePriority::simultaneous);
  // The recognizer can outlive the paging object, so the callback touches `this` only after the
  // weak lifetime token has locked.
  click->onEnded = [alive = std::weak_ptr<int>(lifetime_), this, page](const kit::DragValue& value) {
    if (alive.lock()) host_.handlePageBackgroundClick(value, page);
  };
  content->addGestureRecognizer(click);
  return content;
}

// Adds one case to isMainGridPageRendered(): during a tile drag the page the drag started from
// keeps its tiles, however far the user has paged away from it.
bool MainGridPaging::mainGridPageCarriesTiles(int page, bool tileDragActive) const {
  const auto source = services().dragSourcePageIndex ? services().dragSourcePageIndex() : std::nullopt;
  return isMainGridPageRendered(page) || (tileDragActive && source && *source == page);
}

// A slot is made whether or not the page carries tiles, so an unrendered page still occupies its
// place in the strip. Page 2 at a width of 1000 starts at x = 2000.
kit::ViewPtr MainGridPaging::makeMainGridPageView(int page, bool tileDragActive, QSizeF geometry, int pageCount) {
  const bool rendered = mainGridPageCarriesTiles(page, tileDragActive);
  auto slot = std::make_shared<kit::View>(QRectF(page * geometry.width(), 0, geometry.width(), geometry.height()));
  if (rendered) slot->addSubview(mainGridPageContent(page, geometry));
  LaunchpadPageSlot{pager_, page, pageCount, geometry.width(), usesLaunchpadStylePaging()}.apply(*slot);
  return slot;
}

// --- Selection and icon frames

std::optional<MainGridSelectionScope> MainGridPaging::mainGridSelectionScope() const {
  // The scope exists in compact mode or Launchpad-style paging, and then only while the plain grid
  // is showing: a search text, the folder view or an open folder each turn it off.
  if ((compactMode() || usesLaunchpadStylePaging()) && host_.searchText().isEmpty() && !host_.showingFolderView() &&
      !appManager_.currentlyOpenFolder()) {
    return MainGridSelectionScope::mainGrid;
  }
  return std::nullopt;
}

namespace {

// Frames of the page's icons by slot; empty tiles keep their slot whether or not they get a frame.
QList<MainGridIconFrame> iconFramesOf(const QList<AppInfo>& tiles, bool showEmptyIcons, int columns,
                                      const LayoutInfo& layout, double x0, double y0) {
  QList<MainGridIconFrame> frames;
  // The column count is a divisor below, so zero must not get through.
  if (columns < 1) return frames;
  const double colPitch = layout.cellWidth + layout.columnSpacing;
  const double rowPitch = layout.spacing + layout.rowHeight;
  // Centres the icon in its cell: a 60-wide icon in a 100-wide cell is inset by 20.
  const double inset = (layout.cellWidth - layout.iconSize) * 0.5;
  for (int i = 0; i < tiles.size(); ++i) {
    if (tiles[i].isEmptyIcon && !showEmptyIcons) continue;
    // Slots fill row by row. With 7 columns, index 9 lands in column 2 of row 1, both counted from
    // zero.
    const double x = x0 + (i % columns) * colPitch + inset;
    const double y = y0 + (i / columns) * rowPitch;
    // The frame is as wide as the icon but as tall as the whole row.
    frames.append({tiles[i].id, QRectF(x, y, layout.iconSize, layout.rowHeight)});
  }
  return frames;
}

// There is one gap fewer than there are columns: 7 columns of 100 with a spacing of 20 make 6 * 20
// + 7 * 100 = 820.
double gridWidthOf(int columns, const LayoutInfo& layout) {
  return (columns - 1) * layout.columnSpacing + columns * layout.cellWidth;
}

}  // namespace

QList<MainGridIconFrame> MainGridPaging::mainGridIconFrames(const std::function<QPointF()>& origin, QSizeF geometry,
                                                            const LayoutInfo& layout) const {
  const int c = host_.columns();
  const QPointF start = origin ? origin() : QPointF();
  // Centres the grid between the side paddings. With a width of 1000, a padding of 40 and a grid
  // of 820, the spare 100 is halved and x0 is 90 past the origin. A grid wider than the room
  // starts at the padding instead of moving left of it.
  const double x0 =
      start.x() + layout.hPadding + std::max(0.0, (geometry.width() - 2 * layout.hPadding - gridWidthOf(c, layout)) * 0.5);
  const double y0 = start.y() + host_.gridTopOffset(geometry.height(), layout);
  return iconFramesOf(appManager_.appsOnPage(currentPage()), settings_.showEmptyIcons(), c, layout, x0, y0);
}

// Takes its origin from the shared grid frame, where mainGridIconFrames() is given one. `width`
// must already have both side paddings taken off, as installMainGridWindowFrames() does. Without a
// recorded grid frame the result is empty.
QList<MainGridIconFrame> MainGridPaging::mainGridIconWindowFrames(int columns, double width, const LayoutInfo& layout,
                                                                  double yOffset) const {
  const std::optional<QRectF> gridFrame = FolderTileFrames::shared().gridFrame;
  if (!gridFrame) return {};
  const double x0 = gridFrame->left() + layout.hPadding + std::max(0.0, (width - gridWidthOf(columns, layout)) * 0.5);
  const double y0 = gridFrame->top() + yOffset;
  return iconFramesOf(appManager_.appsOnPage(currentPage()), settings_.showEmptyIcons(), columns, layout, x0, y0);
}

void MainGridPaging::installMainGridWindowFrames(QSizeF geometry, const LayoutInfo& layout) {
  if (!services().installMainGridWindowFrames) return;
  const int columns = host_.columns();
  const double width = geometry.width() - 2 * layout.hPadding;
  // Outside compact mode this includes the same upward shift of 3% of the height as
  // verticalShift(); the two factors have to stay equal for the frames to match the drawn grid.
  const double yOffset =
      host_.gridTopOffset(geometry.height(), layout) + (compactMode() ? 0 : -0.03 * geometry.height());
  // Columns, width, layout and offset are fixed at installation, so a change of geometry needs a
  // new call. The current page, its tiles and the grid frame are read each time the closure runs.
  services().installMainGridWindowFrames([alive = std::weak_ptr<int>(lifetime_), this, columns, width, layout, yOffset] {
    if (!alive.lock()) return QList<MainGridIconFrame>{};
    return mainGridIconWindowFrames(columns, width, layout, yOffset);
  });
}

// --- Standard wrap-fade layer

namespace {

kit::ViewPtr framedPage(MainGridPagingHost& host, int page, QSizeF size) {
  kit::ViewPtr view = host.makeMainGridPageContent(page, size);
  // An empty view replaces a missing page, so the layers below can add, frame and fade the result
  // without a null check.
  if (!view) view = std::make_shared<kit::View>();
  view->setFrame(QRectF(QPointF(), size));
  return view;
}

}  // namespace

// Builds its pages at once, then follows the paging state. An opacity change animates the page
// views already in place, while a wrapFade change goes through update(), which may replace them.
StandardWrapFadeLayerView::StandardWrapFadeLayerView(MainGridPaging& paging, QSizeF geometry)
    : paging_(paging), geometry_(geometry) {
  setFrame(QRectF(QPointF(), geometry));
  observer_ = paging_.observe([this](const MainGridPagingUpdate& change) {
    if (change.change == MainGridPagingChange::wrapFadeOpacity) {
      withPageAnimation(change.animation, [this] { applyOpacities(); });
    } else if (change.change == MainGridPagingChange::wrapFade) {
      update();
    }
  });
  update();
}

// The observer captures `this`, so it must be gone before the view is.
StandardWrapFadeLayerView::~StandardWrapFadeLayerView() { paging_.removeObserver(observer_); }

void StandardWrapFadeLayerView::layout() {
  for (const auto& page : {fromPage_, toPage_, singlePage_}) {
    if (page) page->setFrame(QRectF(QPointF(), bounds().size()));
  }
}

// Shows both pages of the fade stacked on each other, or the current page alone when either fade
// page is unset or out of range. If the current page is out of range as well, the layer ends up
// empty.
void StandardWrapFadeLayerView::update() {
  const auto& s = paging_.state();
  const int n = paging_.pageCount();
  const auto inRange = [n](const std::optional<int>& page) { return page && *page >= 0 && *page < n; };
  if (n > 0 && inRange(s.standardWrapFadeFromPage) && inRange(s.standardWrapFadeToPage)) {
    const std::pair<int, int> pages{*s.standardWrapFadeFromPage, *s.standardWrapFadeToPage};
    // The views are rebuilt only for a new pair of pages; a repeated update for the same pair
    // keeps them and merely sets their opacities again.
    if (shownPages_ != pages) {
      removeAllSubviews();
      singlePage_.reset();
      fromPage_ = framedPage(paging_.host(), pages.first, geometry_);
      toPage_ = framedPage(paging_.host(), pages.second, geometry_);
      addSubview(fromPage_);
      addSubview(toPage_);
      shownPages_ = pages;
    }
    // The starting opacities must appear at once; implicit animation here would add a fade of its
    // own.
    kit::Transaction::withoutActions([this] { applyOpacities(); });
    return;
  }
  // The fade's pages are gone: the current page alone, as the strip would show it.
  const int current = paging_.currentPage();
  // shownPages_ is set only while a pair is up, so this means the single page is already in place.
  if (singlePage_ && !shownPages_) return;
  removeAllSubviews();
  fromPage_.reset();
  toPage_.reset();
  shownPages_.reset();
  singlePage_.reset();
  if (current >= 0 && current < n) {
    singlePage_ = framedPage(paging_.host(), current, geometry_);
    addSubview(singlePage_);
  }
}

void StandardWrapFadeLayerView::applyOpacities() {
  if (!fromPage_ || !toPage_) return;
  fromPage_->layer()->setOpacity(paging_.state().standardWrapFadeOldOpacity);
  toPage_->layer()->setOpacity(paging_.state().standardWrapFadeNewOpacity);
}

// --- Standard jump-slide layer

StandardJumpSlideLayerView::StandardJumpSlideLayerView(MainGridPaging& paging, QSizeF geometry)
    : paging_(paging), geometry_(geometry) {
  setFrame(QRectF(QPointF(), geometry));
  observer_ = paging_.observe([this](const MainGridPagingUpdate& change) {
    if (change.change == MainGridPagingChange::jumpSlide) update();
  });
  update();
}

StandardJumpSlideLayerView::~StandardJumpSlideLayerView() { paging_.removeObserver(observer_); }

// The two sliding pages are left out on purpose of the code path here: placePages() gives them
// their frames, and filling the bounds would pull the incoming page on top of the outgoing one.
void StandardJumpSlideLayerView::layout() {
  if (singlePage_) singlePage_->setFrame(QRectF(QPointF(), bounds().size()));
}

void StandardJumpSlideLayerView::update() {
  const auto& s = paging_.state();
  const int n = paging_.pageCount();
  const auto inRange = [n](const std::optional<int>& page) { return page && *page >= 0 && *page < n; };
  const bool jumping = n > 0 && inRange(s.standardJumpSlideFromPage) && inRange(s.standardJumpSlideToPage);
  if (jumping) {
    // The pair is built once per jump. A later jumpSlide update finds it in place and does
    // nothing, leaving the movement to appear().
    if (!fromPage_) {
      removeAllSubviews();
      singlePage_.reset();
      fromPage_ = framedPage(paging_.host(), *s.standardJumpSlideFromPage, geometry_);
      toPage_ = framedPage(paging_.host(), *s.standardJumpSlideToPage, geometry_);
      addSubview(fromPage_);
      addSubview(toPage_);
      kit::Transaction::withoutActions([this] { placePages(); });
    }
    return;
  }
  if (singlePage_) return;
  removeAllSubviews();
  fromPage_.reset();
  toPage_.reset();
  const int current = paging_.currentPage();
  if (current >= 0 && current < n) {
    singlePage_ = framedPage(paging_.host(), current, geometry_);
    addSubview(singlePage_);
  }
}

// Puts the incoming page directly beside the outgoing one, however many pages lie between them,
// and moves both by the same translation. From page 1 to page 4 at a width of 1000, the target
// sits at x = 1000 and both move by -1000 once slid; from 4 to 1 it sits at -1000 and both move by
// +1000.
void StandardJumpSlideLayerView::placePages() {
  const auto& s = paging_.state();
  if (!fromPage_ || !toPage_ || !s.standardJumpSlideFromPage || !s.standardJumpSlideToPage) return;
  const double width = geometry_.width();
  const double d = *s.standardJumpSlideFromPage < *s.standardJumpSlideToPage ? 1 : -1;
  const double base = s.standardJumpSlideSlid ? -d * width : 0;
  fromPage_->layer()->setTransform(QTransform::fromTranslate(base, 0));
  toPage_->setFrame(QRectF(QPointF(d * width, 0), geometry_));
  toPage_->layer()->setTransform(QTransform::fromTranslate(base, 0));
}

void StandardJumpSlideLayerView::viewDidMoveToWindow() {
  // The hook also runs when the view leaves its window, which must not start the slide.
  if (window()) appear();
}

// Runs the slide at most once per view, even if the view enters a window again. placePages() reads
// standardJumpSlideSlid afresh inside the animation, so the pages travel from the unslid placement
// made in update() to the slid one.
void StandardJumpSlideLayerView::appear() {
  if (appeared_) return;
  appeared_ = true;
  const auto run = paging_.runStandardJumpSlide();
  if (!run) return;
  withPageAnimation(run->animation, [this] { placePages(); }, run->completion);
}
