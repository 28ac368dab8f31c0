#pragma once
// The 3 x 3 mini-grid on a folder tile: the folder's first nine visible applications, each
// miniature on a layer of its own so that the folder zoom can find and fly them.

#include "catalogue/app_info.h"
#include "kit/layer.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

class AppPreviewGridClassic {
 public:
  static constexpr int kCells = 9;
  // The name every miniature's layer carries.
  static const QString& cellLayerName();

  struct Cell {
    QRectF frame;                // in the s x s container
    std::optional<AppInfo> app;  // none: a clear slot
    double opacity = 1;          // an empty tile: 0.3 shown, 0 hidden (the slot stays)
  };

  // `apps` without the hidden paths, in order, at most nine.
  static QList<AppInfo> visibleApps(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths);
  // The nine cells of a grid of side `containerSize`: cells of 0.19 s with gaps of 0.08 s, the
  // three rows centred in the square.
  static std::array<Cell, kCells> cells(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths,
                                        double containerSize, bool emptyIconsVisible);

  AppPreviewGridClassic();

  // The container (s x s, no picture of its own) with the nine cell layers in reading order.
  const kit::LayerPtr& layer() const { return container_; }
  const std::array<kit::LayerPtr, kCells>& cellLayers() const { return cells_; }

  // Shows `apps` at `containerSize` points, drawn at `pixelScale` pixels per point; `darkened`
  // draws the miniatures as a pressed tile's.
  void update(const QList<AppInfo>& apps, const QSet<QString>& hiddenPaths, double containerSize,
              bool emptyIconsVisible, double pixelScale, bool darkened);

 private:
  kit::LayerPtr container_;
  std::array<kit::LayerPtr, kCells> cells_;
  // What each cell shows now: the source bitmap, its pixel size and darkening.
  std::array<std::tuple<qint64, int, bool>, kCells> shown_{};
};
