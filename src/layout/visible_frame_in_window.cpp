/*
 * Computes the part of a view that shows, in window content coordinates. It gives up early on
 * views that cannot show, then cuts the frame to the nearest clipping ancestor.
 */
#include "layout/visible_frame_in_window.h"

#include "kit/layer.h"
#include "kit/view.h"
#include "kit/window.h"

std::optional<QRectF> visibleFrameInWindow(const kit::View& view) {
  const kit::Window* window = view.window();
  if (!window) return std::nullopt;
  const kit::View* content = window->contentView();
  if (!content || view.isHiddenOrHasHiddenAncestor()) return std::nullopt;
  const QRectF bounds = view.bounds();
  if (bounds.width() <= 1) return std::nullopt;

  // The frame is converted before clipping, so that both rectangles share the content view's
  // coordinates.
  QRectF frame = view.convertRectTo(bounds, content);
  // A scrolled region clips what lies outside its own bounds; the nearest one decides what shows.
  for (const kit::View* ancestor = view.superview(); ancestor && ancestor != content; ancestor = ancestor->superview()) {
    if (ancestor->layer() && ancestor->layer()->masksToBounds()) {
      frame = frame.intersected(ancestor->convertRectTo(ancestor->bounds(), content));
      break;
    }
  }
  // Tested again because clipping can leave nothing, or only a sliver.
  if (frame.isEmpty() || frame.width() <= 1) return std::nullopt;
  return frame;
}
