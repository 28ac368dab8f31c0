// The main grid's layout metrics and ratios at a few sizes, modes and percents.

#include "grid/grid_layout_metrics.h"

#include <gtest/gtest.h>

namespace {

GridLayoutSettings normal() {
  GridLayoutSettings s;
  // The 6 points are part of the row heights expected below, so they are set here and do not hang
  // on the defaults of the settings.
  s.iconLabelSpacing = 6;
  s.folderIconLabelSpacing = 6;
  return s;
}

// Starts from normal(), so the folder label spacing stays at 6 while the main grid's drops to 3.
GridLayoutSettings compact() {
  GridLayoutSettings s = normal();
  s.compactMode = true;
  s.iconLabelSpacing = 3;
  return s;
}

}  // namespace

TEST(GridLayoutMetrics, FullScreen1440x900AtAllPercents100) {
  const GridLayoutSettings s = normal();
  // The usable height is 900 less the 25 top inset, the 120 bottom inset and 100 more, which is
  // 655. The aspect 1440 / 655 is about 2.2, above 2, so the padding takes 0.1 of that height and
  // the full gap 0.02, or 13.1.
  const LayoutInfo L = GridLayout::layoutInfo(s, 7, true, 1440, 900);
  EXPECT_NEAR(L.vPadding, 65.5, 1e-9);
  EXPECT_NEAR(L.baseRowSpacing, 9.825, 1e-9);
  EXPECT_NEAR(L.spacing, 9.825, 1e-9);
  EXPECT_NEAR(L.hPadding, 86.4, 1e-9);
  // The cells share what both side paddings and six full gaps leave: (1440 − 172.8 − 6 × 13.1) / 7
  // = 169.8. The row gap above is only 0.75 of the same 13.1.
  EXPECT_NEAR(L.cellWidth, 169.8, 1e-9);
  EXPECT_NEAR(L.iconSize, 84.9, 1e-9);
  EXPECT_NEAR(L.fontSize, 12.80, 0.005);
  // At 100 % columns distance the reported gap is 0.05 of 13.1, although the cell width is worked
  // out with the whole gap.
  EXPECT_NEAR(L.columnSpacing, 0.655, 1e-9);
  // Icon 84.9, spacing 6 and font 12.80 make 103.70. With the other 6 that is 109.70, so the floor
  // of 110 decides here.
  EXPECT_NEAR(L.rowHeight, std::max(6 + 103.70, 110.0), 0.01);
}

