/*
 * Scales icons down in the background and hands them to rows that are being drawn. A prefetch
 * takes the pixel size on the caller's thread, then queues the work, which first drops thumbnails
 * no longer wanted and then draws the missing ones. The lock covers only accesses to the table,
 * not the drawing of a thumbnail, so a row does not wait for a rendering.
 */
#include "settingsui/apps_list_icon_cache.h"

#include "kit/backend.h"
#include "kit/screens.h"

#include <QPainter>
#include <QSet>
#include <cmath>

AppsListIconCache::AppsListIconCache()
    : queue_(QStringLiteral("com.tilefold.settings.appsicons"), kit::DispatchQueue::Kind::Serial,
             kit::QualityOfService::UserInitiated) {}

AppsListIconCache& AppsListIconCache::shared() {
  // Never deleted, because queued blocks hold the cache by a raw pointer and may still run while
  // the program exits.
  static AppsListIconCache* cache = new AppsListIconCache;
  return *cache;
}

int AppsListIconCache::thumbnailPixelSize() {
  const std::optional<kit::ScreenInfo> main = kit::backend().screens().mainScreen();
  if (!main) return 40;
  // A scale of 2 gives 40 pixels, a scale of 1.5 gives 30.
  return static_cast<int>(std::lround(pointSize * main->backingScale));
}

QImage AppsListIconCache::thumbnail(const QImage& icon) const {
  if (icon.isNull()) return {};
  std::lock_guard<std::mutex> guard(lock_);
  return table_.value(icon.cacheKey());
}

QImage AppsListIconCache::iconForRow(const QImage& icon) const {
  const QImage cached = thumbnail(icon);
  return cached.isNull() ? icon : cached;
}

int AppsListIconCache::count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(table_.size());
}

void AppsListIconCache::prefetch(const QList<QImage>& icons) {
  const int pixelSize = thumbnailPixelSize();
  queue_.async([this, icons, pixelSize] { renderThumbnails(icons, pixelSize); });
}

void AppsListIconCache::renderThumbnails(const QList<QImage>& icons, int pixelSize) {
  QSet<qint64> wanted;
  for (const QImage& icon : icons) {
    if (!icon.isNull()) wanted.insert(icon.cacheKey());
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = table_.begin(); it != table_.end();) {
      if (wanted.contains(it.key())) ++it;
      else it = table_.erase(it);
    }
  }
  for (const QImage& icon : icons) {
    if (icon.isNull() || pixelSize < 1) continue;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // An icon listed twice is rendered once: the second pass finds the first one's entry.
      // Renderings run on one serial queue, so no other one inserts between this check and the
      // insert below.
      if (table_.contains(icon.cacheKey())) continue;
    }
    QImage bitmap(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) continue;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, pixelSize, pixelSize), icon);
    painter.end();
    std::lock_guard<std::mutex> guard(lock_);
    table_.insert(icon.cacheKey(), bitmap);
  }
}
