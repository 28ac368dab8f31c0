/*
 * Builds the finished icon from a rendered stage, the stock icon and, when there is a face, its
 * plate and styled text. Both composers make one representation per entry of kIconPixelSizes,
 * scaling the face's rectangle from the 1024 canvas and calling drawPlate before drawStyledText so
 * that the text lies on top. composeLiveIcon26 also paints a large bitmap, with the stage's
 * outline cut out of the stock icon, while composeLiveIconLegacy reuses its first representation.
 * Large images are changed in place when nobody else holds them, so ownership of the arguments
 * affects memory use.
 */
#include "status/calendar_icon_composer.h"

#include "kit/image_memory.h"

#include <QFontMetricsF>
#include <QPainter>
#include <vector>

namespace calendar_icon {

namespace {

// Styled text is laid out on a tile 128 units wide, with 64 as its middle, and scaled to the real
// rectangle when drawn.
constexpr double kStyledUnits = 128;

QSizeF iconSize(const QImage& stock) {
  const QSizeF points = stock.isNull() ? QSizeF() : QSizeF(stock.size()) / stock.devicePixelRatio();
  // Pixels divided by the device pixel ratio: 1024 pixels at ratio 2 give 512 points. A missing
  // icon, or one no wider than a point, falls back to 32.
  return points.width() > 1 ? points : QSizeF(32, 32);
}

// The painter ends with this function, which matters because drawStyledText opens its own on the
// same bitmap.
void drawPlate(QImage& bitmap, const QImage& plate, const QRectF& rect) {
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect, plate);
}

}  // namespace

// Gives no styler; drawStyledText returns at once when handed null.
std::unique_ptr<DockTileTextStyler> makeDockTileTextStyler() { return nullptr; }

QFont styledMonthFont(const QString& month) {
  double size = 21;
  QFont font;
  font.setWeight(QFont::Bold);
  font.setPointSizeF(size);
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  probe.setDotsPerMeterX(2835);
  probe.setDotsPerMeterY(2835);
  // Shrinks in steps of an eighth until the month fits 90.5 of the 128 units. A name 100 wide at
  // 21 ends at 19, about 90.48 wide, after 16 steps. The lower limit keeps the size above zero and
  // ends the loop.
  while (QFontMetricsF(font, &probe).horizontalAdvance(month) > 90.5 && size > 0.125) {
    size -= 0.125;
    font.setPointSizeF(size);
  }
  return font;
}

// The middle of the day in the 128 units, shifted left for digits that look off centre: "1" sits
// at 62, "4" and "10" to "19" at 63, the rest at 64.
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
    // Month and day each get a layer of their own, because the styler applies one preset to a
    // whole image.
    QImage text(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    text.setDotsPerMeterX(2835);
    text.setDotsPerMeterY(2835);
    text.fill(Qt::transparent);
    {
      QPainter p(&text);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.translate(r.topLeft());
      // In a rectangle 824 wide a unit is 6.4375 pixels, so the day's baseline at 100 lies 643.75
      // pixels below the top of a square one.
      p.scale(r.width() / kStyledUnits, r.height() / kStyledUnits);
      p.setFont(piece.font);
      p.setPen(Qt::black);
      // Measured at 72 dpi without the painter's scale, so the width is in the same units as the
      // centre.
      const double width = QFontMetricsF(piece.font, &text).horizontalAdvance(piece.text);
      p.drawText(QPointF(piece.centre - width / 2, piece.baselineFromTop), piece.text);
    }
    const auto styled = styler->styleImage(text, piece.preset, r.width() / kStyledUnits);
    if (!styled || styled->isNull()) continue;
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The styled image may differ in size from the layer, so the two are aligned by their centres:
    // 1064 on 1024 starts at -20.
    const QPointF at((bitmap.width() - styled->width()) / 2.0, (bitmap.height() - styled->height()) / 2.0);
    // The second pass on generation 26 makes the translucent parts of the styling denser.
    for (int i = 0; i < (generation26 ? 2 : 1); ++i) p.drawImage(at, *styled);
  }
}

std::optional<QImage> hardenedAlphaImage(const QImage& bitmap) {
  if (bitmap.isNull()) return std::nullopt;
  QImage copy = bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const int width = copy.width();
  const int height = copy.height();
  for (int y = 0; y < height; ++y) {
    uchar* row = copy.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // Just the alpha byte changes; the colour bytes stay as they were. Alpha of 16 and below is
      // left alone, so faint traces do not become part of the outline.
      if (row[4 * x + 3] > 16) row[4 * x + 3] = 255;
    }
  }
  return copy;
}

