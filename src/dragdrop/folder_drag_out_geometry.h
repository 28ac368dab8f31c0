#pragma once
// Where the open folder, the window and the folder's drag-overlay host lie, in window
// coordinates, and the two rules that tell when a tile dragged inside the folder has left it.
// The folder view writes the measurements from its reporters; the folder's tile drag and the
// overlay host read them. Null rectangles and zero strides mean "not measured yet", and every
// rule answers no for them. Main thread only.

#include "grid/grid_layout_metrics.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

class FolderDragOutGeometry : public QObject {
  Q_OBJECT

 public:
  // `compactMode` reads the presentation at each question; empty: the shared settings'.
  explicit FolderDragOutGeometry(std::function<bool()> compactMode = {});
  static FolderDragOutGeometry& shared();

  QRectF keepZoneGlobal;
  QRectF windowBoundsGlobal;
  QRectF overlayHostGlobal;
  double cellWidth = 0;
  double columnStride = 0;
  double rowStride = 0;
  std::optional<FolderLayoutInfo> folderLayout;

  int overlayHostRefreshToken() const { return refreshToken_; }
  // Asks every host and reporter to measure again.
  void bumpOverlayHostRefreshToken();
  // Forgets the folder that went away: its keep zone, page host and layout.
  void resetFolder();

  bool isOutsideKeepZone(QPointF point) const;
  bool isNearSideEdge(QPointF point, double band) const;
  // The rules for a given presentation.
  bool isOutsideKeepZone(QPointF point, bool compact) const;
  bool isNearSideEdge(QPointF point, double band, bool compact) const;

 signals:
  void overlayHostRefreshTokenChanged(int token);

 private:
  bool compactMode() const;
  std::function<bool()> compactMode_;
  int refreshToken_ = 0;
};
