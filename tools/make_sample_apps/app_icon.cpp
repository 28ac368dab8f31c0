#include "make_sample_apps/app_icon.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace sampleapps {
namespace {

// Everything is drawn on a 512-unit canvas and scaled, so every size shows the same picture.
constexpr double kCanvas = 512.0;
// The tile sits on the platform's icon grid: 412 of 512 units, raised a little above centre
// to leave room for its shadow.
const QRectF kTile(50.0, 46.0, 412.0, 412.0);

// FNV-1a: stable across runs and machines, unlike qHash, so a rerun writes identical icons.
quint32 stableHash(const QString& text) {
  quint32 h = 2166136261u;
  for (const char c : text.toUtf8()) {
    h ^= static_cast<quint8>(c);
    h *= 16777619u;
  }
  return h;
}

// A superellipse (exponent 5) inscribed in `rect`: the platform's continuous-corner tile shape,
// which a plain rounded rectangle only approximates.
QPainterPath squircle(const QRectF& rect) {
  constexpr int kSteps = 256;
  constexpr double kExponent = 5.0;
  const QPointF c = rect.center();
  const double a = rect.width() / 2.0;
  const double b = rect.height() / 2.0;
  QPainterPath path;
  for (int i = 0; i < kSteps; ++i) {
    const double t = 2.0 * std::numbers::pi * i / kSteps;
    const double ct = std::cos(t);
    const double st = std::sin(t);
    const QPointF p(c.x() + a * std::copysign(std::pow(std::abs(ct), 2.0 / kExponent), ct),
                    c.y() + b * std::copysign(std::pow(std::abs(st), 2.0 / kExponent), st));
    if (i == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

bool fontShows(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  for (const char32_t ucs4 : text.toUcs4()) {
    if (!QChar::isSpace(ucs4) && !metrics.inFontUcs4(ucs4)) return false;
  }
  return true;
}

// The glyph as an outline scaled to fit a box in the middle of the tile.
QPainterPath glyphPath(const QString& name, const QString& glyph) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(200);
  font.setBold(true);
  QString text = glyph;
  if (text.isEmpty() || !fontShows(font, text)) text = name.left(1).toUpper();

  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF bounds = path.boundingRect();
  if (bounds.isEmpty()) return path;
  const double scale = std::min(kTile.width() * 0.62 / bounds.width(), kTile.height() * 0.50 / bounds.height());
  QTransform transform;
  transform.translate(kTile.center().x(), kTile.center().y());
  transform.scale(scale, scale);
  transform.translate(-bounds.center().x(), -bounds.center().y());
  return transform.map(path);
}

}  // namespace

QImage renderAppIcon(const QString& name, const QString& glyph, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);

  const quint32 hash = stableHash(name);
  const double hue = (hash % 360) / 360.0;
  const double saturation = 0.55 + ((hash >> 9) % 30) / 100.0;
  double value = 0.72 + ((hash >> 15) % 20) / 100.0;
  // Yellows and greens look far brighter than blues at the same value; darken them until the
  // white glyph stands out.
  const QColor middle = QColor::fromHsvF(hue, saturation, value);
  const double luminance = 0.2126 * middle.redF() + 0.7152 * middle.greenF() + 0.0722 * middle.blueF();
  if (luminance > 0.5) value *= 0.5 / luminance;
  const int decoration = static_cast<int>((hash >> 21) % 3);

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kCanvas, size / kCanvas);
  painter.setPen(Qt::NoPen);

  const QPainterPath tile = squircle(kTile);

  // A soft drop shadow: a few widening, faint copies of the tile below it.
  for (int i = 0; i < 6; ++i) {
    QTransform t;
    t.translate(kTile.center().x(), kTile.center().y() + 5.0 + i);
    t.scale(1.0 + i * 0.006, 1.0 + i * 0.006);
    t.translate(-kTile.center().x(), -kTile.center().y());
    painter.fillPath(t.map(tile), QColor(0, 0, 0, 12));
  }

  QLinearGradient fill(kTile.topLeft(), kTile.bottomLeft());
  fill.setColorAt(0.0, QColor::fromHsvF(hue, saturation * 0.7, std::min(1.0, value + 0.12)));
  fill.setColorAt(1.0, QColor::fromHsvF(std::fmod(hue + 0.03, 1.0), saturation, value * 0.78));
  painter.fillPath(tile, fill);

  painter.save();
  painter.setClipPath(tile);
  // A gentle sheen across the upper part of the tile.
  QRadialGradient sheen(QPointF(kTile.center().x(), kTile.top()), kTile.width() * 0.75);
  sheen.setColorAt(0.0, QColor(255, 255, 255, 70));
  sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
  painter.fillRect(kTile, sheen);
  const QPointF centre = kTile.center();
  if (decoration == 1) {
    painter.setBrush(QColor(255, 255, 255, 38));
    painter.drawEllipse(centre, 150.0, 150.0);
  } else if (decoration == 2) {
    painter.setPen(QPen(QColor(255, 255, 255, 70), 14.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 160.0, 160.0);
    painter.setPen(Qt::NoPen);
  }
  painter.restore();

  const QPainterPath mark = glyphPath(name, glyph);
  painter.fillPath(mark.translated(0.0, 6.0), QColor(0, 0, 0, 55));
  painter.fillPath(mark, Qt::white);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 1.5));
  painter.drawPath(tile);
  painter.end();
  return image;
}

QByteArray encodeIcns(const QList<QImage>& images) {
  QByteArray entries;
  for (const QImage& image : images) {
    const char* type = nullptr;
    if (image.width() != image.height()) return {};
    switch (image.width()) {
      case 128: type = "ic07"; break;
      case 256: type = "ic08"; break;
      case 512: type = "ic09"; break;
      default: return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return {};

    entries.append(type, 4);
    const quint32 length = qToBigEndian(static_cast<quint32>(8 + png.size()));
    entries.append(reinterpret_cast<const char*>(&length), 4);
    entries.append(png);
  }
  QByteArray file("icns", 4);
  const quint32 total = qToBigEndian(static_cast<quint32>(8 + entries.size()));
  file.append(reinterpret_cast<const char*>(&total), 4);
  file.append(entries);
  return file;
}

}  // namespace sampleapps
