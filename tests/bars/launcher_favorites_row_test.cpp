// The favourites row: its reorder arithmetic, the drop geometry it publishes and owns, the
// insertion mark, refreshing, the long press and the removal with its poof.

#include "bars/launcher_favorites_row.h"
#include "grid/grid_notifications.h"
#include "grid/non_draggable_app_button.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

// The path is built from the name alone while the id is new on each call, so two calls with one
// name agree in path but not in id. The tests look tiles up by that path.
AppInfo app(const QString& name) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = QStringLiteral("/Applications/") + name + QStringLiteral(".app");
  return a;
}

// These numbers fix the arithmetic of the expectations below: the stride is cellWidth +
// columnSpacing = 80 + 20 = 100, so tile i starts at x = 30 + i * 100.
LayoutInfo rowLayout() {
  LayoutInfo l;
  l.hPadding = 30;
  l.columnSpacing = 20;
  l.cellWidth = 80;
  l.iconSize = 60;
  l.rowHeight = 90;
  return l;
}

// The target is the dragged index plus the distance in strides, rounded with halves going away
// from zero and kept within 0 ... count - 1. For tile 3 dragged by -160 that is -1.6 strides,
// rounded to -2, which gives place 1.
TEST(FavoritesRowReorderTest, TargetAndOffsetsFollowTheDragByHalfStrides) {
  const double s = 100;
  struct Case {
    const char* what;
    std::optional<int> dragged;
    double distance;
    int count;
    std::optional<int> target;
    std::vector<double> offsets;
  };
  // The dragged tile follows the pointer without snapping but stays inside the row, so the first
  // tile cannot go left nor the last one right. Tiles between the old place and the target step
  // one stride towards the hole, and the others keep still. Each offsets list needs one entry per
  // tile, since the loop reads it up to count.
  const Case cases[] = {
      {"no drag", std::nullopt, 300, 5, std::nullopt, {0, 0, 0, 0, 0}},
      {"tile 1 right by 1.5 strides", 1, 150, 5, 3, {0, 150, -s, -s, 0}},
      {"0.49 stride keeps the place", 1, 49, 5, 1, {0, 49, 0, 0, 0}},
      {"the first tile far left stays put", 0, -500, 5, 0, {0, 0, 0, 0, 0}},
      {"the last tile far right stops at the end", 4, 900, 5, 4, {0, 0, 0, 0, 0}},
      {"leftwards: the neighbours step right", 3, -160, 5, 1, {0, s, s, -160, 0}},
      {"a half stride left goes a place", 2, -50, 5, 1, {0, s, -50, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LauncherFavoritesRow::reorderTarget(c.dragged, c.distance, s, c.count), c.target) << c.what;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_DOUBLE_EQ(LauncherFavoritesRow::tileOffset(i, c.dragged, c.distance, s, c.count), c.offsets[i])
          << c.what << " tile " << i;
    }
  }
}

// The backend is the first member, so it is built before the store, the window and the views, and
// destroyed after them.
class LauncherFavoritesRowTest : public ::testing::Test {
 protected:
  LauncherFavoritesRowTest() {
    for (const char* n : {"A", "B", "C", "D", "E"}) installed.append(app(QString::fromLatin1(n)));
    FavoriteAppsStore::Environment env;
    // The lambda reads the fixture's list at each call, so a test changes the catalogue simply by
    // editing installed.
    env.allAvailableApps = [this] { return installed; };
    env.beginUndoChange = [this] { ++undoSteps; };
    store = std::make_unique<FavoriteAppsStore>(backend.root() + QStringLiteral("/FavoriteApps.json"), env);
    // Each test starts with A ... E as favourites 0 ... 4. This runs after undoSteps is wired up,
    // so a test that counts undo steps compares with an earlier reading and not with zero.
    store->add(installed, 0);
    window = kit::Window::create(QRectF(100, 100, 800, 600));
    content = std::make_shared<kit::View>(QRectF(0, 0, 800, 600));
    window->setContentView(content);
  }

  // Rows made by repeated calls share one store and one drop target, which is what lets a test set
  // two instances against each other.
  std::shared_ptr<LauncherFavoritesRow> makeRow(bool interactive = true) {
    LauncherFavoritesRow::Environment env;
    env.allAvailableApps = [this] { return installed; };
    env.isDragDropModeActive = [this] { return dropMode; };
    env.clickAndHoldToEnterDragDropMode = [this] { return clickAndHold; };
    env.setMouseDragDropMode = [this](bool on) { enteredDropMode.push_back(on); };
    env.findMainWindow = [this] { return window.get(); };
    env.playPoof = [this](kit::Window&, QPointF point, double size) { poofs.emplace_back(point, size); };
    LauncherFavoritesRow::Config config;
    config.interactive = interactive;
    config.separatorFollowsReveal = interactive;
    auto row = std::make_shared<LauncherFavoritesRow>(config, env, *store, target);
    row->setFrame(QRectF(0, 50, 800, LauncherFavoritesRow::height(rowLayout())));
    row->setLayoutInfo(rowLayout());
    content->addSubview(row);
    // Tiles get their places in this pass, so a test can read frames and the published geometry as
    // soon as it has the row.
    row->layoutSubtreeIfNeeded();
    return row;
  }

