// The open folder's page changes by style: what each request commits and when, the Standard
// queue, jumps and their retargeting, the wrap fade, the stale crossfade, the page built a turn
// ahead, the neighbour built while the strip slides, the jump's fallback, and the requests that
// drags and notifications make.

#include "folder_life_fixture.h"
#include "folders/folder_box_view.h"
#include "folders/folder_page_grid.h"
#include "folders/folder_page_view.h"
#include "grid/grid_notifications.h"

#include <QVariantMap>
#include <cmath>
#include <functional>

namespace folder_life_test {
namespace {

// Where the pictures under `layer` (its own and its sublayers' contents) are drawn in the window
// at media `time`: presentation values all the way up.
QRectF drawnContents(const kit::Layer& layer, double time) {
  // Starts as a null rectangle, which leaves the first united picture unchanged. If no layer under
  // the given one has contents, the result stays empty, so callers should check for that.
  QRectF drawn;
  const std::function<void(const kit::Layer&, const QTransform&)> visit = [&](const kit::Layer& l,
                                                                              const QTransform& toWindow) {
    const kit::LayerValues v = l.presentation(time);
    // QTransform products apply the left factor first: a point goes from the layer to its
    // superlayer, and from there to the window. Swapping the factors would scale the offsets of
    // the outer layers.
    const QTransform mine = v.toSuperlayer() * toWindow;
    if (!l.contents().isNull()) drawn |= mine.mapRect(v.bounds);
    // The sublayer transform moves only the children, not the layer's own picture, so it is added
    // after that picture has been measured.
    const QTransform below = v.sublayerTransformAboutAnchor() * mine;
    for (const kit::LayerPtr& sub : l.sublayers()) visit(*sub, below);
  };
  // The walk begins at the superlayer, because visit adds the start layer's own transform. Each
  // ancestor is appended on the right, as it acts after those nearer the layer.
  QTransform above;
  for (const kit::Layer* up = layer.superlayer(); up; up = up->superlayer()) {
    const kit::LayerValues v = up->presentation(time);
    above = above * v.sublayerTransformAboutAnchor() * v.toSuperlayer();
  }
  visit(layer, above);
  return drawn;
}

// Compares position and size to within a hundredth of a point, since chained transforms leave
// rounding errors.
bool nearlyEqual(const QRectF& a, const QRectF& b) {
  const auto near = [](double x, double y) { return std::abs(x - y) < 0.01; };
  return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

// Opens folders with a chosen number of pages and collects in `kept` the seconds for which each
// page change asks to keep the zoom rendering.
class FolderPagingTest : public FolderLifeTest {
 protected:
  FolderPagingTest() {
    keepZoomRendering = [this](double seconds) { kept << seconds; };
  }

  // Fills every page but the last, which gets a single app. With 5 rows, three pages need 7 * 5 *
  // 2 + 1 = 71 apps.
  int appsFor(int pages) const { return 7 * settings->normalModeRows() * (pages - 1) + 1; }

  // An open, settled folder of `pages` pages with its neighbouring pages allowed.
  FolderDetailView& openFolder(PageSwitchingStyle style, int pages) {
    settings->setPageSwitchingStyle(style);
    show(ViewOptions().fromTile(), appsFor(pages));
    place();
    // One second outlasts the staged opening, so page changes start from a settled folder. A
    // request made earlier would first have to build its page.
    advance(1.0);
    EXPECT_TRUE(view->isVisible);
    EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
    EXPECT_EQ(view->cachedPages.size(), pages);
    kept.clear();
    return *view;
  }

  // Runs the work queued for the next turn without moving the clock, so it adds nothing to any
  // measured time.
  void turn() { advance(0); }

  QList<double> kept;
};

// Separates three times that differ by style: the end of the running change, the change of
// currentPage, and the settled page. Standard moves currentPage at once but settles after 0.8 s,
// while Smooth changes both at 0.3 s, in the middle of its 0.54 s.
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
    // Moves to a time counted from the request, whatever has already passed. After a check at
    // 0.001 s, asking for 0.79 s advances by 0.789 s.
    const auto at = [&](double t) {
      advance(t - start.msecsTo(backend.virtualClock().now()) / 1000.0);
    };
    // Only Smooth has a delayed page: the old content fades out first, and the page is swapped
    // while nothing can be seen.
    if (c.pageAt > 0) {
      at(c.pageAt - 0.01);
      EXPECT_EQ(view->currentPage, 0);
      EXPECT_DOUBLE_EQ(view->folderContentOpacity, 0);
    }
    at(c.pageAt + 0.001);
    EXPECT_EQ(view->currentPage, 1);
    // Only Standard enters here, because its page settles when the slide ends.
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

// A Standard slide keeps one waiting page, not a list. The requests for 2, 3 and 2 overwrite each
// other while page 1 slides in, and at 0.8 s the slide to page 2 starts without ever showing page
// 3.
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
  // goToPage refuses to queue the current page, so it is put in directly to reach the completion's
  // own check.
  view->standardFolderPendingPage = 2;
  advance(0.81);
  EXPECT_EQ(view->currentPage, 2);
  EXPECT_FALSE(view->standardFolderTransitionActive);
}

// A jump goes straight from page 0 to page 4. A new dot click first commits page 4 as if the jump
// had arrived, drops the waiting page 3 and then jumps from 4 to 1.
TEST_F(FolderPagingTest, ADotJumpIsRetargetedThroughItsTargetPage) {
  openFolder(PageSwitchingStyle::standard, 5);
  view->goToPage(4, true);
  EXPECT_TRUE(view->folderStandardJumpActive);
  EXPECT_EQ(view->folderStandardJumpFromPage, 0);
  EXPECT_EQ(view->folderStandardJumpToPage, 4);
  // The displayed page is already the destination, while currentPage stays behind until the jump
  // is committed.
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
  // Waits longer than the two seconds after which a jump is ended even without a slide completion.
  advance(2.1);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_FALSE(view->folderStandardJumpActive);
}

// With no window there is no slide to report its end, so only the two-second fallback can finish
// the jump, checked at 1.99 s and 2.01 s. It must not commit page 3 when the folder is closing or
// has lost its pages.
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
    // A closing folder keeps its jump untouched, whereas an emptied one has it cleared without
    // moving to the target.
    EXPECT_EQ(view->folderStandardJumpActive, c.closes);
    EXPECT_EQ(view->currentPage, c.page);
  }
}

