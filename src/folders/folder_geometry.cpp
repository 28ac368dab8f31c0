/*
 * Computes the open folder's measurements from a plain snapshot of the settings, so the functions
 * after from() need no settings manager or view. Spacing comes first, the cell width follows from
 * it, and icon, font and row sizes follow from the cell. The page layout and the pre-rendering
 * size share the spacing and icon functions, which keeps their results in step.
 */
#include "folders/folder_geometry.h"

#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settings/slider_value_mapping.h"

#include <algorithm>
#include <cmath>

FolderGeometrySettings FolderGeometrySettings::from(const SettingsManager& settings) {
  FolderGeometrySettings s;
  s.compactMode = settings.compactMode();
  s.launchpadStyleFolderSize = settings.launchpadStyleFolderSize();
  s.applyScalingToFolders = settings.applyScalingToFolders();
  s.gridScalePercent = settings.gridScalePercent();
  s.folderIconSizePercent = settings.folderIconSizePercent();
  s.folderAppNameScalePercent = settings.folderAppNameScalePercent();
  s.normalModeFolderRowsDistancePercent = settings.normalModeFolderRowsDistancePercent();
  s.normalModeFolderColumnsDistancePercent = settings.normalModeFolderColumnsDistancePercent();
  return s;
}

bool launchpadStyleFolderSizeActive(const FolderGeometrySettings& s) {
  return !s.compactMode && s.launchpadStyleFolderSize;
}

FolderGridSpacing folderGridSpacing(const FolderGeometrySettings& s) {
  const double scale = piecewiseLinearValue(s.compactMode ? 100 : s.gridScalePercent, gridScaleFactorStops);
  // A quarter of the scale's distance from 1 is applied: a scale of 1.4 gives a factor of 1.1, and
  // 8.2944 becomes about 9.12.
  const double factor = s.applyScalingToFolders ? 1.0 + (scale - 1.0) * 0.25 : 1.0;
  return {(launchpadStyleFolderSizeActive(s) ? 9.95 : 8.2944) * factor, factor};
}

double folderIconSize(double cellWidth, const FolderGeometrySettings& s) {
  if (s.compactMode) return cellWidth;
  return (launchpadStyleFolderSizeActive(s) ? 0.52 : 0.5) * cellWidth * (s.folderIconSizePercent / 100.0);
}

FolderLayoutInfo folderPageLayout(double width, const FolderGeometrySettings& s) {
  const bool launcherSize = launchpadStyleFolderSizeActive(s);
  const double gs = folderGridSpacing(s).spacing;
  // Compact mode neutralises the full-screen scales.
  const double iconScale = s.compactMode ? 1.0 : s.folderIconSizePercent / 100.0;
  const double rowsScale = s.compactMode ? 1.0 : s.normalModeFolderRowsDistancePercent / 100.0;
  const double nameScale = s.folderAppNameScalePercent / 100.0;
  FolderLayoutInfo f;
  f.baseRowSpacing = launcherSize ? 31.0 : gs;
  f.spacing = s.compactMode ? f.baseRowSpacing : std::max(2.0, rowsScale * f.baseRowSpacing);
  // Seven cells share what the fixed deduction and six gaps leave: at 1300 points in launcher size
  // with factor 1, (1300 - 50 - 59.7) / 7 is about 170.04.
  f.cellWidth = (width - (launcherSize ? 50.0 : 90.0) - 6.0 * gs) / 7.0;
  f.iconSize = folderIconSize(f.cellWidth, s);
  // The minimum applies before the other factors, so compact text is at least 13 points times the
  // name scale, and full-screen text at least 9 times it.
  f.fontSize = (s.compactMode ? std::max(0.065 * f.cellWidth, 10.0) * 1.3 : std::max(0.072 * f.cellWidth, 9.0)) *
               nameScale;
  f.iconTextSpacing = iconLabelSpacing(iconScale, nameScale, s.compactMode);
  f.rowHeight = f.iconSize + f.iconTextSpacing + 6.0 + f.fontSize;
  if (!s.compactMode) f.rowHeight = std::max(f.rowHeight, 110.0);
  // In full screen, 100 percent gives 0.05 of the grid spacing and 150 percent gives all of it.
  f.columnSpacing =
      s.compactMode ? f.spacing : ((s.normalModeFolderColumnsDistancePercent - 100) / 50.0 * 0.95 + 0.05) * gs;
  return f;
}

std::optional<int> folderPrerenderPixelSize(const FolderGeometrySettings& s, std::optional<double> mainScreenWidth,
                                            std::optional<double> backingScale) {
  const bool active = launchpadStyleFolderSizeActive(s);
  const double cap = active ? 1300.0 : 1280.0;
  const double width = mainScreenWidth ? std::min(cap, *mainScreenWidth) : cap;
  // This repeats the cell width formula of folderPageLayout; change both together, or icons are
  // rendered at a size the page does not use.
  const double cell = (width - (active ? 50.0 : 90.0) - 6.0 * folderGridSpacing(s).spacing) / 7.0;
  const double icon = folderIconSize(cell, s);
  if (!(icon > 0)) return std::nullopt;
  // A 170.04-point cell at 100 percent has an icon of about 88.42 points; times 2 and 1.3 that
  // rounds to 230 pixels.
  const double pixels = icon * backingScale.value_or(2.0) * 1.3;
  return std::max(16, static_cast<int>(std::round(pixels)));  // std::round: halves away from zero
}
