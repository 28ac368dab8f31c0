/*
 * Draws the rounded square that serves as a folder tile's icon and keeps one image with a shadow
 * and one without. The settings choose between the two, and the first request for a variant draws
 * it. The apps handed to makeFolderIcon have no influence on the result.
 */
#include "app/folder_tile_icon.h"

#include "catalogue/empty_icon_appearance.h"
#include "settings/settings_manager.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

bool folderIconHasShadow(bool compactMode, BackgroundStyle style) {
  if (compactMode) return false;
  const QString raw = rawValue(style);
  return raw == QLatin1String("Classic") || raw == QLatin1String("TransparentWhite");
}

bool folderIconHasShadow() {
  const SettingsManager& settings = SettingsManager::shared();
  return folderIconHasShadow(settings.compactMode(), settings.backgroundStyle());
}

QImage makeFolderTileIcon(bool hasShadow) {
  constexpr double kScale = 4.0;
  const QRectF square(6.5, 6.5, 51, 51);
  const double corner = 51 * 0.225;
  QPainterPath shape;
  shape.addRoundedRect(square, corner, corner);

  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kScale, kScale);
  if (hasShadow) {
    // Black at 0.4, one point down, blurred over two points: drawn as a few widening rings,
    // which is all a 2-point blur needs at this size.
    for (int i = 4; i >= 1; --i) {
      const double spread = 0.5 * i;
      QPainterPath ring;
      ring.addRoundedRect(square.adjusted(-spread, -spread, spread, spread).translated(0, 1), corner + spread,
                          corner + spread);
      // The rings overlap and go from the widest, spread 2 at alpha 0.04, to the narrowest, spread
      // 0.5 at alpha 0.16, so the shadow darkens towards the tile.
      p.fillPath(ring, QColor::fromRgbF(0, 0, 0, 0.4f / 4.0f * (5 - i) / 2.5f));
    }
  }
  p.fillPath(shape, folderTileFillColor());
  p.end();
  // The 256 pixels now count as 64 points, the space in which the square is centred (6.5 + 51 +
  // 6.5).
  image.setDevicePixelRatio(kScale);
  return image;
}

QImage cachedFolderIconBackground(bool hasShadow) {
  // Held during drawing too, so two threads cannot both draw a missing variant.
  std::lock_guard lock(folderIconBackgroundCacheLock());
  auto& cache = folderIconBackgroundCache();
  auto it = cache.find(hasShadow);
  if (it == cache.end()) it = cache.insert(hasShadow, makeFolderTileIcon(hasShadow));
  return it.value();
}

QImage cachedFolderIconBackground() { return cachedFolderIconBackground(folderIconHasShadow()); }

QImage makeFolderIcon(const QList<AppInfo>&, const QSet<QString>&) { return cachedFolderIconBackground(); }
