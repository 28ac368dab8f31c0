// The compact window's height for the favourites row: switching the row on grows the window by
// the row's height behind the reveal and saves the frame, switching it off gives the height back,
// a change of the launcher style only settles the row, a folder that hides the row shrinks the
// window and remembers what it took, and the height an open folder asks of the window.

#include "paged_grid_fixture.h"

#include "kit/user_defaults.h"
#include "window/compact_window_frame.h"
#include "window/compact_window_height_animation.h"

using namespace paged_grid_test;

namespace {

// The starting window size of each test. The literals 632 and 763 further down repeat it, so a
// change here must be carried into those expected heights and into the collapsed window's frame.
constexpr QSizeF kCompact(763, 632);

// The reveal, the adjustment state and the height animation are shared objects that outlive a
// test, so they are cleared both before and after it; otherwise a height offset or hidden flag
// left by one test would change the window in the next. The row starts switched off, and a test
// that wants it on must say so before calling show().
class FavoritesRowHeightTest : public PagedGridViewTest {
 protected:
  FavoritesRowHeightTest() {
    reset();
    settings->setCompactMode(true);
    settings->setMacOSLauncherStyle(true);
    settings->setShowFavoriteAppsRow(false);
  }
  ~FavoritesRowHeightTest() override { reset(); }
  // Clears only the shared state, not the settings. Tests that loop over cases call it between
  // passes and must set again whatever setting the previous pass changed.
  static void reset() {
    FavoritesRowReveal::shared().reset();
    compactAdjustmentState() = CompactAdjustmentState{};
    CompactWindowHeightAnimation::shared() = CompactWindowHeightAnimation{};
  }
  // Makes a changed setting or folder take effect now, in one layout pass. It doesn't move the
  // clock, so animations are still at their start afterwards.
  void settle() {
    grid->update();
    window->contentView()->layoutSubtreeIfNeeded();
  }
  // The row's height at the window's present content width, rounded to whole points so that it can
  // be compared exactly with frame heights. It needs an open window, so call it after show().
  double extra() const { return std::round(grid->favoritesRowHeightExtra(window->contentView()->bounds().width())); }
};

TEST_F(FavoritesRowHeightTest, SwitchingTheRowOnGrowsTheWindowByItsHeightBehindTheReveal) {
  show({21, 21}, kCompact);
  EXPECT_FALSE(grid->state().favoritesRowSettledVisible);
  const double added = extra();
  // Without a real height the comparisons below would hold even if the window never changed.
  ASSERT_GT(added, 29);
  settings->setShowFavoriteAppsRow(true);
  settle();
  // The window takes its new height at once; the row counts as visible while it is uncovered.
  EXPECT_TRUE(FavoritesRowReveal::shared().isActive);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632 + added);
  // The top edge stays put, so all of the growth goes to the bottom edge.
  EXPECT_DOUBLE_EQ(window->frame().top(), 0);
  EXPECT_TRUE(grid->isFavoritesRowVisible());
  // Visible and settled differ on purpose here: the row already shows while it is being uncovered,
  // but settles only when the reveal ends.
  EXPECT_FALSE(grid->state().favoritesRowSettledVisible);
  backend.virtualClock().advance(0.4);
  EXPECT_FALSE(FavoritesRowReveal::shared().isActive);
  EXPECT_TRUE(grid->state().favoritesRowSettledVisible);
  // A change of the settings is the user's: the grown frame is saved.
  EXPECT_TRUE(backend.standardUserDefaults().contains(CompactModeWindowFramePersistence::frameKey));

  settings->setShowFavoriteAppsRow(false);
  settle();
  EXPECT_DOUBLE_EQ(window->frame().height(), 632 + added);  // a shrink keeps its frame until the end
  backend.virtualClock().advance(0.4);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632);
  EXPECT_FALSE(grid->state().favoritesRowSettledVisible);
}

