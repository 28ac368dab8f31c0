/*
 * Checks the calendar picture from the date strings to the finished icon. A white rounded tile on
 * a 1024 pixel canvas serves as the plate, and the same tile is the reference for pixel
 * comparisons, so what differs inside it was drawn by the renderer. With the styler flag off,
 * renderStage puts month and day on the stage and reports no tile rectangle. With the flag on, the
 * stage carries a rectangle instead, and the composer draws the text anew for each icon size.
 * Tests that render create the TestBackend before they call renderStage.
 */
#include "status/calendar_face_renderer.h"
#include "status/calendar_icon_cache_file.h"
#include "status/calendar_icon_composer.h"

#include "kit/test_backend.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace {

using namespace calendar_icon;

// The tile covers 100 to 924 in both directions. The bounds test expects the left edge 100, and
// the fitting test divides by the width 824, so both must change with this rectangle.
QImage plate() {
  QImage image = makeCanvas();
  QPainter p(&image);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(100, 100, 824, 824), 180, 180);
  p.fillPath(tile, Qt::white);
  return image;
}

// A stand-in for the system's text effects: the text as it came, recorded.
class RecordingStyler : public DockTileTextStyler {
 public:
  // Handing the source back lets the composer go on as if the styling had worked, while the two
  // lists grow by one entry per call, in call order.
  std::optional<QImage> styleImage(const QImage& source, const QString& preset, double scale) override {
    presets << preset;
    scales << scale;
    return source;
  }
  QStringList presets;
  QList<double> scales;
};

// Any differing pixel counts, so both images need the same format and size. QRect's bottom and
// right belong to the rectangle, hence the <= in both loops: QRect(374, 175, 277, 112) is searched
// from column 374 to 650 and row 175 to 286.
bool hasInkIn(const QImage& image, const QRect& area, const QImage& reference) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != reference.pixel(x, y)) return true;
    }
  }
  return false;
}