  // Reads the row's own list, which can differ from the store's until the row has refreshed.
  QStringList shown(const LauncherFavoritesRow& row) const {
    QStringList out;
    for (const AppInfo& a : row.favorites()) out << a.name;
    return out;
  }

  kit::TestBackend backend;
  QList<AppInfo> installed;
  std::unique_ptr<FavoriteAppsStore> store;
  FavoritesRowDropTarget target;
  std::shared_ptr<kit::Window> window;
  kit::ViewPtr content;
  bool dropMode = false;
  bool clickAndHold = true;
  std::vector<bool> enteredDropMode;
  std::vector<std::pair<QPointF, double>> poofs;
  int undoSteps = 0;
};

TEST_F(LauncherFavoritesRowTest, PublishesItsGeometryAndTheLastReporterOwnsTheDropTarget) {
  auto row = makeRow();
  EXPECT_EQ(shown(*row), (QStringList{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(target.rowOwner, row->instanceId());
  // The published frame is 128 high, 9 more than the 119 the row's own height gives.
  EXPECT_EQ(target.rowFrame, QRectF(0, 50, 800, 24 + 90 + 14));
  // Half the column spacing before the first tile: 30 - 20 / 2 = 20. Each stride-wide slot is then
  // centred on its tile, the first one spanning 20 ... 120 around the tile at 30 ... 110.
  EXPECT_DOUBLE_EQ(target.tilesLeading, 20);
  EXPECT_DOUBLE_EQ(target.tileStride, 100);
  EXPECT_EQ(target.tileCount, 5);
  EXPECT_EQ(LauncherFavoritesRow::height(rowLayout()), 90 + 29);
  // The tiles stand one stride apart from the padding, and carry the favourites' numbers.
  ASSERT_TRUE(row->tile(installed[2].path));
  EXPECT_EQ(row->tile(installed[2].path)->frame(), QRectF(230, 24, 80, 90));
  // Favourites are numbered from 1'000'000, so the third tile, index 2, gets 1'000'002.
  EXPECT_EQ(row->tile(installed[2].path)->config().globalIndex, 1'000'002);
  EXPECT_TRUE(row->tile(installed[2].path)->config().favoriteActions.has_value());

  // A second instance that reports later takes the target; the first one's leaving keeps it.
  auto copy = makeRow();
  copy->rowFrameChanged(QRectF(0, 300, 800, 128));
  EXPECT_EQ(target.rowOwner, copy->instanceId());
  // Leaving clears the target only when the leaving row still owns it. Without that check the old
  // instance would wipe the geometry its successor has just published.
  row->removeFromSuperview();
  EXPECT_EQ(target.rowOwner, copy->instanceId());
  copy->removeFromSuperview();
  EXPECT_FALSE(target.rowFrame);
}

TEST_F(LauncherFavoritesRowTest, TheInsertionMarkSitsInTheGapAndACancelledDragClearsIt) {
  auto row = makeRow();
  EXPECT_TRUE(row->insertionMark()->isHidden());
  // A gap index runs from 0 to the tile count, with 5 meaning after the last tile. The 3-point
  // mark is centred in the gap: for gap 2 its left edge is 30 - 10 + 200 - 1.5 = 218.5.
  for (const int gap : {0, 2, 5}) {
    target.setHoverIndex(gap);
    row->layoutSubtreeIfNeeded();
    EXPECT_FALSE(row->insertionMark()->isHidden());
    EXPECT_DOUBLE_EQ(row->insertionMark()->frame().x(), 30 - 10 + gap * 100 - 1.5);
    EXPECT_EQ(row->insertionMark()->frame().size(), QSizeF(3, 60));
  }
  // The hover index is cleared during the post itself, but the mark is hidden only by the next
  // layout.
  kit::notificationCenter().post(GridNotification::cancelDragDropDrag);
  EXPECT_EQ(target.hoverIndex(), std::nullopt);
  row->layoutSubtreeIfNeeded();
  EXPECT_TRUE(row->insertionMark()->isHidden());
}

TEST_F(LauncherFavoritesRowTest, ADropOfADragMovesLocallyAndInTheStore) {
  auto row = makeRow();
  // 1.5 strides round to 2, so B aims at place 1 + 2 = 3, and C and D each step left by 100.
  row->reorderChanged(1, 150);
  EXPECT_EQ(row->reorderTargetIndex(), 3);
  EXPECT_DOUBLE_EQ(row->tile(installed[2].path)->frame().x(), 130);  // C stepped left
  // The row reorders its own list at once, so the new order shows before the store's change comes
  // back to it through the queue.
  row->reorderEnded();
  EXPECT_EQ(shown(*row), (QStringList{"A", "C", "D", "B", "E"}));
  EXPECT_FALSE(row->draggedIndex());
  EXPECT_EQ(row->dragDistance(), 0);
  EXPECT_EQ(store->rowApps(installed)[3].name, "B");
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(shown(*row), (QStringList{"A", "C", "D", "B", "E"}));  // the refresh finds the same order
  // A cancelled drag moves nothing and forgets the drag.
  row->reorderChanged(0, 400);
  row->reorderCancelled();
  EXPECT_FALSE(row->draggedIndex());
  EXPECT_EQ(store->rowApps(installed)[0].name, "A");
  // An end without a drag does nothing.
  const int steps = undoSteps;
  row->reorderEnded();
  EXPECT_EQ(undoSteps, steps);
}

TEST_F(LauncherFavoritesRowTest, ALongPressEntersEditModeOnlyWhenAllowedAndNotDragging) {
  auto row = makeRow();
  struct Case {
    bool clickAndHold, dropMode, dragging;
    bool enters;
  };
  for (const Case& c : {Case{true, false, false, true}, Case{false, false, false, false},
                        Case{true, true, false, false}, Case{true, false, true, false}}) {
    clickAndHold = c.clickAndHold;
    dropMode = c.dropMode;
    enteredDropMode.clear();
    // Ten points are a tenth of a stride, too little to change the target, yet the row already
    // counts as dragging and the long press is refused.
    if (c.dragging) row->reorderChanged(0, 10);
    row->longPressEnded();
    EXPECT_EQ(enteredDropMode == std::vector<bool>{true}, c.enters);
    // Clears the drag so that it does not leak into the next case; without a drag it has no
    // effect.
    row->reorderCancelled();
  }
}

TEST_F(LauncherFavoritesRowTest, RemovalPoofsAtTheIconFadesOnceAndRemovesAfterTheAnimation) {
  auto row = makeRow();
  const AppInfo b = installed[1];
  row->removeWithPoof(b);
  ASSERT_EQ(poofs.size(), 1u);
  // The icon's centre on screen: the window at (100, 100), the tile at x 130 ... 210 under y 50.
  EXPECT_EQ(poofs[0].first, QPointF(100 + 170, 100 + 50 + 24 + 30));
  EXPECT_DOUBLE_EQ(poofs[0].second, 78);
  EXPECT_EQ(row->removingPath(), b.path);
  row->removeWithPoof(installed[2]);  // one at a time
  EXPECT_EQ(poofs.size(), 1u);
  // The two advances bracket the removal: the store still holds five at 0.04 s past the animation
  // and four at 0.06 s. The row itself catches up only once the queue has run.
  backend.virtualClock().advance(LauncherFavoritesRow::kRemovalDuration + 0.04);
  EXPECT_EQ(store->rowApps(installed).size(), 5);
  backend.virtualClock().advance(0.02);
  EXPECT_EQ(store->rowApps(installed).size(), 4);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(shown(*row), (QStringList{"A", "C", "D", "E"}));
  EXPECT_FALSE(row->removingPath());
  // A tile whose frame was never reported: no poof, the removal still runs.
  auto copy = makeRow(false);
  // The store already lost B above, so this removal takes it from four favourites to three while
  // the poof count stays at one.
  copy->removeWithPoof(installed[0]);
  backend.virtualClock().advance(1);
  EXPECT_EQ(poofs.size(), 1u);
  EXPECT_EQ(store->rowApps(installed).size(), 3);
}

TEST_F(LauncherFavoritesRowTest, ARenameShowsTheNewNameAndCatalogueChangesElsewhereRedrawNothing) {
  auto row = makeRow();
  // The raw pointer is kept only to compare identity: the same address after the refresh shows
  // that the tile was reused and not rebuilt.
  NonDraggableAppButton* tile = row->tile(installed[0].path);
  installed[4].customName = QStringLiteral("Epsilon");
  row->refreshFavorites();
  EXPECT_EQ(row->favorites()[4].displayName(), "Epsilon");
  EXPECT_EQ(row->tile(installed[0].path), tile);  // tiles are kept by path
  installed.append(app("Z"));  // not a favourite
  const QList<AppInfo> before = row->favorites();
  row->refreshFavorites();
  EXPECT_EQ(row->favorites()[4].customName, before[4].customName);
}

}  // namespace
