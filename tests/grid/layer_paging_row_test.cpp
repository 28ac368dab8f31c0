// The paging row and page slots: binding the view to its pager, outside page changes, seats
// that move single pages during a jump, and the launch effects.

#include "paging_fixture.h"

#include "grid/grid_page_predicates.h"
#include "grid/launchpad_layer_paging_row.h"

namespace {

// Checks how a row value drives the long-lived layer view, and the small calculations that place
// and transform pages. makeView binds the view to the pager, updateView carries page changes from
// outside into it, and dismantleView ends the binding. While the pager slides, its landing and the
// host's page decide where the view rests, not the row. The other tests cover slot offsets during
// a jump, launch effects with their observers, and the page that new requests are counted from.
class LayerPagingRowTest : public PagingFixture {
 protected:
  // Rows from this helper differ only in the current page and share pager, content and pacer, as
  // successive updates of one place would. The pacer is passed as a raw pointer, so the fixture
  // has to keep it alive.
  LaunchpadLayerPagingRow row(int currentPage) const {
    LaunchpadLayerPagingRow r;
    r.pager = pager;
    r.pageCount = 5;
    r.pageWidth = kPageWidth;
    r.currentPage = currentPage;
    r.content = content;
    r.pacer = pacer.get();
    return r;
  }
  kit::ViewPtr content = std::make_shared<kit::View>();
  LaunchpadLayerPagingRow::Coordinator coordinator;
};

TEST_F(LayerPagingRowTest, MakingBindsThePagerAndDismantlingUnbindsIt) {
  const auto made = row(2).makeView(coordinator);
  EXPECT_EQ(pager->layerView(), made);
  EXPECT_EQ(made->restPage(), 2);
  EXPECT_EQ(made->rootView(), content);
  LaunchpadLayerPagingRow::dismantleView(made, coordinator);
  EXPECT_FALSE(pager->layerView());
}

TEST_F(LayerPagingRowTest, AnOutsidePageChangeSlidesWhenIdleAndSwitchesAtOnceWithoutActions) {
  host.pageCount = 5;
  pager->setHost(host.attachTo(*pager));
  view = row(0).makeView(coordinator);
  view->setFrame(QRectF(0, 0, kPageWidth, 300));
  showLauncherWindow();

  row(1).updateView(view, coordinator);
  EXPECT_EQ(view->restPage(), 1);
  ASSERT_TRUE(view->flight());
  // The rest page has already changed to 1, which shifts the strip one width to the left. Starting
  // at +kPageWidth cancels that shift, and the slide then runs down to 0.
  EXPECT_DOUBLE_EQ(view->flight()->from, kPageWidth) << "starts where page 0 was shown";
  advance(0.5);
  EXPECT_DOUBLE_EQ(offset(), 0);

  // With actions disabled, the change from page 1 to 3 sets the rest page and starts no flight.
  kit::Transaction::withoutActions([&] { row(3).updateView(view, coordinator); });
  EXPECT_EQ(view->restPage(), 3);
  EXPECT_TRUE(view->slideKeys().isEmpty());
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(LayerPagingRowTest, APageChangeDuringASlideWaitsForTheLanding) {
  host.pageCount = 5;
  pager->setHost(host.attachTo(*pager));
  view = row(0).makeView(coordinator);
  pager->setPageWidth(kPageWidth);
  pager->requestSlide(1, +1);
  // The row asks for page 4 in the middle of the slide to page 1. The rest page must stay put,
  // since moving it now would shift the strip under the running animation.
  row(4).updateView(view, coordinator);
  EXPECT_EQ(view->restPage(), 0);
  advance(0.535);
  EXPECT_EQ(view->restPage(), 1) << "the pager rests it at the host's page";
}

TEST(LaunchpadPageSlotTest, AJumpDrawsTheTargetBesideTheOriginAndMovesItsSlotAway) {
  const LaunchpadPager::Slide seat{4, +1, 1};
  // Page 4 moves by -2 to slot 2, right beside origin 1. Page 2, which owns that slot, moves by 7
  // to slot 9, outside the slots 0 to 4.
  const int expected[] = {0, 0, 7, 0, -2};
  for (int page = 0; page < 5; ++page) {
    EXPECT_EQ(LaunchpadPageSlot::slotOffset(seat, page, 5), expected[page]) << page;
  }
  struct Case {
    std::optional<LaunchpadPager::Slide> seat;
  };
  // No slot moves without a seat, with a target next to its origin, without a direction, or with
  // an origin outside the five pages.
  for (const Case c : {Case{std::nullopt}, Case{LaunchpadPager::Slide{2, +1, 1}}, Case{LaunchpadPager::Slide{4, 0, 1}},
                       Case{LaunchpadPager::Slide{4, +1, 7}}}) {
    for (int page = 0; page < 5; ++page) EXPECT_EQ(LaunchpadPageSlot::slotOffset(c.seat, page, 5), 0);
  }
}

TEST(PageContentEffectsTest, SettersNotifyOnlyOnChangeAndTheModifiersApplyThem) {
  PageContentEffects effects;
  int notified = 0;
  effects.observe([&] { ++notified; });
  // 1.0 and 0 are the starting values, so neither setter counts as a change.
  effects.setLaunchZoomScale(1.0);
  effects.setLaunchSlideYOffset(0);
  EXPECT_EQ(notified, 0);
  effects.setLaunchZoomScale(0.5);
  effects.setLaunchSlideYOffset(12);
  EXPECT_EQ(notified, 2);

  EXPECT_TRUE(PageLaunchZoom{}.transform(QSizeF(100, 50)).isIdentity());
  const QTransform zoom = PageLaunchZoom{&effects}.transform(QSizeF(100, 50));
  EXPECT_EQ(zoom.map(QPointF(50, 25)), QPointF(50, 25)) << "about the centre";
  // Half scale about the centre (50, 25) puts the corner at 50 - 25 = 25 and 25 - 12.5 = 12.5.
  EXPECT_EQ(zoom.map(QPointF(0, 0)), QPointF(25, 12.5));
  EXPECT_EQ((PageLaunchSlide{&effects, true}.offset()), QPointF(0, 12));
  EXPECT_EQ((PageLaunchSlide{&effects, false}.offset()), QPointF(0, 0));
}

class GridPagePredicatesTest : public PagingFixture {};

TEST_F(GridPagePredicatesTest, RequestsDuringASlideCountFromThePageItIsHeadingFor) {
  attach(4, 3);
  GridPageTransitionState state;
  EXPECT_EQ(state.stepTargetDuringSlide(0, *pager, 4, 3), 0) << "no slide running";
  // The slide heads from the last page to page 0, so a step is now counted from 0 although the
  // current page passed in is still 3.
  pager->beginSlide(0, +1, false, {});
  struct Case {
    int requested, expected;
  };
  // Asking for 0 from page 3 is a wrapped step forward and becomes 0 + 1 = 1. Asking for 2 is a
  // step back and wraps from 0 to 3. Page 1 is no neighbour of 3, so it stays as asked.
  for (const Case c : {Case{0, 1}, Case{2, 3}, Case{1, 1}}) {
    EXPECT_EQ(state.stepTargetDuringSlide(c.requested, *pager, 4, 3), c.expected) << c.requested;
  }
  EXPECT_EQ(state.stepTargetDuringSlide(0, *pager, 1, 0), 0) << "fewer than two pages";

  pager->resetMotion(false);
  state.standardJumpSlideActive = true;
  state.standardJumpSlideToPage = 2;
  // The pager is at rest, but the Standard jump heads for page 2, so the same forward step gives 2
  // + 1 = 3.
  EXPECT_EQ(state.stepTargetDuringSlide(0, *pager, 4, 3), 3);
  EXPECT_EQ(state.effectiveCurrentPage(3), 2);
  // The jump is switched off first so that the wrap fade alone decides the effective page.
  state.standardJumpSlideActive = false;
  state.standardWrapFadeActive = true;
  state.standardWrapFadeToPage = 0;
  EXPECT_EQ(state.effectiveCurrentPage(3), 0);
  state.folderCurrentPage = 1;
  EXPECT_EQ(state.effectiveFolderCurrentPage(), 1);
  state.compactFolderStandardJumpActive = true;
  state.compactFolderStandardJumpToPage = 4;
  EXPECT_EQ(state.effectiveFolderCurrentPage(), 4);
  EXPECT_FALSE(GridPageTransitionState::zoomsGridBehindFolder());
}

}  // namespace