// Going between the first and last page fades when there are more than two pages. With two pages,
// 1 to 0 is a step to a neighbour and slides, as does 1 to 0 among three.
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
    // Only a target more than one page away has to be built first, which costs a turn before the
    // fade starts.
    if (std::abs(c.to - c.from) > 1) turn();  // built first
    EXPECT_EQ(view->folderStandardWrapFadeActive, c.fades);
    if (c.fades) {
      EXPECT_EQ(view->currentPage, c.from);
      EXPECT_EQ(view->displayedPage(), c.to);
      // The old page's opacity is already set to its end value, and the new page waits at 0. The
      // new page is at 1 by 0.21 s, and currentPage follows by 0.41 s.
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeOldOpacity, 0);
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeNewOpacity, 0);
      advance(0.21);
      EXPECT_DOUBLE_EQ(view->folderStandardWrapFadeNewOpacity, 1);
      EXPECT_EQ(view->currentPage, c.from);
      advance(0.2);
      EXPECT_EQ(view->currentPage, c.to);
      EXPECT_EQ(catalogue->currentFolderPage, c.to);
      // The fade is cleared a turn after the page is committed, and the old page's opacity goes
      // back to 1 for the next change.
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
  // Steps wrap by the page count: from page 0, four steps among three pages give 4 mod 3 = 1. That
  // is a neighbour, so no turn is needed.
  view->stepPage(4);
  EXPECT_EQ(view->currentPage, 1);
}

