// The compact window's folder presentation: presenting, switching between two open folders with
// the slide, and the two ways of closing, with what they leave in the stored state.

#include "paged_grid_fixture.h"

#include "grid/grid_notifications.h"
#include "kit/notification_center.h"
#include "kit/user_defaults.h"

using namespace paged_grid_test;

namespace {

// Drives a compact grid through presenting, switching and closing folders, and reads the outcome
// from the grid's state, the layers' presentation values and the stored settings. The fixture
// stores three folders in bar order and showCompact swaps in factories that log each view they are
// asked for. Time moves only when a test advances the virtual clock, so a slide can be examined at
// its start, part way and after its spring. Each test calls showCompact before it uses the grid,
// and then presents a folder, since a slide needs one to leave.
class CompactFolderSwitchTest : public PagedGridViewTest {
 protected:
  CompactFolderSwitchTest() {
    settings->setCompactMode(true);
    settings->setCompactFoldersAnimation(true);
    settings->setUnifiedFoldersBar(true);
    // The count runs on across the folders, so the tiles are In 0 to In 8 and no two folders share
    // a tile name: Games holds In 3, In 4 and In 5.
    int n = 0;
    for (const char* name : {"Work", "Games", "Tools"}) {
      Folder f;
      f.id = QUuid::createUuid();
      f.name = QString::fromLatin1(name);
      for (int i = 0; i < 3; ++i) f.apps << tile(QStringLiteral("In %1").arg(n++));
      folders << f;
    }
    // This order is the bar's order, and it decides the direction of a slide: going from Tools to
    // Work enters from the left, from Work to Games from the right.
    catalogue->setFolders(folders);
  }

  // The compact grid whose folder pager and outgoing page are plain views the test records.
  PagedGridView& showCompact() {
    // The grid is created here, so its services can be replaced only afterwards, and must be
    // before a folder is presented.
    show({21, 21}, QSizeF(763, 632));
    grid->services().makeCompactFolderPager = [this](const Folder& f, QSizeF) {
      made << QStringLiteral("pager ") + f.name;
      return std::make_shared<kit::View>();
    };
    grid->services().makeCompactFolderPage = [this](const Folder& f, int page, QSizeF) {
      made << QStringLiteral("page %1 %2").arg(f.name).arg(page);
      return std::make_shared<kit::View>();
    };
    // Folder changes animate from the first turn after the grid first shows.
    backend.virtualClock().advance(0);
    return *grid;
  }

  // Where a slot is drawn now, and how opaque.
  static double shownX(const kit::View* slot) {
    // The presentation values are those of the running animation, not its target. The position is
    // that of the anchor point, so the left edge lies a share of the width before it: width 763,
    // anchor 0.5 and position 381.5 give 0.
    const kit::LayerValues v = slot->layer()->presentation();
    return v.position.x() - v.bounds.width() * v.anchorPoint.x();
  }
  static double shownOpacity(const kit::View* slot) { return slot->layer()->presentation().opacity; }

  // The tests step to just before or just past this duration, so the two spring parameters have to
  // agree with those of the grid's slide.
  static double springDuration() { return PageAnimation::responseSpring(0.36, 0.78).duration; }

