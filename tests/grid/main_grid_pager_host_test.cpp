// The main grid's pager view and its layer pager host: the page-switch notifications, edge
// switches during drags, the shadow centre, the end of a tile drag, the strip's placement, and
// the slides the main-grid pager starts and lands through the grid.

#include "main_grid_paging_fixture.h"

#include "kit/transaction.h"

namespace {

using Style = PageSwitchingStyle;

// Checks how requests from outside the grid become page changes. Requests arrive as posted
// notifications, direct calls on the paging object or steps of the layer pager, and the tests that
// post call start first. Under LaunchpadStyle a request begins a slide in the pager, and the
// current page changes only when that slide lands, so those tests attach the pager first and
// advance the clock. Seams supply the state of tile drags and previews, and the catalogue,
// transition state and pager are shared by all these paths.
class MainGridPagerHostTest : public MainGridPagingFixture {
 protected:
  void postPageSwitch(const QVariant& object) { kit::notificationCenter().post("MainPageSwitch", object); }
  // The target travels in the user info under its own key and the object stays empty, whereas a
  // main page switch carries the page as the object itself.
  void postEdgeSwitch(const QVariant& target) {
    kit::notificationCenter().post("MainGridDragEdgeSwitch", {}, {{"targetPage", target}});
  }
};

TEST_F(MainGridPagerHostTest, MainPageSwitchTakesAnIntegerObjectAndRebasesNextAndPreviousDuringAJump) {
  style = Style::fast;
  setPages(5);
  paging->start();
  // A QVariant holding the text "3" would convert to the number 3, so the receiver has to test the
  // type and not just whether it converts.
  postPageSwitch(QStringLiteral("3"));
  postPageSwitch({});
  turn();
  EXPECT_EQ(current(), 0) << "a missing or non-integer object is ignored";
  postPageSwitch(3);
  turn();
  EXPECT_EQ(current(), 3);

  // While a Standard jump heads for page 3 from page 0, "next" means the page after 3.
  style = Style::standard;
  setCurrent(0);
  advance(1);
  paging->switchToPage(3, true);
  // The current page is still 0 during the jump. Page 1 is therefore its next page and becomes 3 +
  // 1 = 4, while page 4 is its previous page by wrapping and becomes 3 - 1 = 2.
  EXPECT_EQ(paging->rebaseMainPageRequest(1), 4);
  EXPECT_EQ(paging->rebaseMainPageRequest(4), 2) << "the page before 0 wraps to 4, rebased to before 3";
  EXPECT_EQ(paging->rebaseMainPageRequest(2), 2) << "other pages are taken as they are";
  postPageSwitch(1);
  // The posted 1 is rebased on its way in, so page 4 waits behind the running jump.
  EXPECT_EQ(state().standardMainGridPendingPage, 4);
}

TEST_F(MainGridPagerHostTest, EdgeSwitchesNeedADragOnTheMainGridAndAPageThePreviewAccepts) {
  style = Style::fast;
  setPages(3);
  paging->start();
  bool springActive = false;
  bool springOnGrid = false;
  std::optional<int> previewPages;
  double switchEnd = 0;
  seams.springDragActiveOnMainGrid = [&] { return springActive && springOnGrid; };
  // Pages inside the count are accepted. The page just past the end is accepted only while a
  // preview exists, and asking for it makes the preview one page longer, so the question itself
  // changes state.
  seams.dragPreviewEnsurePage = [&](int page) {
    const int count = previewPages.value_or(catalogue->pages().size());
    if (page < count) return true;
    if (page == count && previewPages) {
      previewPages = count + 1;  // a provisional empty page
      return true;
    }
    return false;
  };
  seams.dragPreviewPageCount = [&] { return previewPages; };
  seams.extendDragPreviewPageSwitchEnd = [&](double until) { switchEnd = std::max(switchEnd, until); };

  postEdgeSwitch(1);
  springActive = true;
  // A spring-loaded drag is active but not over the main grid, so it does not stand in for a tile
  // dragged by the grid.
  postEdgeSwitch(1);
  EXPECT_EQ(current(), 0) << "nothing dragged, or a spring-loaded drag over a folder";

  catalogue->draggedAppId = catalogue->pages()[0][0].id;
  postEdgeSwitch(QStringLiteral("1"));
  postEdgeSwitch(0);
  EXPECT_EQ(current(), 0) << "not an integer; the page already shown";
  postEdgeSwitch(1);
  EXPECT_EQ(current(), 1);
  // The preview is told when the page switch will be over: 0.18 s from now, the length of the
  // transition.
  EXPECT_DOUBLE_EQ(switchEnd, clock.mediaTime() + 0.18);

  previewPages = 3;
  setCurrent(2);
  // The order matters: with 3 preview pages, target 4 is refused, but once target 3 has raised the
  // count to 4, the same target would be accepted.
  postEdgeSwitch(4);
  EXPECT_EQ(current(), 2) << "two past the last page";
  postEdgeSwitch(3);
  EXPECT_EQ(previewPages, 4);
  EXPECT_EQ(current(), 3) << "one past the last page of a multi-page preview";

  // During a spring-loaded drag over the main grid, nothing dragged by the grid itself.
  catalogue->draggedAppId.reset();
  springOnGrid = true;
  postEdgeSwitch(1);
  turn();
  EXPECT_EQ(current(), 1);
}

TEST_F(MainGridPagerHostTest, EdgeSwitchesUnderLaunchpadStyleAskTheLayerPager) {
  style = Style::launchpad;
  setPages(4);
  paging->start();
  attachLayerPager();
  catalogue->draggedAppId = catalogue->pages()[0][0].id;
  postEdgeSwitch(1);
  ASSERT_TRUE(pager->activeSlide());
  EXPECT_EQ(pager->activeSlide()->target, 1);
  // The current page is still 0 while the slide runs, so a repeated request has to be compared
  // with the slide's target or it would start another slide.
  postEdgeSwitch(1);
  EXPECT_EQ(pager->activeSlide()->target, 1) << "the page the pager is heading for already";
  advance(0.6);
  EXPECT_EQ(current(), 1);
}

TEST_F(MainGridPagerHostTest, TheShadowCentreFollowsThePageAfterTheTransitionExceptUnderStandardAndLaunchpadStyle) {
  setPages(5);
  paging->start();
  style = Style::fast;
  paging->switchToPage(2, false);
  // This stops 0.01 s short of the 0.33 s delay to show that the centre does not move early.
  advance(0.32);
  EXPECT_FALSE(state().shadowRasterizationCenterPage);
  advance(0.01);
  EXPECT_EQ(state().shadowRasterizationCenterPage, 2) << "0.18 + 0.15 s after the change";

  // Two updates are now waiting, for pages 3 and 4. When they fire, page 4 is current, so the one
  // for page 3 is dropped.
  paging->switchToPage(3, false);
  paging->switchToPage(4, false);
  advance(0.4);
  EXPECT_EQ(state().shadowRasterizationCenterPage, 4) << "an update for a page no longer current does nothing";

  style = Style::standard;
  paging->switchToPage(3, false);
  // Two seconds is well past the delay, and the centre still names page 4 although the current
  // page is 3.
  advance(2);
  EXPECT_EQ(state().shadowRasterizationCenterPage, 4);
}

TEST_F(MainGridPagerHostTest, ATileDragEndingBeyondTheLastPageMovesToTheLastPageAtOnce) {
  setPages(3);
  bool holdsOriginal = true;
  int resets = 0;
  bool resetWithoutActions = false;
  seams.dragPreviewHoldsOriginalLayout = [&] { return holdsOriginal; };
  seams.resetDragPreview = [&] {
    ++resets;
    // Read inside the callback because the setting holds only while the transaction around the
    // reset is open; without it the layout could animate as the tile drops.
    resetWithoutActions = kit::Transaction::disableActions();
  };
  setCurrent(3);  // a provisional page that the drop removed
  // The argument is the tile still being dragged, so an id means the drag goes on, and an empty
  // value means it has ended.
  paging->handleTileDragEnded(QUuid::createUuid());
  EXPECT_EQ(current(), 3) << "still dragging";
  paging->handleTileDragEnded(std::nullopt);
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(resetWithoutActions);
  // Three pages leave 2 as the last index, so page 3 no longer exists.
  EXPECT_EQ(current(), 2);

  seams.springDragActive = [] { return true; };
  paging->handleTileDragEnded(std::nullopt);
  EXPECT_EQ(resets, 1) << "a spring-loaded drag keeps its preview";
}

TEST_F(MainGridPagerHostTest, TheStripIsPlacedByOffsetOrByTheLayerRow) {
  setPages(3);
  setCurrent(2);
  EXPECT_DOUBLE_EQ(paging->stripOffsetX(kWidth), -2 * kWidth);
  EXPECT_DOUBLE_EQ(paging->verticalShift(1000), -30) << "3 % higher in full-screen mode";
  compact = true;
  EXPECT_DOUBLE_EQ(paging->verticalShift(1000), 0);

  style = Style::launchpad;
  // If the strip had an offset here as well, the pages would move twice. The layer origin is the
  // positive distance to the current page, where the offset is negative.
  EXPECT_DOUBLE_EQ(paging->stripOffsetX(kWidth), 0) << "the layer pager moves it";
  EXPECT_DOUBLE_EQ(paging->layerPagerPageOrigin(kWidth), 2 * kWidth);
  const auto layerRow = paging->layerPagingRow(std::make_shared<kit::View>(), kWidth);
  EXPECT_EQ(layerRow.pageCount, 3);
  EXPECT_EQ(layerRow.currentPage, 2);
  EXPECT_EQ(layerRow.pager.get(), pager.get());
  EXPECT_FALSE(layerRow.clip);
}

TEST_F(MainGridPagerHostTest, InstallingTheHostSetsThePageWidthTheTokenAndThePreviewHooks) {
  style = Style::launchpad;
  setPages(4);
  std::function<int()> viewedPage;
  std::function<bool()> inFlight;
  // Set before the pager is attached, because installing the host is what hands over the two
  // hooks.
  seams.installDragPreviewHooks = [&](std::function<int()> page, std::function<bool()> flight) {
    viewedPage = std::move(page);
    inFlight = std::move(flight);
  };
  const int token = pager->hostToken();
  attachLayerPager();
  EXPECT_EQ(pager->hostToken(), token + 1);
  EXPECT_DOUBLE_EQ(pager->pageWidth(), kWidth);
  ASSERT_TRUE(pager->host());
  EXPECT_EQ(pager->host()->pageCount(), 4);
  paging->updateMainGridPageWidth(1200);
  EXPECT_DOUBLE_EQ(pager->pageWidth(), 1200);
  paging->updateMainGridPageWidth(kWidth);

  ASSERT_TRUE(viewedPage && inFlight);
  EXPECT_EQ(viewedPage(), 0);
  EXPECT_FALSE(inFlight());
  pager->step(+1);
  // The viewed page is the slide's target as soon as the step begins, before the slide lands.
  EXPECT_EQ(viewedPage(), 1);
  EXPECT_TRUE(inFlight());

  // The hooks kept by the test outlive the grid, so they must still be callable; the viewed page
  // then falls back to 0.
  paging.reset();
  EXPECT_FALSE(pager->host()) << "the shared pager keeps no host of a grid that is gone";
  EXPECT_EQ(viewedPage(), 0);
}

// LaunchpadStyle renders three pages to each side. Pages 0 and 5 are too far apart for that, so
// both are kept for a while after landing, whereas pages 5 and 7 already lie within each other's
// range.
TEST_F(MainGridPagerHostTest, FarSlidesKeepTheirStartAndTargetRenderedAfterLanding) {
  style = Style::launchpad;
  setPages(8);
  attachLayerPager();
  paging->startMainGridLayerSlide(5, +1);
  EXPECT_TRUE(extra().contains(5)) << "a page not yet built is kept while the slide runs";
  advance(0.6);
  ASSERT_EQ(current(), 5);
  EXPECT_EQ(extra(), (QSet<int>{0, 5})) << "five pages apart";
  advance(0.9);
  EXPECT_TRUE(extra().isEmpty());

  paging->startMainGridLayerSlide(7, +1);
  advance(0.6);
  EXPECT_EQ(current(), 7);
  EXPECT_FALSE(extra().contains(5)) << "two pages apart: nothing kept after landing";
}

TEST_F(MainGridPagerHostTest, TheHostRefusesTargetsItCannotShowAndEndsRenamesAndStandardTransitions) {
  setPages(5);
  setCurrent(4);
  paging->switchToPage(0, false);  // a Standard wrap fade
  ASSERT_TRUE(state().standardWrapFadeActive);
  attachLayerPager();
  paging->startMainGridLayerSlide(3, -1);
  EXPECT_FALSE(pager->activeSlide()) << "refused while another style is chosen";

  style = Style::launchpad;
  // With 5 pages the valid indices are 0 to 4, so -1 and 5 are out of range. Page 4 is refused
  // because it is still the current page: the fade to page 0 has not committed yet.
  for (const int target : {-1, 5, 4}) {
    paging->startMainGridLayerSlide(target, +1);
    EXPECT_FALSE(pager->activeSlide()) << target;
  }
  catalogue->renamingAppId = catalogue->pages()[0][0].id;
  // An accepted slide first clears the rename and the whole Standard transition, so that two
  // transitions never compete for the current page.
  paging->startMainGridLayerSlide(3, -1);
  ASSERT_TRUE(pager->activeSlide());
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_FALSE(state().standardWrapFadeActive);
  EXPECT_FALSE(state().standardWrapFadeFromPage);
  EXPECT_FALSE(state().standardMainGridTransitionActive);
  // Long enough for the slide to land and for a leftover commit of the fade to page 0 to show
  // itself.
  advance(1);
  EXPECT_EQ(current(), 3) << "the cancelled fade commits nothing";
}

TEST_F(MainGridPagerHostTest, ALandingFindsThePageChangedOrGoneAndCommitsNothing) {
  setPages(5);
  setCurrent(1);
  // The arguments are the start and the target of the slide. The current page is 1 and not 0, so
  // this landing is out of date; the next has the right start, but page 5 does not exist among 5
  // pages.
  paging->landMainGridLayerSlide(0, 2);
  EXPECT_EQ(current(), 1);
  paging->landMainGridLayerSlide(1, 5);
  EXPECT_EQ(current(), 1);
  paging->landMainGridLayerSlide(1, 2);
  EXPECT_EQ(current(), 2);
}

TEST_F(MainGridPagerHostTest, ExtraPagesStayWhileALayerSlideRunsAndAreTestedAgainEveryThreeTenths) {
  style = Style::launchpad;
  setPages(10);
  attachLayerPager();
  // The first test comes after 0.1 s and later ones at 0.4 s and 0.7 s. The slide is still running
  // at the first two and has landed by the third, which clears the set.
  paging->setMainGridExtraRenderedPages({8}, 0.1);
  pager->step(+1);
  advance(0.1);
  EXPECT_EQ(extra(), QSet<int>{8}) << "the slide still runs";
  advance(0.3);
  EXPECT_EQ(extra(), QSet<int>{8});
  advance(0.3);
  EXPECT_TRUE(extra().isEmpty()) << "cleared at the first test after the landing";
}

}  // namespace
