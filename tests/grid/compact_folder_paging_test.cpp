// The folder open in the compact window: which pages carry tiles, page switches in every style
// (queued Standard pages, jumps, wrap fade, crossfade, kept pages, the layer pager), the requests
// other subsystems post, the swipe, the rubber band, the preloading, the removal of the folder's
// last app, the window's gesture entrance, the grid's opacity and the page a folder switch leaves.

#include "paged_grid_fixture.h"

#include "grid/compact_folder_pager_view.h"
#include "grid/grid_notifications.h"
#include "grid/launchpad_pager.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"
#include "window/gesture_entrance_state.h"

#include <map>
#include <set>
#include <tuple>

using namespace paged_grid_test;

namespace {

// Opens a folder inside a compact grid and pages it by direct calls, posted notifications and
// swipes, then compares the grid's state, the catalogue and the pager's view tree. Time is a
// virtual clock: transition windows, springs and delayed work move on only when a test advances
// it. Where a case needs a particular paging style, it is set before the folder opens. Tests that
// go through several grids close the window between cases, and some write the grid's state
// directly to start from a page or phase without running the steps that lead there.
class CompactFolderPagingTest : public PagedGridViewTest {
 protected:
  CompactFolderPagingTest() : folderParts([] { return true; }), folderPager(folderParts.pager) {
    settings->setCompactMode(true);
  }

  // A compact grid with one folder of `pageCount` full pages, opened on its first page.
  PagedGridView& openFolder(int pageCount, int lastPageSize = -1) {
    show({21}, QSizeF(763, 632));
    // The grid gets the fixture's own pager before the folder is presented, so a test can read the
    // running slide from folderPager.
    grid->services().compactFolderPager = folderPager;
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    int n = 0;
    for (int p = 0; p < pageCount; ++p) {
      // A page holds 21 apps. The default of -1 leaves the last page full, so (3, 3) gives 21 + 21
      // + 3 = 45 apps and (1, 0) gives none.
      const int size = p == pageCount - 1 && lastPageSize >= 0 ? lastPageSize : 21;
      for (int i = 0; i < size; ++i) folder.apps << tile(QStringLiteral("In %1").arg(n++));
    }
    catalogue->setFolders({folder});
    grid->presentFolderView(folder);
    window->contentView()->layoutSubtreeIfNeeded();
    // Advancing by zero runs the work already due on the main queue without letting any time pass,
    // so transitions and delays still lie ahead of the test.
    backend.virtualClock().advance(0);
    return *grid;
  }

  // Gives null when the slot is missing, has no subview, or holds another kind of view first. The
  // view tree owns the pager, so fetch it again after the folder or grid changes.
  CompactFolderPagerView* pagerView() {
    kit::View* slot = grid->compactFolderIncomingSlot();
    if (!slot || slot->subviews().empty()) return nullptr;
    return dynamic_cast<CompactFolderPagerView*>(slot->subviews().front().get());
  }

  // Asks the grid's render rule about each index. It does not look at the views, so it can be used
  // right after a state change, before any layout.
  std::set<int> renderedBy(int pageCount) {
    std::set<int> out;
    for (int p = 0; p < pageCount; ++p) {
      if (grid->isCompactFolderPageRendered(p, pageCount)) out.insert(p);
    }
    return out;
  }

  int page() const { return grid->state().folderCurrentPage; }
  // Counts the pages the grid cuts from the folder's apps. A folder without apps has 0 pages, not
  // one empty page.
  int pageCount() const { return static_cast<int>(grid->compactFolderPages().size()); }
  void post(const QString& name, const QVariant& object, const QVariantMap& info = {}) {
    kit::notificationCenter().post(name, object, info);
  }

  // The compact folder's own pager with the pacer and monitor it paces through.
  GridPagingParts folderParts;
  std::shared_ptr<LaunchpadPager> folderPager;
  Folder folder;
};

TEST_F(CompactFolderPagingTest, TheOpenFolderShowsItsPagesInTheRunningGrid) {
  openFolder(5);
  ASSERT_EQ(pageCount(), 5);
  CompactFolderPagerView* pager = pagerView();
  ASSERT_NE(pager, nullptr);
  // This reads the pages the view really built. Before page 0 comes page 4, because the five pages
  // form a ring.
  EXPECT_EQ(pager->renderedPages(), (std::vector<int>{0, 1, 4})) << "the first page's neighbours wrap around";
  ASSERT_NE(pager->pageContent(0), nullptr);
  EXPECT_EQ(pager->pageContent(0)->tiles().size(), 21u);
  EXPECT_EQ(pager->emptyMessage(), nullptr);
  EXPECT_NE(pager->dots(), nullptr);
  // The tiles stand in the folder page grid: seven columns from the top of the page body.
  const FolderPageGridLayout layout = pager->pageContent(0)->gridLayout();
  EXPECT_EQ(layout.columns, 7);
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id);
}

TEST_F(CompactFolderPagingTest, AnEmptyFolderShowsItsMessageWithoutDots) {
  openFolder(1, 0);
  ASSERT_EQ(pageCount(), 0);
  CompactFolderPagerView* pager = pagerView();
  ASSERT_NE(pager, nullptr);
  EXPECT_NE(pager->emptyMessage(), nullptr);
  EXPECT_EQ(pager->dots(), nullptr);
  EXPECT_TRUE(pager->renderedPages().empty());
}

