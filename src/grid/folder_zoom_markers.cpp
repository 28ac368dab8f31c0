/*
 * Tags the two start markers' layers and recognises such a layer again by its size and the exact
 * type of its view or a nearby subview.
 */
#include "grid/folder_zoom_markers.h"

#include "grid/folder_start_markers.h"

#include <typeinfo>

FolderZoomGridStartMarkerView::FolderZoomGridStartMarkerView() {
  // The classic grid fade knows the markers by their layers' tags.
  layer()->setName(folderStartMarkerTag(FolderStartMarker::grid));
}

FolderOverlayStartMarkerView::FolderOverlayStartMarkerView() {
  // The classic grid fade knows the markers by their layers' tags.
  layer()->setName(folderStartMarkerTag(FolderStartMarker::overlay));
}

namespace {

bool isExactly(const kit::View& view, FolderZoomMarker marker) {
  return marker == FolderZoomMarker::gridStart ? typeid(view) == typeid(FolderZoomGridStartMarkerView)
                                               : typeid(view) == typeid(FolderOverlayStartMarkerView);
}

bool holdsMarker(const kit::View& view, FolderZoomMarker marker, int depth) {
  if (isExactly(view, marker)) return true;
  // The layer's own view is depth 0, so depth 3 is the last level tested and the walk stays short.
  if (depth >= 3) return false;
  for (const kit::ViewPtr& sub : view.subviews()) {
    if (holdsMarker(*sub, marker, depth + 1)) return true;
  }
  return false;
}

}  // namespace

bool isStartMarkerLayer(const kit::Layer& layer, FolderZoomMarker marker) {
  const kit::View* view = kit::View::owning(&layer);
  // A layer that no view owns cannot be a marker.
  if (!view) return false;
  const QRectF frame = layer.frame();
  if (frame.width() > 2 || frame.height() > 2) return false;
  return holdsMarker(*view, marker, 0);
}

// A centre of (10, 20) gives a frame from (9.5, 19.5) to (10.5, 20.5).
QRectF folderZoomMarkerFrame(QPointF center) { return QRectF(center.x() - 0.5, center.y() - 0.5, 1, 1); }
