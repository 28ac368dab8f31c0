// Where a click on the main grid counts as background: the rule, the zones between icons, the
// empty-cell test, the compact safe zones and edge, and the search results' tile rectangles.

#include "grid/grid_layout_metrics.h"
#include "grid/grid_tap_zones.h"

#include <gtest/gtest.h>

namespace {

// The layout most tests below share: seven columns on a 1440 x 900 page with full screen on.
// Raising rowsDistanceScale widens the spacing between rows, which decides whether row gaps become
// zones at all.
LayoutInfo fullScreenLayout(double rowsDistanceScale = 1) {
  GridLayoutSettings s;
  s.iconLabelSpacing = 6;
  s.normalModeRowsDistanceScale = rowsDistanceScale;
  return GridLayout::layoutInfo(s, 7, true, 1440, 900);
}

}  // namespace

// The first flag vetoes closing whatever the behaviour. After that normalModeOnly is the one
// behaviour whose answer depends on the last flag, which is true for the compact grid.
TEST(GridTaps, TheBackgroundClickRule) {
  using B = BackgroundTapBehavior;
  EXPECT_TRUE(GridTaps::closesOnBackgroundTap(false, B::always, true));
  EXPECT_TRUE(GridTaps::closesOnBackgroundTap(false, B::normalModeOnly, false));
  EXPECT_FALSE(GridTaps::closesOnBackgroundTap(false, B::normalModeOnly, true));
  EXPECT_FALSE(GridTaps::closesOnBackgroundTap(false, B::never, false));
  EXPECT_FALSE(GridTaps::closesOnBackgroundTap(true, B::always, false));

  // Renaming wins over the other inputs: here it is chosen although the grid is compact and the
  // behaviour is never. Without renaming, the second flag picks between zones and none, and the
  // third between the normal and the compact set.
  EXPECT_EQ(GridTaps::tapZoneSet(true, false, true, B::never), GridTaps::TapZoneSet::renaming);
  EXPECT_EQ(GridTaps::tapZoneSet(false, true, false, B::always), GridTaps::TapZoneSet::normal);
  EXPECT_EQ(GridTaps::tapZoneSet(false, true, true, B::always), GridTaps::TapZoneSet::compact);
  EXPECT_EQ(GridTaps::tapZoneSet(false, false, false, B::never), GridTaps::TapZoneSet::none);

  // A movement of (2, 2) is about 2.83 points long and still a tap. The limit itself is excluded,
  // so exactly 3 points is a drag.
  EXPECT_TRUE(GridTaps::isTap(QPointF(2, 2)));
  EXPECT_FALSE(GridTaps::isTap(QPointF(3, 0)));
}

