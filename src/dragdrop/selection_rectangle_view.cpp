/*
 * Gives the band its translucent light fill and thin white border, and makes the overlay that
 * carries it float above its siblings.
 */
#include "dragdrop/selection_rectangle_view.h"

#include "kit/layer.h"

#include <QColor>

SelectionRectangleView::SelectionRectangleView(const QRectF& frame) : View(frame) {
  layer()->setBackgroundColor(QColor::fromRgbF(0.85f, 0.85f, 0.85f, 0.25f));
  layer()->setBorderColor(QColor::fromRgbF(1, 1, 1, 0.6f));
  layer()->setBorderWidth(1);
}

SelectionBandOverlay::SelectionBandOverlay() { setFloatsAboveSiblings(true); }
