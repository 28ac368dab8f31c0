#pragma once
// The two 1 × 1 point markers whose layers say where the main grid's layers begin among the
// window's layers: the grid start marker before the main grid (the layered folder zoom takes the
// grid's layers after it), the overlay start marker before the classic folder overlay (the
// classic grid fade takes the layers between the two). They draw nothing and take no clicks; a
// marker is recognised by its exact type, never a subclass.

#include "kit/view.h"

class FolderZoomGridStartMarkerView : public kit::View {
 public:
  FolderZoomGridStartMarkerView();
  kit::View* hitTest(QPointF) override { return nullptr; }
};

class FolderOverlayStartMarkerView : public kit::View {
 public:
  FolderOverlayStartMarkerView();
  kit::View* hitTest(QPointF) override { return nullptr; }
};

enum class FolderZoomMarker { gridStart, overlayStart };

// A layer is that marker when it is at most 2 × 2 points and its view, or a view up to three
// levels of subviews below it, is exactly the marker's type.
bool isStartMarkerLayer(const kit::Layer& layer, FolderZoomMarker marker);

// The marker framed 1 × 1 point about `center`.
QRectF folderZoomMarkerFrame(QPointF center);
