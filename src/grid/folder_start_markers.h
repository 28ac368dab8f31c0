#pragma once
// The two 1 x 1 point markers that bracket the main grid's layers among their siblings: the grid
// start marker just before the grid, the overlay start marker just before a folder shown over it
// without the layered zoom. Layer animations of the folder opening take the grid's layers from
// between them. A marker is known by its layer's tag and its size; it never takes clicks.

#include "kit/layer.h"
#include "kit/view.h"

#include <QString>

enum class FolderStartMarker { grid, overlay };

class FolderStartMarkerView : public kit::View {
 public:
  explicit FolderStartMarkerView(FolderStartMarker kind);
  FolderStartMarker kind() const { return kind_; }
  kit::View* hitTest(QPointF) override { return nullptr; }
  // Centred in `bounds`, 1 x 1 point.
  void placeIn(const QRectF& bounds);

  static const QString& tag(FolderStartMarker kind);

 private:
  FolderStartMarker kind_;
};

// Whether `layer` is the marker of `kind`: its tag, and a frame at most 2 points each way.
bool isStartMarkerLayer(const kit::Layer& layer, FolderStartMarker kind);
