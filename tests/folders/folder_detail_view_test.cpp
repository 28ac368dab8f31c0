/*
 * Checks the state a folder view holds from its construction and the delayed work tied to its
 * lifetime, without waiting for an opening to play. Each view comes from `open`, which also keeps
 * it in `view`, where the next call replaces it. The tests then read or set its fields directly
 * and move a virtual clock when something is timed. The last test needs no view and watches the
 * drag state alone.
 */
#include "folders/folder_view_fixture.h"

#include "kit/main_queue.h"

namespace {

using namespace folder_view_test;

// The apps are split in order into pages of 35, so 38 apps give pages of 35 and 3. The view starts
// hidden, with its grid unbuilt and heavy icon work put off, until the opening turns these on.
TEST_F(FolderViewTest, ConstructionTakesTheVisibleAppsAndTheirPages) {
  FolderDetailView& v = open(addFolder(apps(38)));
  ASSERT_EQ(v.cachedFolderApps.size(), 38);
  ASSERT_EQ(v.cachedPages.size(), 2);  // 35 a page with 5 rows
  EXPECT_EQ(v.cachedPages[0].size(), 35);
  EXPECT_EQ(v.cachedPages[1].size(), 3);
  EXPECT_EQ(v.currentPage, 0);
  EXPECT_FALSE(v.isVisible);
  EXPECT_TRUE(v.suppressInitialGridAnimations);
  EXPECT_TRUE(v.deferHeavyFolderIconWork);
  EXPECT_FALSE(v.renderFolderGridContent);

  const QList<AppInfo> all = apps(4);
  // Apps are hidden by path and removed before the pages are cut, so the remaining two move up and
  // keep their order.
  catalogue->setHiddenApps({all[0].path, all[2].path});
  FolderDetailView& partlyHidden = open(addFolder(all));
  ASSERT_EQ(partlyHidden.cachedFolderApps.size(), 2);
  EXPECT_EQ(partlyHidden.cachedFolderApps[0].name, QStringLiteral("App1"));
  EXPECT_EQ(partlyHidden.cachedFolderApps[1].name, QStringLiteral("App3"));
  ASSERT_EQ(partlyHidden.cachedPages.size(), 1);
  EXPECT_EQ(partlyHidden.cachedPages[0].size(), 2);
}

// With no visible apps the page list is empty, not a list holding one empty page, so code that
// indexes the current page must check first.
TEST_F(FolderViewTest, AFolderWithEveryAppHiddenOrGoneHasNoPages) {
  const QList<AppInfo> all = apps(3);
  catalogue->setHiddenApps({all[0].path, all[1].path, all[2].path});
  FolderDetailView& hidden = open(addFolder(all));
  EXPECT_TRUE(hidden.cachedFolderApps.isEmpty());
  EXPECT_TRUE(hidden.cachedPages.isEmpty());

  Folder gone;
  gone.id = QUuid::createUuid();
  gone.apps = apps(2);  // the copy has apps, the catalogue does not know the folder
  FolderDetailView& unknown = open(gone);
  EXPECT_TRUE(unknown.cachedFolderApps.isEmpty());
  EXPECT_TRUE(unknown.cachedPages.isEmpty());
}

TEST_F(FolderViewTest, DragDropModeIsTakenAtConstruction) {
  bool active = true;
  services.isDragDropModeActive = [&] { return active; };
  // The folder is made once and opened twice, so only the service's answer differs between the two
  // views.
  const Folder f = addFolder(apps(2));
  EXPECT_TRUE(open(f).isDragDropModeActive);
  active = false;
  EXPECT_TRUE(view->isDragDropModeActive);  // a mirror, not a live read
  EXPECT_FALSE(open(f).isDragDropModeActive);
}

// A target counts only while its own transition is active. A jump goes before a wrap, so targets 3
// and 2 give 3. A jump without a target falls through to the wrap, and with no usable target the
// current page is returned.
TEST_F(FolderViewTest, DisplayedPageIsTheDestinationOfAStandardTransition) {
  struct Case {
    bool jump;
    std::optional<int> jumpTo;
    bool wrap;
    std::optional<int> wrapTo;
    int expected;
  };
  FolderDetailView& v = open(addFolder(apps(2)));
  v.currentPage = 0;
  for (const Case& c : {Case{true, 3, false, std::nullopt, 3}, Case{false, 3, true, 0, 0},
                        Case{true, std::nullopt, true, 2, 2}, Case{true, 3, true, 2, 3},
                        Case{false, 3, false, 2, 0}, Case{false, std::nullopt, true, std::nullopt, 0}}) {
    v.folderStandardJumpActive = c.jump;
    v.folderStandardJumpToPage = c.jumpTo;
    v.folderStandardWrapFadeActive = c.wrap;
    v.folderStandardWrapFadeToPage = c.wrapTo;
    EXPECT_EQ(v.displayedPage(), c.expected);
  }
}

TEST_F(FolderViewTest, ResettingAWheelBurstCancelsItsCommit) {
  FolderDetailView& v = open(addFolder(apps(2)));
  int commits = 0;
  v.scrollInput.wheelBurstActive = true;
  v.scrollInput.wheelBurstX = 12;
  v.scrollInput.wheelBurstY = -3;
  v.scrollInput.wheelBurstCommitWorkItem =
      v.later(FolderScrollInputState::wheelBurstCommitDelay, [&] { ++commits; });
  v.scrollInput.resetWheelBurst();
  backend.virtualClock().advance(1);
  EXPECT_EQ(commits, 0);
  EXPECT_FALSE(v.scrollInput.wheelBurstActive);
  EXPECT_EQ(v.scrollInput.wheelBurstX, 0);
  EXPECT_EQ(v.scrollInput.wheelBurstY, 0);
  EXPECT_FALSE(v.scrollInput.wheelBurstCommitWorkItem);
}

// Both delayed calls belong to the view, so destroying it drops them. The reference `v` dangles
// after the reset and must not be used again.
TEST_F(FolderViewTest, DelayedWorkEndsWithTheView) {
  FolderDetailView& v = open(addFolder(apps(2)));
  int runs = 0;
  v.later(0.2, [&] { ++runs; });
  v.nextTurn([&] { ++runs; });
  view.reset();
  backend.virtualClock().advance(1);
  EXPECT_EQ(runs, 0);
}

// The repeated true is no change, so the drag flag and the app id count once each and give 2.
// After removal by token, a real change is no longer reported.
TEST(FolderDragManagerTest, ObserversSeeChangesOnly) {
  FolderDragManager m;
  int changes = 0;
  const int token = m.observe([&] { ++changes; });
  m.setDragging(true);
  m.setDragging(true);
  m.setDraggedAppId(QUuid::createUuid());
  EXPECT_EQ(changes, 2);
  m.removeObserver(token);
  m.setDragging(false);
  EXPECT_EQ(changes, 2);
}

}  // namespace
