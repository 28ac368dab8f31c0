/*
 * Holds one process-wide switch for showing empty tiles, along with the images and drawing values
 * that go with it. The switch starts from the user defaults and signals its changes, but does not
 * write them back. Each image is drawn once, on first use, and then handed out by reference. The
 * folder background cache does no locking itself: callers must take its lock around every access.
 */
#include "catalogue/empty_icon_appearance.h"

#include "kit/backend.h"

#include <QPainter>

EmptyIconAppearance& EmptyIconAppearance::shared() {
  static EmptyIconAppearance* instance = new EmptyIconAppearance;
  return *instance;
}

EmptyIconAppearance::EmptyIconAppearance() {
  isVisible_ = kit::standardUserDefaults().typedBool(QStringLiteral("showEmptyIcons")).value_or(true);
}

void EmptyIconAppearance::setIsVisible(bool visible) {
  if (visible == isVisible_) return;
  isVisible_ = visible;
  emit isVisibleChanged(visible);
}

const QImage& EmptyIconAppearance::placeholderImage() {
  static const QImage image = [] {
    QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Set before the painter opens, so drawing is in points: 256 pixels at ratio 4 give 64, and
    // the disc from 8 to 56 leaves a margin of 8.
    img.setDevicePixelRatio(4.0);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f));
    p.drawEllipse(QRectF(8, 8, 48, 48));
    QPen pen(Qt::white, 3.0);
    p.setPen(pen);
    p.drawLine(QPointF(24, 32), QPointF(40, 32));
    p.drawLine(QPointF(32, 24), QPointF(32, 40));
    return img;
  }();
  return image;
}

const QImage& EmptyIconAppearance::clearImage() {
  static const QImage image = [] {
    QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(4.0);
    return img;
  }();
  return image;
}

QColor folderTileFillColor() { return QColor::fromRgbF(0.93f, 0.93f, 0.93f, 0.55f); }

QMap<bool, QImage>& folderIconBackgroundCache() {
  static QMap<bool, QImage> cache;
  return cache;
}

std::mutex& folderIconBackgroundCacheLock() {
  static std::mutex lock;
  return lock;
}
