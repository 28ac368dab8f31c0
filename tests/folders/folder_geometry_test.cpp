#include "folders/folder_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderGeometryTest, SpacingAndIconSizeFollowTheSettings) {
  FolderGeometrySettings s;
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 8.2944);
  s.launchpadStyleFolderSize = true;
  s.applyScalingToFolders = true;
  s.gridScalePercent = 150;
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).factor, 1.125);
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 9.95 * 1.125);
  s.folderIconSizePercent = 200;
  EXPECT_DOUBLE_EQ(folderIconSize(100, s), 104);
  s.compactMode = true;  // compact: no launcher-style size, no scaling, the cell is the icon
  EXPECT_FALSE(launchpadStyleFolderSizeActive(s));
  EXPECT_DOUBLE_EQ(folderGridSpacing(s).spacing, 8.2944);
  EXPECT_DOUBLE_EQ(folderIconSize(100, s), 100);
}

TEST(FolderGeometryTest, PrerenderPixelSize) {
  FolderGeometrySettings s;
  // 1280 wide: cell (1280 - 90 - 6 x 8.2944) / 7 = 162.89; icon 81.44 pt; x 2 x 1.3 = 211.8
  EXPECT_EQ(folderPrerenderPixelSize(s, std::nullopt, std::nullopt), 212);
  EXPECT_EQ(folderPrerenderPixelSize(s, 3000.0, 2.0), 212);  // the width is capped
  EXPECT_EQ(folderPrerenderPixelSize(s, 200.0, 1.0), 16);    // never below 16
  EXPECT_EQ(folderPrerenderPixelSize(s, 40.0, 1.0), std::nullopt);
}

}  // namespace
