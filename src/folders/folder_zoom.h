#pragma once
// The layered zoom of folders as the folder view and the main grid see it: the geometry of one
// open or close, and the interface the zoom's implementation offers.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

// One open or close of the layered folder zoom, in the host view's coordinates (the tile frame
// and the grid anchor in the window content view's).
struct FolderZoomGeometry {
  QRectF tileFrame;
  QRectF boxFrame;
  QPointF gridAnchor;
  double gridScale = 1;
  QList<QRectF> previewCells;
  double folderIconSize = 0;
  double boxCornerRadius = 34;
  double collapsedBoxScale = 0.8;
  bool startsFromTile = false;

  friend bool operator==(const FolderZoomGeometry&, const FolderZoomGeometry&) = default;
};

// The layered zoom of folders, as the folder view and the main grid use it. Its implementation
// comes with the folder-opening work; until then the grid asks for the view's own zoom, and
// tests stand in a recording double.
class FolderZoomTransition {
 public:
  enum class Phase { idle, opening, open, closing };

  virtual ~FolderZoomTransition() = default;

  virtual Phase phase() const = 0;
  // A prepared folder's open waits for the click; an open meanwhile only records its geometry.
  virtual bool isOpenHeld() const = 0;
  virtual void setOpenHeld(bool held) = 0;
  virtual std::optional<FolderZoomGeometry> takeHeldGeometry() = 0;
  virtual void open(const FolderZoomGeometry& geometry) = 0;
  // Starts the closing zoom; the token of the close, or none when nothing was animated. The
  // landing time is `closeLandsAt`, never the token.
  virtual std::optional<int> close(const std::optional<FolderZoomGeometry>& geometry, bool skipPreviewPairing,
                                   std::function<void()> onCloseLanded) = 0;
  // Media time at which the running close lands.
  virtual double closeLandsAt() const = 0;
  virtual void showOpenWithoutAnimation() = 0;
  virtual void reset() = 0;
  // Keeps the zoom's container drawing for `seconds` (page changes right after an open).
  virtual void keepRendering(double seconds) = 0;
};
