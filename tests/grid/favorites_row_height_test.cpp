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

constexpr QSizeF kCompact(763, 632);

class FavoritesRowHeightTest : public PagedGridViewTest {
 protected:
  FavoritesRowHeightTest() {
    reset();
    settings->setCompactMode(true);
    settings->setMacOSLauncherStyle(true);
    settings->setShowFavoriteAppsRow(false);
  }
  ~FavoritesRowHeightTest() override { reset(); }
  static void reset() {
    FavoritesRowReveal::shared().reset();
    compactAdjustmentState() = CompactAdjustmentState{};
    CompactWindowHeightAnimation::shared() = CompactWindowHeightAnimation{};
  }
  void settle() {
    grid->update();
    window->contentView()->layoutSubtreeIfNeeded();
  }
  double extra() const { return std::round(grid->favoritesRowHeightExtra(window->contentView()->bounds().width())); }
};

TEST_F(FavoritesRowHeightTest, SwitchingTheRowOnGrowsTheWindowByItsHeightBehindTheReveal) {
  show({21, 21}, kCompact);
  EXPECT_FALSE(grid->state().favoritesRowSettledVisible);
  const double added = extra();
  ASSERT_GT(added, 29);
  settings->setShowFavoriteAppsRow(true);
  settle();
  // The window takes its new height at once; the row counts as visible while it is uncovered.
  EXPECT_TRUE(FavoritesRowReveal::shared().isActive);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632 + added);
  EXPECT_DOUBLE_EQ(window->frame().top(), 0);
  EXPECT_TRUE(grid->isFavoritesRowVisible());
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
  const double removed = extra();
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  grid->presentFolderView(folder);
  settle();
  backend.virtualClock().advance(0.4);
  EXPECT_FALSE(grid->state().favoritesRowSettledVisible);
  EXPECT_DOUBLE_EQ(window->frame().height(), 632 - removed);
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
  grid->mutableState().lastFoldersBarSeparatorBottomY = 100;
  struct Case {
    bool hideInFolders;
    double hidden;
  };
  const LayoutInfo L = grid->layoutInfo(true, kCompact.width(), 1);
  const double E = extra();
  const double G = (2 * L.rowHeight + 2 * L.baseRowSpacing + 120 + 44 + 2400.0 / 97) * 97 / 94;
  for (const Case& c : {Case{false, 0}, Case{true, E}}) {
    settings->setHideFavoriteAppsRowInFolders(c.hideInFolders);
    const auto request = grid->compactFolderHeightRequest();
    ASSERT_TRUE(request);
    EXPECT_DOUBLE_EQ(request->hiddenRowHeight, c.hidden);
    EXPECT_DOUBLE_EQ(request->minimumHeight, std::ceil(100 - 10 + E - c.hidden + G));
    EXPECT_DOUBLE_EQ(request->headlessMaximumHeight, 100 - 10 + E + 10 + 14 + L.rowHeight - 1);
  }
  settings->setCompactMode(false);
  EXPECT_FALSE(grid->compactFolderHeightRequest());
}

}  // namespace