// The row's own setting is on from the start and the style alone keeps it away. Turning the style
// on brings the row in without a reveal, and the window stays at 632 instead of growing as it does
// when the row's setting is switched.
TEST_F(FavoritesRowHeightTest, AChangeOfTheLauncherStyleOnlySettlesTheRow) {
  settings->setShowFavoriteAppsRow(true);
  settings->setMacOSLauncherStyle(false);
  show({21, 21}, kCompact);
  settings->setMacOSLauncherStyle(true);
  settle();
  EXPECT_TRUE(grid->state().favoritesRowSettledVisible);
  EXPECT_FALSE(FavoritesRowReveal::shared().isActive);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632);
}

TEST_F(FavoritesRowHeightTest, AFolderThatHidesTheRowTakesItsHeightAndRemembersIt) {
  settings->setShowFavoriteAppsRow(true);
  settings->setHideFavoriteAppsRowInFolders(true);
  show({21, 21}, kCompact);
  ASSERT_TRUE(grid->state().favoritesRowSettledVisible);
  // Measured before the folder opens, while the row is still settled.
  const double removed = extra();
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  grid->presentFolderView(folder);
  settle();
  backend.virtualClock().advance(0.4);
  EXPECT_FALSE(grid->state().favoritesRowSettledVisible);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632 - removed);
  // The offset is what the window is owed: it equals the height taken, and drops to 0 once closing
  // the folder has paid it back.
  EXPECT_DOUBLE_EQ(compactAdjustmentState().compactFrameHeightOffset, removed);
  // Closing the folder gives the height back.
  grid->closeCompactFolderAtOnce();
  settle();
  backend.virtualClock().advance(0.4);
  EXPECT_TRUE(grid->state().favoritesRowSettledVisible);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632);
  EXPECT_DOUBLE_EQ(compactAdjustmentState().compactFrameHeightOffset, 0);
}

TEST_F(FavoritesRowHeightTest, AnOpenFolderAsksForTwoRowsBelowTheSeparatorAndTheRow) {
  settings->setShowFavoriteAppsRow(true);
  show({21, 21}, kCompact);
  EXPECT_FALSE(grid->compactFolderHeightRequest()) << "no separator laid out yet";
  // Set by hand, since the request stays empty until a separator position is known.
  grid->mutableState().lastFoldersBarSeparatorBottomY = 100;
  struct Case {
    bool hideInFolders;
    double hidden;
  };
  const LayoutInfo L = grid->layoutInfo(true, kCompact.width(), 1);
  const double E = extra();
  // Dividing by 94/97 makes G the solution of G = S + 3G/97, where S is the sum in brackets. If
  // the two rows and their spacings came to 200, S would be about 388.74 and G about 401.15.
  const double G = (2 * L.rowHeight + 2 * L.baseRowSpacing + 120 + 44 + 2400.0 / 97) * 97 / 94;
  for (const Case& c : {Case{false, 0}, Case{true, E}}) {
    settings->setHideFavoriteAppsRowInFolders(c.hideInFolders);
    const auto request = grid->compactFolderHeightRequest();
    ASSERT_TRUE(request);
    EXPECT_DOUBLE_EQ(request->hiddenRowHeight, c.hidden);
    // With the row hidden in folders, E and c.hidden cancel and the minimum is 90 + G rounded up;
    // with the row kept it is E more.
    EXPECT_DOUBLE_EQ(request->minimumHeight, std::ceil(100 - 10 + E - c.hidden + G));
    // This bound ignores c.hidden: both cases give 113 + E + the row height.
    EXPECT_DOUBLE_EQ(request->headlessMaximumHeight, 100 - 10 + E + 10 + 14 + L.rowHeight - 1);
  }
  settings->setCompactMode(false);
  EXPECT_FALSE(grid->compactFolderHeightRequest());
}

Folder namedFolder(const QString& name) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = name;
  return folder;
}

// Reads the layer as drawn at a moment of the media clock, so a running animation yields its
// in-between value. The time is absolute, not counted from the animation's start.
double translationY(const kit::View& view, double at) {
  return view.layer()->presentation(at).transform.dy();
}