TEST_F(CompactFolderPagingTest, TheRenderRuleDrawsTheCurrentPageItsNeighboursAndWhatATransitionNeeds) {
  openFolder(5);
  // The state is written directly and no page request is made, so only the rule's answer to these
  // fields is checked.
  PagedGridState& s = grid->mutableState();
  struct Case {
    const char* name;
    int current;
    bool deferred;
    std::optional<std::pair<int, int>> jump;
    QSet<int> extra;
    std::set<int> rendered;
  };
  // Page 9 of 5 counts as page 4, whose neighbours are 3 and, around the end, 0. In the jump case
  // pages 1 and 2 are listed as extra and still stay undrawn: a jump overrides the extra pages,
  // while a deferred switch adds them.
  const Case cases[] = {
      {"first page: wrapping neighbours", 0, false, std::nullopt, {}, {0, 1, 4}},
      {"middle page", 2, false, std::nullopt, {}, {1, 2, 3}},
      {"beyond the last page counts as the last", 9, false, std::nullopt, {}, {0, 3, 4}},
      {"neighbours deferred by a folder switch", 0, true, std::nullopt, {}, {0}},
      {"deferred keeps extra pages", 0, true, std::nullopt, {2}, {0, 2}},
      {"a jump draws only its two ends", 0, false, std::pair(0, 3), {1, 2}, {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.folderCurrentPage = c.current;
    s.compactFolderSwitchNeighborsDeferred = c.deferred;
    s.compactFolderExtraRenderedPages = c.extra;
    s.compactFolderStandardJumpActive = c.jump.has_value();
    // Both ends are emptied along with the flag when a case has no jump, so that no case inherits
    // the ends of the one before.
    s.compactFolderStandardJumpFromPage = c.jump ? std::optional(c.jump->first) : std::nullopt;
    s.compactFolderStandardJumpToPage = c.jump ? std::optional(c.jump->second) : std::nullopt;
    EXPECT_EQ(renderedBy(5), c.rendered);
  }
  // With two pages the other page is both neighbours.
  s = PagedGridState{};
  EXPECT_EQ(renderedBy(2), (std::set<int>{0, 1}));
}

TEST_F(CompactFolderPagingTest, AStandardDotJumpSlidesTheTargetInBesideTheOriginAndCommitsIt) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  openFolder(5);
  // The last argument marks a request made by a dot. Going from 0 to 3 is more than one step, so
  // it becomes a jump.
  grid->switchCompactFolderPage(3, 5, true);
  const PagedGridState& s = grid->state();
  EXPECT_TRUE(s.compactFolderStandardJumpActive);
  EXPECT_EQ(page(), 0) << "the page commits when the jump ends";
  EXPECT_EQ(renderedBy(5), (std::set<int>{0, 3}));
  // Page 3 moves two slots back, to slot 1 right beside page 0. Page 1 would stand there, so it
  // moves seven slots on, to slot 8, and page 2 keeps its place.
  EXPECT_EQ(grid->compactFolderJumpSlotOffset(3, 5), -2);
  EXPECT_EQ(grid->compactFolderJumpSlotOffset(1, 5), 7);
  EXPECT_EQ(grid->compactFolderJumpSlotOffset(2, 5), 0);
  EXPECT_EQ(grid->compactFolderJumpSlideShift(763), 0);

  // A second dot request meanwhile is queued, not a retarget.
  grid->switchCompactFolderPage(1, 5, true);
  EXPECT_EQ(s.standardCompactFolderPendingPage, 1);

  backend.virtualClock().advance(0);  // two main-queue turns after the setup, the slide starts
  EXPECT_TRUE(s.compactFolderStandardJumpSlid);
  // The whole slide is one page width, 763, however many pages the jump skips, since the target
  // already stands beside the origin.
  EXPECT_EQ(grid->compactFolderJumpSlideShift(763), -763);

  // The spring's end (or the 2 s fallback) commits the target and clears the jump.
  double waited = 0;
  // The queued request starts as soon as the first jump commits, which turns the target from 3
  // into 1. The active flag could therefore be true again at once, and the loop watches the target
  // instead.
  while (s.compactFolderStandardJumpToPage == 3 && waited < 2.0) {
    backend.virtualClock().advance(0.05);
    waited += 0.05;
  }
  // The catalogue's page is read here because the first jump has committed while the second is
  // already under way.
  EXPECT_EQ(catalogue->currentFolderPage, 3);
  // The queued request then runs: from page 3 to page 1 by a dot is a jump again.
  EXPECT_EQ(s.standardCompactFolderPendingPage, std::nullopt);
  EXPECT_EQ(s.compactFolderStandardJumpToPage, 1);
  // Runs past the 2 s fallback, so the second jump has ended even if its spring has not reported
  // its end.
  backend.virtualClock().advance(2.1);
  EXPECT_EQ(page(), 1);
  EXPECT_FALSE(s.compactFolderStandardJumpActive);
  EXPECT_FALSE(s.compactFolderStandardJumpFromPage);
}

TEST_F(CompactFolderPagingTest, AJumpWhoseFolderWasReplacedCommitsNothing) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  openFolder(5);
  grid->switchCompactFolderPage(3, 5, true);
  Folder other;
  other.id = QUuid::createUuid();
  other.apps << tile(QStringLiteral("Other"));
  // Only the selected folder in the state is swapped while the jump runs. Its end must notice the
  // different id, clear the jump and leave the page alone.
  grid->mutableState().selectedFolder = other;
  backend.virtualClock().advance(2.1);
  EXPECT_FALSE(grid->state().compactFolderStandardJumpActive);
  EXPECT_EQ(page(), 0);
}