  QList<Folder> folders;
  // Factory calls in the order they came. Tests clear it after the first presentation, so that
  // what remains belongs to the switch.
  QStringList made;
};

TEST_F(CompactFolderSwitchTest, SwitchingToAFolderEarlierInTheBarSlidesItInFromTheLeft) {
  showCompact();
  grid->presentFolderView(folders[2]);
  // A page other than 0 makes two results visible: the outgoing view keeps page 1 while the new
  // folder starts at 0.
  grid->mutableState().folderCurrentPage = 1;
  // All offsets below are shares of this width: the incoming pager starts at -0.45 * 763 = -343.35
  // and the outgoing page ends at 0.25 * 763 = 190.75.
  const double w = grid->state().compactFolderGridWidth;
  ASSERT_EQ(w, 763);
  made.clear();

  grid->selectFolderFromBar(folders[0]);
  // A reference to the live state, so the checks made after the clock moves read the new values
  // through it.
  const PagedGridState& s = grid->state();
  EXPECT_EQ(s.compactFolderSwitchOutgoingFolderId, folders[2].id);
  EXPECT_EQ(s.compactFolderSwitchOutgoingPageIndex, 1);
  EXPECT_DOUBLE_EQ(s.compactFolderSwitchIncomingOffsetX, -0.45 * w);
  EXPECT_EQ(s.selectedFolder->id, folders[0].id);
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folders[0].id);
  EXPECT_EQ(settings->lastSelectedFolderID(), uuidString(folders[0].id));
  EXPECT_EQ(s.folderCurrentPage, 0);
  EXPECT_TRUE(s.suppressNextCompactFolderPageAnimation);
  // The folder left behind gets a single page, the one that was showing, and not a second pager.
  EXPECT_EQ(made, (QStringList{QStringLiteral("pager Work"), QStringLiteral("page Tools 1")}));
  kit::View* incoming = grid->compactFolderIncomingSlot();
  kit::View* outgoing = grid->compactFolderOutgoingSlot();
  ASSERT_TRUE(incoming && outgoing);
  // The clock has not moved since the switch, so the layers still show the starting values of both
  // halves.
  EXPECT_DOUBLE_EQ(shownX(incoming), -0.45 * w);
  EXPECT_DOUBLE_EQ(shownOpacity(incoming), 0);
  EXPECT_DOUBLE_EQ(shownX(outgoing), 0);
  EXPECT_DOUBLE_EQ(shownOpacity(outgoing), 1);
  // Right of the incoming pager only the page left behind lies under the pointer: it takes no clicks.
  kit::View* hit = grid->hitTest(QPointF(600, 300));
  // The incoming pager's right edge is at 763 - 343.35 = 419.65, short of x = 600. No view at all,
  // or one outside the outgoing slot, is a valid answer.
  EXPECT_TRUE(hit == nullptr || !hit->isDescendantOf(outgoing)) << "the folder a switch leaves takes no clicks";

  // The second half runs on the next turn: the outgoing page moves right and fades.
  backend.virtualClock().advance(0.08);
  EXPECT_FALSE(s.suppressNextCompactFolderPageAnimation);
  // The state holds the final offset as soon as the second half starts, while the layer is still
  // on its way there; hence the exact check here and the ranges for what is shown.
  EXPECT_DOUBLE_EQ(s.compactFolderSwitchOutgoingOffsetX, 0.25 * w);
  EXPECT_GT(shownX(incoming), -0.45 * w);
  EXPECT_LT(shownX(incoming), 0);
  EXPECT_GT(shownX(outgoing), 0);
  EXPECT_LT(shownX(outgoing), 0.25 * w);
  EXPECT_GT(shownOpacity(incoming), 0);

  backend.virtualClock().advance(springDuration() + 0.05);
  EXPECT_FALSE(s.compactFolderSwitchOutgoingFolderId);
  EXPECT_EQ(grid->compactFolderOutgoingSlot(), nullptr);
  EXPECT_NEAR(shownX(grid->compactFolderIncomingSlot()), 0, 0.5);
  EXPECT_DOUBLE_EQ(shownOpacity(grid->compactFolderIncomingSlot()), 1);
}

TEST_F(CompactFolderSwitchTest, ClickingTheShownFolderDoesNothing) {
  showCompact();
  grid->presentFolderView(folders[1]);
  // A slide that had already finished would also leave no outgoing folder, so the unchanged token
  // and the empty log are what show that none was started.
  const int token = grid->state().compactFolderSwitchToken;
  made.clear();
  grid->openFolderView(folders[1]);
  backend.virtualClock().advance(1.0);
  EXPECT_EQ(grid->state().compactFolderSwitchToken, token);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
  EXPECT_TRUE(made.isEmpty());
}

// Without the animation setting, before the grid has shown, without a width, or for a folder the
// bar does not list, the folder changes at once.
TEST_F(CompactFolderSwitchTest, ASwitchWithoutItsSlideChangesTheFolderAtOnce) {
  struct Case {
    const char* name;
    bool animationSetting;
    bool bookmarkAnimations;
    double width;
    bool listed;
  };
  // Each row turns off exactly one condition of the slide and leaves the other three met, so a
  // failure points to the condition that is no longer honoured.
  const Case cases[] = {
      {"animation off", false, true, 763, true},
      {"folders bar animations not yet on", true, false, 763, true},
      {"no width measured", true, true, 0, true},
      {"a folder the bar does not list", true, true, 763, false},
  };
  showCompact();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setCompactFoldersAnimation(c.animationSetting);
    grid->presentFolderView(folders[0]);
    // Written after the presentation and right before the switch, so that these are the values the
    // switch decides on.
    grid->mutableState().bookmarkAnimationsEnabled = c.bookmarkAnimations;
    grid->mutableState().compactFolderGridWidth = c.width;
    Folder target = folders[1];
    // A fresh id is enough to make the folder unknown to the bar; its name and tiles stay those of
    // Games.
    if (!c.listed) target.id = QUuid::createUuid();
    grid->openFolderView(target);
    EXPECT_EQ(grid->state().selectedFolder->id, target.id);
    EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
    EXPECT_EQ(grid->compactFolderOutgoingSlot(), nullptr);
    EXPECT_DOUBLE_EQ(shownX(grid->compactFolderIncomingSlot()), 0);
    EXPECT_DOUBLE_EQ(shownOpacity(grid->compactFolderIncomingSlot()), 1);
    // Runs the pending turn without letting time pass. The one-shot suppression has to end there
    // even when no slide follows, or it would swallow a later page animation.
    backend.virtualClock().advance(0);
    EXPECT_FALSE(grid->state().suppressNextCompactFolderPageAnimation);
  }
}

