/*
 * Draws the companion's picture fitted into the view and turns a press on it into a file drag.
 */
#include "dock/dock_tile_drag_image_view.h"

#include "dock/dock_tile_shortcut_controller.h"
#include "kit/pasteboard_drag.h"

#include <QPainter>

void DockTileDragImageView::setImage(const QImage& image) {
  image_ = image;
  setNeedsDisplay();
}

QUrl DockTileDragImageView::draggedUrl(const QUrl& helper) {
  const QString entry = DockTileShortcutController::helperDesktopEntryPath(helper.toLocalFile());
  return entry.isEmpty() ? helper : QUrl::fromLocalFile(entry);
}

// Returns true with or without a URL, so the result does not tell whether a drag ran.
bool DockTileDragImageView::mouseDown(const kit::Event& event) {
  if (!url_) return true;
  kit::DragItem item;
  item.fileURLs = {draggedUrl(*url_)};
  item.image = image_;
  kit::DragSession::run(*this, item, event, kit::DragOperation::copy);
  return true;
}

void DockTileDragImageView::draw(QPainter& painter) {
  if (image_.isNull()) return;
  // Fits the picture without distortion and centres it: 100 x 50 in a 40 x 40 view becomes 40 x
  // 20, placed at (0, 10).
  const QSizeF fitted = QSizeF(image_.size()).scaled(bounds().size(), Qt::KeepAspectRatio);
  const QRectF target(bounds().center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
}