TEST_F(CompactFolderPagingTest, StandardRequestsDuringAWindowAreQueuedAndTheLastRunsAfterIt) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  openFolder(4);
  grid->switchCompactFolderPage(1, 4, false);
  EXPECT_EQ(page(), 1) << "a one-page Standard change sets the page at once and the strip springs";
  EXPECT_TRUE(grid->state().standardCompactFolderTransitionActive);
  grid->switchCompactFolderPage(2, 4, false);
  // There is one pending place, not a list: 0 overwrites 2, and page 2 is never visited.
  grid->switchCompactFolderPage(0, 4, false);
  EXPECT_EQ(grid->state().standardCompactFolderPendingPage, 0);
  EXPECT_EQ(page(), 1);
  // Just past the end of the transition window, when the pending request runs. It is a one-page
  // change from 1 to 0, so the page is set as soon as it starts.
  backend.virtualClock().advance(0.81);
  EXPECT_EQ(page(), 0);
}

TEST_F(CompactFolderPagingTest, StandardWrapsFadeWithThreePagesAndSlideWithTwo) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  struct Case {
    int pages;
    bool fades;
  };
  for (const Case c : {Case{3, true}, Case{2, false}}) {
    SCOPED_TRACE(c.pages);
    openFolder(c.pages);
    // One step back from page 0 lands on the last page. With three pages that is a wrap and fades,
    // the page staying 0 until the fade commits. With two pages the last page is also the next
    // one, so it counts as a plain one-page change and is set at once.
    grid->switchCompactFolderPage(c.pages - 1, c.pages, false);
    EXPECT_EQ(grid->paging().state().folderStandardWrapFadeActive, c.fades);
    EXPECT_EQ(page(), c.fades ? 0 : c.pages - 1);
    backend.virtualClock().advance(2.0);
    EXPECT_EQ(page(), c.pages - 1);
    EXPECT_FALSE(grid->paging().state().folderStandardWrapFadeActive);
    // The window must go before the next openFolder, so that the next case starts in a new grid
    // with no transition left over.
    window->close();
    window.reset();
  }
}

TEST_F(CompactFolderPagingTest, LongMovesKeepThePagesBetweenBuiltForTheStyle) {
  struct Case {
    PageSwitchingStyle style;
    int from, to;
    QSet<int> kept;
    double hold;
  };
  // Fast and Bouncing keep the whole range, both ends included, each for its own time. A move to
  // the next page needs nothing kept, since neighbours are drawn anyway, and the style none keeps
  // nothing even over four pages.
  const Case cases[] = {
      {PageSwitchingStyle::fast, 0, 4, {0, 1, 2, 3, 4}, 0.35},
      {PageSwitchingStyle::bouncing, 0, 3, {0, 1, 2, 3}, 0.45},
      {PageSwitchingStyle::fast, 2, 3, {}, 0},
      {PageSwitchingStyle::none, 0, 4, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rawValue(c.style).toStdString() + " " + std::to_string(c.to));
    settings->setPageSwitchingStyle(c.style);
    openFolder(6);
    // The starting page is written directly; a request to get there would leave kept pages and a
    // transition of its own.
    grid->mutableState().folderCurrentPage = c.from;
    grid->switchCompactFolderPage(c.to, 6, true);
    EXPECT_EQ(page(), c.to);
    EXPECT_EQ(catalogue->currentFolderPage, c.to);
    EXPECT_EQ(grid->state().compactFolderExtraRenderedPages, c.kept);
    if (c.hold > 0) {
      // The two steps bracket the hold: for 0.35 s the set is still whole at 0.34 s and empty at
      // 0.36 s.
      backend.virtualClock().advance(c.hold - 0.01);
      EXPECT_EQ(grid->state().compactFolderExtraRenderedPages, c.kept);
      backend.virtualClock().advance(0.02);
      EXPECT_TRUE(grid->state().compactFolderExtraRenderedPages.isEmpty());
    }
    window->close();
    window.reset();
  }
}

// The requests are 0.1 s apart. At 0.25 s the first fade-out would have committed page 1, but the
// newer request has made it stale, so page 0 stays. At 0.35 s the second has had its full time and
// commits page 2.
TEST_F(CompactFolderPagingTest, SmoothEndsOnTheNewestOfTwoQuickRequests) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::smooth);
  openFolder(4);
  grid->switchCompactFolderPage(1, 4, false);
  backend.virtualClock().advance(0.1);
  grid->switchCompactFolderPage(2, 4, false);
  // This is the target value in the state, which drops to 0 at once while the drawn opacity fades
  // towards it.
  EXPECT_EQ(grid->state().folderPageCrossfadeOpacity, 0);
  backend.virtualClock().advance(0.15);
  EXPECT_EQ(page(), 0) << "the first request's completion is stale";
  backend.virtualClock().advance(0.1);
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(grid->state().folderPageCrossfadeOpacity, 1);
}

