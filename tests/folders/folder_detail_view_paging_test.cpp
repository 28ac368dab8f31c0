// The open folder's page changes by style: what each request commits and when, the Standard
// queue, jumps and their retargeting, the wrap fade, the stale crossfade, the page built a turn
// ahead, the jump's fallback, and the requests that drags and notifications make.

#include "folder_life_fixture.h"
#include "grid/grid_notifications.h"

#include <QVariantMap>

namespace folder_life_test {
namespace {

class FolderPagingTest : public FolderLifeTest {
 protected:
  FolderPagingTest() {
    pagingHooks.keepFolderZoomRendering = [this](double seconds) { kept << seconds; };
  }

  int appsFor(int pages) const { return 7 * settings->normalModeRows() * (pages - 1) + 1; }

  // An open, settled folder of `pages` pages with its neighbouring pages allowed.
  FolderDetailView& openFolder(PageSwitchingStyle style, int pages) {
    settings->setPageSwitchingStyle(style);
    show(ViewOptions().fromTile(), appsFor(pages));
    place();
    advance(1.0);
    EXPECT_TRUE(view->isVisible);
    EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
    EXPECT_EQ(view->cachedPages.size(), pages);
    kept.clear();
    return *view;
  }

  void turn() { advance(0); }

  QList<double> kept;
};

TEST_F(FolderPagingTest, EachStyleCommitsItsPageAtItsOwnTime) {
  struct Case {
    PageSwitchingStyle style;
    double hold;              // how long the change counts as running
    double pageAt;            // when currentPage becomes 1
    double settledAt;         // when the settled page and the catalogue's page become 1
  };
  const Case cases[] = {
      {PageSwitchingStyle::standard, 0.8, 0, 0.8},
      {PageSwitchingStyle::fast, 0.18, 0, 0},
      {PageSwitchingStyle::bouncing, 0.45, 0, 0},
      {PageSwitchingStyle::none, 0.05, 0, 0},
      {PageSwitchingStyle::smooth, 0.54, 0.3, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rawValue(c.style).toStdString());
    openFolder(c.style, 3);
    const QDateTime start = backend.virtualClock().now();
    view->goToPage(1);
    EXPECT_EQ(kept, QList<double>{c.hold});
    EXPECT_NEAR(start.msecsTo(view->folderPageTransitionEndsAt) / 1000.0, c.hold, 0.001);
    const auto at = [&](double t) {
      advance(t - start.msecsTo(backend.virtualClock().now()) / 1000.0);
    };
    if (c.pageAt > 0) {
      at(c.pageAt - 0.01);
      EXPECT_EQ(view->currentPage, 0);
      EXPECT_DOUBLE_EQ(view->folderContentOpacity, 0);
    }
    at(c.pageAt + 0.001);
    EXPECT_EQ(view->currentPage, 1);
    if (c.settledAt > c.pageAt) {
      at(c.settledAt - 0.01);
      EXPECT_EQ(view->settledFolderPage, 0);
      EXPECT_EQ(catalogue->currentFolderPage, 0);
    }
    at(c.settledAt + 0.001);
    EXPECT_EQ(view->settledFolderPage, 1);
    EXPECT_EQ(catalogue->currentFolderPage, 1);
    advance(1);
    EXPECT_DOUBLE_EQ(view->folderContentOpacity, 1);
    EXPECT_FALSE(view->standardFolderTransitionActive);
    view->removeFromSuperview();
  }
}

TEST_F(FolderPagingTest, RequestsDuringAStandardSlideLeaveOnlyTheNewestWaiting) {
  openFolder(PageSwitchingStyle::standard, 4);
  view->goToPage(1);
  view->goToPage(2);
  view->goToPage(3);
  view->goToPage(2);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_EQ(view->standardFolderPendingPage, 2);
  advance(0.79);
  EXPECT_EQ(view->currentPage, 1);
  advance(0.02);
  EXPECT_EQ(view->currentPage, 2);
  EXPECT_FALSE(view->standardFolderPendingPage);
  EXPECT_TRUE(view->standardFolderTransitionActive);

  // Completion that finds the current page pending starts nothing more.
  view->goToPage(3);
  view->goToPage(0);
  view->goToPage(2);  // the current page itself is never queued
  EXPECT_EQ(view->standardFolderPendingPage, 0);
  view->standardFolderPendingPage = 2;
  advance(0.81);
  EXPECT_EQ(view->currentPage, 2);
  EXPECT_FALSE(view->standardFolderTransitionActive);
}

TEST_F(FolderPagingTest, ADotJumpIsRetargetedThroughItsTargetPage) {
  openFolder(PageSwitchingStyle::standard, 5);
  view->goToPage(4, true);
  EXPECT_TRUE(view->folderStandardJumpActive);
  EXPECT_EQ(view->folderStandardJumpFromPage, 0);
  EXPECT_EQ(view->folderStandardJumpToPage, 4);
  EXPECT_EQ(view->displayedPage(), 4);
  EXPECT_EQ(kept, QList<double>{0.8});

  // A page step during the jump waits; a dot click retargets.
  view->goToPage(3, false);
  EXPECT_EQ(view->standardFolderPendingPage, 3);
  view->goToPage(1, true);
  EXPECT_EQ(view->currentPage, 4);
  EXPECT_EQ(view->settledFolderPage, 4);
  EXPECT_FALSE(view->standardFolderPendingPage);
  EXPECT_TRUE(view->folderStandardJumpActive);
  turn();  // the old jump is cleared, and on the turn after, the new one starts
  EXPECT_TRUE(view->folderStandardJumpActive);
  EXPECT_EQ(view->folderStandardJumpFromPage, 4);
  EXPECT_EQ(view->folderStandardJumpToPage, 1);
  advance(2.1);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_FALSE(view->folderStandardJumpActive);
}

TEST_F(FolderPagingTest, AJumpEndsByItsFallbackAndNotWhenTheFolderCloses) {
  struct Case {
    const char* name;
    bool closes;
    bool empties;
    int page;
  };
  const Case cases[] = {{"no slide completion", false, false, 3}, {"closing", true, false, 0}, {"emptied", false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Not in a window: no layer ever slides the jump.
    build(ViewOptions(), appsFor(4));
    view->allowAdjacentPagesDuringPaging = true;
    settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
    view->goToPage(3, true);
    ASSERT_TRUE(view->folderStandardJumpActive);
    if (c.closes) view->isClosing = true;
    if (c.empties) {
      catalogue->setFolders({});
      view->refreshPages();
    }
    advance(1.99);
    EXPECT_EQ(view->currentPage, 0);
    advance(0.02);
    EXPECT_EQ(view->currentPage, c.page);
    turn();
    EXPECT_EQ(view->folderStandardJumpActive, c.closes);
    EXPECT_EQ(view->currentPage, c.page);
  }
}

TEST_F(FolderPagingTest, StandardWrapsAroundByFadingOnlyWithMoreThanTwoPages) {
  struct Case {
    int pages;
    int from;
    int to;
    bool fades;
  };
  for (const Case c : {Case{3, 2, 0, true}, Case{3, 0, 2, true}, Case{2, 1, 0, false}, Case{3, 1, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.from << " to " << c.to);
    openFolder(PageSwitchingStyle::standard, c.pages);
    view->setPageWithoutAnimation(c.from);
    view->goToPage(c.to);
    if (std::abs(c.to - c.from) > 1) turn();  // built first
    EXPECT_EQ(view->folderStandardWrapFadeActive, c.fades);
    if (c.fades) {
      EXPECT_EQ(view->currentPage, c.from);
      EXPECT_EQ(view->displayedPage(), c.to);
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeOldOpacity, 0);
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeNewOpacity, 0);
      advance(0.21);
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeNewOpacity, 1);
      EXPECT_EQ(view->currentPage, c.from);
      advance(0.2);
      EXPECT_EQ(view->currentPage, c.to);
      EXPECT_EQ(catalogue->currentFolderPage, c.to);
      turn();
      EXPECT_FALSE(view->folderStandardWrapFadeActive);
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeOldOpacity, 1);
    } else {
      EXPECT_EQ(view->currentPage, c.to);
    }
    advance(1);
    EXPECT_EQ(view->settledFolderPage, c.to);
    view->removeFromSuperview();
  }
}

