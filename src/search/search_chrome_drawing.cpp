/*
 * Paints the search bar's shapes straight onto a caller's QPainter, while text is turned into a
 * bitmap that the caller gets back along with its size and baseline. All sizes are in points; the
 * bitmaps made here multiply them by the display scale and carry that scale as their device pixel
 * ratio. The only changing state is one process-wide table of rendered texts, which rendering,
 * counting and clearing share without a lock. The drawing functions keep nothing between calls and
 * leave the painter's pen, brush and hints as they found them.
 */
#include "search/search_chrome_drawing.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

QHash<LaunchpadPlainTextRenderer::Key, LaunchpadPlainTextRenderer::Rendered>& renderCache() {
  static QHash<LaunchpadPlainTextRenderer::Key, LaunchpadPlainTextRenderer::Rendered> cache;
  return cache;
}

// A rounded rectangle whose corners are `rx` wide and `ry` high.
QPainterPath roundedRect(const QRectF& r, double rx, double ry) {
  QPainterPath path;
  path.addRoundedRect(r, rx, ry);
  return path;
}

}  // namespace

// The colour is hashed at 8 bits a channel but compared whole by operator==, so two nearly equal
// colours may share a hash and still get separate entries.
size_t qHash(const LaunchpadPlainTextRenderer::Key& key, size_t seed) {
  return qHashMulti(seed, key.text, key.fontName, key.fontSize, key.color.rgba(), key.scale);
}

LaunchpadPlainTextRenderer::Rendered LaunchpadPlainTextRenderer::render(const QString& text, const QFont& font,
                                                                        const QColor& color, double scale) {
  auto& cache = renderCache();
  // QFontInfo gives the family really used, so two requests that fall back to the same family can
  // share an entry.
  const Key key{text, QFontInfo(font).family() + u'-' + QString::number(font.weight()), font.pointSizeF(), color,
                scale};
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  // Only a miss gets here. The table peaks at 201 entries: a miss at 200 still adds one, and the
  // next miss starts again from one.
  if (cache.size() > 200) cache.clear();
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(text);
  const double ascent = metrics.ascent();
  const double descent = metrics.descent();
  // A negative leading would make the bitmap lower than ascent plus descent.
  const double leading = std::max(metrics.leading(), 0.0);
  const double wPt = std::ceil(width);
  const double hPt = std::ceil(ascent + descent + leading);
  // Empty text has no width, and a QImage of 0 pixels is null and cannot be painted on. Otherwise
  // a width of 30.2 points becomes 31, or 62 pixels at scale 2.
  const int pw = std::max(1, int(std::ceil(wPt * scale)));
  const int ph = std::max(1, int(std::ceil(hPt * scale)));
  QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(scale);
  // Half the leading goes below the descent: ascent 13, descent 4 and leading 1 give a height of
  // 18 and a baseline at 13.5.
  const double baseline = hPt - (leading * 0.5 + descent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(0, baseline), text);
  }
  Rendered rendered{image, QSizeF(wPt, hPt), baseline};
  cache.insert(key, rendered);
  return rendered;
}

int LaunchpadPlainTextRenderer::cacheSize() { return int(renderCache().size()); }

void LaunchpadPlainTextRenderer::clearCache() { renderCache().clear(); }

namespace SearchChromeDrawing {

const QFont& defaultFont() {
  static const QFont font = [] {
    QFont f;
    f.setPointSizeF(14);
    return f;
  }();
  return font;
}

QColor defaultInk() { return QColor::fromRgbF(0.25f, 0.25f, 0.25f, 1); }

void drawCapsuleBackground(QPainter& painter, QSizeF size, bool usesDarkChrome) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r(QPointF(), size);
  const double radius = size.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(usesDarkChrome ? QColor::fromRgbF(0, 0, 0, 0.02f) : QColor::fromRgbF(1, 1, 1, 0.03f));
  painter.drawRoundedRect(r, radius, radius);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(usesDarkChrome ? QColor::fromRgbF(0, 0, 0, 0.14f) : QColor::fromRgbF(1, 1, 1, 0.22f), 1));
  // The pen straddles its path, so the half-point inset keeps the whole border inside `size`.
  painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  painter.restore();
}

void drawLaunchpadFieldBackground(QPainter& painter, QSizeF size, bool usesDarkChrome) {
  const double w = size.width();
  const double h = size.height();
  // At height 44 this is 2: the ring is 2 points thick above and below but still 1 at the sides.
  const double u = h / 22;
  const QPainterPath outer = roundedRect(QRectF(0, 0, w, h), 3.8, 3.8 * u);
  const QPainterPath inner = roundedRect(QRectF(1, u, w - 2, h - 2 * u), 2.7, 2.7 * u);
  QPainterPath ring = outer;
  ring.addPath(inner);
  // The inner box lies in both paths, so odd-even filling leaves it empty and the two translucent
  // inks do not add up there.
  ring.setFillRule(Qt::OddEvenFill);
  const QColor ink = usesDarkChrome ? QColor::fromRgbF(0.32f, 0.32f, 0.32f) : QColor(Qt::white);
  QColor ringInk = ink;
  ringInk.setAlphaF(usesDarkChrome ? 0.55f : 0.2f);
  QColor fillInk = ink;
  fillInk.setAlphaF(usesDarkChrome ? 0.04f : 1.0f / 17);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillPath(ring, ringInk);
  painter.fillPath(inner, fillInk);
  painter.restore();
}

void drawLoupe(QPainter& painter, QPointF origin, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(origin);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, 1));
  painter.drawEllipse(QRectF(0.5, 0.5, 8, 8));
  painter.setPen(QPen(color, 1.25, Qt::SolidLine, Qt::RoundCap));
  // The handle starts about 4.28 from the circle's centre, under the outer half of its stroke, so
  // no gap shows.
  painter.drawLine(QPointF(7.5284, 7.5284), QPointF(10.7, 10.7));
  painter.restore();
}

void drawClearGlyph(QPainter& painter, const QRectF& disc, const QColor& ink) {
  // Drawn into its own layer-sized image so that cutting the cross leaves what lies behind.
  const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QImage glyph(std::max(1, int(std::ceil(disc.width() * scale))), std::max(1, int(std::ceil(disc.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
  glyph.setDevicePixelRatio(scale);
  glyph.fill(Qt::transparent);
  {
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(0, 0, disc.width(), disc.height()));
    const double c = disc.width() / 2;
    // From here on painting erases by the pen's opacity; its black never shows.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.drawLine(QPointF(c - 2.85, c - 2.85), QPointF(c + 2.85, c + 2.85));
    p.drawLine(QPointF(c + 2.85, c - 2.85), QPointF(c - 2.85, c + 2.85));
  }
  painter.drawImage(disc.topLeft(), glyph);
}

}  // namespace SearchChromeDrawing