TEST_F(CompactFolderPagingTest, TheLayerPagerOnlyJumpsForDots) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::launchpad);
  openFolder(4);
  grid->switchCompactFolderPage(2, 4, false);
  EXPECT_FALSE(folderPager->activeSlide()) << "a request two pages away is refused without a dot";
  grid->switchCompactFolderPage(2, 4, true);
  ASSERT_TRUE(folderPager->activeSlide());
  EXPECT_EQ(folderPager->activeSlide()->target, 2);
  backend.virtualClock().advance(1.0);
  EXPECT_EQ(page(), 2);
}

// Page 0 is already shown, so there is nothing to switch. The rename must therefore end before the
// request is dropped as needless.
TEST_F(CompactFolderPagingTest, ARequestEndsARunningRenameEvenWhenItChangesNothing) {
  openFolder(3);
  catalogue->renamingAppId = folder.apps.first().id;
  grid->switchCompactFolderPage(0, 3, false);
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_EQ(page(), 0);
}

TEST_F(CompactFolderPagingTest, ARequestDuringAFolderSwitchWaitsForTheNeighbours) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  openFolder(5);
  PagedGridState& s = grid->mutableState();
  // These two fields put the grid in the middle of a folder switch. The start time has to be the
  // clock's current time, because the wait for the neighbours is measured from it.
  s.compactFolderSwitchNeighborsDeferred = true;
  s.compactFolderSwitchStartTime = kit::clock().mediaTime();
  grid->switchCompactFolderPage(1, 5, false);
  // Fast sets its page at once, so a page that is still 0 means the request is being held.
  EXPECT_EQ(page(), 0);
  backend.virtualClock().advance(0.33);
  EXPECT_FALSE(s.compactFolderSwitchNeighborsDeferred);
  EXPECT_EQ(page(), 1);
}

TEST_F(CompactFolderPagingTest, PostedRequestsPageTheShownFolderAndIgnoreBadInput) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  openFolder(3);
  struct Case {
    const char* name;
    QString notification;
    QVariant object;
    QVariantMap info;
    int from;
    int expected;
  };
  // The page-next and page-previous requests name their folder by a QUuid in the object. The same
  // id as text does not match.
  const QVariant own = QVariant::fromValue(folder.id);
  const QVariant other = QVariant::fromValue(QUuid::createUuid());
  // The two kinds of page number are treated differently: a landing on page 7 of 3 is brought back
  // to the last page, 2, while a page switch to 3 or -1 is ignored. An edge switch also needs a
  // running folder drag, which none of these cases has.
  const Case cases[] = {
      {"next", QStringLiteral("FolderPageNext"), own, {}, 0, 1},
      {"next wraps on the last page", QStringLiteral("FolderPageNext"), own, {}, 2, 0},
      {"previous wraps on the first page", QStringLiteral("FolderPagePrev"), own, {}, 0, 2},
      {"another folder's id", QStringLiteral("FolderPageNext"), other, {}, 0, 0},
      {"no object", QStringLiteral("FolderPageNext"), QVariant(), {}, 0, 0},
      {"the id as text", QStringLiteral("FolderPageNext"), QVariant(folder.id.toString()), {}, 0, 0},
      {"landed past the end shows the last page", GridNotification::folderDragLanded, {}, {{"page", 7}}, 0, 2},
      {"landed without a page", GridNotification::folderDragLanded, {}, {}, 1, 1},
      {"page switch", GridNotification::folderPageSwitch, {}, {{"page", 2}}, 0, 2},
      {"page switch past the count", GridNotification::folderPageSwitch, {}, {{"page", 3}}, 0, 0},
      {"page switch below 0", GridNotification::folderPageSwitch, {}, {{"page", -1}}, 1, 1},
      {"edge switch without a drag", GridNotification::folderDragEdgeSwitch, {}, {{"targetPage", 1}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page is set afresh for each case, so one case's result does not become the next one's
    // start.
    grid->mutableState().folderCurrentPage = c.from;
    post(c.notification, c.object, c.info);
    backend.virtualClock().advance(0.5);
    EXPECT_EQ(page(), c.expected);
  }
}

TEST_F(CompactFolderPagingTest, EdgeSwitchesDuringAFolderDragTakeOnlyValidTargets) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  openFolder(3);
  grid->mutableState().folderDragManager.setDragging(true);
  // The refused targets come first, so the page must still be 0 when the valid one arrives. The
  // text "1" is refused although a QVariant could convert it to a number.
  const std::pair<QVariant, int> cases[] = {{QVariant(-1), 0}, {QVariant(QStringLiteral("1")), 0}, {QVariant(1), 1}};
  for (const auto& [target, expected] : cases) {
    SCOPED_TRACE(target.toString().toStdString());
    // The page is checked without advancing the clock: an accepted edge switch takes effect while
    // the notification is being posted.
    post(GridNotification::folderDragEdgeSwitch, {}, {{QStringLiteral("targetPage"), target}});
    EXPECT_EQ(page(), expected);
  }
}