TEST_F(FavoritesRowHeightTest, TheHeightAFolderOrSearchTookComesBackWhenTheLauncherStyleEnds) {
  struct Case {
    const char* name;
    bool turnsOffCompactMode;
    double expectedHeight;
  };
  settings->setShowFavoriteAppsRow(true);
  for (const Case& c : {Case{"launcher style off", false, 632 + 89}, Case{"compact mode off", true, 632}}) {
    settings->setCompactMode(true);
    settings->setMacOSLauncherStyle(true);
    show({21, 21}, kCompact);
    // Stands for a height taken earlier by a folder or search. Ending the style pays it back, 632
    // + 89 = 721, while leaving compact mode just drops it and the window stays at 632.
    compactAdjustmentState().compactFrameHeightOffset = 89;
    if (c.turnsOffCompactMode) settings->setCompactMode(false);
    else settings->setMacOSLauncherStyle(false);
    EXPECT_DOUBLE_EQ(compactAdjustmentState().compactFrameHeightOffset, 0) << c.name;
    // The key starts with compact mode, then the launcher style, so the order of its parts
    // matters.
    EXPECT_TRUE(grid->state().favoritesRowSettingsKey.startsWith(c.turnsOffCompactMode ? "false|true|" : "true|false|"))
        << c.name;
    backend.virtualClock().advance(0.4);
    EXPECT_DOUBLE_EQ(window->frame().height(), c.expectedHeight) << c.name;
    window->close();
    reset();
  }
}

TEST_F(FavoritesRowHeightTest, AFolderOpenedOverTheRowSlidesTheGridBackUnderAFadingCopyOfIt) {
  settings->setShowFavoriteAppsRow(true);
  settings->setHideFavoriteAppsRowInFolders(true);
  show({21, 21}, kCompact);
  grid->mutableState().compactWindowSeparatorBottomY = 100;
  grid->mutableState().launcherFavoritesRowWidth = kCompact.width();
  // A window collapsed to its bars: the folder takes its full height less the row.
  compactAdjustmentState().collapsedCompactWindow = window.get();
  // The full height is 700 rather than 632, which is why the window ends at 700 - O.
  compactAdjustmentState().collapsedWindowFullFrame = QRectF(0, 0, 763, 700);
  const double O = extra();
  grid->presentFolderView(namedFolder(QStringLiteral("Work")));
  const kit::View& area = *grid->pageArea()->superview();
  // The grid starts displaced by the row's height and then glides to its new place.
  EXPECT_DOUBLE_EQ(grid->state().grownWindowGridOffset, O);
  EXPECT_DOUBLE_EQ(translationY(area, backend.virtualClock().mediaTime()), O);
  EXPECT_TRUE(CompactWindowHeightAnimation::shared().hidesFavoritesRow);
  EXPECT_TRUE(grid->state().showsGhostFavoritesRow);
  EXPECT_DOUBLE_EQ(grid->state().ghostFavoritesRowOpacity, 1);
  backend.virtualClock().runUntilIdle();
  EXPECT_DOUBLE_EQ(grid->state().grownWindowGridOffset, 0);
  // The state's offset is already 0 here while the layer is still gliding, so the slide can only
  // be followed through the presentation, timed from this point.
  const double start = backend.virtualClock().mediaTime();
  const double halfway = translationY(area, start + 0.15);
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, O);
  backend.virtualClock().advance(0.35);
  EXPECT_DOUBLE_EQ(translationY(area, backend.virtualClock().mediaTime()), 0);
  EXPECT_FALSE(grid->state().showsGhostFavoritesRow);
  EXPECT_DOUBLE_EQ(window->frame().height(), 700 - O);
}