TEST_F(CompactFolderSwitchTest, ASecondSwitchKeepsItsOutgoingPageWhenTheFirstSpringEnds) {
  showCompact();
  grid->presentFolderView(folders[0]);
  grid->selectFolderFromBar(folders[1]);
  backend.virtualClock().advance(0.1);
  grid->selectFolderFromBar(folders[2]);
  // Games was itself still sliding in, yet it is the folder now left behind; Work, the first
  // switch's outgoing folder, is dropped.
  EXPECT_EQ(grid->state().compactFolderSwitchOutgoingFolderId, folders[1].id);
  EXPECT_DOUBLE_EQ(grid->state().compactFolderSwitchIncomingOffsetX, 0.45 * 763) << "from the right: later in the bar";
  // The first switch's spring has ended, the second's has not.
  backend.virtualClock().advance(springDuration() - 0.05);
  // With a spring of length D, the first switch is now at D + 0.05 and the second at D - 0.05. The
  // end of the first must not clear an outgoing page that belongs to the second.
  EXPECT_EQ(grid->state().compactFolderSwitchOutgoingFolderId, folders[1].id);
  ASSERT_TRUE(grid->compactFolderOutgoingSlot());
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
}

TEST_F(CompactFolderSwitchTest, ClosingDuringASwitchClearsItsOutgoingPageAtOnce) {
  showCompact();
  grid->presentFolderView(folders[0]);
  grid->selectFolderFromBar(folders[2]);
  backend.virtualClock().advance(0.05);
  grid->closeFolderAnimated();
  // No time passes between the close and these checks, so the clearing is part of the close call
  // and does not wait for the spring.
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
  EXPECT_DOUBLE_EQ(grid->state().compactFolderSwitchIncomingOffsetX, 0);
  EXPECT_EQ(grid->compactFolderStack(), nullptr);
  EXPECT_FALSE(grid->state().showingFolderView);
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
}

TEST_F(CompactFolderSwitchTest, AFolderOpenedAgainWithinTheCloseKeepsItsPage) {
  showCompact();
  grid->presentFolderView(folders[0]);
  grid->mutableState().folderCurrentPage = 2;
  grid->closeFolderAnimated();
  EXPECT_EQ(grid->state().folderCurrentPage, 2) << "the page is reset when the close has ended";
  backend.virtualClock().advance(0.1);
  grid->presentFolderView(folders[1]);
  grid->mutableState().folderCurrentPage = 1;
  // This is 0.6 after the first close, late enough for its page reset to have come. The reopened
  // folder's page must survive it.
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(grid->state().folderCurrentPage, 1);

  // The same wait with no reopening does bring the page to 0, which shows that the 0.5 above was
  // long enough to matter.
  grid->closeFolderAnimated();
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(grid->state().folderCurrentPage, 0);
}

TEST_F(CompactFolderSwitchTest, TheOpenFolderIsRememberedAcrossARelaunchUntilEitherClose) {
  showCompact();
  // A new manager reads the stored defaults afresh, so the answer does not come from values held
  // in the fixture's own settings object.
  auto relaunched = [this] { return SettingsManager(backend.standardUserDefaults()).wasInFolderView; };
  grid->presentFolderView(folders[0]);
  EXPECT_TRUE(backend.standardUserDefaults().boolValue(QStringLiteral("wasInFolderView")));
  EXPECT_TRUE(relaunched());
  grid->closeFolderAnimated();
  EXPECT_FALSE(relaunched());
  EXPECT_FALSE(settings->lastSelectedFolderID());

  grid->presentFolderView(folders[1]);
  EXPECT_TRUE(relaunched());
  grid->closeCompactFolderAtOnce();
  EXPECT_FALSE(relaunched());
  EXPECT_FALSE(settings->lastSelectedFolderID());
  EXPECT_FALSE(grid->state().showingFolderView);
}