TEST_F(CompactFolderPagingTest, ASwipePastAForty5thOfTheWidthTurnsOnePageBothWaysAround) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  settings->setMouseDragAction(MouseDragAction::switchPages);
  openFolder(3, 3);
  const QSizeF geometry(600, 500);
  const LayoutInfo layout = grid->mainGridLayout(geometry);
  const QList<QList<AppInfo>> pages = grid->compactFolderPages();
  struct Case {
    double dx;
    int from;
    int expected;
  };
  // Starting low on the page, below every tile.
  for (const Case c : {Case{-14, 0, 1}, Case{-13, 0, 0}, Case{14, 0, 2}, Case{-14, 2, 0}}) {
    SCOPED_TRACE(c.dx);
    grid->mutableState().folderCurrentPage = c.from;
    const kit::DragValue value = tap(QPointF(300, 480), QPointF(c.dx, 0));
    // The change must come before the end, as in a real drag. It records whether the drag began on
    // empty space, and the end resets that record for the next drag.
    grid->compactFolderSwipeChanged(value, geometry, layout, 0, pages);
    EXPECT_EQ(grid->state().folderPageDragStartedOnEmptySpace, true);
    grid->compactFolderSwipeEnded(value, geometry, pages);
    EXPECT_EQ(page(), c.expected);
    EXPECT_FALSE(grid->state().folderPageDragStartedOnEmptySpace);
  }
  // A provisional page of a drag preview blocks the turn.
  grid->folderDragPreviewHasProvisionalPage = [] { return true; };
  grid->mutableState().folderCurrentPage = 0;
  // Forty points is three times the threshold, so only the provisional page can hold this swipe
  // back.
  const kit::DragValue value = tap(QPointF(300, 480), QPointF(-40, 0));
  grid->compactFolderSwipeChanged(value, geometry, layout, 0, pages);
  grid->compactFolderSwipeEnded(value, geometry, pages);
  EXPECT_EQ(page(), 0);
}

TEST_F(CompactFolderPagingTest, TheLayerPagerPreloadsTwoMorePagesOnEachSideOnceQuiet) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::launchpad);
  openFolder(10);
  EXPECT_EQ(grid->compactFolderPreloadReach(), 1);
  backend.virtualClock().advance(1.25);
  EXPECT_EQ(grid->compactFolderPreloadReach(), 3);
  // A reach of 3 adds pages 2 and 3 ahead of page 0. It does not wrap: page 9 is there as the
  // ordinary neighbour, while 7 and 8 stay undrawn.
  EXPECT_EQ(renderedBy(10), (std::set<int>{0, 1, 2, 3, 9}));
  // Closing stops it; the reach goes back to 1.
  grid->stopCompactFolderPreload();
  EXPECT_EQ(grid->compactFolderPreloadReach(), 1);
}

TEST_F(CompactFolderPagingTest, PreloadWaitsForADragAndNeverRunsForStripStyles) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::launchpad);
  openFolder(10);
  grid->mutableState().folderDragManager.setDragging(true);
  // Longer than the quiet time that is enough without a drag, so it is the drag that keeps the
  // reach at 1.
  backend.virtualClock().advance(2.0);
  EXPECT_EQ(grid->compactFolderPreloadReach(), 1);
  grid->mutableState().folderDragManager.setDragging(false);
  // Half a second after the drag ends is enough for the preload to go ahead.
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(grid->compactFolderPreloadReach(), 3);

  window->close();
  window.reset();
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  openFolder(10);
  // The token is read after opening. If it is unchanged later, no preload was started or stopped
  // in between, which the reach of 1 alone would not show.
  const int token = grid->state().compactFolderPreloadToken;
  backend.virtualClock().advance(2.0);
  EXPECT_EQ(grid->compactFolderPreloadReach(), 1);
  EXPECT_EQ(grid->state().compactFolderPreloadToken, token);
}

TEST_F(CompactFolderPagingTest, RemovingTheLastAppClosesTheFolderAndForgetsIt) {
  openFolder(1, 1);
  // The folder's only app goes, so the grid must leave the folder view and also drop the folder
  // from what it remembers for the next opening.
  grid->removeAppFromCompactFolder(folder.apps.first());
  EXPECT_FALSE(grid->state().showingFolderView);
  EXPECT_FALSE(grid->state().selectedFolder);
  EXPECT_FALSE(settings->lastSelectedFolderID());
  // A second manager on the same defaults reads what was really stored, not a value held in memory
  // by the fixture's settings.
  EXPECT_FALSE(SettingsManager(backend.standardUserDefaults()).wasInFolderView);
}

TEST_F(CompactFolderPagingTest, TheLaunchSlideMovesOnlyTheCurrentPageInCompactMode) {
  settings->setLaunchAnimationStyle(LaunchAnimationStyle::buildUp);
  openFolder(3);
  grid->triggerCompactFolderLaunchAnimation();
  // The page is placed 36 points off at once and then returns to 0, which it has reached after 0.3
  // s.
  EXPECT_EQ(grid->state().compactFolderEffects.launchSlideYOffset(), 36);
  backend.virtualClock().advance(0.3);
  EXPECT_EQ(grid->state().compactFolderEffects.launchSlideYOffset(), 0);
  // While an interactive gesture session is active, the trigger leaves the page at rest instead of
  // starting a second movement.
  settings->isInteractiveGestureSessionActive = true;
  grid->triggerCompactFolderLaunchAnimation();
  EXPECT_EQ(grid->state().compactFolderEffects.launchSlideYOffset(), 0);
}

