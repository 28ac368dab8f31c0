// The main grid's pages as views, its icon frames and selection scope, the swipe on empty space
// and the icon hit tests, and the layer that draws a Standard wrap fade.

#include "main_grid_paging_fixture.h"
#include "grid/paged_grid_state.h"

namespace {

using Style = PageSwitchingStyle;

// Calls the fixture's paging object directly and compares what it returns, builds or changes with
// hand-computed values. Tests first set the style, pages and current page through the fixture,
// then pass in hand-made drag values or ask for views, frames and hit results. Swipes go through a
// changed call and then an ended or cancelled call, sharing the drag flags that the change sets.
// Delays and fades run on the fixture's clock, so they move only when a test advances it. Seams
// are callbacks through which tests supply drag-preview answers or capture what paging hands out.
class MainGridPageViewsTest : public MainGridPagingFixture {
 protected:
  // A drag from `start` by `dx`, changed once and ended.
  void swipe(QPointF start, double dx) {
    // The value holds the start, the current location, the translation and the time. Both handlers
    // get the same one, and the change must come first because it records whether the drag began
    // on empty space. The callback gives the page origin, fixed at 0 here because no layer row
    // moves the pages.
    const kit::DragValue value{start, start + QPointF(dx, 0), QPointF(dx, 0), clock.mediaTime()};
    paging->pageSwipeChanged(value, host.geometry, host.layout, [](double) { return 0.0; });
    paging->pageSwipeEnded(value, host.geometry);
  }
  static constexpr QPointF kEmptySpace{100, 500};  // left of the centred grid
  static constexpr QPointF kOnIcon{300, 100};      // the first icon: x 220 + 80, y 50 + 50
};

// Neighbours wrap, so page 0 of 6 also renders page 5. LaunchpadStyle reaches three pages to each
// side: page 5 of 10 gives 2 to 8. A preview page count replaces the real one: with 4 preview
// pages, current page 3 is valid and its neighbours are 2 and, by wrapping, 0. A current page
// beyond the end leaves just the last page and the drag source, as in {2, 4}.
TEST_F(MainGridPageViewsTest, TheCurrentPageItsNeighboursAndTheKeptPagesAreRendered) {
  struct Case {
    const char* name;
    int pages, current;
    Style style;
    std::optional<int> previewPages, dragSource;
    std::vector<int> rendered;
  };
  const Case cases[] = {
      {"6 pages, first page, Standard", 6, 0, Style::standard, {}, {}, {0, 1, 5}},
      {"10 pages, page 5, LaunchpadStyle", 10, 5, Style::launchpad, {}, {}, {2, 3, 4, 5, 6, 7, 8}},
      {"1 page", 1, 0, Style::standard, {}, {}, {0}},
      {"current page beyond the last during a drag", 5, 7, Style::standard, {}, 2, {2, 4}},
      {"a provisional page of the drag preview", 3, 3, Style::standard, 4, {}, {0, 2, 3}},
      {"no pages", 0, 0, Style::standard, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style = c.style;
    setPages(c.pages);
    setCurrent(c.current);
    // The lambda holds a reference to the case in the local array, so the seam must not be left in
    // place after this test.
    seams.dragPreviewPageCount = [&c] { return c.previewPages; };
    seams.dragSourcePageIndex = [&c] { return c.dragSource; };
    EXPECT_EQ(rendered(), c.rendered);
  }
  // Drops the callbacks that refer to the local cases and leaves the jump check below with no
  // preview count or drag source.
  seams = {};

  // A jump adds the pages it shows.
  setPages(6);
  setCurrent(0);
  // Page 3 is no neighbour of page 0 among 6 pages, so it can come only from the extra set; the
  // result stays in ascending order.
  paging->setMainGridExtraRenderedPages({3}, 0.65);
  EXPECT_EQ(rendered(), (std::vector<int>{0, 1, 3, 5}));
}

// With page 7 current, pages 3 and 4 both lie outside the rendered neighbours. What separates them
// is that page 3 is the drag source, and that counts only while the second argument says a tile
// drag is on.
TEST_F(MainGridPageViewsTest, PageViewsCarryTilesOnlyWhereRenderedAndTheDragSourceStaysAlive) {
  setPages(10);
  setCurrent(7);
  seams.dragSourcePageIndex = [] { return 3; };
  const auto source = paging->makeMainGridPageView(3, true, host.geometry, 10);
  const auto placeholder = paging->makeMainGridPageView(4, true, host.geometry, 10);
  const auto currentPage = paging->makeMainGridPageView(7, true, host.geometry, 10);
  EXPECT_EQ(source->subviews().size(), 1u) << "the page the dragged tile came from";
  EXPECT_TRUE(placeholder->subviews().empty());
  EXPECT_EQ(placeholder->frame(), QRectF(4 * kWidth, 0, kWidth, 1000)) << "a transparent page of the full size";
  EXPECT_FALSE(placeholder->layer()->backgroundColor().isValid());
  // Page 4 never asked the host for its content, so a placeholder costs no tile building. This is
  // checked before the next call, which makes a page view for page 3 again.
  EXPECT_EQ(host.builtPages, (std::vector<int>{3, 7}));
  EXPECT_TRUE(paging->makeMainGridPageView(3, false, host.geometry, 10)->subviews().empty())
      << "without a tile drag the source page is not kept";
  EXPECT_DOUBLE_EQ(currentPage->layer()->transform().dx(), 0) << "the page slot moves nothing without layer paging";
}

// A tile's slot comes from its index among all tiles, hidden ones included, so hiding an empty
// tile drops its frame without moving the tiles after it. Seven columns with a pitch of 200 start
// at x 220: index 2 gives 220 + 2 × 200 + 30 = 650, and index 8 falls in row 1, column 1, at x 450
// and y 50 + 170.
TEST_F(MainGridPageViewsTest, IconFramesKeepTheSlotsOfEmptyTilesThatHaveNoFrame) {
  QList<AppInfo> tiles{tile("a"), tile("gap", true), tile("b")};
  for (int i = 0; i < 6; ++i) tiles.append(tile(QStringLiteral("t%1").arg(i)));
  catalogue->setPages({tiles});
  showEmptyIcons = false;
  const auto frames = paging->mainGridIconFrames([] { return QPointF(0, 0); }, host.geometry, host.layout);
  ASSERT_EQ(frames.size(), 8);
  EXPECT_EQ(frames[0].id, tiles[0].id);
  EXPECT_EQ(frames[0].rect, QRectF(250, 50, 100, 140)) << "x 220 + inset 30, y the grid's top";
  EXPECT_EQ(frames[1].id, tiles[2].id);
  EXPECT_EQ(frames[1].rect, QRectF(650, 50, 100, 140)) << "the third slot, not the second";
  EXPECT_EQ(frames[7].rect, QRectF(450, 220, 100, 140)) << "the ninth slot, second of the second row";
  showEmptyIcons = true;
  // With empty tiles shown, the gap gets a frame too, so the count equals the 9 tiles.
  EXPECT_EQ(paging->mainGridIconFrames({}, host.geometry, host.layout).size(), 9);

  // In the window: nothing before the grid frame is known, then from its top left.
  std::function<QList<MainGridIconFrame>()> provider;
  // The provider is kept and called later, so it has to read the grid frame at each call and not
  // when it is installed.
  seams.installMainGridWindowFrames = [&](std::function<QList<MainGridIconFrame>()> frames) { provider = frames; };
  paging->installMainGridWindowFrames(host.geometry, host.layout);
  ASSERT_TRUE(provider);
  // The grid frame lives in a shared object, so the test clears it before the first check and
  // again at the end, to leave nothing for other tests.
  FolderTileFrames::shared().gridFrame.reset();
  EXPECT_TRUE(provider().isEmpty());
  FolderTileFrames::shared().gridFrame = QRectF(10, 20, 1800, 900);
  const auto windowFrames = provider();
  ASSERT_EQ(windowFrames.size(), 9);
  // Width 1800 − 200 = 1600 around a 1360 grid; y offset 50 − 30 (full-screen shift).
  EXPECT_EQ(windowFrames[0].rect, QRectF(10 + 100 + 120 + 30, 20 + 20, 100, 140));
  FolderTileFrames::shared().gridFrame.reset();
}

// The last two rows start from the passing compact case and change one condition each, which shows
// that a search or a shown folder is enough by itself to remove the scope.
TEST_F(MainGridPageViewsTest, TheRubberBandHasAScopeOnlyOnAnIdleCompactOrLayerPagedGrid) {
  struct Case {
    const char* name;
    bool compactMode;
    Style style;
    QString search;
    bool folder;
    bool expected;
  };
  const Case cases[] = {
      {"compact", true, Style::standard, {}, false, true},
      {"full screen, LaunchpadStyle", false, Style::launchpad, {}, false, true},
      {"full screen, Standard", false, Style::standard, {}, false, false},
      {"a search", true, Style::standard, "sa", false, false},
      {"a folder shown", true, Style::standard, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compact = c.compactMode;
    style = c.style;
    host.search = c.search;
    host.folderShown = c.folder;
    EXPECT_EQ(paging->mainGridSelectionScope().has_value(), c.expected);
  }
}

// Here x counts from the page's left edge and y from the top of the grid. Cells are 160 wide with
// a pitch of 200, so x 170 within a column is in the gap, while x 15 still counts although the
// icon is inset by 30. Rows have a pitch of 170.
TEST_F(MainGridPageViewsTest, TheMainGridHitTestCountsTitlesAsIconsAndGapsAndEmptySlotsAsSpace) {
  struct Case {
    const char* name;
    bool compactMode;
    int tiles;
    double x, y;
    bool onIcon;
  };
  const Case cases[] = {
      {"icon", false, 35, 300, 50, true},
      {"title below the icon", false, 35, 300, 130, true},
      {"below the title allowance", false, 35, 300, 138, false},
      {"gap between two columns", false, 35, 220 + 170, 50, false},
      {"left of the grid", false, 35, 200, 50, false},
      {"side margin of 15", false, 35, 220 + 15, 50, true},
      {"empty slot after the last tile", false, 10, 220 + 5 * 200 + 80, 170 + 50, false},
      {"the last tile", false, 10, 220 + 2 * 200 + 80, 170 + 50, true},
      {"compact: grid at the padding", true, 35, 100 + 80, 50, true},
      {"compact: smaller title allowance", true, 35, 100 + 80, 120, false},
      {"below the rows", false, 35, 300, 5 * 170 + 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compact = c.compactMode;
    // With 10 tiles the last index is 9, in row 1, column 2, which is a hit. Row 1, column 5 would
    // be index 12, so the point lies in the grid but on no tile.
    setPages(1, c.tiles);
    EXPECT_EQ(paging->isOnMainGridIcon(host.layout, 0, c.x, c.y, kWidth, 1000), c.onIcon);
  }

  // A folder page: cells start a fifth of a cell in, icons 80 in 120-point cells.
  const FolderLayoutInfo folder{0, 20, 30, 120, 80, 12, 120, 5};
  // The first cell starts at 120 / 5 = 24 and the pitch is 120 + 30 = 150.
  EXPECT_TRUE(paging->isPointOnIcon(folder, 5, 24 + 60, 40));
  // This point is 16 into the second cell, 4 short of the icon's own inset of 20, and 14 below its
  // 80-point height, so the hit area is larger than the icon on both axes.
  EXPECT_TRUE(paging->isPointOnIcon(folder, 5, 24 + 150 + 16, 94));
  EXPECT_FALSE(paging->isPointOnIcon(folder, 5, 24 + 60, 100)) << "below the allowance";
  // The point is in the third column, index 2, and a folder with 2 items ends at index 1.
  EXPECT_FALSE(paging->isPointOnIcon(folder, 2, 24 + 300 + 60, 40)) << "beyond the folder's items";
  EXPECT_FALSE(paging->isPointOnIcon(folder, 5, 10, 40));
  EXPECT_FALSE(paging->isPointOnIcon(folder, 5, 24 + 130, 40)) << "a column gap";
}

// The page width is 1800, so the limit is 1800 / 45 = 40 and has to be exceeded: 41 turns the
// page, while exactly 40 in either direction does not. A drag to the left goes forward, so page 4
// of 5 leads to 0, and a drag to the right from page 0 leads to 4.
TEST_F(MainGridPageViewsTest, ASwipeOnEmptySpaceTurnsOnePageBeyondAFortyFifthOfTheWidthWrappingAtTheEnds) {
  struct Case {
    int from;
    double dx;
    int to;
  };
  style = Style::none;
  setPages(5);
  for (const Case c : {Case{0, -41, 1}, Case{0, -40, 0}, Case{4, -41, 0}, Case{0, 41, 4}, Case{2, 40, 2}}) {
    SCOPED_TRACE(testing::Message() << "page " << c.from << ", dx " << c.dx);
    setCurrent(c.from);
    swipe(kEmptySpace, c.dx);
    EXPECT_EQ(current(), c.to);
    EXPECT_FALSE(dragPagingActive);
    EXPECT_FALSE(state().pageDragStartedOnEmptySpace);
  }

  setCurrent(0);
  // A distance of 300 is far past the limit in this and the following checks, so the page can stay
  // only because of the condition under test.
  swipe(kOnIcon, -300);
  EXPECT_EQ(current(), 0) << "a drag that starts on an icon is not a swipe";
  tilePressHeld = true;
  swipe(kEmptySpace, -300);
  EXPECT_EQ(current(), 0) << "a tile's press is held";
  tilePressHeld = false;

  dragAction = MouseDragAction::doNothing;
  swipe(kEmptySpace, -300);
  EXPECT_EQ(current(), 0);

  dragAction = MouseDragAction::switchPages;
  // With no pages there is no index to wrap to, so the current page has to stay 0.
  setPages(0);
  swipe(kEmptySpace, -300);
  EXPECT_EQ(current(), 0);
}

TEST_F(MainGridPageViewsTest, ATileDragCancelsTheSwipeInFullScreenModeOnly) {
  style = Style::none;
  setPages(5);
  // The first change starts a valid swipe, so the tile drag below interrupts one that is already
  // running.
  const kit::DragValue start{kEmptySpace, kEmptySpace, QPointF(-10, 0), 0};
  paging->pageSwipeChanged(start, host.geometry, host.layout, {});
  EXPECT_TRUE(dragPagingActive);
  EXPECT_EQ(state().pageDragStartedOnEmptySpace, true);

  catalogue->isDragging = true;
  // Without the cancellation, this translation of -300 would turn the page when the drag ends.
  const kit::DragValue later{kEmptySpace, kEmptySpace + QPointF(-300, 0), QPointF(-300, 0), 0};
  paging->pageSwipeChanged(later, host.geometry, host.layout, {});
  EXPECT_FALSE(dragPagingActive);
  EXPECT_FALSE(state().pageDragStartedOnEmptySpace);
  paging->pageSwipeEnded(later, host.geometry);
  EXPECT_EQ(current(), 0);

  // The catalogue still reports a tile drag, so the mode is the only thing that differs from the
  // cancelled swipe above.
  compact = true;
  swipe(kEmptySpace, -300);
  EXPECT_EQ(current(), 1) << "in compact mode the same drag turns the page";
}

TEST_F(MainGridPageViewsTest, UnderLaunchpadStyleTheLayerPagerFollowsTheSwipe) {
  style = Style::launchpad;
  setPages(4);
  attachLayerPager();
  const kit::DragValue value{kEmptySpace, kEmptySpace + QPointF(-30, 0), QPointF(-30, 0), 0};
  // Here the origin callback reports where the layer pager's row stands, in place of the constant
  // used for the other styles.
  paging->pageSwipeChanged(value, host.geometry, host.layout, [this](double) { return paging->layerPagerPageOrigin(kWidth); });
  EXPECT_TRUE(pager->interactionActive());
  EXPECT_EQ(pager->interactionKind(), LaunchpadPager::InteractionKind::drag);
  paging->pageSwipeEnded(value, host.geometry);
  EXPECT_FALSE(pager->interactionActive());
  EXPECT_FALSE(dragPagingActive);

  // The swipe is still tracked as a page drag, but it is not passed on to the pager, whose
  // movement would shift the pages under the preview.
  seams.dragPreviewHoldsOriginalLayout = [] { return true; };
  paging->pageSwipeChanged(value, host.geometry, host.layout, {});
  EXPECT_TRUE(dragPagingActive);
  EXPECT_FALSE(pager->interactionActive()) << "a live tile drag preview keeps the pager still";
  // Cancelling has to clear the paging flag by itself, since no ended call follows.
  paging->pageSwipeCancelled();
  EXPECT_FALSE(dragPagingActive);
}

TEST_F(MainGridPageViewsTest, TheWrapFadeLayerShowsBothPagesAtTheirOpacitiesAndFadesThem) {
  setPages(5);
  setCurrent(4);
  // Going from the last page to the first is a wrap, so Standard fades between the two pages. The
  // layer view is built after this call because it takes its two pages from the running fade.
  paging->switchToPage(0, false);
  StandardWrapFadeLayerView layer(*paging, host.geometry);
  ASSERT_TRUE(layer.fromPage() && layer.toPage());
  EXPECT_EQ(layer.fromPage()->layer()->name(), "page 4");
  EXPECT_EQ(layer.toPage()->layer()->name(), "page 0");
  EXPECT_DOUBLE_EQ(layer.fromPage()->layer()->opacity(), 0);
  EXPECT_DOUBLE_EQ(layer.toPage()->layer()->opacity(), 0);

  advance(0.2);
  // The layer's own opacity jumps to its final value of 1 as the animation is added; the visible
  // value has to be read from the presentation, as below.
  EXPECT_DOUBLE_EQ(layer.toPage()->layer()->opacity(), 1);
  EXPECT_EQ(layer.toPage()->layer()->animationKeys(), QStringList{"opacity"}) << "faded in over 0.18 s";
  // This is half of the 0.18 s fade, and the wide bounds allow for an easing curve.
  advance(0.09);
  const double shown = layer.toPage()->layer()->presentation().opacity;
  EXPECT_GT(shown, 0.2);
  EXPECT_LT(shown, 0.8);
  advance(0.2);
  EXPECT_FALSE(state().standardWrapFadeActive);
  ASSERT_TRUE(layer.singlePage()) << "the current page alone once the fade's pages are gone";
  EXPECT_EQ(layer.singlePage()->layer()->name(), "page 0");
}

// The swipe recogniser comes first and the band second, and the checks below rely on that order.
// Both are simultaneous, so one drag can reach the two of them, and each has its own minimum
// distance.
TEST_F(MainGridPageViewsTest, ThePagedAreaGetsTheSwipeAndTheBandGesturesBesideTheTiles) {
  style = Style::none;
  setPages(3);
  std::vector<QPointF> bandOrigins;
  std::vector<bool> bandScopes;
  seams.updateBandSelection = [&](const kit::DragValue&, QPointF origin, bool scopeAvailable) {
    bandOrigins.push_back(origin);
    bandScopes.push_back(scopeAvailable);
  };
  kit::View area(QRectF(QPointF(), host.geometry));
  paging->attachPageSwipe(area);
  ASSERT_EQ(area.gestureRecognizers().size(), 2u);
  auto* swipeGesture = dynamic_cast<kit::DragGesture*>(area.gestureRecognizers()[0].get());
  auto* band = dynamic_cast<kit::DragGesture*>(area.gestureRecognizers()[1].get());
  ASSERT_TRUE(swipeGesture && band);
  EXPECT_DOUBLE_EQ(swipeGesture->minimumDistance(), 5);
  EXPECT_DOUBLE_EQ(band->minimumDistance(), 4);
  EXPECT_EQ(swipeGesture->priority(), kit::GesturePriority::simultaneous);
  EXPECT_EQ(band->priority(), kit::GesturePriority::simultaneous);

  const kit::DragValue value{kEmptySpace, kEmptySpace + QPointF(-100, 0), QPointF(-100, 0), 0};
  swipeGesture->onChanged(value);
  swipeGesture->onEnded(value);
  EXPECT_EQ(current(), 1);
  band->onChanged(value);
  // The x stays 0 although the swipe has just moved to page 1; the y is the full-screen shift, 3 %
  // of the height of 1000.
  EXPECT_EQ(bandOrigins, std::vector<QPointF>{QPointF(0, -30)}) << "the offset pager's origin";
  EXPECT_EQ(bandScopes, std::vector<bool>{true}) << "full screen, no search, no folder: the main grid's scope";
}

TEST_F(MainGridPageViewsTest, AClickOnThePageBackgroundReachesTheGrid) {
  setPages(2);
  const auto content = paging->mainGridPageContent(1, host.geometry);
  ASSERT_EQ(content->gestureRecognizers().size(), 1u);
  auto* drag = dynamic_cast<kit::DragGesture*>(content->gestureRecognizers()[0].get());
  ASSERT_TRUE(drag);
  // A minimum distance of 0 lets a press without movement count as a drag, so a plain click
  // arrives through the ended callback.
  EXPECT_DOUBLE_EQ(drag->minimumDistance(), 0);
  EXPECT_EQ(drag->priority(), kit::GesturePriority::simultaneous);
  drag->onEnded(kit::DragValue{});
  EXPECT_EQ(host.backgroundClicks, std::vector<int>{1});
}

}  // namespace