// Each Smooth request would commit 0.3 s after it was made. The second comes at 0.2 s and replaces
// the first, so page 0 is still current at 0.35 s and page 2 has arrived by 0.55 s.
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
  // The pending crossfade has the content at opacity 0. This change must restore it itself, or the
  // page would be committed and remain invisible.
  view->goToPage(1);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_DOUBLE_EQ(view->folderContentOpacity, 1);
  advance(1);
  EXPECT_EQ(view->currentPage, 1);
}

// At 0.1 s the opening has not yet allowed neighbouring pages. The request allows them and builds
// page 1 at once, but commits it on the next turn, so the page exists before it has to move.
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

TEST_F(FolderPagingTest, APageBuiltWhileTheStripSlidesIsDrawnInItsPlaceOnEveryFrame) {
  // Turning to page 1 brings page 2 within reach: it is built while the strip slides, and must
  // come with the strip, a page width right of page 1, not grow in from the area's corner.
  for (const PageSwitchingStyle style :
       {PageSwitchingStyle::standard, PageSwitchingStyle::fast, PageSwitchingStyle::bouncing}) {
    SCOPED_TRACE(rawValue(style).toStdString());
    openFolder(style, 3);
    // The grid content is switched on and displayed before anything is measured, so that the tiles
    // have pictures to compare.
    view->renderFolderGridContent = true;
    view->update();
    window->displayIfNeeded();
    const FolderPageArea& area = *static_cast<FolderBoxPresentation*>(view->boxPresentation())->box()->pageArea();
    // Page 2 must not exist yet. Otherwise the test would not cover a page that is added during
    // the slide.
    ASSERT_FALSE(area.pages().contains(2));
    const double pageWidth = area.bounds().width();
    // Looks the tile up again on each call, so the measurement follows the page that is in the
    // area at that moment.
    const auto firstTile = [&](int page) -> const kit::Layer& {
      const auto& grid = area.pages().value(page)->grid();
      return *grid->cellView(grid->identities().first())->layer();
    };
    const double start = backend.virtualClock().mediaTime();
    const QRectF restingFirst = drawnContents(firstTile(0), start);
    ASSERT_FALSE(restingFirst.isEmpty());

    view->goToPage(1);
    ASSERT_TRUE(area.pages().contains(2));
    // Samples thirty frames a second for 2.5 s, past the end of each style tested. Page 1's first
    // tile is the reference, so page 2 is right when it is one page width beside it, wherever the
    // strip is.
    for (double t = 0; t < 2.5; t += 1.0 / 30) {
      window->displayIfNeeded();
      const double now = backend.virtualClock().mediaTime();
      const QRectF expected = drawnContents(firstTile(1), now).translated(pageWidth, 0);
      const QRectF two = drawnContents(firstTile(2), now);
      if (!nearlyEqual(two, expected)) {
        ADD_FAILURE() << "at " << now - start << " s: page 2's first tile at " << two.x() << ", " << two.y() << " "
                      << two.width() << " x " << two.height() << ", not at " << expected.x() << ", " << expected.y();
        // One misplaced frame is enough, and stopping avoids a failure for each later frame.
        break;
      }
      advance(1.0 / 30);
    }
    EXPECT_TRUE(nearlyEqual(drawnContents(firstTile(1), backend.virtualClock().mediaTime()), restingFirst))
        << "at rest page 1's first tile stands where page 0's stood";
    view->removeFromSuperview();
  }
}

// From page 0, a plain request for page 2 starts no slide because it is two pages away, and a dot
// for the current page starts none either. A dot for page 2 does slide, and the page is committed
// only when the slide ends.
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
  // Two kinds of request reject bad pages: an edge switch needs an integer of at least 0 and a
  // running drag, and a page switch needs a page below the count. A landed drag is clamped
  // instead, so page 7 of three leads to page 2.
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
    // The drag is ended before the view is taken down, so the row does not leave it running.
    view->folderDragManager.setDragging(false);
    view->removeFromSuperview();
  }
}

}  // namespace
}  // namespace folder_life_test