TEST_F(CompactFolderPagingTest, OnlyTheCurrentPageFollowsTheWindowsEntranceInItsLaunchStyle) {
  openFolder(3);
  CompactFolderPagerView* pager = pagerView();
  ASSERT_NE(pager, nullptr);
  // This state is shared by the whole process, so each case has to clear its progress again before
  // the next case or test.
  GestureEntranceState& entrance = GestureEntranceState::shared();
  // The transform sits on the body that holds the tiles, so it is found as the superview of any
  // one tile.
  auto bodyOf = [&](int page) { return pager->pageContent(page)->tiles().begin()->second->superview(); };
  struct Case {
    const char* name;
    LaunchAnimationStyle style;
    int page;
    double progress;
    double yOffset;
    double scale;
  };
  // At progress 0.25, build-up still has three quarters of its way to go: 36 × 0.75 = 27 points.
  // At 0.5, growing has covered half of the way from 0.9 to 1, which gives 0.95.
  const Case cases[] = {
      {"build-up comes down from 36 points", LaunchAnimationStyle::buildUp, 0, 0.25, 27, 1},
      {"growing grows from 0.9", LaunchAnimationStyle::growing, 0, 0.5, 0, 0.95},
      {"a neighbour page stays at rest", LaunchAnimationStyle::buildUp, 1, 0.25, 0, 1},
      {"no entrance without its style", LaunchAnimationStyle::disabled, 0, 0.25, 0, 1},
      {"nor with the Launchpad entrance", LaunchAnimationStyle::launchpadEntrance, 0, 0.25, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setLaunchAnimationStyle(c.style);
    entrance.setProgress(c.progress);
    // Read without a layout pass or clock step, so the page must take its pose as soon as the
    // progress is set.
    const QTransform t = bodyOf(c.page)->layer()->transform();
    EXPECT_NEAR(t.m11(), c.scale, 1e-9);
    EXPECT_NEAR(t.m22(), c.scale, 1e-9);
    EXPECT_NEAR(t.dy(), c.yOffset, 1e-9);
    // The landing's end leaves the page in its resting pose.
    entrance.clearProgress();
    EXPECT_TRUE(bodyOf(c.page)->layer()->transform().isIdentity());
  }
}

TEST_F(CompactFolderPagingTest, TheRubberBandOffersTheCurrentPagesIconsWhereTheyAreDrawn) {
  openFolder(2, 3);
  MainGridPagingServices& seams = grid->pagingServices();
  struct Band {
    QString owner;
    std::optional<QUuid> scope;
    QList<std::pair<QUuid, QRectF>> frames;
    kit::DragValue value;
  };
  std::vector<Band> bands;
  int ends = 0;
  seams.updateCompactFolderBandSelection = [&](const QString& owner, const std::optional<QUuid>& scope,
                                               const QList<std::pair<QUuid, QRectF>>& frames,
                                               const kit::DragValue& value) {
    bands.push_back({owner, scope, frames, value});
  };
  seams.endBandSelection = [&] { ++ends; };
  CompactFolderPagerView* pager = pagerView();
  ASSERT_NE(pager, nullptr);
  const QSizeF size = pager->bounds().size();
  // From empty space low on the page, up and to the right.
  const QPointF start(size.width() / 2, size.height() * 0.9);
  // The click takes window coordinates, so the starting point is converted out of the pager's
  // space. The band must later report it in the pager's space again.
  click(pager->convertPointTo(start, nullptr), QPointF(40, -30));
  // The callbacks refer to local variables of this test while the grid outlives them, so they are
  // removed before the test can return early or end.
  seams = MainGridPagingServices{};
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(ends, 1);
  const Band& band = bands.back();
  EXPECT_EQ(band.owner, QStringLiteral("compactFolder"));
  EXPECT_EQ(band.scope, folder.id);
  EXPECT_NEAR(band.value.startLocation.x(), start.x(), 1e-6);
  EXPECT_NEAR(band.value.startLocation.y(), start.y(), 1e-6);
  // The folder has 24 apps, but only the 21 of the current page are offered to the band.
  ASSERT_EQ(band.frames.size(), 21);
  // Each frame holds its tile's icon, in the band's (the pager's) space.
  for (int i : {0, 8, 20}) {
    SCOPED_TRACE(i);
    const auto& [id, frame] = band.frames[i];
    EXPECT_EQ(id, folder.apps[i].id);
    // A page keys its tiles by the letter i followed by the app's id without braces.
    FolderAppButton* shown = pager->pageContent(0)->tiles().at(QStringLiteral("i") + id.toString(QUuid::WithoutBraces)).get();
    const QRectF drawn = shown->convertRectTo(shown->bounds(), pager);
    // The icon takes up only part of its tile, so the horizontal centre and the top edge are
    // compared, not the whole rectangle.
    EXPECT_NEAR(frame.center().x(), drawn.center().x(), 0.5);
    EXPECT_NEAR(frame.top(), drawn.top(), 0.5);
  }
}

TEST_F(CompactFolderPagingTest, TheFolderFadesWithTheGridInItsOwnTimeWhileTheDotsStay) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::smooth);
  openFolder(3);
  CompactFolderPagerView* pager = pagerView();
  ASSERT_NE(pager, nullptr);
  ASSERT_NE(pager->dots(), nullptr);
  // The pages lie under the fade layer and the dots beside it, so fading that layer cannot dim the
  // dots.
  EXPECT_FALSE(pager->dots()->isDescendantOf(pager->fadeLayer()));
  EXPECT_TRUE(pager->content()->isDescendantOf(pager->fadeLayer()));
  // The presentation value is the one on screen at this moment of the animation; the layer's own
  // value may already be the final one.
  auto shown = [](kit::View* view) { return view->layer()->presentation().opacity; };

  grid->mutableState().mainGridOpacity = 0.4;
  // Writing the opacity into the state does not reach the pager by itself here, so it is told to
  // follow. It starts from the opacity it shows, which is why 1 is still read right after.
  pager->followGridOpacity();
  EXPECT_DOUBLE_EQ(shown(pager->fadeLayer()), 1);
  backend.virtualClock().advance(0.075);
  EXPECT_GT(shown(pager->fadeLayer()), 0.4);
  EXPECT_LT(shown(pager->fadeLayer()), 1);
  // 0.155 s after the start the fade is over, and it was still between both values at 0.075 s.
  backend.virtualClock().advance(0.08);
  EXPECT_DOUBLE_EQ(shown(pager->fadeLayer()), 0.4);

  // The Smooth crossfade fades the pages under it without touching the grid's share.
  grid->switchCompactFolderPage(1, 3, false);
  // By now the old page has faded out and the new one has not begun to appear. The two opacities
  // sit on different layers and multiply: the pages show at 0 × 0.4, while the grid's share stays
  // 0.4.
  backend.virtualClock().advance(0.18);
  EXPECT_DOUBLE_EQ(shown(pager->content()), 0);
  EXPECT_DOUBLE_EQ(shown(pager->fadeLayer()), 0.4);
  EXPECT_DOUBLE_EQ(shown(pager->dots()), 1);
  backend.virtualClock().advance(0.3);
  EXPECT_EQ(page(), 1);
  EXPECT_DOUBLE_EQ(shown(pager->content()), 1);
}