namespace {

// Hardens the alpha of an image it alone holds, as hardenedAlphaImage does, and gives the image
// back as it was when it goes: the changed alpha of each pixel is remembered, and only the tile's
// antialiased edge changes, so this costs a few kilobytes where a copy costs the whole bitmap.
class HardenedInPlace {
 public:
  // Expects four bytes per pixel with alpha last. The image must outlive this object and keep its
  // size, since the destructor writes to it again.
  explicit HardenedInPlace(QImage& image) : image_(image), width_(image.width()) {
    const int height = image_.height();
    for (int y = 0; y < height; ++y) {
      uchar* row = image_.scanLine(y);
      for (int x = 0; x < width_; ++x) {
        const uchar a = row[4 * x + 3];
        if (a > 16 && a < 255) {
          // The pixel index sits above the 8 bits of old alpha, so it has 24 bits; a 1024 canvas
          // needs 20. Pixel (3, 2) with alpha 40 has index 2051 and is stored as 525096; the
          // destructor gets row 2 and column 3 back by dividing by the width.
          changed_.push_back(uint32_t(y * width_ + x) << 8 | a);
          row[4 * x + 3] = 255;
        }
      }
    }
  }
  ~HardenedInPlace() {
    for (const uint32_t entry : changed_) {
      const uint32_t pixel = entry >> 8;
      image_.scanLine(int(pixel / uint32_t(width_)))[4 * (pixel % uint32_t(width_)) + 3] = uchar(entry & 0xff);
    }
  }
  HardenedInPlace(const HardenedInPlace&) = delete;
  HardenedInPlace& operator=(const HardenedInPlace&) = delete;

 private:
  QImage& image_;
  const int width_;
  std::vector<uint32_t> changed_;
};

}  // namespace

// Takes both images by value so that a caller can move them in; an image held here alone is drawn
// on directly instead of being copied.
LiveIconImage composeLiveIcon26(QImage stage, const std::optional<PerRepresentationFace>& face, QImage stockIcon,
                                DockTileTextStyler* styler) {
  LiveIconImage result;
  // Read before the stock icon may be moved away below.
  result.size = iconSize(stockIcon);
  // The face at every size.
  if (face) {
    for (const int px : kIconPixelSizes) {
      QImage rep = makeCanvas(px);
      // A size that cannot be allocated is left out. The first representation that succeeds serves
      // as the face in the large bitmap.
      if (rep.isNull()) continue;
      const double scale = double(px) / kCanvasSize;
      const QRectF r(face->tileRect.x() * scale, face->tileRect.y() * scale, face->tileRect.width() * scale,
                     face->tileRect.height() * scale);
      drawPlate(rep, face->plate, r);
      drawStyledText(styler, face->month, face->day, rep, r, true);
      result.representations << rep;
    }
  }
  // True without a face and also when no representation could be made; the stage itself then takes
  // the face's place.
  const bool stageIsFace = result.representations.isEmpty();

  // The drawing of the layered image, at the caches' size, in the tiles' pixel format: the stock
  // icon, the face's outline cut out of it and filled again slightly grown, then the face. A stock
  // icon no one else holds, already of that size and format, is drawn on directly.
  const QRectF d(0, 0, kCanvasSize, kCanvasSize);
  QImage bitmap;
  const bool drawOnStock = stockIcon.isDetached() && stockIcon.size() == QSize(kCanvasSize, kCanvasSize) &&
                           stockIcon.format() == QImage::Format_ARGB32_Premultiplied;
  if (drawOnStock) {
    // Moving keeps a single holder, so painting does not trigger a copy. The stock icon is empty
    // from here on, and its picture is already in the bitmap.
    bitmap = std::move(stockIcon);
  } else {
    bitmap = kit::largeImage(QSize(kCanvasSize, kCanvasSize), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
  }
  {
    const double e = 0.012 * d.width();
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!drawOnStock && !stockIcon.isNull()) {
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(d, stockIcon);
    }
    const auto cutOutAndFill = [&](const QImage& mask) {
      p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
      p.drawImage(d, mask);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      // The refill grows by 12.288 pixels to the left, right and bottom but not the top, so it
      // shows as a thin rim around the face on those sides.
      p.drawImage(QRectF(d.x() - e, d.y(), d.width() + 2 * e, d.height() + e), mask);
    };
    // The mask is the stage with hardened alpha: made on the stage itself when it is ours alone.
    if (stage.isDetached() && stage.format() == QImage::Format_RGBA8888_Premultiplied &&
        stage.size() == QSize(kCanvasSize, kCanvasSize)) {
      // The scope matters: the stage gets its soft edge back when this object goes, before the
      // stage may be drawn as the face below.
      HardenedInPlace hardened(stage);
      cutOutAndFill(stage);
    } else {
      // The fallback is evaluated even when it is not needed, so first() must not be reached while
      // the list is empty.
      cutOutAndFill(hardenedAlphaImage(stage).value_or(stageIsFace ? stage : result.representations.first()));
    }
    p.drawImage(d, stageIsFace ? stage : result.representations.first());
  }
  // Added only now, because a second holder of the stage would have ruled out hardening it in
  // place above.
  if (stageIsFace) result.representations << stage;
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
      // With a face the plate is painted over this image, so it gets pixels of its own; otherwise
      // it can share the stage's.
      rep = face ? stage.copy() : stage;
    } else {
      rep = makeCanvas(px);
      if (rep.isNull()) continue;
      QPainter p(&rep);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // The whole stage is scaled down, including any shadow it carries, and the plate then goes
      // on top at the matching scale.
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
  // When no representation could be made, the stage itself serves as the bitmap.
  result.bitmap = result.representations.isEmpty() ? stage : result.representations.first();
  return result;
}

}  // namespace calendar_icon
