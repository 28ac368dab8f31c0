/*
 * Turns settings, a column count and the available space into the metrics of the main grid and of
 * a folder, keeping no state between calls. The settings are copied into a plain struct first, and
 * layoutInfo then builds gap, cell width, icon, title and row height from one another, so the
 * order of its steps matters. In full screen, icons above 100 % may be shrunk at the end by
 * testing where the rows would finish, which goes through gridTopOffset. That function therefore
 * needs a LayoutInfo whose padding, row height and spacings are already set. folderLayoutInfo
 * starts from the main grid's result and replaces the title size and row height.
 */
#include "grid/grid_layout_metrics.h"

#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settings/slider_value_mapping.h"

#include <algorithm>

GridLayoutSettings GridLayoutSettings::from(const SettingsManager& settings) {
  GridLayoutSettings s;
  s.compactMode = settings.compactMode();
  s.gridScalePercent = settings.gridScalePercent();
  s.iconSizePercent = settings.iconSizePercent();
  s.appNameScalePercent = settings.appNameScalePercent();
  s.folderAppNameScalePercent = settings.folderAppNameScalePercent();
  s.normalModeRows = settings.normalModeRows();
  s.normalModeMainGridColumnsDistancePercent = settings.normalModeMainGridColumnsDistancePercent();
  s.normalModeRowsDistanceScale = settings.normalModeRowsDistanceScale();
  s.iconLabelSpacing = settings.iconLabelSpacing();
  // Folders have their own title scale, so their gap is worked out here. The leading colons pick
  // the free function, which takes fractions: 120 % goes in as 1.2.
  s.folderIconLabelSpacing =
      ::iconLabelSpacing(s.iconSizePercent / 100.0, s.folderAppNameScalePercent / 100.0, s.compactMode);
  s.normalModeAppGridOffset = settings.normalModeAppGridOffset();
  return s;
}

