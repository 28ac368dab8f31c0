#pragma once
// The open folder's grid geometry that other parts need before the folder view exists: the
// launcher-style size switch, the spacing of the folder grid and the icon size in a cell.

#include <optional>

struct FolderGeometrySettings {
  bool compactMode = false;
  bool launchpadStyleFolderSize = false;
  bool applyScalingToFolders = false;
  int gridScalePercent = 100;
  int folderIconSizePercent = 100;
};

struct FolderGridSpacing {
  double spacing = 0;
  double factor = 1;
};

bool launchpadStyleFolderSizeActive(const FolderGeometrySettings& s);
FolderGridSpacing folderGridSpacing(const FolderGeometrySettings& s);
// The icon size, in points, inside an open folder whose cells are `cellWidth` points wide.
double folderIconSize(double cellWidth, const FolderGeometrySettings& s);

// The pixel size at which the open full-screen folder draws its icons, for pre-rendering; none
// when the icon would have no size. No main screen: a 1280/1300-point width and scale 2.
std::optional<int> folderPrerenderPixelSize(const FolderGeometrySettings& s, std::optional<double> mainScreenWidth,
                                            std::optional<double> backingScale);
