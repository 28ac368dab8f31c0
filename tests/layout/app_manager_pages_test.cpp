// The catalogue's page arithmetic: page size, the tiles of one page and keeping the current page
// on a page that exists and shows tiles.

#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layout_test;

namespace {

// Drives one catalogue through its page functions: it changes the row count and mode, cuts 40
// tiles into pages, and moves the current page to positions that may no longer be valid. The clamp
// test listens to the page state's change signal, so it checks the pages passed through as well as
// the final one.
class AppManagerPagesTest : public CatalogueFixture {};

TEST_F(AppManagerPagesTest, PageSizeFollowsModeAndRows) {
  EXPECT_EQ(catalogue->pageSize(), 35);
  rows = 7;
  EXPECT_EQ(catalogue->pageSize(), 49);
  compact = true;
  EXPECT_EQ(catalogue->pageSize(), 21);
}

TEST_F(AppManagerPagesTest, AppsOnPageOutsideThePagesIsEmpty) {
  catalogue->setApps(numberedTiles(40));
  catalogue->rebuildPages();
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{35, 5}));
  EXPECT_EQ(pathsOf(catalogue->appsOnPage(1)), pathsOf(numberedTiles(40).mid(35)));
  EXPECT_TRUE(catalogue->appsOnPage(-1).isEmpty());
  EXPECT_TRUE(catalogue->appsOnPage(2).isEmpty());
}

struct ClampCase {
  const char* label;
  QList<int> pageSizes;
  int current;
  QList<int> steps;  // every value the page state announces, in order
};

TEST_F(AppManagerPagesTest, ClampCurrentPageStepsOntoAPageWithTiles) {
  // With sizes 0, 0, 3 and current page 1, the clamp first goes back to page 0; that is empty too,
  // so it jumps to page 2, and both moves are announced.
  const ClampCase cases[] = {
      {"past the end: the last page", {21, 21, 5}, 7, {2}},
      {"no pages: page 0", {}, 3, {0}},
      {"empty pages: back one, then the last page with tiles", {0, 0, 3}, 1, {0, 2}},
      {"an empty last page: back one", {21, 0}, 1, {0}},
      {"every page empty: stays", {0, 0}, 0, {}},
      {"a valid page: unchanged", {21, 5}, 1, {}},
  };
  for (const auto& c : cases) {
    QList<QList<AppInfo>> pages;
    for (int size : c.pageSizes) pages.append(numberedTiles(size));
    catalogue->setPages(pages);
    catalogue->pageState().setCurrentPage(c.current);
    QList<int> steps;
    // Connected only after the pages and the starting position are set, so the list holds nothing
    // but the clamp's own announcements.
    const auto connection = QObject::connect(&catalogue->pageState(), &AppManagerPageState::currentPageChanged,
                                             [&](int page) { steps.append(page); });
    catalogue->clampCurrentPage();
    // The lambda refers to this round's list, so it must be disconnected before the list goes out
    // of scope.
    QObject::disconnect(connection);
    EXPECT_EQ(steps, c.steps) << c.label;
  }
}

}  // namespace
