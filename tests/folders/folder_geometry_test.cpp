#include "folders/folder_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderGeometryTest, SpacingAndIconSizeFollowTheSettings) {
  FolderGeometrySettings s;
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 8.2944);
  s.launchpadStyleFolderSize = true;
  s.applyScalingToFolders = true;
  s.gridScalePercent = 150;
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).factor, 1.75);
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 9.95 * 1.75);
  s.folderIconSizePercent = 200;
  EXPECT_DOUBLE_EQ(folderIconSize(100, s), 104);
  s.compactMode = true;  // compact: no launcher-style size, no scaling, the cell is the icon
  EXPECT_FALSE(launchpadStyleFolderSizeActive(s));
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 8.2944);
  EXPECT_DOUBLE_EQ(folderIconSize(100, s), 100);
}

// The folder grid follows the main grid's spacing stops a quarter as strongly.
TEST(FolderGeometryTest, SpacingFactorFollowsTheGridScaleStops) {
  struct Case {
    int percent;
    bool applyScaling;
    double factor;
  };
  for (const Case& c : {Case{150, true, 1.75}, Case{200, true, 1.75}, Case{50, true, 0.78125}, Case{30, true, 0.78125},
                        Case{97, true, 0.9625},  // s = 0.85
                        Case{100, true, 1.0}, Case{120, true, 1.40625}, Case{150, false, 1.0}}) {
    FolderGeometrySettings s;
    s.gridScalePercent = c.percent;
    s.applyScalingToFolders = c.applyScaling;
    EXPECT_DOUBLE_EQ(folderGridSpacing(s).factor, c.factor) << c.percent;
    EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 8.2944 * c.factor) << c.percent;
  }
}

TEST(FolderGeometryTest, PrerenderPixelSize) {
  FolderGeometrySettings s;
  // 1280 wide: cell (1280 - 90 - 6 x 8.2944) / 7 = 162.89; icon 81.44 pt; x 2 x 1.3 = 211.8
  EXPECT_EQ(folderPrerenderPixelSize(s, std::nullopt, std::nullopt), 212);
  EXPECT_EQ(folderPrerenderPixelSize(s, 3000.0, 2.0), 212);  // the width is capped
  EXPECT_EQ(folderPrerenderPixelSize(s, 200.0, 1.0), 16);    // never below 16
  EXPECT_EQ(folderPrerenderPixelSize(s, 40.0, 1.0), std::nullopt);
}

TEST(FolderGeometryTest, PageLayoutOfAWidth) {
  const double gs = 8.2944;
  FolderGeometrySettings s;
  // 790 + 6 gs wide: cells of 100 points; the font floor of 9 wins over 7.2.
  FolderLayoutInfo f = folderPageLayout(790 + 6 * gs, s);
  EXPECT_DOUBLE_EQ(f.cellWidth, 100);
  EXPECT_DOUBLE_EQ(f.iconSize, 50);
  EXPECT_DOUBLE_EQ(f.fontSize, 9);
  EXPECT_DOUBLE_EQ(f.baseRowSpacing, gs);
  EXPECT_DOUBLE_EQ(f.spacing, gs);
  EXPECT_DOUBLE_EQ(f.columnSpacing, 0.05 * gs);
  EXPECT_DOUBLE_EQ(f.rowHeight, 110);  // 50 + 3 + 6 + 9 = 68, raised to the minimum

  // No room for cells: nothing but the minimum row height is left.
  f = folderPageLayout(90 + 6 * gs, s);
  EXPECT_NEAR(f.cellWidth, 0, 1e-9);
  EXPECT_NEAR(f.iconSize, 0, 1e-9);
  EXPECT_DOUBLE_EQ(f.rowHeight, 110);

  // Wide cells: the row is what its parts add up to.
  f = folderPageLayout(2190 + 6 * gs, s);  // cells of 300
  EXPECT_DOUBLE_EQ(f.fontSize, 0.072 * 300);
  EXPECT_DOUBLE_EQ(f.rowHeight, 150 + f.iconTextSpacing + 6 + 0.072 * 300);

  s.normalModeFolderColumnsDistancePercent = 150;
  s.normalModeFolderRowsDistancePercent = 10;  // 0.1 x gs is below the 2-point floor
  s.folderAppNameScalePercent = 200;
  f = folderPageLayout(790 + 6 * gs, s);
  EXPECT_DOUBLE_EQ(f.columnSpacing, gs);
  EXPECT_DOUBLE_EQ(f.spacing, 2);
  EXPECT_DOUBLE_EQ(f.fontSize, 18);

  FolderGeometrySettings launcher;
  launcher.launchpadStyleFolderSize = true;
  f = folderPageLayout(750 + 6 * 9.95, launcher);
  EXPECT_DOUBLE_EQ(f.cellWidth, 100);
  EXPECT_DOUBLE_EQ(f.iconSize, 52);
  EXPECT_DOUBLE_EQ(f.baseRowSpacing, 31);
}

TEST(FolderGeometryTest, CompactPageLayoutHasNoFullScreenAdjustments) {
  FolderGeometrySettings s;
  s.compactMode = true;
  s.normalModeFolderColumnsDistancePercent = 150;
  s.normalModeFolderRowsDistancePercent = 10;
  s.folderIconSizePercent = 200;
  const double gs = 8.2944;
  const FolderLayoutInfo f = folderPageLayout(790 + 6 * gs, s);
  EXPECT_DOUBLE_EQ(f.spacing, gs);
  EXPECT_DOUBLE_EQ(f.columnSpacing, f.spacing);
  EXPECT_DOUBLE_EQ(f.iconSize, 100);
  EXPECT_DOUBLE_EQ(f.fontSize, 13);  // max(6.5, 10) x 1.3
  EXPECT_DOUBLE_EQ(f.iconTextSpacing, 3);
  EXPECT_DOUBLE_EQ(f.rowHeight, 100 + 3 + 6 + 13);  // no minimum
}

}  // namespace