// The first fade runs from 0 to 0.3 and the second from 0.2 to 0.5. At 0.4 the first one's end has
// passed and must not remove the copy; at 0.6 the second has ended and the copy is gone.
TEST_F(FavoritesRowHeightTest, ANewerGhostFadeLeavesTheCopyUntilItEnds) {
  show({21, 21}, kCompact);
  grid->flashGhostFavoritesRow(1, 0, 0.3);
  backend.virtualClock().advance(0.2);
  grid->flashGhostFavoritesRow(1, 0, 0.3);
  backend.virtualClock().advance(0.2);  // the first fade has ended: stale
  EXPECT_TRUE(grid->state().showsGhostFavoritesRow);
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(grid->state().showsGhostFavoritesRow);
  // A fade towards a visible copy keeps it.
  grid->flashGhostFavoritesRow(0, 0.5, 0.3);
  backend.virtualClock().advance(0.5);
  EXPECT_TRUE(grid->state().showsGhostFavoritesRow);
  EXPECT_DOUBLE_EQ(grid->state().ghostFavoritesRowOpacity, 0.5);
}

// In a window the height code adjusted, closing always unhides the main grid and drops the copy,
// but the row returns only if folders hide it. In any other window nothing is touched.
TEST_F(FavoritesRowHeightTest, AClosingFolderBringsTheRowItHidBackAsTheGridEasesDown) {
  struct Case {
    const char* name;
    bool adjustedWindow;
    bool hideInFolders;
    bool comesBack;
  };
  const Case cases[] = {
      {"row hidden in folders", true, true, true},
      {"row kept in folders", true, false, false},
      {"window the height code did not adjust", false, true, false},
  };
  settings->setShowFavoriteAppsRow(true);
  for (const Case& c : cases) {
    settings->setHideFavoriteAppsRowInFolders(c.hideInFolders);
    show({21, 21}, kCompact);
    grid->mutableState().launcherFavoritesRowWidth = kCompact.width();
    // These lines set up by hand what an open folder leaves behind: the row unsettled, its copy
    // showing and the main grid hidden.
    grid->mutableState().favoritesRowSettledVisible = false;
    grid->mutableState().showsGhostFavoritesRow = true;
    if (c.adjustedWindow) compactAdjustmentState().compactAdjustmentWindow = window.get();
    CompactWindowHeightAnimation::shared().hidesMainGrid = true;
    const double O = extra();
    grid->bringBackFavoritesRowOnFolderClose();
    EXPECT_EQ(CompactWindowHeightAnimation::shared().hidesMainGrid, !c.adjustedWindow) << c.name;
    EXPECT_EQ(grid->state().showsGhostFavoritesRow, !c.adjustedWindow) << c.name;
    EXPECT_EQ(grid->state().favoritesRowSettledVisible, c.comesBack) << c.name;
    // The sign is the reverse of opening: the returning row pushes the grid down, so it starts O
    // higher and eases to 0 as the row fades in from 0 to 1.
    EXPECT_DOUBLE_EQ(grid->state().grownWindowGridOffset, c.comesBack ? -O : 0) << c.name;
    EXPECT_DOUBLE_EQ(grid->state().closingFolderRowOpacity, c.comesBack ? 0 : 1) << c.name;
    backend.virtualClock().advance(0.35);
    EXPECT_DOUBLE_EQ(grid->state().grownWindowGridOffset, 0) << c.name;
    EXPECT_DOUBLE_EQ(grid->state().closingFolderRowOpacity, 1) << c.name;
    window->close();
    // Also drops the pointer to the window just closed, before the next pass opens another.
    reset();
  }
}

TEST_F(FavoritesRowHeightTest, TheGridHandsItsHeightRequestsToTheController) {
  settings->setShowFavoriteAppsRow(true);
  show({21, 21}, kCompact);
  grid->mutableState().compactWindowSeparatorBottomY = 100;
  // A known separator isn't enough: with no folder open the grid asks for nothing.
  EXPECT_EQ(grid->compactWindowHeightRequests(), CompactWindowHeightRequests{});
  grid->presentFolderView(namedFolder(QStringLiteral("Work")));
  const CompactWindowHeightRequests requests = grid->compactWindowHeightRequests();
  EXPECT_FALSE(requests.collapsedHeight);
  EXPECT_EQ(requests.folderRequest, grid->compactFolderHeightRequest());
  // Two empty requests would also compare equal, so the match above proves something only if this
  // one holds a value.
  ASSERT_TRUE(requests.folderRequest);
}

}  // namespace