// The expected edges are rebuilt from PageGridGeometry instead of being written as constants, so
// the test follows the layout metrics. Each zone must stop 5 points short of the icon, not of the
// wider cell around it.
TEST(GridTaps, ZonesKeepFivePointsFromEveryIcon) {
  const LayoutInfo L = fullScreenLayout();
  // Five rows have four gaps between them, so this height fits the grid exactly.
  const QSizeF size(1440, 5 * L.rowHeight + 4 * L.spacing);
  const auto geometry = GridTaps::PageGridGeometry::make(L, 7, 5, size.width(), L.columnSpacing);
  const auto zones = GridTaps::tapZones(GridTaps::TapZoneSet::normal, L, 7, 5, size);
  int columnGaps = 0, rowGaps = 0;
  for (const auto& z : zones) {
    switch (z.kind) {
      case GridTaps::TapZone::Kind::left:
        EXPECT_NEAR(z.rect.right(), geometry.firstIconLeft - 5, 1e-9);
        EXPECT_TRUE(z.logLine.startsWith(QStringLiteral("Left side tapped x=0..")));
        EXPECT_TRUE(z.logLine.endsWith(QStringLiteral(" margin=5.0")));
        break;
      case GridTaps::TapZone::Kind::right:
        EXPECT_NEAR(z.rect.left(), geometry.lastIconRight + 5, 1e-9);
        EXPECT_NEAR(z.rect.right(), 1440, 1e-9);
        break;
      case GridTaps::TapZone::Kind::columnGap: {
        ++columnGaps;
        // Step over z.index whole cells with their gaps, then add the inset of the icon inside its
        // cell and the icon's own width. This gives the right edge of the icon that the gap
        // follows.
        const double iconRight = geometry.gridLeft + z.index * (L.cellWidth + L.columnSpacing) + geometry.iconInset + L.iconSize;
        EXPECT_NEAR(z.rect.left(), iconRight + 5, 1e-9);
        EXPECT_TRUE(z.logLine.startsWith(QStringLiteral("Column gap tapped (col=%1) range=").arg(z.index)));
        break;
      }
      case GridTaps::TapZone::Kind::rowGap:
        ++rowGaps;
        break;
    }
  }
  // Seven columns leave six gaps between them. The area outside the first and last icon belongs to
  // the left and right zones.
  EXPECT_EQ(columnGaps, 6);
  EXPECT_EQ(rowGaps, 0) << "row gaps need more than 11 points of spacing";

  const LayoutInfo wide = fullScreenLayout(1.5);  // spacing 14.7
  const auto wideZones = GridTaps::tapZones(GridTaps::TapZoneSet::normal, wide, 7, 5, size);
  const auto rowZone = std::find_if(wideZones.begin(), wideZones.end(),
                                    [](const auto& z) { return z.kind == GridTaps::TapZone::Kind::rowGap; });
  ASSERT_NE(rowZone, wideZones.end());
  // Both neighbouring rows keep their 5 points, so a gap of 14.7 leaves a zone 4.7 high.
  EXPECT_NEAR(rowZone->rect.height(), wide.spacing - 10, 1e-9);
  // The first row gap found is the one below row 0, so its middle lies one row height plus half a
  // spacing down.
  EXPECT_NEAR(rowZone->rect.center().y(), wide.rowHeight + wide.spacing / 2, 1e-9);
  // Five rows give four gaps, and all of them become zones once the spacing is wide enough.
  EXPECT_EQ(std::count_if(wideZones.begin(), wideZones.end(),
                          [](const auto& z) { return z.kind == GridTaps::TapZone::Kind::rowGap; }),
            4);

  // The compact set has only the side zones, placed with the row spacing as the column gap.
  const auto compact = GridTaps::tapZones(GridTaps::TapZoneSet::compact, wide, 7, 3, size);
  // The checks below index by position: left side first, right side second.
  ASSERT_EQ(compact.size(), 2);
  EXPECT_TRUE(compact[0].logLine.startsWith(QStringLiteral("[Compact] Left side tapped")));
  const auto compactGeometry = GridTaps::PageGridGeometry::make(wide, 7, 3, 1440, wide.spacing);
  EXPECT_NEAR(compact[1].rect.left(), compactGeometry.lastIconRight + 5, 1e-9);
  EXPECT_TRUE(GridTaps::tapZones(GridTaps::TapZoneSet::none, wide, 7, 3, size).isEmpty());
}

