#pragma once
// The thumbnails of the settings' application lists: icons drawn once at the pixel size of a
// 20-point icon on the main screen, rendered on the serial queue "com.tilefold.settings.appsicons".
// Images have no weak references here, so the table is keyed by the icon's cache key and keeps
// the thumbnails of the icons of the latest prefetch only. Any thread; the table is locked.

#include "kit/dispatch_queue.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <mutex>

class AppsListIconCache {
 public:
  AppsListIconCache();
  static AppsListIconCache& shared();

  static constexpr double pointSize = 20;
  // 20 × the main screen's backing scale, rounded; 40 without a main screen.
  static int thumbnailPixelSize();

  // The icon's thumbnail, or a null image when none is ready.
  QImage thumbnail(const QImage& icon) const;
  // The icon to draw: its thumbnail when ready, else the icon itself.
  QImage iconForRow(const QImage& icon) const;
  // Renders the missing thumbnails of `icons` on the cache's queue; returns at once. Thumbnails of
  // icons not in the list are let go.
  void prefetch(const QList<QImage>& icons);
  int count() const;

 private:
  void renderThumbnails(const QList<QImage>& icons, int pixelSize);

  mutable std::mutex lock_;
  QHash<qint64, QImage> table_;
  kit::DispatchQueue queue_;
};
