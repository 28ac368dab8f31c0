#include "folders/folder_geometry.h"

#include <algorithm>
#include <cmath>

bool launchpadStyleFolderSizeActive(const FolderGeometrySettings& s) {
  return !s.compactMode && s.launchpadStyleFolderSize;
}

FolderGridSpacing folderGridSpacing(const FolderGeometrySettings& s) {
  const double gridScale = s.compactMode ? 1.0 : s.gridScalePercent / 100.0;
  const double factor = s.applyScalingToFolders ? 1.0 + (gridScale - 1.0) * 0.25 : 1.0;
  return {(launchpadStyleFolderSizeActive(s) ? 9.95 : 8.2944) * factor, factor};
}

double folderIconSize(double cellWidth, const FolderGeometrySettings& s) {
  if (s.compactMode) return cellWidth;
  return (launchpadStyleFolderSizeActive(s) ? 0.52 : 0.5) * cellWidth * (s.folderIconSizePercent / 100.0);
}

std::optional<int> folderPrerenderPixelSize(const FolderGeometrySettings& s, std::optional<double> mainScreenWidth,
                                            std::optional<double> backingScale) {
  const bool active = launchpadStyleFolderSizeActive(s);
  const double cap = active ? 1300.0 : 1280.0;
  const double width = mainScreenWidth ? std::min(cap, *mainScreenWidth) : cap;
  const double cell = (width - (active ? 50.0 : 90.0) - 6.0 * folderGridSpacing(s).spacing) / 7.0;
  const double icon = folderIconSize(cell, s);
  if (!(icon > 0)) return std::nullopt;
  const double pixels = icon * backingScale.value_or(2.0) * 1.3;
  return std::max(16, static_cast<int>(std::round(pixels)));  // std::round: halves away from zero
}
