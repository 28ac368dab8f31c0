#include "grid/folder_start_markers.h"

FolderStartMarkerView::FolderStartMarkerView(FolderStartMarker kind) : kind_(kind) {
  layer()->setName(tag(kind));
  setFrame(QRectF(0, 0, 1, 1));
}

void FolderStartMarkerView::placeIn(const QRectF& bounds) {
  setFrame(QRectF(bounds.center() - QPointF(0.5, 0.5), QSizeF(1, 1)));
}

const QString& FolderStartMarkerView::tag(FolderStartMarker kind) {
  static const QString grid = QStringLiteral("FolderZoomGridStartMarker");
  static const QString overlay = QStringLiteral("FolderOverlayStartMarker");
  return kind == FolderStartMarker::grid ? grid : overlay;
}

bool isStartMarkerLayer(const kit::Layer& layer, FolderStartMarker kind) {
  if (layer.name() != FolderStartMarkerView::tag(kind)) return false;
  const QRectF frame = layer.frame();
  return frame.width() <= 2 && frame.height() <= 2;
}
