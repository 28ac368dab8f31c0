/*
 * Derives the selection plate from the visible part of an icon. computeIconOpaqueBounds() measures
 * the artwork as a fraction of the image, iconOpaqueBounds() remembers the answer per image, and
 * plate() scales it to the icon size and adds padding.
 */
#include "grid/launcher_selection_plate.h"

#include <QCache>
#include <QPainter>
#include <algorithm>

// Opaque columns 8 to 55 give x = 8 / 64 = 0.125 and width = 48 / 64 = 0.75; the + 1 counts the
// last column itself.
std::optional<QRectF> computeIconOpaqueBounds(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QImage bitmap(64, 64, QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return std::nullopt;
  bitmap.fill(Qt::transparent);
  {
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, 64, 64), image);
  }
  int minX = 64, minY = 64, maxX = -1, maxY = -1;
  for (int y = 0; y < 64; ++y) {
    const uchar* row = bitmap.constScanLine(y);
    for (int x = 0; x < 64; ++x) {
      // In this format the bytes lie in the order R, G, B, A on every platform, so alpha is the
      // fourth.
      if (row[x * 4 + 3] < 128) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return std::nullopt;
  return QRectF(minX / 64.0, minY / 64.0, (maxX - minX + 1) / 64.0, (maxY - minY + 1) / 64.0);
}

std::optional<QRectF> iconOpaqueBounds(const QImage& image) {
  // Keyed by the image's data: an entry stands for every copy of that image and goes when the
  // cache needs room (the images themselves are held elsewhere).
  static QCache<qint64, QRectF> cache(512);
  if (image.isNull()) return std::nullopt;
  const qint64 key = image.cacheKey();
  QRectF* hit = cache.object(key);
  if (!hit) {
    // An empty rectangle stands for "no opaque pixels". The cache owns the object; at the default
    // cost of 1 it is not dropped on insertion, so the pointer stays usable below.
    hit = new QRectF(computeIconOpaqueBounds(image).value_or(QRectF()));
    cache.insert(key, hit);
  }
  if (hit->isEmpty()) return std::nullopt;
  return *hit;
}

LauncherSelectionPlate::Plate LauncherSelectionPlate::plate(const QColor& accent) const {
  QRectF unit = kDefaultUnitRect;
  if (isSelected && !icon.isNull()) {
    if (const auto bounds = iconOpaqueBounds(icon)) unit = *bounds;
  }
  const double x = unit.x() * iconSize, y = unit.y() * iconSize;
  const double w = unit.width() * iconSize, h = unit.height() * iconSize;
  // The padding grows with the icon: 4 points at size 74.
  const double pad = 4 * iconSize / 74;
  const double midX = x + w / 2, midY = y + h / 2;
  Plate p;
  // A plain 74-point icon has artwork about 59.5 points wide, which gives a radius of about 13.4 +
  // 4 = 17.4.
  p.cornerRadius = 0.225 * std::min(w, h) + pad;
  const QSizeF size(w + 2 * pad, h + 2 * pad);
  // Centred in the content's frame, then moved onto the artwork of an icon drawn at the top.
  const QPointF centre(width / 2 + (midX - iconSize / 2), contentHeight / 2 + (midY - contentHeight / 2));
  p.frame = QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
  if (isPassive) p.color = dark ? QColor(255, 255, 255, qRound(0.35 * 255)) : QColor(0, 0, 0, qRound(0.40 * 255));
  else p.color = accent;
  p.opacity = isSelected ? 1 : 0;
  return p;
}
