// The open folder as the folder pager's host: which slides it accepts, how a landing commits,
// the neighbouring pages it builds ring by ring, and the reports that drive that preloading.

#include "folder_life_fixture.h"
#include "folders/folder_launchpad_preload_hooks.h"

namespace folder_life_test {
namespace {

class FolderPagerHostTest : public FolderLifeTest {
 protected:
  int appsFor(int pages) const { return 7 * settings->normalModeRows() * (pages - 1) + 1; }

  FolderDetailView& openFolder(int pages, PageSwitchingStyle style = PageSwitchingStyle::launchpad) {
    settings->setPageSwitchingStyle(style);
    show(ViewOptions().fromTile(), appsFor(pages));
    place();
    advance(1.0);
    EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
    EXPECT_FALSE(view->deferHeavyFolderIconWork);
    view->attachFolderPager();
    return *view;
  }
};

TEST_F(FolderPagerHostTest, RefusedSlidesPutThePagerBackAtRest) {
  struct Case {
    const char* name;
    int pages;
    PageSwitchingStyle style;
    int target;
    bool closing;
  };
  const Case cases[] = {
      {"the current page", 3, PageSwitchingStyle::launchpad, 0, false},
      {"past the pages", 3, PageSwitchingStyle::launchpad, 3, false},
      {"below the pages", 3, PageSwitchingStyle::launchpad, -1, false},
      {"a single page", 1, PageSwitchingStyle::launchpad, 1, false},
      {"another style", 3, PageSwitchingStyle::standard, 1, false},
      {"closing", 3, PageSwitchingStyle::launchpad, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFolder(c.pages, c.style);
    view->isClosing = c.closing;
    view->startPagerSlide(c.target, 1);
    EXPECT_FALSE(paging.pager->activeSlide());
    EXPECT_EQ(paging.pager->phase(), LaunchpadPager::Phase::idle);
    advance(1);
    EXPECT_EQ(view->currentPage, 0);
    view->isClosing = false;
    view->removeFromSuperview();
  }
}

TEST_F(FolderPagerHostTest, ASlideEndsStandardChangesAndLandsOnlyFromItsOwnPage) {
  openFolder(4);
  view->standardFolderPendingPage = 2;
  view->folderStandardJumpActive = true;
  const int jumpToken = view->folderStandardJumpToken;
  view->startPagerSlide(3, 1);  // not built yet: built for the slide, with the page shown
  EXPECT_FALSE(view->standardFolderPendingPage);
  EXPECT_FALSE(view->folderStandardJumpActive);
  EXPECT_GT(view->folderStandardJumpToken, jumpToken);
  EXPECT_TRUE(view->prebuiltFolderPages.contains(3));
  ASSERT_TRUE(paging.pager->activeSlide());

  // The page changed by other means before the landing: the landing is ignored.
  view->currentPage = 1;
  advance(1);
  EXPECT_EQ(view->currentPage, 1);

  view->landPagerSlide(1, 2);
  EXPECT_EQ(view->currentPage, 2);
  EXPECT_EQ(view->settledFolderPage, 2);
  EXPECT_EQ(catalogue->currentFolderPage, 2);
  EXPECT_TRUE(view->prebuiltFolderPages.contains(1));
  view->landPagerSlide(2, 9);  // past the pages
  EXPECT_EQ(view->currentPage, 2);
  // The pages built for slides go again once out of reach.
  advance(0.61);
  for (const int page : std::as_const(view->prebuiltFolderPages)) {
    EXPECT_LE(std::abs(page - view->currentPage), view->launchpadPreloadReach) << page;
  }
}

// A slide builds before it moves what its landing brings into reach, and the pages rendered when
// it starts stay built through the landing until a prune finds the pager at rest: paging back and
// forth faster than the reach grows builds no page mid-slide.
TEST_F(FolderPagerHostTest, ASlideBuildsItsLandingsNeighboursFirstAndDropsNothingOnLanding) {
  openFolder(5);
  view->allowAdjacentPagesDuringPaging = false;
  view->update();
  view->allowAdjacentPagesDuringPaging = true;
  view->update();  // the reach is 1 again and grows only after 0.5 s
  const auto built = [&] {
    QSet<int> pages;
    for (int page = 0; page < 5; ++page) {
      if (view->isPageBuilt(page)) pages.insert(page);
    }
    return pages;
  };
  ASSERT_EQ(built(), (QSet<int>{0, 1}));

  view->startPagerSlide(2, 1);  // by dot: starts on the next turn
  ASSERT_TRUE(paging.pager->activeSlide());
  EXPECT_EQ(view->currentPage, 0);
  EXPECT_EQ(built(), (QSet<int>{0, 1, 2, 3})) << "page 3 is in reach of the landing";
  advance(0.1);
  EXPECT_EQ(view->currentPage, 2);
  EXPECT_EQ(built(), (QSet<int>{0, 1, 2, 3})) << "page 0 is kept past the landing";

  view->startPagerSlide(1, -1);
  advance(0.1);
  EXPECT_EQ(view->currentPage, 1);
  EXPECT_EQ(built(), (QSet<int>{0, 1, 2, 3}));

  // At rest the prune keeps only what lies in reach.
  advance(3);
  for (const int page : std::as_const(view->prebuiltFolderPages)) {
    EXPECT_LE(std::abs(page - view->currentPage), view->launchpadPreloadReach) << page;
  }
}

TEST_F(FolderPagerHostTest, NeighbouringPagesGrowRingByRingWhileNothingMoves) {
  struct Case {
    const char* name;
    int pages;
    int page;
    QList<std::pair<double, int>> reachAt;  // seconds after adjacent pages were allowed
  };
  const Case cases[] = {
      {"five pages on the first", 5, 0, {{0.49, 1}, {0.51, 2}, {0.69, 2}, {0.71, 3}, {2.0, 3}}},
      {"three pages on the middle", 3, 1, {{0.51, 1}, {2.0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFolder(c.pages);
    view->setPageWithoutAnimation(c.page);
    view->allowAdjacentPagesDuringPaging = false;
    view->update();
    EXPECT_EQ(view->launchpadPreloadReach, 1);
    view->allowAdjacentPagesDuringPaging = true;
    view->update();
    double elapsed = 0;
    for (const auto& [at, reach] : c.reachAt) {
      advance(at - elapsed);
      elapsed = at;
      EXPECT_EQ(view->launchpadPreloadReach, reach) << at;
    }
    view->removeFromSuperview();
  }
}

TEST_F(FolderPagerHostTest, APreloadStepWaitsOutHeavyIconWorkAndDiesWithTheClose) {
  openFolder(5);
  view->deferHeavyFolderIconWork = true;
  view->allowAdjacentPagesDuringPaging = false;
  view->update();
  view->allowAdjacentPagesDuringPaging = true;
  view->update();
  advance(0.51 + 0.25 * 2);
  EXPECT_EQ(view->launchpadPreloadReach, 1);
  view->deferHeavyFolderIconWork = false;
  advance(0.25);
  EXPECT_EQ(view->launchpadPreloadReach, 2);
  view->closeFolder();
  advance(1);
  EXPECT_EQ(view->launchpadPreloadReach, 2);
}

TEST(FolderLaunchpadPreloadHooksTest, ReportsChangesButNeverTheFirstValues) {
  using Change = FolderLaunchpadPreloadHooks::Change;
  FolderLaunchpadPreloadHooks hooks;
  QList<Change> seen;
  hooks.onChange = [&](Change change) { seen << change; };
  struct Step {
    bool allowed;
    int page;
    bool closing;
    QList<Change> reports;
  };
  const Step steps[] = {
      {true, 0, false, {}},
      {false, 0, false, {Change::adjacentPagesAllowed(false)}},
      {true, 1, false, {Change::adjacentPagesAllowed(true), Change::pageChanged()}},
      {true, 0, false, {Change::pageChanged()}},
      {true, 0, true, {Change::closing()}},
      {true, 0, false, {}},
  };
  for (const Step& s : steps) {
    seen.clear();
    hooks.observe(s.allowed, s.page, s.closing);
    EXPECT_EQ(seen, s.reports) << s.allowed << " " << s.page << " " << s.closing;
  }
  EXPECT_FALSE(Change::adjacentPagesAllowed(true) == Change::adjacentPagesAllowed(false));
}

}  // namespace
}  // namespace folder_life_test
