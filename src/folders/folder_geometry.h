#pragma once
// The open folder's grid geometry, which the catalogue's icon pre-rendering also needs before any
// folder view exists: the launcher-style size switch, the spacing of the folder grid, the icon
// size in a cell, and the metrics of one page of the open full-screen folder.

#include "grid/grid_layout_metrics.h"

#include <optional>

class SettingsManager;

struct FolderGeometrySettings {
  bool compactMode = false;
  bool launchpadStyleFolderSize = false;
  bool applyScalingToFolders = false;
  int gridScalePercent = 100;
  int folderIconSizePercent = 100;
  int folderAppNameScalePercent = 100;
  int normalModeFolderRowsDistancePercent = 100;
  int normalModeFolderColumnsDistancePercent = 100;

  static FolderGeometrySettings from(const SettingsManager& settings);
};

struct FolderGridSpacing {
  double spacing = 0;
  double factor = 1;
};

bool launchpadStyleFolderSizeActive(const FolderGeometrySettings& s);
// The folder grid follows the main grid's spacing curve, a quarter as strongly.
FolderGridSpacing folderGridSpacing(const FolderGeometrySettings& s);
// The icon size, in points, inside an open folder whose cells are `cellWidth` points wide.
double folderIconSize(double cellWidth, const FolderGeometrySettings& s);

// The metrics of an open full-screen folder's page, seven columns over `width` points.
FolderLayoutInfo folderPageLayout(double width, const FolderGeometrySettings& s);

// The pixel size at which the open full-screen folder draws its icons, for pre-rendering; none
// when the icon would have no size. No main screen: a 1280/1300-point width and scale 2.
std::optional<int> folderPrerenderPixelSize(const FolderGeometrySettings& s, std::optional<double> mainScreenWidth,
                                            std::optional<double> backingScale);
