#include "catalogue/app_icon.h"

#include "catalogue/app_bundle.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kIconPixels = 256;

// The largest image of an icon file, scaled down to kIconPixels.
QImage readIconFile(const QString& path) {
  // Asking the image plugins about a file that is not there is costly; look first.
  if (!QFileInfo::exists(path)) return {};
  QImageReader reader(path);
  QImage best;
  do {
    QImage image = reader.read();
    if (!image.isNull() && image.width() > best.width()) best = image;
  } while (reader.jumpToNextImage());
  if (best.isNull()) return {};
  if (best.width() > kIconPixels) best = best.scaled(kIconPixels, kIconPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return best.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

const QImage& genericApplicationIcon() {
  static const QImage icon = [] {
    QImage image(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(20, 20, 216, 216);
    QPainterPath shape;
    shape.addRoundedRect(tile, 48, 48);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0xb8, 0xbe, 0xc8));
    fill.setColorAt(1, QColor(0x7c, 0x84, 0x90));
    p.fillPath(shape, fill);
    // A simple "A" of three strokes, the usual mark of an application.
    QPen pen(Qt::white, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(88, 184), QPointF(128, 72));
    p.drawLine(QPointF(128, 72), QPointF(168, 184));
    p.drawLine(QPointF(104, 144), QPointF(152, 144));
    return image;
  }();
  return icon;
}

QImage applicationIconAt(const QString& bundlePath) {
  if (const auto info = readBundleInfo(bundlePath)) {
    QString file = info->value(QStringLiteral("CFBundleIconFile")).toString();
    if (!file.isEmpty()) {
      if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".icns");
      const QImage icon = readIconFile(bundlePath + QStringLiteral("/Contents/Resources/") + file);
      if (!icon.isNull()) return icon;
    }
  }
  return genericApplicationIcon();
}