TEST(GridLayoutMetrics, TableOfSizesModesAndPercents) {
  struct Case {
    const char* name;
    GridLayoutSettings settings;
    double width, height;
    double vPadding, baseRowSpacing, hPadding, cellWidth, iconSize;
  };
  GridLayoutSettings grid40 = normal();
  grid40.gridScalePercent = 40;  // factor 0.125, padding factor 0.4
  GridLayoutSettings grid160 = normal();
  grid160.gridScalePercent = 160;  // factor 4
  GridLayoutSettings icons150 = normal();
  icons150.iconSizePercent = 150;
  icons150.normalModeRows = 3;  // five rows of these would run under the page dots
  // The 60 points move from the bottom inset to the top one, so the sum stays 245 and the usable
  // height 655. Only the factors set this case apart: the padding is 655 × 0.1 × 0.4 = 26.2.
  const double hg = 900 - (25 + 60 + 100 + 120 - 60);  // reserve 60 at 40 %: top 85, bottom 60
  const Case cases[] = {
      // Hg = 1000 - 245 = 755 < 800, aspect 1.695: base 0.15, gap ratio 0.04.
      {"normal 1280x1000", normal(), 1280, 1000, 755 * 0.15, 755 * 0.04 * 0.75, 76.8,
       (1280 - 153.6 - 755 * 0.04 * 6) / 7, (1280 - 153.6 - 755 * 0.04 * 6) / 7 * 0.5},
      {"normal grid 40 %", grid40, 1440, 900, hg * 0.1 * 0.4, hg * 0.02 * 0.125 * 0.75, 86.4,
       (1440 - 172.8 - hg * 0.02 * 0.125 * 6) / 7, (1440 - 172.8 - hg * 0.02 * 0.125 * 6) / 7 * 0.5},
      {"normal grid 160 %", grid160, 1440, 900, 655 * 0.1, 655 * 0.02 * 4 * 0.75, 86.4,
       (1440 - 172.8 - 655 * 0.02 * 4 * 6) / 7, (1440 - 172.8 - 655 * 0.02 * 4 * 6) / 7 * 0.5},
      {"normal icons 150 %", icons150, 1440, 900, 65.5, 9.825, 86.4, 169.8, 169.8 * 0.75},
      // Compact: the gap clamps at 10 below 833 points and at 24 above 2000.
      {"compact 600", compact(), 600, 632, (632 * 0.03 + 24) / 0.97, 10, 36, (600 - 72 - 60) / 7.0, 64},
      {"compact 3000", compact(), 3000, 632, (632 * 0.03 + 24) / 0.97, 24, 180, (3000 - 360 - 144) / 7.0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutInfo L = GridLayout::layoutInfo(c.settings, 7, false, c.width, c.height);
    EXPECT_NEAR(L.vPadding, c.vPadding, 1e-6);
    EXPECT_NEAR(L.baseRowSpacing, c.baseRowSpacing, 1e-6);
    EXPECT_NEAR(L.hPadding, c.hPadding, 1e-6);
    EXPECT_NEAR(L.cellWidth, c.cellWidth, 1e-6);
    // Compact icons do not follow the half-cell rule: the 66.9 wide cell at 600 holds an icon of
    // 64, the 356.6 wide cell at 3000 one of 100.
    EXPECT_NEAR(L.iconSize, c.iconSize, 1e-6);
  }
}

TEST(GridLayoutMetrics, AHeightOfOneHoldsTheUsableHeightAtOne) {
  // Taking the 245 of insets from a height of 1 would give −244 and negative paddings and gaps, so
  // the usable height stops at 1.
  const LayoutInfo L = GridLayout::layoutInfo(normal(), 7, true, 800, 1);
  // Hg = 1, aspect 800 > 2: base 0.1, gap 0.02.
  EXPECT_NEAR(L.vPadding, 0.1, 1e-9);
  EXPECT_NEAR(L.baseRowSpacing, 0.015, 1e-9);
}

TEST(GridLayoutMetrics, CompactFillSpreadsRowsButKeepsTheColumnGap) {
  const GridLayoutSettings s = compact();
  const LayoutInfo filled = GridLayout::layoutInfo(s, 7, true, 800, 900);
  const LayoutInfo plain = GridLayout::layoutInfo(s, 7, false, 800, 900);
  EXPECT_GT(filled.spacing, plain.spacing);
  // In compact mode the unfilled row gap is also the column gap. Filling must leave it alone,
  // because the cell width was worked out with that gap.
  EXPECT_DOUBLE_EQ(filled.columnSpacing, plain.spacing);
  EXPECT_NEAR(filled.spacing, (900 - filled.vPadding - 2 * filled.rowHeight - 164) * 0.5, 1e-9);
}

TEST(GridLayoutRatios, VerticalInsetBaseVerticalPaddingAndColumnSpacing) {
  const GridLayoutSettings s = normal();
  // The share of the height depends on the aspect: 0.10 at 2.56, 0.15 at 1.85 and 0.18 at 1.68.
  // The table above still gets 0.15 at 1.695, so the step lies just below that.
  EXPECT_DOUBLE_EQ(GridLayout::verticalInsetBase(s, 1000, 2.56).base, 100);
  EXPECT_DOUBLE_EQ(GridLayout::verticalInsetBase(s, 1000, 2.56).height, 1000);
  EXPECT_DOUBLE_EQ(GridLayout::verticalInsetBase(s, 780, 1440 / 780.0).base, 117);
  EXPECT_DOUBLE_EQ(GridLayout::verticalInsetBase(s, 900, 1512 / 900.0).base, 162);
  // Compact mode takes 0.15 even at an aspect where normal mode has dropped to 0.10.
  EXPECT_DOUBLE_EQ(GridLayout::verticalInsetBase(compact(), 900, 3).base, 135);

  // Compact padding solves 0.97 × v − 0.03 × 632 = 24 for v, so the base of 999 has no effect.
  EXPECT_NEAR(GridLayout::verticalPadding(compact(), 999, 632), 44.29, 0.005);
  GridLayoutSettings grid60 = normal();
  grid60.gridScalePercent = 60;
  // Normal mode scales the base instead: by 0.7 at 60 %, by 0.4 at 50 %, and still by 0.4 at 40 %
  // in the table above.
  EXPECT_NEAR(GridLayout::verticalPadding(grid60, 100, 0), 70, 1e-9);
  GridLayoutSettings grid50 = normal();
  grid50.gridScalePercent = 50;
  EXPECT_NEAR(GridLayout::verticalPadding(grid50, 100, 0), 40, 1e-9);

  GridLayoutSettings distance = normal();
  distance.normalModeMainGridColumnsDistancePercent = 125;
  // The factor is 0.05 at 100 % and 1 at 150 %, so halfway it is 0.05 + 0.95 / 2 = 0.525. Normal
  // mode ignores the 99, while compact mode returns its last argument as it is.
  EXPECT_NEAR(GridLayout::scaledColumnSpacing(distance, 10, 99), 5.25, 1e-9);
  distance.normalModeMainGridColumnsDistancePercent = 150;
  EXPECT_NEAR(GridLayout::scaledColumnSpacing(distance, 10, 99), 10, 1e-9);
  EXPECT_DOUBLE_EQ(GridLayout::scaledColumnSpacing(compact(), 10, 12), 12);
}

TEST(GridLayoutMetrics, InsetsAndTheFirstRowOffset) {
  GridLayoutSettings s = normal();
  EXPECT_DOUBLE_EQ(GridLayout::gridTopInset(s), 25);
  EXPECT_DOUBLE_EQ(GridLayout::gridBottomInset(s), 120);
  s.gridScalePercent = 50;
  EXPECT_DOUBLE_EQ(GridLayout::gridTopInset(s), 85);
  EXPECT_DOUBLE_EQ(GridLayout::gridBottomInset(s), 60);
  EXPECT_DOUBLE_EQ(GridLayout::gridTopInset(compact()), 15);
  EXPECT_DOUBLE_EQ(GridLayout::gridBottomInset(compact()), 24);

  // Compact: 0.97 × vPadding − 0.03 × height, which is 24 for the height the metrics were made for.
  const LayoutInfo c = GridLayout::layoutInfo(compact(), 7, true, 800, 632);
  EXPECT_NEAR(GridLayout::gridTopOffset(compact(), 632, c), 24, 1e-9);

  GridLayoutSettings five = normal();
  five.normalModeRowsDistanceScale = 1.5;
  LayoutInfo L = GridLayout::layoutInfo(five, 7, true, 1440, 900);
  // Five rows have four gaps. Half of what the distance scale adds to them comes off the top, so
  // the rows spread around their middle.
  EXPECT_NEAR(GridLayout::gridTopOffset(five, 900, L), 0.97 * L.vPadding - 0.5 * (L.spacing - L.baseRowSpacing) * 4, 1e-9);

  GridLayoutSettings four = normal();
  four.normalModeRows = 4;
  L = GridLayout::layoutInfo(four, 7, true, 1440, 900);
  // Four rows start at 0.6 of the free height. With rows of 110 and gaps of 9.825 that is (655 −
  // 469.475) × 0.6, about 111.3.
  EXPECT_NEAR(GridLayout::gridTopOffset(four, 900, L), std::max(655 - (3 * L.baseRowSpacing + 4 * L.rowHeight), 0.0) * 0.6,
              1e-9);

  GridLayoutSettings tight = normal();
  tight.normalModeRowsDistanceScale = 40;
  tight.normalModeRows = 7;
  L = GridLayout::layoutInfo(tight, 7, true, 1440, 900);
  // Seven rows this far apart leave nothing to share out. The offset stops at 0, since a negative
  // one would start the first row above the top edge.
  EXPECT_DOUBLE_EQ(GridLayout::gridTopOffset(tight, 900, L), 0);
}

TEST(GridLayoutMetrics, FolderMetricsFollowTheGrid) {
  GridLayoutSettings s = compact();
  s.folderAppNameScalePercent = 120;
  s.folderIconLabelSpacing = 4;
  const LayoutInfo L = GridLayout::layoutInfo(s, 7, true, 800, 600);
  const FolderLayoutInfo F = GridLayout::folderLayoutInfo(s, 7, 800, 600);
  // The cell is (800 − 96 − 60) / 7 = 92 wide, and 0.065 × 92 = 5.98 is under the floor of 10, so
  // the font is 10 × 1.3 × 1.2 = 15.6. The 1.2 is the folder's own name scale.
  const double t = std::max(0.065 * L.cellWidth, 10.0) * 1.3 * 1.2;
  EXPECT_DOUBLE_EQ(F.spacing, L.spacing);
  EXPECT_DOUBLE_EQ(F.baseRowSpacing, L.spacing);
  EXPECT_DOUBLE_EQ(F.cellWidth, L.cellWidth);
  EXPECT_NEAR(F.fontSize, t, 1e-9);
  // The 4 is the folder's label spacing, not the 3 that compact() gives the main grid.
  EXPECT_NEAR(F.rowHeight, 4 + L.iconSize + 6 + t, 1e-9);
  EXPECT_DOUBLE_EQ(F.iconTextSpacing, 4);
}

// Large icons on every common screen: the last row ends above the page dots, or no lower than the
// rows of 100 % icons, so no tile runs off the screen; up to 100 % the settings' metrics stand.
TEST(GridLayoutMetrics, FullScreenRowsOfLargeIconsEndAboveThePageDots) {
  struct Screen {
    double width, height;
  };
  // Page-area heights: the screen less the search field's strip above the grid.
  for (const Screen screen : {Screen{1280, 800}, Screen{1440, 900}, Screen{1920, 1080}, Screen{2560, 1600},
                              Screen{3440, 1440}}) {
    for (const int icons : {50, 100, 150, 200}) {
      for (const int rows : {4, 5, 7}) {
        GridLayoutSettings s = normal();
        s.iconSizePercent = icons;
        s.normalModeRows = rows;
        GridLayoutSettings at100 = s;
        at100.iconSizePercent = 100;
        const double h = screen.height - 88;
        const LayoutInfo L = GridLayout::layoutInfo(s, 7, true, screen.width, h);
        const LayoutInfo L100 = GridLayout::layoutInfo(at100, 7, true, screen.width, h);
        // Uses the layout's actual spacing, not baseRowSpacing, because filling or the distance
        // scale can widen the gaps.
        const auto bottom = [&](const GridLayoutSettings& settings, const LayoutInfo& layout) {
          return GridLayout::gridTopOffset(settings, h, layout) + rows * layout.rowHeight + (rows - 1) * layout.spacing;
        };
        const double dotsTop = h - (GridLayout::gridBottomInset(s) + GridLayout::kPageDotsLift) -
                               GridLayout::kPageDotsHeight;
        const std::string where = std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)) +
                                  " icons " + std::to_string(icons) + " rows " + std::to_string(rows);
        if (icons <= 100) {
          EXPECT_DOUBLE_EQ(L.iconSize, icons / 100.0 * 0.5 * L.cellWidth) << where;
        } else {
          // The 100 % rows may themselves end lower than the dots, so the limit is whichever of
          // the two is lower on the screen.
          EXPECT_LE(bottom(s, L), std::max(dotsTop, bottom(at100, L100)) + 0.01) << where;
          // Fitting may take back the enlargement but no more: the icon stays between its 100 %
          // size and the share asked for, which at 200 % is the whole cell width.
          EXPECT_GE(L.iconSize, L100.iconSize - 1e-9) << where;
          EXPECT_LE(L.iconSize, icons / 100.0 * 0.5 * L.cellWidth + 1e-9) << where;
          EXPECT_EQ(L.fontSize, L100.fontSize) << where << ": the names keep their size";
        }
      }
    }
  }
  // On a large screen 150 % icons grow where they fit, but not as far as would pass the dots.
  GridLayoutSettings s = normal();
  s.iconSizePercent = 150;
  const LayoutInfo L = GridLayout::layoutInfo(s, 7, true, 2560, 1512);
  // 0.5 would be the 100 % icon and 0.75 the full 150 %, so these bounds prove a partial
  // enlargement.
  EXPECT_GT(L.iconSize, 0.55 * L.cellWidth);
  EXPECT_LT(L.iconSize, 0.75 * L.cellWidth);
}
