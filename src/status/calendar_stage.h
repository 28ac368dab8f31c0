#pragma once
// What the live Calendar icon hands between its cache file, its renderer and its composer.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace calendar_icon {

// The side of the square drawing canvas in pixels.
inline constexpr int kCanvasSize = 1024;
// The pixel sizes of a finished image's representations, largest first.
inline const QList<int> kIconPixelSizes = {1024, 512, 256, 128, 64, 32};

// A fresh, transparent canvas: 1024 × 1024 pixels, RGBA with premultiplied alpha.
QImage makeCanvas(int pixels = kCanvasSize);

// The rendered face: the bitmap and, when the text is still to be styled over it, where the
// plate and the styled text belong (in the bitmap's pixels, rows from the top).
struct Stage {
  QImage bitmap;
  std::optional<QRectF> tileRect;
};

// What the composer needs to draw the face again at every representation size.
struct PerRepresentationFace {
  QImage plate;
  QString month;
  QString day;
  QRectF tileRect;  // in 1024-pixel canvas coordinates
};

// A finished icon. Kit images hold one bitmap, so the representations stay a list; the icon
// caches take `bitmap`, the one drawn at 1024 pixels.
struct LiveIconImage {
  QSizeF size;                     // in points
  QList<QImage> representations;  // largest first
  QImage bitmap;
};

}  // namespace calendar_icon