TEST(GridTaps, TheEmptyCellTest) {
  const LayoutInfo L = fullScreenLayout();
  const QSizeF page(1440, 900);
  const auto g = GridTaps::PageGridGeometry::make(L, 7, 5, 1440, L.columnSpacing);
  const double stride = L.cellWidth + L.columnSpacing;
  // A point 10 points below the top of the given row and halfway along the column's stride. The
  // stride includes the gap after the cell, so the point lies half a gap right of the cell's
  // centre, still inside the cell.
  auto cell = [&](int row, int column) {
    return QPointF(g.gridLeft + (column + 0.5) * stride, row * (L.rowHeight + L.spacing) + 10);
  };
  // Cells are numbered row by row: row 1, column 1 is index 1 * 7 + 1 = 8, the last of 9 items, so
  // it is occupied. The next column is index 9, the first empty cell, and closes.
  EXPECT_FALSE(GridTaps::closesOutsideTiles(L, 7, 5, page, cell(1, 1), 9, std::nullopt));
  EXPECT_TRUE(GridTaps::closesOutsideTiles(L, 7, 5, page, cell(1, 2), 9, std::nullopt));
  // A point above the grid does not close, even on a page with no items.
  EXPECT_FALSE(GridTaps::closesOutsideTiles(L, 7, 5, page, QPointF(700, -4), 0, std::nullopt));
  // With 35 items all 7 x 5 cells are full, so the three checks from here can close only because
  // the point is beside, below or off the grid.
  EXPECT_TRUE(GridTaps::closesOutsideTiles(L, 7, 5, page, QPointF(g.gridLeft - 1, 20), 35, std::nullopt));
  EXPECT_TRUE(GridTaps::closesOutsideTiles(L, 7, 5, page, QPointF(700, g.gridHeight + 1), 35, std::nullopt));
  EXPECT_TRUE(GridTaps::closesOutsideTiles(L, 7, 5, page, QPointF(-1, 20), 35, std::nullopt));
  const QRectF guard(600, 100, 100, 38);
  // The page is empty, so this point would otherwise count as background; lying inside the guard
  // rectangle is what keeps the grid open.
  EXPECT_FALSE(GridTaps::closesOutsideTiles(L, 7, 5, page, QPointF(650, 110), 0, guard));

  // The compact dots' guard: 3 pages give 78 x 38 points, centred.
  const QRectF dots = GridTaps::compactPageDotsGuard(L, 3, QSizeF(800, 600), 100);
  EXPECT_DOUBLE_EQ(dots.width(), 78);
  EXPECT_DOUBLE_EQ(dots.height(), 38);
  EXPECT_DOUBLE_EQ(dots.x(), (800 - 78) / 2.0);
}

TEST(GridTaps, CompactSafeZonesAndTheWindowEdge) {
  // With the first flag off no safe zone applies, even to a point near the top that passes on the
  // next line.
  EXPECT_FALSE(GridTaps::isInCompactSafeZone(QPointF(100, 20), false, true, false));
  EXPECT_TRUE(GridTaps::isInCompactSafeZone(QPointF(100, 20), true, false, false));
  EXPECT_TRUE(GridTaps::isInCompactSafeZone(QPointF(100, 95), true, false, false));
  // With the second flag on, a point at y = 150 is inside and one at y = 170 is not, so the zone's
  // lower limit lies between them.
  EXPECT_TRUE(GridTaps::isInCompactSafeZone(QPointF(300, 150), true, true, false));
  // The third flag narrows the zone sideways: at the same height x = 300 drops out while x = 50
  // stays in.
  EXPECT_FALSE(GridTaps::isInCompactSafeZone(QPointF(300, 150), true, true, true));
  EXPECT_TRUE(GridTaps::isInCompactSafeZone(QPointF(50, 150), true, true, true));
  EXPECT_FALSE(GridTaps::isInCompactSafeZone(QPointF(300, 170), true, true, false));

  const QRectF bounds(0, 0, 600, 400);
  // The point is 10 points from the right edge and counts as outside. The next one, 20 points
  // away, does not. The top edge is checked the same way with y = 5.
  EXPECT_TRUE(GridTaps::isOutsideEdgeInset(QPointF(590, 200), bounds));
  EXPECT_FALSE(GridTaps::isOutsideEdgeInset(QPointF(580, 200), bounds));
  EXPECT_TRUE(GridTaps::isOutsideEdgeInset(QPointF(300, 5), bounds));
}

