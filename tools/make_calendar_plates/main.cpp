// Writes the empty Calendar plates the live Calendar icon draws today's date on: a white tile
// with a red band for the month, as ICNS files of one 1024-pixel PNG entry.
//
//   make_calendar_plates <folder>
// writes <folder>/Calendar_empty_macOS_26.icns and <folder>/Calendar_empty.icns.

#include "drawn_files/drawn_files.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>

namespace {

constexpr int kSize = 1024;

// The tile lies where the icon's grid puts every tile: (100, 100, 824, 824).
QImage drawPlate(double cornerRadius, bool flatBand) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(100, 100, 824, 824);
  QPainterPath shape;
  shape.addRoundedRect(tile, cornerRadius, cornerRadius);
  p.setClipPath(shape);
  QLinearGradient body(tile.topLeft(), tile.bottomLeft());
  body.setColorAt(0, QColor(255, 255, 255));
  body.setColorAt(1, QColor(236, 236, 238));
  p.fillRect(tile, body);
  // The month's band, behind the month's box (y 175 to 287).
  const QRectF band(tile.left(), tile.top(), tile.width(), 212);
  if (flatBand) {
    p.fillRect(band, QColor(235, 77, 61));
  } else {
    QLinearGradient red(band.topLeft(), band.bottomLeft());
    red.setColorAt(0, QColor(246, 96, 80));
    red.setColorAt(1, QColor(221, 59, 48));
    p.fillRect(band, red);
  }
  p.setClipping(false);
  p.setPen(QPen(QColor(0, 0, 0, 40), 2));
  p.drawPath(shape);
  return image;
}

QByteArray icnsOf(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  QByteArray entry("ic10");
  entry += QByteArray(4, '\0');
  qToBigEndian<quint32>(quint32(png.size() + 8), entry.data() + 4);
  entry += png;
  QByteArray file("icns");
  file += QByteArray(4, '\0');
  qToBigEndian<quint32>(quint32(entry.size() + 8), file.data() + 4);
  return file + entry;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const std::optional<QString> folder = drawnfiles::outputFolder(argc, argv, "make_calendar_plates");
  if (!folder) return 2;
  const bool ok =
      drawnfiles::writeBytes(icnsOf(drawPlate(186, true)), *folder + QStringLiteral("/Calendar_empty_macOS_26.icns")) &&
      drawnfiles::writeBytes(icnsOf(drawPlate(160, false)), *folder + QStringLiteral("/Calendar_empty.icns"));
  if (!ok) std::fprintf(stderr, "make_calendar_plates: cannot write the plates into %s\n", argv[1]);
  return ok ? 0 : 1;
}