TEST_F(CompactFolderPagingTest, AFolderSwitchedAwayFromShowsItsPageWhereItStoodWhileItLeaves) {
  settings->setCompactFoldersAnimation(true);
  settings->setUnifiedFoldersBar(true);
  openFolder(3);
  Folder other;
  other.id = QUuid::createUuid();
  other.name = QStringLiteral("Games");
  for (int i = 0; i < 4; ++i) other.apps << tile(QStringLiteral("Game %1").arg(i));
  // Both folders must be in the catalogue, since the bar switches from one to the other and the
  // leaving page is still drawn from the first.
  catalogue->setFolders({folder, other});
  grid->switchCompactFolderPage(1, 3, true);
  // The page change has to be over before the positions are taken, or they would be those of a
  // moving strip.
  backend.virtualClock().advance(1.0);
  ASSERT_EQ(page(), 1);
  // A keyboard selection on the leaving page is not drawn on it.
  grid->mutableState().selectedAppIndex = 22;
  FolderAppButton* before = pagerView()->pageContent(1)->tiles().begin()->second.get();
  std::map<QUuid, QPointF> stood;
  // The centres are recorded in window coordinates before the switch. The leaving tiles are new
  // views in another slot, so only the app's id and its place in the window can be compared.
  for (const auto& [identity, t] : pagerView()->pageContent(1)->tiles()) {
    stood[t->config().app.id] = t->convertPointTo(t->bounds().center(), nullptr);
  }
  ASSERT_NE(before, nullptr);

  grid->selectFolderFromBar(other);
  ASSERT_EQ(grid->state().compactFolderSwitchOutgoingFolderId, folder.id);
  kit::View* slot = grid->compactFolderOutgoingSlot();
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->subviews().size(), 1u);
  auto* leaving = dynamic_cast<OutgoingFolderPageView*>(slot->subviews().front().get());
  ASSERT_NE(leaving, nullptr);
  // The switch opens the other folder, but the leaving view must remember page 1 of the old one.
  EXPECT_EQ(leaving->pageIndex(), 1);
  ASSERT_EQ(leaving->tiles().size(), 21u);
  for (int i = 0; i < 21; ++i) {
    SCOPED_TRACE(i);
    const FolderAppButton& t = *leaving->tiles()[i];
    // appIndex counts through the whole folder and slotIndex within the page: the first tile here
    // is app 1 × 21 + 0 = 21 in slot 0.
    EXPECT_EQ(t.config().app.id, folder.apps[21 + i].id);
    EXPECT_EQ(t.config().appIndex, 21 + i);
    EXPECT_EQ(t.config().slotIndex, i);
    EXPECT_FALSE(t.config().isSelected);
    // The leaving page is drawn as a current one, with its tiles at full detail, so that nothing
    // in its look changes as the switch starts.
    EXPECT_TRUE(t.config().isOnCurrentPage);
    EXPECT_FALSE(t.config().deferHeavyInteractions);
    // The leaving tiles belong to this grid: they never reach for the process-wide catalogue.
    EXPECT_EQ(&t.environment().appManager(), catalogue.get());
    EXPECT_EQ(&t.environment().settingsManager(), settings.get());
    const QPointF at = t.convertPointTo(t.bounds().center(), nullptr);
    EXPECT_NEAR(at.x(), stood[t.config().app.id].x(), 0.5);
    EXPECT_NEAR(at.y(), stood[t.config().app.id].y(), 0.5);
  }
  EXPECT_EQ(leaving->hitTest(leaving->tiles()[0]->frame().center()), nullptr) << "the leaving page takes no clicks";

  // When the incoming folder has settled the leaving page is gone.
  backend.virtualClock().advance(1.0);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
  EXPECT_EQ(grid->compactFolderOutgoingSlot(), nullptr);

  // A page before the first is the first; a page past the last shows nothing.
  const QSizeF size = grid->compactFolderStack()->bounds().size();
  // Page 2 begins at app 2 × 21 = 42. For page 7 there is still a view, only without tiles, so
  // callers need not handle null.
  for (const auto& [index, first, count] : {std::tuple(-1, 0, 21), std::tuple(2, 42, 21), std::tuple(7, 0, 0)}) {
    SCOPED_TRACE(index);
    auto view = std::dynamic_pointer_cast<OutgoingFolderPageView>(grid->outgoingFolderPage(size, folder.id, index));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(static_cast<int>(view->tiles().size()), count);
    if (count) {
      EXPECT_EQ(view->tiles().front()->config().appIndex, first);
    }
  }
}