namespace GridLayout {

namespace {

// A full-screen row is never lower than this, whatever its icons.
constexpr double kLeastRowHeight = 110;

// A gap of 8, an icon of 60 and a title of 13 add up to 87 with the fixed 6, so the row becomes
// 110.
double rowHeightOf(const GridLayoutSettings& s, double iconSize, double fontSize) {
  return std::max(s.iconLabelSpacing + iconSize + 6 + fontSize, kLeastRowHeight);
}

// The rows' bottom, from the top of a full-screen grid area `height` high.
double rowsBottom(const GridLayoutSettings& s, double height, const LayoutInfo& L) {
  const int n = std::max(s.normalModeRows, 1);
  return gridTopOffset(s, height, L) + n * L.rowHeight + (n - 1) * L.spacing;
}

void fitRowsAbovePageDots(const GridLayoutSettings& s, LayoutInfo& L, double height) {
  // Up to 100 % the grid keeps the settings' own metrics.
  if (s.iconSizePercent <= 100) return;
  const double icon = L.iconSize;
  // An icon of 90 at 150 % gives 60. Shrinking never goes below this size.
  const double least = icon * 100.0 / s.iconSizePercent;  // the icon at 100 %
  const auto withIcon = [&](double side) {
    LayoutInfo trial = L;
    trial.iconSize = side;
    trial.rowHeight = rowHeightOf(s, side, L.fontSize);
    return trial;
  };
  // Larger icons may take the room down to the top of the page dots, or as far as the rows of
  // 100 % icons reach where those already come lower.
  const double dotsTop = height - (gridBottomInset(s) + kPageDotsLift) - kPageDotsHeight;
  // The limit is never above the rows' bottom with 100 % icons, so the smallest size tried below
  // always fits.
  const double limit = std::max(dotsTop, rowsBottom(s, height, withIcon(least)));
  if (rowsBottom(s, height, L) <= limit) return;
  // The first row's offset can depend on the rows' height, so bisect on the icon's side.
  double low = least;
  double high = icon;
  // low always fits and high does not. Thirty halvings bring a range of 30 points under a
  // millionth of a point.
  for (int i = 0; i < 30; ++i) {
    const double side = (low + high) / 2;
    (rowsBottom(s, height, withIcon(side)) <= limit ? low : high) = side;
  }
  // Takes low, the side known to fit, and sets the row height along with the icon.
  L = withIcon(low);
}

}  // namespace

double gridScaleFactor(int gridScalePercent) { return piecewiseLinearValue(gridScalePercent, gridScaleFactorStops); }

double gridReserve(int gridScalePercent) { return piecewiseLinearValue(gridScalePercent, fullScreenGridReserveStops); }

// In full screen the scale moves height from one inset to the other: top and bottom together stay
// 145.
double gridTopInset(const GridLayoutSettings& s) { return s.compactMode ? 15.0 : 25.0 + gridReserve(s.gridScalePercent); }

double gridBottomInset(const GridLayoutSettings& s) {
  return s.compactMode ? 24.0 : 120.0 - gridReserve(s.gridScalePercent);
}

// A very wide area takes its ratio before the height is looked at. At normal width, a height of
// 700 gives 0.15 * 700 = 105.
VerticalInsetBase verticalInsetBase(const GridLayoutSettings& s, double height, double aspect) {
  double ratio = 0.18;
  if (s.compactMode) ratio = 0.15;
  else if (aspect > 2) ratio = 0.10;
  else if (height < 800) ratio = 0.15;
  return {ratio * height, height};
}

double verticalPadding(const GridLayoutSettings& s, double base, double height) {
  // Solved backwards from gridTopOffset: 0.97 times this, less 0.03 of the same height, leaves a
  // top offset of 24.
  if (s.compactMode) return (height * 0.03 + 24) / 0.97;
  // Rises from 0.4 at 50 % to 1 at 70 % and is held at both ends; 60 % gives 0.7.
  const double f = 0.4 + 0.6 * std::min(1.0, std::max(0.0, (s.gridScalePercent - 50) / 20.0));
  return base * f;
}

double scaledColumnSpacing(const GridLayoutSettings& s, double baseSpacing, double spacing) {
  if (s.compactMode) return spacing;
  // A setting of 100 leaves a twentieth of the base gap, and 150 gives the whole of it.
  return baseSpacing * ((s.normalModeMainGridColumnsDistancePercent - 100) / 50.0 * 0.95 + 0.05);
}

LayoutInfo layoutInfo(const GridLayoutSettings& s, int columns, bool fillsCompactHeight, double width, double height) {
  const bool compact = s.compactMode;
  const double W = width;
  const double H = height;
  const double g = gridScaleFactor(compact ? 100 : s.gridScalePercent);
  // The floor of 1 keeps the division below from meeting zero or a negative height. A height of
  // 900 leaves 900 - 245 = 655.
  const double Hg = compact ? H : std::max(H - (gridTopInset(s) + 100 + gridBottomInset(s)), 1.0);
  const double aspect = W / Hg;

  LayoutInfo L;
  L.vPadding = verticalPadding(s, verticalInsetBase(s, Hg, aspect).base, H);

  double gap;
  if (compact) {
    gap = std::min(std::max(0.012 * W, 10.0), 24.0);
  } else {
    const double r = aspect > 2 ? 0.02 : (Hg < 800 ? 0.04 : 0.03);
    gap = Hg * r * g;
  }
  L.baseRowSpacing = compact ? gap : 0.75 * gap;
  const double rowSpacing = compact ? L.baseRowSpacing : s.normalModeRowsDistanceScale * L.baseRowSpacing;
  L.hPadding = 0.06 * W;
  const int c = std::max(columns, 1);
  // Compact, 1000 wide with 5 columns: the gap is 12 and the insets 60, so a cell is (1000 - 120 -
  // 48) / 5 = 166.4, and its icon is capped at 100.
  L.cellWidth = (W - 2 * L.hPadding - gap * (c - 1)) / c;
  L.iconSize = compact ? std::min(std::max(0.95 * L.cellWidth, 64.0), 100.0)
                       : (s.iconSizePercent / 100.0) * 0.5 * L.cellWidth;
  L.fontSize = (s.appNameScalePercent / 100.0) * std::max(0.065 * L.cellWidth, 10.0) * (compact ? 1.3 : 1.16);
  L.rowHeight = s.iconLabelSpacing + L.iconSize + 6 + L.fontSize;
  if (!compact) L.rowHeight = std::max(L.rowHeight, kLeastRowHeight);
  L.spacing = rowSpacing;
  if (fillsCompactHeight && compact) {
    // Shares out the height left beside two rows, but never goes below the normal spacing.
    L.spacing = std::max(rowSpacing, (Hg - L.vPadding - 2 * L.rowHeight - 120 - 44) * 0.5);
  }
  // The column gap follows the row gap before the compact fill widens it.
  L.columnSpacing = scaledColumnSpacing(s, gap, rowSpacing);
  // Comes last because the test of the rows' bottom reads the padding, spacing and row height set
  // above.
  if (!compact) fitRowsAbovePageDots(s, L, H);
  return L;
}

double gridTopOffset(const GridLayoutSettings& s, double geometryHeight, const LayoutInfo& L) {
  const double G = geometryHeight;
  if (s.compactMode) return 0.97 * L.vPadding - 0.03 * G;
  const int n = std::max(s.normalModeRows, 1);
  double A;
  int m;
  if (n == 4) {
    const double usable = std::max(G - (gridTopInset(s) + 100 + gridBottomInset(s)), 1.0);
    // Four rows put 60 % of the free height above the grid, or nothing when the rows already fill
    // the space.
    A = std::max(usable - (3 * L.baseRowSpacing + 4 * L.rowHeight), 0.0) * 0.6;
    m = 3;
  } else {
    A = 0.97 * L.vPadding;
    m = n - 1;
  }
  // Half of what the row-distance setting adds is taken off the top, so the grid spreads both
  // ways: five rows with gaps 10 wider start 0.5 * 10 * 4 = 20 higher, though never above 0.
  return std::max(0.0, A - 0.5 * (L.spacing - L.baseRowSpacing) * m + s.normalModeAppGridOffset);
}

FolderLayoutInfo folderLayoutInfo(const GridLayoutSettings& s, int columns, double width, double height) {
  const LayoutInfo L = layoutInfo(s, columns, true, width, height);
  const double t = std::max(0.065 * L.cellWidth, 10.0) * 1.3 * s.folderAppNameScalePercent / 100.0;
  const double gap = s.folderIconLabelSpacing;
  FolderLayoutInfo F;
  F.baseRowSpacing = L.spacing;
  F.spacing = L.spacing;
  F.columnSpacing = L.columnSpacing;
  F.cellWidth = L.cellWidth;
  F.iconSize = L.iconSize;
  F.fontSize = t;
  // Built from the folder's own gap and title size, without the full-screen minimum of 110.
  F.rowHeight = gap + L.iconSize + 6 + t;
  F.iconTextSpacing = gap;
  return F;
}

}  // namespace GridLayout
