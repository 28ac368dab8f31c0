/*
 * Turns a blank calendar plate, a date and a locale into a 1024-pixel picture of the day's icon.
 * renderStage drives it: the plate is stretched over a canvas, then drawFaceText asks
 * placeFaceText for a font size and position, found by drawing trial text and measuring its ink.
 * Before generation 26 the canvas then passes through shadowedPlateCanvas and
 * fitCanvasToStockTile, in that order, so the shadow is scaled along with the plate. With a styler
 * the text is left out, and the returned rectangle says where the plate and text belong. No state
 * is kept between calls.
 */
#include "status/calendar_face_renderer.h"

#include "catalogue/app_icon.h"
#include "kit/backend.h"
#include "kit/image_blur.h"
#include "kit/bundle_resources.h"
#include "kit/main_bundle.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace calendar_icon {

namespace {

// Letter spacing as a share of the font size: a month set at 84 gets -1 pixel per letter, a day
// set at 650 gets +10.
constexpr double kMonthTrackingEm = -1.0 / 84.0;
constexpr double kDayTrackingEm = 1.0 / 65.0;
// Room around trial text, so that ink reaching outside its drawing box still lands in the image.
// inkBounds subtracts it again.
constexpr int kInkMargin = 8;

// The callers ask for the fixed-pitch font just for a one-digit day. The size is in points, which
// match pixels on a 72-dpi device such as canvasOfSize gives.
QFont faceFont(bool monospacedDigits, QFont::Weight weight, double size) {
  QFont font = monospacedDigits ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setWeight(weight);
  font.setPointSizeF(size);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// Points are pixels on the canvas: fonts are sized in pixels through a 72-dpi image.
QImage canvasOfSize(int w, int h) {
  // The floor of 8 keeps a 1 by 1 request, made just to measure fonts at this resolution, a valid
  // paint device.
  QImage image(std::max(w, 8), std::max(h, 8), QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(2835);  // 72 dpi
  image.setDotsPerMeterY(2835);
  image.fill(Qt::transparent);
  return image;
}

void prepare(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The advance width and line height of the text, not its ink: blank space at the sides of the
// glyphs is included.
QSizeF textSize(const QString& text, const QFont& font, const QPaintDevice& device) {
  const QFontMetricsF m(font, &device);
  return {m.horizontalAdvance(text), m.height()};
}

}  // namespace

std::optional<QImage> emptyPlateImage(bool generation26) {
  const kit::MainBundle& bundle = kit::backend().mainBundle();
  QStringList names;
  if (generation26) names << QStringLiteral("Calendar_empty_macOS_26");
  names << QStringLiteral("Calendar_empty");
  for (const QString& name : names) {
    const QString path = kit::pathForResource(bundle, name, QStringLiteral("icns"));
    if (path.isEmpty()) continue;
    const QImage image = readIconFile(path, kCanvasSize);
    // A file that is found but cannot be read falls through to the next name, as a missing one
    // does.
    if (!image.isNull()) return image;
  }
  return std::nullopt;
}

std::pair<QString, QString> monthAndDayStrings(const QDate& date, const QLocale& locale) {
  return {locale.toUpper(locale.standaloneMonthName(date.month(), QLocale::ShortFormat)),
          QString::number(date.day())};
}

FaceText monthFaceText(const QString& month) {
  return {month, QColor(246, 245, 245), false, QFont::Bold, kMonthTrackingEm, QRectF(374, 175, 277, 112), 692.16};
}

FaceText dayFaceText(const QString& day) {
  // The box's centre, (512, 619.5), is the point the day is placed around, and its height of 363
  // governs the font size.
  return {day, QColor(44, 44, 44), true, QFont::Light, kDayTrackingEm, QRectF(362, 438, 300, 363), 692.16};
}

// Draws the text on a clear image and scans for the outermost inked pixels, because font metrics
// describe the drawing box and not the visible shape.
std::optional<QRectF> inkBounds(const QString& text, const QFont& font) {
  const QImage probe = canvasOfSize(1, 1);
  const QSizeF size = textSize(text, font, probe);
  QImage image = canvasOfSize(int(std::ceil(size.width())) + 2 * kInkMargin, int(std::ceil(size.height())) + 2 * kInkMargin);
  {
    QPainter p(&image);
    prepare(p);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(kInkMargin, kInkMargin + QFontMetricsF(font, &image).ascent()), text);
  }
  int first = -1, last = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    bool any = false;
    for (int x = 0; x < image.width(); ++x) {
      // Fainter pixels are antialiasing fringe and would make the ink look larger than it appears.
      if (qAlpha(row[x]) >= 31) {
        any = true;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    if (any) {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first < 0) return std::nullopt;
  // Both end pixels count, hence the + 1: ink from column 12 to 40 gives x 4 and width 29. The
  // position turns negative when ink overhangs the drawing box.
  return QRectF(left - kInkMargin, first - kInkMargin, right - left + 1, last - first + 1);
}

std::optional<FaceTextPlacement> placeFaceText(const FaceText& t) {
  if (t.text.isEmpty()) return std::nullopt;
  const bool single = t.isDay && t.text.size() == 1;
  const QString measuring = t.isDay ? (single ? QStringLiteral("8") : QStringLiteral("88")) : t.text;
  const auto fontAt = [&](double size) {
    QFont font = faceFont(single, t.weight, size);
    if (size * t.tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, size * t.tracking);
    return font;
  };
  // Sixteen halvings of the range 12 to 700 narrow it to about 0.01. The first trial is 356; if
  // its ink is too large the next is 184, otherwise 528. The box height stands as the size if the
  // first trial has no measurable ink.
  double low = 12, high = 700, best = t.box.height();
  for (int step = 0; step < 16; ++step) {
    const double size = (low + high) / 2;
    const auto ink = inkBounds(measuring, fontAt(size));
    if (!ink) break;
    // The height may exceed the box by 2 percent: a day's ink may be 370.26 high for a box of 363.
    // The width is held to largestInkWidth, not to the box.
    if (ink->height() > 1.02 * t.box.height() || ink->width() > t.largestInkWidth) {
      high = size;
    } else {
      low = size;
      best = size;
    }
  }
  FaceTextPlacement placement;
  placement.fontSize = best;
  placement.letterSpacing = t.tracking * best;
  // The round zero leaves these pairs looking loose, so they are drawn 8 pixels tighter. This
  // comes after the search and leaves the font size alone.
  if (t.isDay && (t.text == u"10" || t.text == u"20" || t.text == u"30")) placement.letterSpacing -= 8;
  QFont font = faceFont(single, t.weight, best);
  if (placement.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, placement.letterSpacing);
  const auto ink = inkBounds(t.text, font);
  if (!ink) return std::nullopt;
  const QPointF centre = t.box.center();
  if (t.isDay) {
    const QImage probe = canvasOfSize(1, 1);
    // A day is centred across by its advance width and down by its ink. With an advance of 400 x
    // is 512 - 200 = 312, and the nudges below make that 296 for "4" and 304 for "12".
    double x = centre.x() - textSize(t.text, font, probe).width() / 2;
    if (t.text == u"4" || t.text == u"11") x -= 16;
    if (t.text == u"1" || t.text == u"12" || t.text == u"21" || t.text == u"31") x -= 8;
    placement.origin = QPointF(x, centre.y() - ink->center().y());
  } else {
    // Ink bounds are relative to the drawing box, so subtracting their centre gives the box origin
    // that puts the ink in the middle of the layout box.
    placement.origin = centre - ink->center();
  }
  return placement;
}

namespace {

// The glyphs filled with the colour, and a soft shadow inside them along their upper and left
// edges.
void drawTextWithInnerShadow(QPainter& p, const QString& text, const QFont& font, const QColor& colour,
                             QPointF origin, double size) {
  // The path takes the font at the canvas's own resolution, as the canvas's text does.
  const QFont deviceFont(font, p.device());
  QPainterPath glyphs;
  // The origin is the top-left corner of the drawing box while addText expects the baseline, hence
  // the added ascent.
  glyphs.addText(origin + QPointF(0, QFontMetricsF(font, p.device()).ascent()), deviceFont, text);
  // A font without outlines gives an empty path; the text is then drawn plainly, with no inner
  // shadow.
  if (glyphs.isEmpty()) {
    p.setPen(colour);
    p.setFont(font);
    p.drawText(origin + QPointF(0, QFontMetricsF(font, p.device()).ascent()), text);
    return;
  }
  // Winding fill keeps overlapping contours of a glyph solid, where the default odd-even rule
  // would punch holes.
  glyphs.setFillRule(Qt::WindingFill);
  p.fillPath(glyphs, colour);

  // A margin of one font size keeps the outer border of the shadow image, and its blur, well away
  // from the glyphs.
  const QRectF area = glyphs.boundingRect().adjusted(-size, -size, size, size);
  QImage shadow(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    QPainter s(&shadow);
    prepare(s);
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(QPointF(), area.size()));
    // The rectangle with a glyph-shaped hole is what casts the shadow. Moving the hole right and
    // down, by 6 and 12 pixels at size 400, leaves black over the upper and left edges of the real
    // glyphs.
    outside.addPath(glyphs.translated(-area.topLeft() + QPointF(0.015 * size, 0.03 * size)));
    s.fillPath(outside, Qt::black);
  }
  kit::boxBlurShadow(shadow, std::max(1, int(std::lround(0.01 * size))));
  p.save();
  // The clip keeps just the part of the shadow that falls inside the glyphs; save and restore
  // confine it and the opacity to this step.
  p.setClipPath(glyphs);
  p.setOpacity(0.45);
  p.drawImage(area.topLeft(), shadow);
  p.restore();
}

}  // namespace

void drawFaceText(QImage& canvas, const FaceText& t) {
  const auto placement = placeFaceText(t);
  if (!placement) return;
  // Must be built just as in placeFaceText, including the one-digit rule and the spacing, or the
  // origin found there no longer fits the text.
  QFont font = faceFont(t.isDay && t.text.size() == 1, t.weight, placement->fontSize);
  if (placement->letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, placement->letterSpacing);
  // The placement was measured at 72 dpi. The canvas needs the same resolution before the painter
  // opens, or the point size would come out as another pixel size.
  canvas.setDotsPerMeterX(2835);
  canvas.setDotsPerMeterY(2835);
  QPainter p(&canvas);
  prepare(p);
  if (t.isDay) {
    drawTextWithInnerShadow(p, t.text, font, t.colour, placement->origin, placement->fontSize);
  } else {
    p.setFont(font);
    p.setPen(t.colour);
    p.drawText(placement->origin + QPointF(0, QFontMetricsF(font, &canvas).ascent()), t.text);
  }
}

QImage rasterizeIcon1024(const QImage& image) {
  QImage canvas = makeCanvas();
  QPainter p(&canvas);
  prepare(p);
  // Source mode copies the alpha as it is. The image is stretched to the square without keeping
  // its proportions.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRectF(0, 0, kCanvasSize, kCanvasSize), image);
  return canvas;
}

std::optional<QRect> opaqueTileBounds(const QImage& bitmap) {
  if (bitmap.isNull()) return std::nullopt;
  const QImage image = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const bool hasAlpha = bitmap.hasAlphaChannel();
  const int rows = std::min(image.height(), kCanvasSize);
  const int cols = std::min(image.width(), kCanvasSize);
  std::vector<int> columnCounts(size_t(cols), 0);
  int firstRow = -1, lastRow = -1;
  for (int y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int count = 0;
    for (int x = 0; x < cols; ++x) {
      // An image without an alpha channel counts as opaque throughout.
      if (!hasAlpha || qAlpha(row[x]) >= 201) {
        ++count;
        ++columnCounts[size_t(x)];
      }
    }
    // A row needs at least 256 opaque pixels, so small details and the narrow ends of a shape do
    // not extend the tile. Just the first and last such rows matter; gaps between them are
    // ignored.
    if (count > 255) {
      if (firstRow < 0) firstRow = y;
      lastRow = y;
    }
  }
  int firstCol = -1, lastCol = -1;
  for (int x = 0; x < cols; ++x) {
    if (columnCounts[size_t(x)] > 255) {
      if (firstCol < 0) firstCol = x;
      lastCol = x;
    }
  }
  if (firstRow < 0 || firstCol < 0) return std::nullopt;
  // The difference of the end indices is tested, so the tile must cover at least 514 pixels each
  // way. Columns 100 to 923 differ by 823 and give a width of 824.
  if (lastCol - firstCol <= 512 || lastRow - firstRow <= 512) return std::nullopt;
  return QRect(firstCol, firstRow, lastCol - firstCol + 1, lastRow - firstRow + 1);
}

std::optional<QImage> plateShadowMask(const QImage& bitmap) {
  if (bitmap.isNull() || !bitmap.hasAlphaChannel()) return std::nullopt;
  QImage mask = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < mask.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) row[x] = qAlpha(row[x]) > 200 ? qRgba(0, 0, 0, 255) : 0;
  }
  return mask;
}

QImage shadowedPlateCanvas(const QImage& canvas, bool drawPlate) {
  const auto mask = plateShadowMask(canvas);
  // Without an alpha channel there is no outline to cast a shadow, so the canvas is returned as it
  // came, or a clear one when the plate is not wanted.
  if (!mask) return drawPlate ? canvas : makeCanvas();
  // The mask's shadow, offset 6 downward and blurred by 24, with the mask itself cut out.
  QImage shadow(canvas.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    QPainter s(&shadow);
    s.drawImage(QPointF(0, 6), *mask);
  }
  kit::boxBlurShadow(shadow, 12);
  QImage result = makeCanvas();
  QPainter p(&result);
  prepare(p);
  p.setOpacity(0.22);
  p.drawImage(QPointF(), shadow);
  p.setOpacity(1);
  // The order matters: the shadow is laid down, the plate's outline is cut out of it, and the
  // plate goes on last. Without the plate a shadow with a clear hole remains, ready for a plate
  // drawn later.
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.drawImage(QPointF(), *mask);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (drawPlate) p.drawImage(QPointF(), canvas);
  return result;
}

std::optional<std::pair<QImage, QRectF>> fitCanvasToStockTile(const QImage& canvas, const QImage& stockIcon) {
  if (stockIcon.isNull()) return std::nullopt;
  const auto tile = opaqueTileBounds(rasterizeIcon1024(stockIcon));
  if (!tile) return std::nullopt;
  // The plate's own tile is taken to be 824 pixels square at (100, 100); a stock tile less than 4
  // pixels off in each measure needs no fitting.
  if (std::abs(tile->x() - 100) < 4 && std::abs(tile->y() - 100) < 4 && std::abs(tile->width() - 824) < 4 &&
      std::abs(tile->height() - 824) < 4) {
    return std::nullopt;
  }
  const double sx = tile->width() / 824.0, sy = tile->height() / 824.0;
  // Maps the whole canvas so that the plate's tile lands on the stock one. A stock tile at x 200
  // and 618 wide gives a scale of 0.75 and a target from 200 - 75 = 125, 768 wide; the plate's
  // left edge then falls at 125 + 75 = 200.
  const QRectF target(tile->x() - 100 * sx, tile->y() - 100 * sy, kCanvasSize * sx, kCanvasSize * sy);
  QImage fitted = makeCanvas();
  QPainter p(&fitted);
  prepare(p);
  p.drawImage(target, canvas);
  return std::pair{fitted, target};
}

std::optional<Stage> renderStage(const RenderInputs& in) {
  if (!in.plate || in.plate->isNull()) return std::nullopt;
  const auto [month, day] = monthAndDayStrings(in.date, in.locale);
  QImage canvas = makeCanvas();
  if (canvas.isNull()) return std::nullopt;
  {
    QPainter p(&canvas);
    prepare(p);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(0, 0, kCanvasSize, kCanvasSize), *in.plate);
  }
  if (!in.styled) {
    drawFaceText(canvas, monthFaceText(month));
    drawFaceText(canvas, dayFaceText(day));
  }
  const QRectF full(0, 0, kCanvasSize, kCanvasSize);
  if (in.generation26) return Stage{canvas, in.styled ? std::optional(full) : std::nullopt};
  // With a styler the plate is left out here, since it is drawn later into the returned rectangle;
  // this canvas then carries the shadow alone.
  const QImage shadowed = shadowedPlateCanvas(canvas, !in.styled);
  if (const auto fit = fitCanvasToStockTile(shadowed, in.stockIcon)) {
    return Stage{fit->first, in.styled ? std::optional(fit->second) : std::nullopt};
  }
  return Stage{shadowed, in.styled ? std::optional(full) : std::nullopt};
}

}  // namespace calendar_icon