TEST_F(CompactFolderPagingTest, TilesThatStayReflowToTheirNewCellsInTheDragsTime) {
  struct Case {
    const char* name;
    bool dragging;
    bool previewLive;
    double duration;  // 0: at once
  };
  // The two flags choose the time: neither gives 0.2 s, a drag alone moves the tiles at once, and
  // a drag with a live preview gives 0.26 s.
  const Case cases[] = {
      {"after a removal", false, false, 0.2},
      {"during a folder drag without a preview", true, false, 0},
      {"while a drag preview reflows the page", true, true, 0.26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (window) window->close();  // each case in a fresh grid and folder
    // openFolder appends to the same folder value, so without this the second case would have ten
    // apps instead of five.
    folder.apps.clear();
    openFolder(1, 5);
    CompactFolderPagerView* pager = pagerView();
    ASSERT_NE(pager, nullptr);
    // Both conditions are in place before the removal, because the duration is chosen when the
    // pages update.
    grid->mutableState().folderDragManager.setDragging(c.dragging);
    grid->folderDragPreviewHoldsOriginalLayout = [&c] { return c.previewLive; };
    // The lookup goes through the fixture's own copy of the folder. The catalogue's removal leaves
    // that copy as it was, so the indexes keep naming the same apps.
    auto tileOf = [&](int app) {
      return pager->pageContent(0)->tiles().at(QStringLiteral("i") + folder.apps[app].id.toString(QUuid::WithoutBraces));
    };
    const QRectF second = tileOf(1)->frame();
    // Holding the tile itself shows that the same view moves over, rather than being replaced by a
    // new one in the second cell.
    const std::shared_ptr<FolderAppButton> third = tileOf(2);
    const QRectF from = third->frame();
    // Works out the left edge on screen: the layer's position is its anchor point, so the part of
    // the width left of the anchor is taken off. With position 250, width 100 and anchor 0.5 the
    // edge is at 200.
    auto shownX = [&] {
      const kit::LayerValues v = third->layer()->presentation();
      return v.position.x() - v.bounds.width() * v.anchorPoint.x();
    };
    catalogue->removeAppFromFolder(folder.apps[1], folder.id, true);
    // The removal changes the catalogue, and this call makes the grid lay out the pages again at
    // once. The frame is then the new cell already, while the presentation still shows the way
    // there.
    grid->compactFolderPagingDidChange();
    EXPECT_EQ(third->frame(), second) << "the third tile takes the second cell";
    if (c.duration == 0) {
      EXPECT_DOUBLE_EQ(shownX(), second.x());
    } else {
      EXPECT_DOUBLE_EQ(shownX(), from.x());
      backend.virtualClock().advance(c.duration / 2);
      EXPECT_LT(shownX(), from.x());
      EXPECT_GT(shownX(), second.x());
      // For 0.2 s the checks fall at 0.1, 0.17 and 0.21 s. The middle one rules out a shorter
      // animation and the last one a longer one.
      backend.virtualClock().advance(c.duration / 2 - 0.03);
      EXPECT_GT(shownX(), second.x() + 0.5) << "still on its way shortly before the end";
      backend.virtualClock().advance(0.04);
      EXPECT_DOUBLE_EQ(shownX(), second.x());
    }
    grid->mutableState().folderDragManager.setDragging(false);
  }
}

}  // namespace

namespace {

// The grid goes while something still holds its folder pager: the pager lets go of the grid as
// the grid goes, so the folder's page requests and the pager's own end no longer reach it.
TEST_F(CompactFolderPagingTest, APagerThatOutlivesItsGridNoLongerReachesIt) {
  openFolder(3);
  ASSERT_TRUE(pagerView());
  // This strong reference keeps the pager alive past its grid, the situation to be tested.
  const kit::ViewPtr held = pagerView()->shared_from_this();
  const CompactFolderPageView* page = pagerView()->pageContent(grid->state().folderCurrentPage);
  ASSERT_TRUE(page && !page->tiles().empty());
  // Weak references watch the tile and the grid without prolonging their lives.
  const std::weak_ptr<kit::View> tile = page->tiles().begin()->second;
  const std::weak_ptr<kit::View> gone = grid;
  grid->removeFromSuperview();
  // The superview, the window and the fixture can each keep the grid alive, so all three let go of
  // it.
  window->close();
  window.reset();
  grid.reset();
  // Without this the rest would prove nothing: a grid that is still alive could answer the request
  // normally.
  ASSERT_TRUE(gone.expired());
  EXPECT_FALSE(held->superview());
  EXPECT_TRUE(tile.expired()) << "the pages' tiles went with the grid they call into";
  // The folder's own id makes this a request that an open folder would accept. The clock then runs
  // any work still waiting; the test passes when neither step reaches into the grid that is gone.
  post(QStringLiteral("FolderPageNext"), QVariant::fromValue(folder.id));
  backend.virtualClock().advance(1);
}

}  // namespace