TEST_F(CompactFolderSwitchTest, PresentingWhileSearchingHidesTheFavouritesRowAtOnceAndClearsTheSearch) {
  // Set before the grid shows, so that the favourites row is part of the window's height when it
  // is measured below.
  settings->setMacOSLauncherStyle(true);
  settings->setShowFavoriteAppsRow(true);
  settings->setHideFavoriteAppsRowInFolders(true);
  showCompact();
  grid->mutableState().searchText = QStringLiteral("wo");
  const double height = window->frame().height();
  grid->presentFolderView(folders[0]);
  // The row's change takes the one-shot request: the row goes without its reveal.
  EXPECT_FALSE(grid->state().hidesFavoritesRowAtOnce);
  EXPECT_FALSE(FavoritesRowReveal::shared().isActive);
  EXPECT_LT(window->frame().height(), height);
  EXPECT_TRUE(grid->state().searchText.isEmpty());

  grid->closeFolderAnimated();
  // The search text is empty by now. Clearing the request by hand leaves the last check to show
  // only what this second presentation does.
  grid->mutableState().hidesFavoritesRowAtOnce = false;
  grid->presentFolderView(folders[0]);
  EXPECT_FALSE(grid->state().hidesFavoritesRowAtOnce) << "not searching";
}

TEST_F(CompactFolderSwitchTest, WithoutTheUnifiedBarAndFromSpringLoadedFolders) {
  showCompact();
  settings->setUnifiedFoldersBar(false);
  grid->presentFolderView(folders[0]);
  grid->selectFolderFromBar(folders[1]);
  EXPECT_EQ(grid->state().selectedFolder->id, folders[1].id);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId) << "replaced without the slide";

  // A spring-loaded folder opened over the shown one slides from it.
  backend.notificationCenter().post(GridNotification::springOpenFolder, {},
                                    {{GridUserInfoKey::folderId, folders[2].id}});
  // The post has already opened the folder when it returns, so no clock step comes before the
  // checks. The slide happens although the unified bar is still off.
  EXPECT_EQ(grid->state().selectedFolder->id, folders[2].id);
  EXPECT_EQ(grid->state().compactFolderSwitchOutgoingFolderId, folders[1].id);
  backend.notificationCenter().post(GridNotification::springCloseFolder);
  EXPECT_FALSE(grid->state().showingFolderView);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
}

// In the list layout the lists slide: the folder left behind is listed without selection or
// actions, the new one with the grid's selection, moves and scope.
TEST_F(CompactFolderSwitchTest, TheListLayoutSlidesTheListsOfBothFolders) {
  settings->setMacOSLauncherStyle(true);
  settings->setLauncherContentLayout(LauncherContentLayout::list);
  showCompact();
  QList<LauncherListRequest> requests;
  grid->services().makeLauncherList = [&requests](const LauncherListRequest& r) {
    requests << r;
    return std::make_shared<kit::View>();
  };
  grid->presentFolderView(folders[0]);
  ASSERT_TRUE(grid->listSlot());
  EXPECT_EQ(grid->state().launcherListWidth, 763);
  requests.clear();

  grid->selectFolderFromBar(folders[1]);
  ASSERT_EQ(requests.size(), 2);
  // Both names refer into the list of requests and hold only until another one is appended, so
  // they are not used once the clock moves. The incoming folder's list is requested first, the
  // outgoing one second.
  const LauncherListRequest& main = requests[0];
  const LauncherListRequest& left = requests[1];
  EXPECT_EQ(main.items.size(), 3);
  EXPECT_EQ(main.items.first().id, folders[1].apps.first().id);
  ASSERT_TRUE(main.selectionScope);
  EXPECT_EQ(main.selectionScope->folderId, folders[1].id);
  EXPECT_TRUE(main.onMove) << "the manual list order";
  EXPECT_EQ(left.items.first().id, folders[0].apps.first().id);
  EXPECT_FALSE(left.selectedIndex);
  EXPECT_FALSE(left.onMove);
  EXPECT_FALSE(left.selectionScope);
  ASSERT_TRUE(grid->outgoingListSlot());
  EXPECT_DOUBLE_EQ(shownX(grid->listSlot()), 0.45 * 763);
  EXPECT_DOUBLE_EQ(grid->listSlot()->frame().y(), 10);
  EXPECT_EQ(grid->compactFolderStack(), nullptr) << "the list takes the grid's place";

  backend.virtualClock().advance(springDuration() + 0.1);
  EXPECT_EQ(grid->outgoingListSlot(), nullptr);
  EXPECT_NEAR(shownX(grid->listSlot()), 0, 0.5);
}

}  // namespace
