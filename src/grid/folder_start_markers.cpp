/*
 * Supplies the marker layers' tags and recognises a marker by tag and size.
 */
#include "grid/folder_start_markers.h"

const QString& folderStartMarkerTag(FolderStartMarker kind) {
  // Static, so the returned reference stays valid.
  static const QString grid = QStringLiteral("FolderZoomGridStartMarker");
  static const QString overlay = QStringLiteral("FolderOverlayStartMarker");
  return kind == FolderStartMarker::grid ? grid : overlay;
}

bool isStartMarkerLayer(const kit::Layer& layer, FolderStartMarker kind) {
  if (layer.name() != folderStartMarkerTag(kind)) return false;
  const QRectF frame = layer.frame();
  // The size test rejects larger layers that carry the same name.
  return frame.width() <= 2 && frame.height() <= 2;
}
