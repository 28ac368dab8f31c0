// When a tile dragged inside an open folder has left it: the keep zone in each presentation, the
// side margins and the side band.

#include "dragdrop/folder_drag_out_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderDragOutGeometryTest, NothingMeasuredNeverLeaves) {
  const FolderDragOutGeometry geometry([] { return false; });
  for (const QPointF p : {QPointF(-1000, -1000), QPointF(0, 0), QPointF(5000, 5000)}) {
    EXPECT_FALSE(geometry.isOutsideKeepZone(p));
    EXPECT_FALSE(geometry.isNearSideEdge(p, 10));
    EXPECT_FALSE(geometry.isOutsideKeepZone(p, true));
  }
}

TEST(FolderDragOutGeometryTest, KeepZone) {
  struct Case {
    bool compact;
    QRectF zone, window;
    QPointF point;
    bool outside;
  };
  const QRectF compactZone(100, 100, 200, 100);  // (100, 100) to (300, 200)
  const QRectF zone(400, 200, 200, 300);         // (400, 200) to (600, 500)
  const QRectF window(0, 0, 1400, 900);
  const Case cases[] = {
      {true, compactZone, {}, {50, 150}, false},   // the sides do not count
      {true, compactZone, {}, {150, 90}, true},    // above the top
      {true, compactZone, {}, {150, 260}, false},  // below does not count either
      {false, zone, window, {150, 400}, true},     // beyond the left margin's middle (200)
      {false, zone, window, {250, 400}, false},
      {false, zone, window, {1250, 400}, true},  // beyond the right margin's middle (1200)
      {false, zone, window, {700, 750}, true},   // below the folder
      {false, zone, window, {500, 150}, true},   // above it
      {false, zone, QRectF(), {10, 400}, false},  // no window measured: the sides never count
  };
  for (const Case& c : cases) {
    FolderDragOutGeometry geometry([&] { return c.compact; });
    geometry.keepZoneGlobal = c.zone;
    geometry.windowBoundsGlobal = c.window;
    EXPECT_EQ(geometry.isOutsideKeepZone(c.point), c.outside) << c.compact << " " << c.point.x() << "," << c.point.y();
  }
}

TEST(FolderDragOutGeometryTest, SideBandIsAtLeastTwentyPointsAndNeverInCompact) {
  FolderDragOutGeometry geometry([] { return false; });
  geometry.keepZoneGlobal = QRectF(400, 200, 600, 300);  // 400 ... 1000
  EXPECT_TRUE(geometry.isNearSideEdge({420, 350}, 10));
  EXPECT_FALSE(geometry.isNearSideEdge({421, 350}, 10));
  EXPECT_TRUE(geometry.isNearSideEdge({980, 350}, 10));
  EXPECT_TRUE(geometry.isNearSideEdge({980, 5000}, 10)) << "the height plays no part";
  EXPECT_TRUE(geometry.isNearSideEdge({430, 350}, 30));
  EXPECT_FALSE(geometry.isNearSideEdge({420, 350}, 10, true));
}

TEST(FolderDragOutGeometryTest, ResetForgetsTheFolderAndRefreshesCount) {
  FolderDragOutGeometry geometry([] { return false; });
  geometry.keepZoneGlobal = QRectF(400, 200, 600, 300);
  geometry.overlayHostGlobal = QRectF(400, 260, 600, 200);
  geometry.folderLayout = FolderLayoutInfo{};
  geometry.columnStride = 90;
  QList<int> tokens;
  QObject::connect(&geometry, &FolderDragOutGeometry::overlayHostRefreshTokenChanged, [&](int t) { tokens << t; });
  geometry.bumpOverlayHostRefreshToken();
  geometry.bumpOverlayHostRefreshToken();
  EXPECT_EQ(tokens, (QList<int>{1, 2}));
  geometry.resetFolder();
  EXPECT_TRUE(geometry.keepZoneGlobal.isNull());
  EXPECT_TRUE(geometry.overlayHostGlobal.isNull());
  EXPECT_FALSE(geometry.folderLayout);
  EXPECT_FALSE(geometry.isOutsideKeepZone({0, 0}));
}

}  // namespace