TEST(GridTaps, SearchResultTilesInOneRowOrInTheGrid) {
  const LayoutInfo L = fullScreenLayout();
  // Fewer results than columns make one centred row in this mode. The last argument shifts the
  // tiles vertically: 60 - 27 = 33.
  const auto row = GridTaps::searchResultTileFrames(3, 7, true, 1440, L, 60, -27);
  ASSERT_EQ(row.size(), 3);
  // Three tiles have two gaps between them; half of what remains of the 1440 points is the left
  // margin.
  const double rowWidth = 2 * L.columnSpacing + 3 * L.cellWidth;
  EXPECT_NEAR(row[0].x(), (1440 - rowWidth) / 2, 1e-9);
  EXPECT_NEAR(row[0].y(), 33, 1e-9);

  const auto grid = GridTaps::searchResultTileFrames(8, 7, true, 1440, L, 60, 0);
  ASSERT_EQ(grid.size(), 8);
  // The eighth result, index 7, wraps to column 0 of the second row, so it shares the x of the
  // first and sits one row height and one spacing lower.
  EXPECT_NEAR(grid[7].x(), grid[0].x(), 1e-9);
  EXPECT_NEAR(grid[7].y(), 60 + L.spacing + L.rowHeight, 1e-9);

  // With the flag off a short row is not centred: three results start at the same left edge as the
  // full grid.
  const auto compactThree = GridTaps::searchResultTileFrames(3, 7, false, 1440, L, 60, 0);
  EXPECT_NEAR(compactThree[0].x(), grid[0].x(), 1e-9);
}

TEST(GridTaps, LogNumbersAndPoints) {
  EXPECT_EQ(GridTaps::formatDouble(5), QStringLiteral("5.0"));
  EXPECT_EQ(GridTaps::formatDouble(86.4), QStringLiteral("86.4"));
  EXPECT_EQ(GridTaps::formatPoint(QPointF(12, 34.5)), QStringLiteral("(12.0, 34.5)"));
  const LayoutInfo L = fullScreenLayout();
  // The click is at the centre of the first cell, so the logged distance is 0.0. The x of 171.3 is
  // the left padding of about 86.4 plus half of the 169.8 wide cell.
  const QString line = GridTaps::gridClickLogLine(L, 7, 5, QPointF(L.hPadding + L.cellWidth / 2, L.rowHeight / 2),
                                                  QSizeF(1440, 600));
  EXPECT_TRUE(line.startsWith(QStringLiteral("Grid click at x=171.3 y=")));
  EXPECT_TRUE(line.contains(QStringLiteral(" dist=0.0 gridW=1440.0 gridH=600.0 cellW=169.8")));
}

TEST(GridTaps, CompactFolderPages) {
  GridLayoutSettings s;
  s.compactMode = true;
  s.iconLabelSpacing = 3;
  s.folderIconLabelSpacing = 3;
  const LayoutInfo L = GridLayout::layoutInfo(s, 7, true, 700, 500);
  const FolderLayoutInfo F = GridLayout::folderLayoutInfo(s, 7, 700, 500);
  const QSizeF size(700, 500);
  const double pitch = L.cellWidth + L.columnSpacing;
  // The 10 points put the clicks inside the first row, just below the top of the grid.
  const double y = 0.97 * L.vPadding + 10;
  auto cellCentre = [&](int column) { return QPointF(L.hPadding + column * pitch + L.cellWidth / 2, y); };
  // The last argument is the number of icons: with 3, columns 0 to 2 are taken and column 4 is
  // empty.
  EXPECT_TRUE(GridTaps::compactFolderPageClickCloses(L, 7, 3, size, cellCentre(4), 3)) << "an empty cell";
  EXPECT_FALSE(GridTaps::compactFolderPageClickCloses(L, 7, 3, size, cellCentre(1), 3)) << "the second icon";
  EXPECT_TRUE(GridTaps::compactFolderPageClickCloses(L, 7, 3, size,
                                                     QPointF(L.hPadding + L.cellWidth + L.columnSpacing / 2, y), 3))
      << "the gap between icons 1 and 2";
  EXPECT_FALSE(GridTaps::compactFolderPageClickCloses(L, 7, 3, size, QPointF(300, 1), 3)) << "above the grid";

  const auto zones = GridTaps::compactFolderSideZones(F, L, 7, 3, size, BackgroundTapBehavior::always);
  ASSERT_FALSE(zones.isEmpty());
  EXPECT_TRUE(zones.first().logLine.startsWith(QStringLiteral("[Compact Folder] ")));
  // A folder page in compact mode is not normal mode, so normalModeOnly leaves no side zones.
  EXPECT_TRUE(
      GridTaps::compactFolderSideZones(F, L, 7, 3, size, BackgroundTapBehavior::normalModeOnly).isEmpty());
}
