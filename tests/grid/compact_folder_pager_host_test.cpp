// The compact folder's layer pager host: refusals, the pages kept for a slide, and landings that
// find the folder closed or switched.

#include "main_grid_paging_fixture.h"

#include "grid/compact_folder_pager_host.h"

namespace {

// Puts a folder pager host between a pager with its layer view and a grid made of plain fields.
// The closures in the constructor read and write those fields, so a test changes the folder, page
// or style by assignment. A slide starts through the pager or straight through the host, and its
// landing writes the page and kept set back once the clock has moved on.
class CompactFolderPagerHostTest : public MainGridPagingFixture {
 protected:
  CompactFolderPagerHostTest() {
    access.selectedFolderId = [this] { return folderId; };
    access.folderCurrentPage = [this] { return folderPage; };
    access.setFolderCurrentPage = [this](int page) { folderPage = page; };
    access.compactFolderPageCount = [this] { return folderPages; };
    access.usesLaunchpadStylePaging = [this] { return layerPaging; };
    access.standardTransitionActive = [this] { return standardRunning; };
    access.endStandardTransitions = [this] { standardRunning = false; };
    // The rule has no wrap-around: from page 0, page 1 counts as built and page 2 does not.
    access.isCompactFolderPageRendered = [this](int page, int) { return std::abs(page - folderPage) <= 1; };
    access.extraRenderedPages = [this] { return kept; };
    // The hold is only recorded. Nothing here empties the kept set after that time, so a test sees
    // the last set handed over.
    access.setExtraRenderedPages = [this](const QSet<int>& pages, double hold) {
      kept = pages;
      keptHold = hold;
    };
    folderHost = std::make_unique<CompactFolderPagerHost>(access, pager.get(), catalogue.get());
    folderHost->install(600);
    view = std::make_shared<LaunchpadLayerPagingView>(std::make_shared<kit::View>(), pacer.get());
    view->setFrame(QRectF(0, 0, 600, 400));
    view->setPageWidth(600);
    view->setPageCount(folderPages);
    view->layoutSubtreeIfNeeded();
    pager->setLayerView(view);
  }

  std::optional<QUuid> folderId = QUuid::createUuid();
  int folderPage = 0;
  int folderPages = 4;
  bool layerPaging = true;
  bool standardRunning = false;
  QSet<int> kept;
  double keptHold = 0;
  CompactFolderPagingAccess access;
  std::unique_ptr<CompactFolderPagerHost> folderHost;
  std::shared_ptr<LaunchpadLayerPagingView> view;
};

TEST_F(CompactFolderPagerHostTest, ASlideOverTwoPagesKeepsItsEndsRenderedAfterLanding) {
  standardRunning = true;
  pager->requestSlide(2, +1);
  EXPECT_FALSE(standardRunning) << "a running Standard transition ends at once";
  EXPECT_EQ(kept, QSet<int>{2}) << "the target was not built yet";
  advance(0.6);
  EXPECT_EQ(folderPage, 2);
  EXPECT_EQ(catalogue->currentFolderPage, 2);
  // Both ends stay, so page 0, two pages from the new current page and outside the rendered rule,
  // is still drawn.
  EXPECT_EQ(kept, (QSet<int>{0, 2}));
  EXPECT_DOUBLE_EQ(keptHold, 0.9);
}

TEST_F(CompactFolderPagerHostTest, ClosingTheFolderDuringASlideLeavesThePageAsItWas) {
  pager->requestSlide(1, +1);
  folderId.reset();
  advance(0.6);
  EXPECT_EQ(folderPage, 0);

  folderId = QUuid::createUuid();
  pager->requestSlide(1, +1);
  // A folder is selected again when the slide lands, but not the one it began in, so the landing
  // must compare ids.
  folderId = QUuid::createUuid();  // another folder now
  advance(0.6);
  EXPECT_EQ(folderPage, 0);
}

TEST_F(CompactFolderPagerHostTest, TargetsItCannotShowSendThePagerBackToRest) {
  // With page 0 current and four pages, -1 lies before the first, 0 is already shown and 4 is one
  // past the last index, 3.
  for (const int target : {-1, 0, 4}) {
    folderHost->startSlide(target, +1);
    EXPECT_FALSE(pager->activeSlide()) << target;
  }
  // Page 1 is a valid target from page 0, so only the switched-off layer paging can refuse it.
  layerPaging = false;
  folderHost->startSlide(1, +1);
  EXPECT_FALSE(pager->activeSlide());
  layerPaging = true;
  folderId.reset();
  EXPECT_EQ(folderHost->pageCount(), 0) << "no folder selected";
  folderHost->startSlide(1, +1);
  EXPECT_FALSE(pager->activeSlide());
}

}  // namespace
