#pragma once
// The face of a folder tile: the classic folder (the folder's picture with the mini-grid over it)
// or, for the glass variant, the mini-grid on a plate. The platform has no glass effect view, so
// the plate is the light pane that stands in for one: white at 0.9, rounded at 0.225 of its side.

#include "catalogue/app_info.h"
#include "grid/app_preview_grid_classic.h"
#include "kit/layer.h"

#include <QList>
#include <QSet>

// The plate behind the glass variant's mini-grid.
class LiquidGlassFolderBackground {
 public:
  LiquidGlassFolderBackground();
  const kit::LayerPtr& layer() const { return layer_; }
  // Fill and border again, and the corner radius of 0.225 of the smaller side (none while that
  // side is not positive).
  void update();

 private:
  kit::LayerPtr layer_;
};

// A folder tile's face in its icon box of side S.
class FolderTileFace {
 public:
  // The share of S that the plate, the mini-grid and the progress bar take.
  static constexpr double kBodyFraction = 0.796875;
  // The folder's picture (classic) or plate (glass) grows by this while a drag hovers over it.
  static constexpr double kExpandedBackgroundScale = 1.42;

  FolderTileFace();
  // Goes into the icon box, above the tile's picture.
  const kit::LayerPtr& layer() const { return layer_; }
  const AppPreviewGridClassic& preview() const { return preview_; }
  const LiquidGlassFolderBackground& plate() const { return plate_; }

  struct Input {
    QList<AppInfo> apps;  // the folder's applications as shown now
    QSet<QString> hiddenPaths;
    double iconSize = 0;  // S
    bool glass = false;
    bool expanded = false;
    bool emptyIconsVisible = true;
    bool darkened = false;
    double pixelScale = 1;
  };
  void update(const Input& input);

 private:
  kit::LayerPtr layer_;
  kit::LayerPtr previewClip_;
  LiquidGlassFolderBackground plate_;
  AppPreviewGridClassic preview_;
};
