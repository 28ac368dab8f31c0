#include "status/calendar_icon_composer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace calendar_icon {

namespace {

constexpr double kStyledUnits = 128;

QSizeF iconSize(const QImage& stock) {
  const QSizeF points = stock.isNull() ? QSizeF() : QSizeF(stock.size()) / stock.devicePixelRatio();
  return points.width() > 1 ? points : QSizeF(32, 32);
}

void drawPlate(QImage& bitmap, const QImage& plate, const QRectF& rect) {
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect, plate);
}

}  // namespace

std::unique_ptr<DockTileTextStyler> makeDockTileTextStyler() { return nullptr; }

QFont styledMonthFont(const QString& month) {
  double size = 21;
  QFont font;
  font.setWeight(QFont::Bold);
  font.setPointSizeF(size);
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  probe.setDotsPerMeterX(2835);
  probe.setDotsPerMeterY(2835);
  while (QFontMetricsF(font, &probe).horizontalAdvance(month) > 90.5 && size > 0.125) {
    size -= 0.125;
    font.setPointSizeF(size);
  }
  return font;
}

double styledDayCentre(const QString& day) {
  if (day == u"1") return 62;
  if (day == u"4" || (day.size() == 2 && day.startsWith(u'1'))) return 63;
  return 64;
}

void drawStyledText(DockTileTextStyler* styler, const QString& month, const QString& day, QImage& bitmap,
                    const QRectF& r, bool generation26) {
  if (!styler || bitmap.isNull()) return;
  QFont dayFont;
  dayFont.setWeight(QFont::Light);
  dayFont.setPointSizeF(64.75);
  struct Piece {
    QString text;
    QFont font;
    double centre;
    double baselineFromTop;
    QString preset;
  };
  const Piece pieces[] = {{month, styledMonthFont(month), 64, 37, QStringLiteral("IconMonthBevel")},
                          {day, dayFont, styledDayCentre(day), 100, QStringLiteral("IconDayBevel")}};
  for (const Piece& piece : pieces) {
    if (piece.text.isEmpty()) continue;
    QImage text(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    text.setDotsPerMeterX(2835);
    text.setDotsPerMeterY(2835);
    text.fill(Qt::transparent);
    {
      QPainter p(&text);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.translate(r.topLeft());
      p.scale(r.width() / kStyledUnits, r.height() / kStyledUnits);
      p.setFont(piece.font);
      p.setPen(Qt::black);
      const double width = QFontMetricsF(piece.font, &text).horizontalAdvance(piece.text);
      p.drawText(QPointF(piece.centre - width / 2, piece.baselineFromTop), piece.text);
    }
    const auto styled = styler->styleImage(text, piece.preset, r.width() / kStyledUnits);
    if (!styled || styled->isNull()) continue;
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF at((bitmap.width() - styled->width()) / 2.0, (bitmap.height() - styled->height()) / 2.0);
    for (int i = 0; i < (generation26 ? 2 : 1); ++i) p.drawImage(at, *styled);
  }
}

std::optional<QImage> hardenedAlphaImage(const QImage& bitmap) {
  if (bitmap.isNull()) return std::nullopt;
  QImage copy = bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < copy.height(); ++y) {
    uchar* row = copy.scanLine(y);
    for (int x = 0; x < copy.width(); ++x) {
      if (row[4 * x + 3] > 16) row[4 * x + 3] = 255;
    }
  }
  return copy;
}

LiveIconImage composeLiveIcon26(const QImage& stage, const std::optional<PerRepresentationFace>& face,
                                const QImage& stockIcon, DockTileTextStyler* styler) {
  LiveIconImage result;
  result.size = iconSize(stockIcon);
  // The face at every size.
  if (face) {
    for (const int px : kIconPixelSizes) {
      QImage rep = makeCanvas(px);
      if (rep.isNull()) continue;
      const double scale = double(px) / kCanvasSize;
      const QRectF r(face->tileRect.x() * scale, face->tileRect.y() * scale, face->tileRect.width() * scale,
                     face->tileRect.height() * scale);
      drawPlate(rep, face->plate, r);
      drawStyledText(styler, face->month, face->day, rep, r, true);
      result.representations << rep;
    }
  }
  if (result.representations.isEmpty()) result.representations << stage;
  const QImage mask = hardenedAlphaImage(stage).value_or(result.representations.first());

  // The drawing of the layered image, at the caches' size: the stock icon, the face's outline
  // cut out of it and filled again slightly grown, then the face.
  QImage bitmap = makeCanvas();
  {
    const QRectF d(0, 0, kCanvasSize, kCanvasSize);
    const double e = 0.012 * d.width();
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!stockIcon.isNull()) p.drawImage(d, stockIcon);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.drawImage(d, mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QRectF(d.x() - e, d.y(), d.width() + 2 * e, d.height() + e), mask);
    p.drawImage(d, result.representations.first());
  }
  result.bitmap = bitmap;
  return result;
}

LiveIconImage composeLiveIconLegacy(const QImage& stage, const std::optional<PerRepresentationFace>& face,
                                    const QImage& stockIcon, DockTileTextStyler* styler) {
  LiveIconImage result;
  result.size = iconSize(stockIcon);
  for (const int px : kIconPixelSizes) {
    QImage rep;
    if (px == kCanvasSize) {
      rep = face ? stage.copy() : stage;
    } else {
      rep = makeCanvas(px);
      if (rep.isNull()) continue;
      QPainter p(&rep);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(0, 0, px, px), stage);
    }
    if (face) {
      const double scale = double(px) / kCanvasSize;
      const QRectF r(face->tileRect.x() * scale, face->tileRect.y() * scale, face->tileRect.width() * scale,
                     face->tileRect.height() * scale);
      drawPlate(rep, face->plate, r);
      drawStyledText(styler, face->month, face->day, rep, r, false);
    }
    result.representations << rep;
  }
  result.bitmap = result.representations.isEmpty() ? stage : result.representations.first();
  return result;
}

}  // namespace calendar_icon
