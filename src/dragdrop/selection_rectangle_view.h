#pragma once
// The drawn rubber band of a multi-selection, and the click-through layer over the launcher
// window's content that carries it. Neither ever takes a click: the drag keeps reaching the view
// whose gesture runs the band.

#include "kit/view.h"

class SelectionRectangleView : public kit::View {
 public:
  explicit SelectionRectangleView(const QRectF& frame = {});
  View* hitTest(QPointF) override { return nullptr; }
};

// Covers the window's content view and floats above everything the content view holds.
class SelectionBandOverlay : public kit::View {
 public:
  SelectionBandOverlay();
  View* hitTest(QPointF) override { return nullptr; }
};
