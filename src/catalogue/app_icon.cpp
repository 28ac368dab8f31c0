#include "catalogue/app_icon.h"

#include "catalogue/app_bundle.h"
#include "catalogue/desktop_entry_apps.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kIconPixels = 256;

// The edge in pixels of an ICNS representation, by its type; 0 for masks and unknown types.
int icnsRepresentationPixels(const QByteArray& type) {
  static const QHash<QByteArray, int> pixels{
      {"is32", 16},  {"icp4", 16},  {"il32", 32},  {"icp5", 32},  {"ic11", 32},  {"ih32", 48},
      {"icp6", 64},  {"ic12", 64},  {"it32", 128}, {"ic07", 128}, {"ic08", 256}, {"ic13", 256},
      {"ic09", 512}, {"ic14", 512}, {"ic10", 1024}};
  return pixels.value(type, 0);
}

// The index of the image to read from an icon file with several: the smallest that is at least
// kIconPixels wide, else the largest; none when the file does not say what its images are.
std::optional<int> preferredImageIndex(QImageReader& reader) {
  const int count = reader.imageCount();
  if (count <= 1) return std::nullopt;
  int best = -1, bestPixels = 0;
  for (int i = 0; i < count; ++i) {
    if (!reader.jumpToImage(i)) return std::nullopt;
    const int px = icnsRepresentationPixels(reader.subType());
    if (px == 0) continue;
    const bool better = best < 0 || (bestPixels < kIconPixels ? px > bestPixels : (px >= kIconPixels && px < bestPixels));
    if (better) {
      best = i;
      bestPixels = px;
    }
  }
  if (best < 0) return std::nullopt;
  return best;
}

// The image of an icon file closest above kIconPixels, scaled down to kIconPixels. Only that one
// image is decoded: an icon file holds up to ten, and decoding the large ones dominates a scan.
QImage readIconFile(const QString& path) {
  // Asking the image plugins about a file that is not there is costly; look first.
  if (!QFileInfo::exists(path)) return {};
  QImageReader reader(path);
  QImage best;
  if (const auto index = preferredImageIndex(reader); index && reader.jumpToImage(*index)) best = reader.read();
  if (best.isNull()) {
    // A file whose images have no known sizes: decode them all and keep the largest.
    reader.setFileName(QString());
    reader.setFileName(path);
    do {
      QImage image = reader.read();
      if (!image.isNull() && image.width() > best.width()) best = image;
    } while (reader.jumpToNextImage());
  }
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
  if (isDesktopEntryPath(bundlePath)) return desktopEntryIcon(bundlePath);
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
