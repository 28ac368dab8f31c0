#include "grid/deferred_tile_update.h"

#include "kit/test_backend.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

class DeferredTileUpdateTest : public ::testing::Test {
 protected:
  // Tiles whose update takes a little over a millisecond of the main thread and records its number.
  void makeTiles(int count) {
    for (int i = 0; i < count; ++i) {
      tiles.push_back(DeferredTileUpdate::make([this, i] {
        ran << i;
        backend.virtualClock().sleep(0.0011);
      }));
    }
  }

  kit::TestBackend backend;
  std::vector<std::shared_ptr<DeferredTileUpdate>> tiles;
  QList<int> ran;
};

// Updates asked for all at once run in the order asked, each once, three milliseconds' worth a
// turn: a turn posted after them comes between the first of their turns and the rest.
TEST_F(DeferredTileUpdateTest, ManyUpdatesAreSpreadOverTurnsInTheOrderAsked) {
  makeTiles(8);
  for (const auto& tile : tiles) tile->schedule();
  tiles[0]->schedule();  // asked twice, run once
  qsizetype ranWhenLooked = -1;
  backend.mainQueue().async([&] { ranWhenLooked = ran.size(); });
  backend.virtualClock().advance(1);
  EXPECT_EQ(ranWhenLooked, 3);
  EXPECT_EQ(ran, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(tiles[7]->isScheduled());
}

TEST_F(DeferredTileUpdateTest, AnUpdateRunNowOrWhoseTileHasGoneIsNotRunAgain) {
  makeTiles(3);
  for (const auto& tile : tiles) tile->schedule();
  tiles[0]->runNow();
  EXPECT_FALSE(tiles[0]->isScheduled());
  tiles[1].reset();
  backend.virtualClock().advance(1);
  EXPECT_EQ(ran, (QList<int>{0, 2}));
}

// A turn dropped unrun leaves its updates not asked for: asked again, they run.
TEST_F(DeferredTileUpdateTest, UpdatesOfATurnDroppedUnrunCanBeAskedForAgain) {
  makeTiles(2);
  tiles[0]->schedule();
  backend.virtualClock().discardPending();
  EXPECT_FALSE(tiles[0]->isScheduled());
  tiles[0]->schedule();
  tiles[1]->schedule();
  backend.virtualClock().advance(1);
  EXPECT_EQ(ran, (QList<int>{0, 1}));
}

}  // namespace
