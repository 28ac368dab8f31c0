// The registry of folder-tile frames: which folder lies under a point, the tokens of rebuilt tiles,
// and frames that outlive their tile.

#include "grid/paged_grid_state.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderTileFramesTest, FolderAtAPointCountsOnlyMountedTilesInsideTheirHalfOpenFrames) {
  FolderTileFrames frames;
  const QUuid shown = QUuid::createUuid(), gone = QUuid::createUuid();
  frames.recordFrame(shown, QRectF(100, 50, 80, 90));
  frames.recordFrame(gone, QRectF(300, 50, 80, 90));
  frames.mount(shown, QUuid::createUuid());

  struct Case {
    QPointF point;
    std::optional<QUuid> expected;
  };
  const Case cases[] = {
      {{100, 50}, shown},          // the top-left corner is inside
      {{179.9, 139.9}, shown},     //
      {{180, 100}, std::nullopt},  // the right edge is outside
      {{150, 140}, std::nullopt},  // the bottom edge is outside
      {{99.9, 60}, std::nullopt},
      {{320, 60}, std::nullopt},   // a recorded frame without a mounted reporter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frames.folderID(c.point), c.expected) << c.point.x() << "," << c.point.y();
  }
}

TEST(FolderTileFramesTest, AnOldReporterLeavingKeepsTheRebuiltTilesMountAndEveryFrame) {
  FolderTileFrames frames;
  const QUuid folder = QUuid::createUuid();
  {
    FolderTileFrameReporter old(frames), rebuilt(frames);
    old.configure(folder, true);
    rebuilt.configure(folder, true);
    old.appeared();
    old.reportFrame(QRectF(10, 10, 50, 50));
    rebuilt.appeared();  // the new tile appears before the old one goes
    rebuilt.reportFrame(QRectF(20, 20, 50, 50));
    old.disappeared();
    EXPECT_EQ(frames.mountedReporters.value(folder), rebuilt.token());
    EXPECT_EQ(frames.folderID(QPointF(30, 30)), folder);
    // The old instance's removal does nothing either.
  }
  EXPECT_FALSE(frames.mountedReporters.contains(folder));
  EXPECT_EQ(frames.frame(folder), QRectF(20, 20, 50, 50)) << "the zoom still finds the last frame";
  EXPECT_EQ(frames.folderID(QPointF(30, 30)), std::nullopt);
}

TEST(FolderTileFramesTest, ADisabledReporterRecordsNothingAndWithdrawsItsPresence) {
  FolderTileFrames frames;
  const QUuid folder = QUuid::createUuid();
  FolderTileFrameReporter reporter(frames);
  reporter.configure(folder, false);  // compact mode
  reporter.appeared();
  reporter.reportFrame(QRectF(0, 0, 40, 40));
  EXPECT_TRUE(frames.frames.isEmpty());
  EXPECT_TRUE(frames.mountedReporters.isEmpty());

  reporter.configure(folder, true);  // back in full screen while on screen
  EXPECT_TRUE(reporter.isMounted());
  reporter.reportFrame(QRectF(0, 0, 40, 40));
  EXPECT_EQ(frames.folderID(QPointF(5, 5)), folder);

  reporter.configure(folder, false);
  EXPECT_EQ(frames.folderID(QPointF(5, 5)), std::nullopt);
  EXPECT_TRUE(frames.frame(folder).has_value());

  // Not a folder tile: nothing at all.
  FolderTileFrameReporter application(frames);
  application.configure(std::nullopt, true);
  application.appeared();
  application.reportFrame(QRectF(0, 0, 1, 1));
  EXPECT_EQ(frames.frames.size(), 1);
}

}  // namespace