TEST(CalendarFaceTest, MonthAndDayInTheLocale) {
  // The month comes shortened and in capitals, the day without a leading zero. For German just the
  // day is pinned.
  const auto [month, day] = monthAndDayStrings(QDate(2025, 1, 5), QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(month, QStringLiteral("JAN"));
  EXPECT_EQ(day, QStringLiteral("5"));
  EXPECT_EQ(monthAndDayStrings(QDate(2025, 12, 31), QLocale(QStringLiteral("de_DE"))).second, QStringLiteral("31"));
}

TEST(CalendarFaceTest, TheOwnRendererDrawsTheTextInItsBoxes) {
  kit::TestBackend backend;
  // After the date and locale come the stock icon, here null, and the plate. The two flags say
  // whether a styler will draw the text and whether this is the 26 generation.
  RenderInputs in{QDate(2025, 1, 5), QLocale(QStringLiteral("en_US")), QImage(), plate(), false, true};
  const auto stage = renderStage(in);
  ASSERT_TRUE(stage);
  EXPECT_FALSE(stage->tileRect);
  // Converted to the stage's format first, so that rounding between formats isn't taken for ink.
  const QImage reference = plate().convertToFormat(stage->bitmap.format());
  EXPECT_TRUE(hasInkIn(stage->bitmap, QRect(374, 175, 277, 112), reference));  // the month
  EXPECT_TRUE(hasInkIn(stage->bitmap, QRect(362, 438, 300, 363), reference));  // the day
  EXPECT_FALSE(hasInkIn(stage->bitmap, QRect(120, 850, 60, 40), reference));   // nothing elsewhere
}

TEST(CalendarFaceTest, TheMonthIsTheLargestThatFitsItsBox) {
  const FaceText month = monthFaceText(QStringLiteral("SEPT"));
  const auto placed = placeFaceText(month);
  ASSERT_TRUE(placed);
  QFont font;
  font.setWeight(QFont::Bold);
  // The tracking is a fraction of the font size, so the spacing has to be set again for each size
  // measured. With a fixed spacing the width would not grow in step with the letters.
  const auto inkAt = [&](double size) {
    font.setPointSizeF(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * month.tracking);
    return *inkBounds(month.text, font);
  };
  const QRectF ink = inkAt(placed->fontSize);
  // The ink may be up to 1.02 * 112 = 114.24 high.
  EXPECT_LE(ink.height(), 1.02 * 112);
  EXPECT_LE(ink.width(), 692.16);
  // Five percent more must break at least one limit. Which one binds depends on the font at hand,
  // so either will do; a size found far too small would pass the checks above but fail here.
  const QRectF larger = inkAt(placed->fontSize * 1.05);
  EXPECT_TRUE(larger.height() > 1.02 * 112 || larger.width() > 692.16);
}

TEST(CalendarFaceTest, SpecialDaysMoveLeftOrCloseUp) {
  // Each special day against a day of the same width class drawn in its natural place.
  struct Case {
    const char* day;
    double shift;
  } cases[] = {{"1", 8}, {"4", 16}, {"12", 8}, {"11", 16}, {"31", 8}};
  // The expected origin is the box centre less half the advance width, less the shift. With a
  // centre of 512, a width of 200 and a shift of 8 the text would start at 512 - 100 - 8 = 404.
  for (const Case& c : cases) {
    const FaceText text = dayFaceText(QString::fromLatin1(c.day));
    const auto placed = placeFaceText(text);
    ASSERT_TRUE(placed);
    // A single digit is set in the fixed-width system font, two digits in the default font.
    // Measuring with the other one would give a different width and miss the tolerance of 1e-6.
    QFont font = text.text.size() == 1 ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setWeight(QFont::Light);
    font.setPointSizeF(placed->fontSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, placed->letterSpacing);
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 2835 dots per metre are about 72 per inch, which makes a point about one pixel. Without this
    // the metrics would follow the screen's resolution.
    probe.setDotsPerMeterX(2835);
    probe.setDotsPerMeterY(2835);
    const double width = QFontMetricsF(font, &probe).horizontalAdvance(text.text);
    EXPECT_NEAR(placed->origin.x(), text.box.center().x() - width / 2 - c.shift, 1e-6) << c.day;
  }
  // Two-digit days share one font size whatever their digits. "10" differs in its spacing alone,
  // which is 8 tighter than that of "23".
  const auto ten = placeFaceText(dayFaceText(QStringLiteral("10")));
  const auto twentyThree = placeFaceText(dayFaceText(QStringLiteral("23")));
  ASSERT_TRUE(ten && twentyThree);
  EXPECT_EQ(ten->fontSize, twentyThree->fontSize);  // both found with "88"
  EXPECT_NEAR(ten->letterSpacing, twentyThree->letterSpacing - 8, 1e-9);
}

TEST(CalendarFaceTest, WithAStylerTheStageCarriesOnlyThePlateAndItsRectangle) {
  kit::TestBackend backend;
  RenderInputs in{QDate(2025, 1, 5), QLocale(QStringLiteral("en_US")), QImage(), plate(), true, true};
  const auto stage = renderStage(in);
  ASSERT_TRUE(stage);
  // No stock icon was given to fit to, and the rectangle is the whole canvas.
  EXPECT_EQ(stage->tileRect, QRectF(0, 0, 1024, 1024));
  EXPECT_FALSE(hasInkIn(stage->bitmap, QRect(374, 175, 277, 112), plate().convertToFormat(stage->bitmap.format())));

  RecordingStyler styler;
  const PerRepresentationFace face{plate(), QStringLiteral("JAN"), QStringLiteral("5"), *stage->tileRect};
  const LiveIconImage icon = composeLiveIcon26(stage->bitmap, face, QImage(), &styler);
  EXPECT_EQ(icon.size, QSizeF(32, 32));  // a stock icon without width
  ASSERT_EQ(icon.representations.size(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(icon.representations[i].width(), kIconPixelSizes[i]);
  // Month and day are styled once for each of the six representations, twelve calls in all.
  EXPECT_EQ(styler.presets.count(QStringLiteral("IconMonthBevel")), 6);
  EXPECT_EQ(styler.presets.count(QStringLiteral("IconDayBevel")), 6);
  // The styled layout is measured in units of 128, so the first representation, 1024 pixels wide,
  // is drawn at scale 8.
  EXPECT_DOUBLE_EQ(styler.scales.first(), 1024.0 / 128);
  EXPECT_EQ(icon.bitmap.size(), QSize(1024, 1024));
}

TEST(CalendarFaceTest, StyledTextLayout) {
  struct Case {
    const char* day;
    double centre;
  } cases[] = {{"1", 62}, {"4", 63}, {"10", 63}, {"19", 63}, {"23", 64}, {"7", 64}};
  // The middle of the 128 unit layout is 64. The special days sit one or two units to the left of
  // it, while "23" and "7" stay in the middle.
  for (const Case& c : cases) EXPECT_EQ(styledDayCentre(QString::fromLatin1(c.day)), c.centre) << c.day;
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  probe.setDotsPerMeterX(2835);
  probe.setDotsPerMeterY(2835);
  const QFont shortMonth = styledMonthFont(QStringLiteral("MAY"));
  // 21 points is the size a short month keeps. A longer name is set smaller until its advance
  // width is at most 90.5.
  EXPECT_EQ(shortMonth.pointSizeF(), 21);
  const QFont longMonth = styledMonthFont(QStringLiteral("SEPTEMBER"));
  EXPECT_LT(longMonth.pointSizeF(), 21);
  EXPECT_LE(QFontMetricsF(longMonth, &probe).horizontalAdvance(QStringLiteral("SEPTEMBER")), 90.5);
}

TEST(CalendarFaceTest, CompositionWithoutAFace) {
  kit::TestBackend backend;
  RenderInputs in{QDate(2025, 1, 5), QLocale(QStringLiteral("en_US")), QImage(), plate(), false, true};
  const QImage stage = renderStage(in)->bitmap;
  QImage stock(512, 512, QImage::Format_ARGB32_Premultiplied);
  stock.fill(Qt::red);
  const LiveIconImage modern = composeLiveIcon26(stage, std::nullopt, stock, nullptr);
  ASSERT_EQ(modern.representations.size(), 1);
  // Equal cache keys mean that the representation shares the stage's pixels and isn't a copy.
  EXPECT_EQ(modern.representations.first().cacheKey(), stage.cacheKey());
  EXPECT_EQ(modern.size, QSizeF(512, 512));
  // The face covers the stock icon where the plate is; the stock icon stays around it.
  EXPECT_EQ(modern.bitmap.pixelColor(512, 600).rgb(), stage.pixelColor(512, 600).rgb());
  // The tile starts at 100, so this pixel lies outside it.
  EXPECT_EQ(modern.bitmap.pixelColor(20, 20), QColor(Qt::red));

  // The legacy composer makes all six sizes even without a face. The first is the stage itself,
  // with no scaling; the others go down to 32 pixels.
  const LiveIconImage legacy = composeLiveIconLegacy(stage, std::nullopt, stock, nullptr);
  ASSERT_EQ(legacy.representations.size(), 6);
  EXPECT_EQ(legacy.representations.first().cacheKey(), stage.cacheKey());
  EXPECT_EQ(legacy.representations.last().size(), QSize(32, 32));
}

// The composer draws on a stage and a stock icon handed over to it instead of copies: the picture
// is the same, and the stage it returns as the face is the stage as it came.
TEST(CalendarFaceTest, HandedOverInputsGiveTheSamePicture) {
  kit::TestBackend backend;
  // The half-pixel offset, the translucent white and the red strip across the rounded corners give
  // many partly transparent pixels. A plain white tile could hide a difference in blending or
  // rounding.
  QImage softPlate = makeCanvas();
  {
    QPainter p(&softPlate);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(100.5, 100.5, 824, 824), 180, 180);
    p.fillPath(tile, QColor(255, 255, 255, 230));
    p.fillRect(QRectF(100, 100, 824, 40), QColor(200, 40, 40, 120));
  }
  RenderInputs in{QDate(2025, 1, 5), QLocale(QStringLiteral("en_US")), QImage(), softPlate, false, true};
  // As a returning start has it: read from the cache file.
  const QImage stage = decodeCacheFile(*encodeCacheFile(*renderStage(in), QStringLiteral("t")), QStringLiteral("t"))->bitmap;
  QImage stock(1024, 1024, QImage::Format_ARGB32_Premultiplied);
  stock.fill(QColor(20, 120, 60, 200));
  // Stage and stock are still held here, so the composer must leave their pixels alone. This
  // result is what the cases below are measured against.
  const QImage shared = composeLiveIcon26(stage, std::nullopt, stock, nullptr).bitmap;
  struct Case {
    bool stageHandedOver;
    bool stockHandedOver;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    // copy() makes pixels with a single owner, which the composer may draw on. Plain assignment
    // shares them with the outer image, so even after std::move somebody else still holds them.
    QImage ownStage = c.stageHandedOver ? stage.copy() : stage;
    QImage ownStock = c.stockHandedOver ? stock.copy() : stock;
    const LiveIconImage icon = composeLiveIcon26(std::move(ownStage), std::nullopt, std::move(ownStock), nullptr);
    EXPECT_EQ(icon.bitmap, shared) << c.stageHandedOver << c.stockHandedOver;
    EXPECT_EQ(icon.bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    // Fails if the face were drawn into the same pixels that are returned as the representation.
    EXPECT_EQ(icon.representations.first(), stage);
  }
}

TEST(CalendarFaceTest, TileDetectionAndFitting) {
  EXPECT_FALSE(opaqueTileBounds(makeCanvas()));  // nothing opaque
  QImage narrow = makeCanvas();
  narrow.fill(Qt::transparent);
  // The temporary painter ends with this statement, so the image is free to be read on the next
  // line.
  QPainter(&narrow).fillRect(QRect(100, 100, 500, 824), Qt::black);
  EXPECT_FALSE(opaqueTileBounds(narrow));  // 512 pixels wide or less
  // Without a result value_or gives an empty rectangle whose left is 0, so a missing tile fails
  // the comparison too.
  EXPECT_EQ(opaqueTileBounds(plate().convertToFormat(QImage::Format_ARGB32_Premultiplied)).value_or(QRect()).left(), 100);

  // A stock tile where the plate sits is not fitted; a smaller one is, onto its place.
  EXPECT_FALSE(fitCanvasToStockTile(plate(), plate()));
  QImage small = makeCanvas();
  QPainter(&small).fillRect(QRect(200, 200, 624, 624), Qt::white);
  const auto fit = fitCanvasToStockTile(plate(), small);
  ASSERT_TRUE(fit);
  // The scale is 624 / 824, about 0.757, which makes the canvas about 775.5 wide. The tile's left
  // edge, 100 in the plate, then lies 75.7 into it, so the canvas must start at about 124.3 to
  // bring that edge to 200.
  EXPECT_NEAR(fit->second.width(), 1024 * 624.0 / 824, 1e-9);
  EXPECT_NEAR(fit->second.x(), 200 - 100 * 624.0 / 824, 1e-9);

  // Before the 26 generation the plate gets its shadow: below the tile, the canvas is no longer clear.
  RenderInputs in{QDate(2025, 1, 5), QLocale(QStringLiteral("en_US")), plate(), plate(), false, false};
  kit::TestBackend backend;
  const auto stage = renderStage(in);
  ASSERT_TRUE(stage);
  // The tile ends at row 924, so alpha at row 930 can't come from the tile.
  EXPECT_GT(qAlpha(stage->bitmap.pixel(512, 930)), 0);
  EXPECT_FALSE(stage->tileRect);
}

}  // namespace
