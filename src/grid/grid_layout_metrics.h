#pragma once
// The metrics every tile, page, overlay and height calculation of the main grid works from, for
// the full-screen and the compact presentation: `LayoutInfo` from the grid's space and the layout
// settings, the reserved heights above and below the grid, the offset of the first row, and the
// metrics of an open folder's pages. Pure functions of their arguments.

#include "grid/grid_layout_info.h"

class SettingsManager;


// The metrics of an open folder's pages.
struct FolderLayoutInfo {
  double baseRowSpacing = 0;
  double spacing = 0;
  double columnSpacing = 0;
  double cellWidth = 0;
  double iconSize = 0;
  double fontSize = 0;
  double rowHeight = 0;
  double iconTextSpacing = 0;

  friend bool operator==(const FolderLayoutInfo&, const FolderLayoutInfo&) = default;
};

// The settings the metrics read, taken from the settings object at one moment.
struct GridLayoutSettings {
  bool compactMode = false;
  int gridScalePercent = 100;
  int iconSizePercent = 100;
  int appNameScalePercent = 100;
  int folderAppNameScalePercent = 100;
  int normalModeRows = 5;
  int normalModeMainGridColumnsDistancePercent = 100;
  double normalModeRowsDistanceScale = 1;  // 1 in compact mode
  double iconLabelSpacing = 0;             // gap between a tile's icon and its title
  double folderIconLabelSpacing = 0;       // the same with the folder's title scale
  double normalModeAppGridOffset = 0;      // 0 in compact mode

  static GridLayoutSettings from(const SettingsManager& settings);
};

namespace GridLayout {

// The main grid's columns, in both presentations.
inline constexpr int kMainGridColumns = 7;
// The full-screen page dots: a strip this high whose bottom lies this far above the grid's bottom
// inset (before the user's offset of the dots).
inline constexpr double kPageDotsHeight = 38;
inline constexpr double kPageDotsLift = 31;

// The grid-scale factor of a grid percent (piecewise linear, flat beyond 50 and 150).
double gridScaleFactor(int gridScalePercent);
// The points reserved above and below a full-screen grid at a grid percent (60 at 50 %, 0 at 100 %).
double gridReserve(int gridScalePercent);

double gridTopInset(const GridLayoutSettings& s);
double gridBottomInset(const GridLayoutSettings& s);

// The base of the vertical padding for a usable height and aspect; the height comes back unchanged.
struct VerticalInsetBase {
  double base = 0;
  double height = 0;
};
VerticalInsetBase verticalInsetBase(const GridLayoutSettings& s, double height, double aspect);
double verticalPadding(const GridLayoutSettings& s, double base, double height);
// The column gap from the row gap's base and the row spacing.
double scaledColumnSpacing(const GridLayoutSettings& s, double baseSpacing, double spacing);

// `fillsCompactHeight`: the compact grid spreads its rows over the height it is given. In full
// screen, icons above 100 % grow only as far as the rows still end above the page dots (or no
// lower than the rows of 100 % icons): they never run under the dots and off a short screen.
LayoutInfo layoutInfo(const GridLayoutSettings& s, int columns, bool fillsCompactHeight, double width, double height);
// The distance of the first row below the top of a grid area `geometryHeight` high.
double gridTopOffset(const GridLayoutSettings& s, double geometryHeight, const LayoutInfo& layout);
FolderLayoutInfo folderLayoutInfo(const GridLayoutSettings& s, int columns, double width, double height);

}  // namespace GridLayout
