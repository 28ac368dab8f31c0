// The text renderer's cache and the chrome's drawings.

#include "search/search_chrome_drawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Checks the text renderer's shared cache and the pixels that the chrome's drawing functions leave
// behind. Cache hits are recognised by equal image cache keys, and the scale is part of what
// identifies an entry. The cache outlives a single test, so it is cleared before entries are
// counted. The drawing tests paint onto a solid colour and read back single pixels.
TEST(SearchChromeDrawingTest, TheRendererAnswersFromItsCacheAndHoldsAtMost201) {
  LaunchpadPlainTextRenderer::clearCache();
  QFont font;
  font.setPointSizeF(16);
  const auto a = LaunchpadPlainTextRenderer::render(QStringLiteral("Search"), font, Qt::white, 2);
  const auto b = LaunchpadPlainTextRenderer::render(QStringLiteral("Search"), font, Qt::white, 2);
  EXPECT_EQ(a.image.cacheKey(), b.image.cacheKey());
  const auto c = LaunchpadPlainTextRenderer::render(QStringLiteral("Search"), font, Qt::white, 1);
  EXPECT_NE(a.image.cacheKey(), c.image.cacheKey());
  EXPECT_EQ(a.image.width(), int(std::ceil(a.size.width() * 2)));
  EXPECT_GT(a.baseline, 0);
  EXPECT_LT(a.baseline, a.size.height());

  LaunchpadPlainTextRenderer::clearCache();
  for (int i = 0; i < 201; ++i) LaunchpadPlainTextRenderer::render(QString::number(i), font, Qt::white, 1);
  EXPECT_EQ(LaunchpadPlainTextRenderer::cacheSize(), 201);
  // A hit changes nothing; a new text finding 201 entries starts over with itself.
  LaunchpadPlainTextRenderer::render(QStringLiteral("7"), font, Qt::white, 1);
  EXPECT_EQ(LaunchpadPlainTextRenderer::cacheSize(), 201);
  LaunchpadPlainTextRenderer::render(QStringLiteral("new"), font, Qt::white, 1);
  EXPECT_EQ(LaunchpadPlainTextRenderer::cacheSize(), 1);
}

TEST(SearchChromeDrawingTest, AnEmptyTextIsZeroWideInAtLeastOnePixel) {
  const auto empty = LaunchpadPlainTextRenderer::render(QString(), QFont(), Qt::white, 2);
  EXPECT_EQ(empty.size.width(), 0);
  // The size stays zero wide, but the image needs at least one pixel each way, since a QImage with
  // a zero dimension is null.
  EXPECT_GE(empty.image.width(), 1);
  EXPECT_GE(empty.image.height(), 1);
}

TEST(SearchChromeDrawingTest, TheClearCrossShowsWhatLiesBehind) {
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  {
    // The inner scope ends the painter before the image's pixels are read.
    QPainter painter(&image);
    SearchChromeDrawing::drawClearGlyph(painter, QRectF(3, 3, 14, 14), Qt::white);
  }
  // The glyph's rectangle spans 3 to 17, so (10, 10) is its centre. Red there means the cross is
  // left open in the white disc, not painted in a colour of its own.
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));  // the cross's centre
  EXPECT_EQ(image.pixelColor(10, 4), QColor(Qt::white));  // the disc above it
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

TEST(SearchChromeDrawingTest, TheBoxPaintsOnlyItsRingAndAFaintFill) {
  QImage image(100, 22, QImage::Format_ARGB32_Premultiplied);
  // On black, the red channel shows just what the paint added: about 255 * 0.2 = 51 on the ring at
  // the top edge and 255 / 17 = 15 in the middle. The tolerance of 3 absorbs rounding and
  // antialiasing.
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    SearchChromeDrawing::drawLaunchpadFieldBackground(painter, QSizeF(100, 22), false);
  }
  const int ring = qRed(image.pixel(50, 0));
  const int fill = qRed(image.pixel(50, 11));
  EXPECT_NEAR(ring, int(255 * 0.2), 3);
  EXPECT_NEAR(fill, int(255.0 / 17), 3);
}

}  // namespace