TEST_F(FolderPagingTest, KeyboardStepsWrapOutsideThePagerStyle) {
  openFolder(PageSwitchingStyle::fast, 3);
  view->stepPage(-1);
  turn();  // page 2 is two pages away: built first
  EXPECT_EQ(view->currentPage, 2);
  view->stepPage(1);
  turn();
  EXPECT_EQ(view->currentPage, 0);
  view->stepPage(4);
  EXPECT_EQ(view->currentPage, 1);
}

TEST_F(FolderPagingTest, OfTwoQuickSmoothRequestsOnlyTheSecondCommits) {
  openFolder(PageSwitchingStyle::smooth, 3);
  view->goToPage(1);
  advance(0.2);
  view->goToPage(2);
  advance(0.15);  // the first one's commit time
  EXPECT_EQ(view->currentPage, 0);
  advance(0.2);
  EXPECT_EQ(view->currentPage, 2);
  advance(0.3);
  EXPECT_DOUBLE_EQ(view->folderContentOpacity, 1);

  // NoneAnimation clears a crossfade left half-way.
  settings->setPageSwitchingStyle(PageSwitchingStyle::smooth);
  view->goToPage(1);
  EXPECT_DOUBLE_EQ(view->folderContentOpacity, 0);
  settings->setPageSwitchingStyle(PageSwitchingStyle::none);
  view->goToPage(1);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_DOUBLE_EQ(view->folderContentOpacity, 1);
  advance(1);
  EXPECT_EQ(view->currentPage, 1);
}

TEST_F(FolderPagingTest, APageNotYetBuiltIsBuiltOneTurnAhead) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  show(ViewOptions().fromTile(), appsFor(3));
  place();
  advance(0.1);
  ASSERT_FALSE(view->allowAdjacentPagesDuringPaging);
  view->goToPage(1);
  EXPECT_EQ(view->currentPage, 0);
  EXPECT_EQ(view->prebuiltFolderPages, QSet<int>{1});
  EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
  EXPECT_TRUE(view->isPageBuilt(1));
  turn();
  EXPECT_EQ(view->currentPage, 1);
}

TEST_F(FolderPagingTest, ThePagerStyleSlidesOnlyToANeighbourUnlessByDot) {
  openFolder(PageSwitchingStyle::launchpad, 4);
  view->attachFolderPager();
  view->goToPage(2, false);
  EXPECT_FALSE(paging.pager->activeSlide());
  view->goToPage(0, true);
  EXPECT_FALSE(paging.pager->activeSlide());
  view->goToPage(2, true);
  ASSERT_TRUE(paging.pager->activeSlide());
  EXPECT_EQ(paging.pager->activeSlide()->target, 2);
  EXPECT_EQ(view->currentPage, 0);
  advance(1);
  EXPECT_EQ(view->currentPage, 2);
  EXPECT_EQ(view->settledFolderPage, 2);
  EXPECT_EQ(catalogue->currentFolderPage, 2);
}

TEST_F(FolderPagingTest, NotificationsWithBadPagesChangeNothing) {
  struct Case {
    const char* name;
    QString notification;
    QVariantMap userInfo;
    bool dragging;
    int page;
  };
  const Case cases[] = {
      {"edge switch below 0", GridNotification::folderDragEdgeSwitch, {{"targetPage", -1}}, true, 0},
      {"edge switch not an Int", GridNotification::folderDragEdgeSwitch, {{"targetPage", "1"}}, true, 0},
      {"edge switch without a drag", GridNotification::folderDragEdgeSwitch, {{"targetPage", 1}}, false, 0},
      {"edge switch", GridNotification::folderDragEdgeSwitch, {{"targetPage", 1}}, true, 1},
      {"page switch below 0", GridNotification::folderPageSwitch, {{"page", -1}}, false, 0},
      {"page switch past the count", GridNotification::folderPageSwitch, {{"page", 3}}, false, 0},
      {"page switch", GridNotification::folderPageSwitch, {{"page", 2}}, false, 2},
      {"landed past the count", GridNotification::folderDragLanded, {{"page", 7}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFolder(PageSwitchingStyle::fast, 3);
    view->folderDragManager.setDragging(c.dragging);
    backend.notificationCenter().post(c.notification, QVariant(), c.userInfo);
    turn();  // a page two away is built first
    EXPECT_EQ(view->currentPage, c.page);
    view->folderDragManager.setDragging(false);
    view->removeFromSuperview();
  }
}

}  // namespace
}  // namespace folder_life_test
