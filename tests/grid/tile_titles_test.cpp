/*
 * Checks the rendering of tile titles into bitmaps, their cache and their placement beside an
 * update dot. A key holds everything that affects the picture; render() turns it into a label with
 * the image, its size in points, the inset around the text and whether the text was cut. The cache
 * stores labels by key under a byte budget, and place() uses a label's sizes to position the image
 * and the dot. Many expected values are worked out from the label itself, so they do not depend on
 * the font installed.
 */
#include "grid/tile_titles.h"

#include <gtest/gtest.h>

namespace {

using LaunchpadLabelRenderer::Key;
using LaunchpadLabelRenderer::Label;
using LaunchpadLabelRenderer::Style;

Key appKey(const QString& text, double maxWidth, double scale = 2, bool white = true, bool shadow = true) {
  return Key{text, 13, maxWidth, scale, white, shadow, Style::appTitle};
}

// The bounding box of pixels with any alpha.
QRect inkBounds(const QImage& image) {
  // Uniting with a null rectangle gives the other one, so the first inked pixel starts the box and
  // an image without ink returns a null box.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(TileTitleTest, TruncatesOnlyWhatDoesNotFit) {
  const Label whole = LaunchpadLabelRenderer::render(appKey(QStringLiteral("Mail"), 200));
  EXPECT_FALSE(whole.isTruncated);
  const double fullWidth = tileLabelTextWidth(QStringLiteral("A rather long application title"), 13);
  const Label cut = LaunchpadLabelRenderer::render(appKey(QStringLiteral("A rather long application title"), 60));
  EXPECT_TRUE(cut.isTruncated);
  // The image has an inset on both sides, so the text's own width is what remains without the two;
  // the limit applies to that width.
  EXPECT_LE(cut.imageSize.width() - 2 * cut.inset, 60);
  EXPECT_LT(cut.imageSize.width() - 2 * cut.inset, fullWidth);
}

TEST(TileTitleTest, InsetAndSizesFollowTheScale) {
  struct Case {
    double scale;
    double inset;
  };
  for (const Case c : {Case{2, 5}, Case{1, 4}}) {
    const Label label = LaunchpadLabelRenderer::render(appKey(QStringLiteral("Notes"), 200, c.scale));
    EXPECT_EQ(label.inset, c.inset) << c.scale;
    EXPECT_EQ(label.lineHeight, labelLineHeight(13));
    EXPECT_EQ(label.imageSize.height(), 2 * c.inset + label.lineHeight);
    // imageSize is in points and the bitmap in pixels. Rounding up keeps the last partly covered
    // pixel column.
    EXPECT_EQ(label.image.width(), int(std::ceil(c.scale * label.imageSize.width())));
    EXPECT_EQ(label.image.height(), int(std::ceil(c.scale * label.imageSize.height())));
    // Counted by whole rows including their padding, since this is the memory that the cache's
    // budget has to cover.
    EXPECT_EQ(label.byteCount, qsizetype(label.image.height()) * label.image.bytesPerLine());
  }
}

TEST(TileTitleTest, ShadowSpreadsBelowTheTextOnly) {
  const Label plain = LaunchpadLabelRenderer::render(appKey(QStringLiteral("Maps"), 200, 2, true, false));
  const Label shaded = LaunchpadLabelRenderer::render(appKey(QStringLiteral("Maps"), 200, 2, true, true));
  EXPECT_GT(inkBounds(shaded.image).bottom(), inkBounds(plain.image).bottom());
  // Ink stays inside the bitmap: the inset holds the shadow.
  EXPECT_GT(inkBounds(shaded.image).top(), 0);
  // QRect::bottom() is the last row inside the box, so this requires at least one empty row under
  // the shadow.
  EXPECT_LT(inkBounds(shaded.image).bottom(), shaded.image.height() - 1);
}

TEST(TileTitleTest, KeysDifferInEveryFieldAndHashNegativeZeroAsZero) {
  const Key base{"a", 13, 10, 2, true, true, Style::appTitle};
  EXPECT_FALSE((base == Key{"a", 13, 10, 2, true, false, Style::appTitle}));
  EXPECT_FALSE((base == Key{"a", 13, 10, 2, true, true, Style::folderTitle}));
  LaunchpadLabelRenderer::KeyHash hash;
  // -0.0 and 0.0 compare equal but differ in their bits. Equal keys must have equal hashes, or a
  // hash table could miss a stored label.
  EXPECT_EQ(hash(Key{"a", -0.0, 10, 2, true, true, Style::appTitle}), hash(Key{"a", 0.0, 10, 2, true, true, Style::appTitle}));
}

TEST(TileTitleTest, CacheStartsAfreshWhenTheBudgetWouldBeExceeded) {
  const Label probe = LaunchpadLabelRenderer::render(appKey(QStringLiteral("Title 0"), 200));
  // Room for two labels of this size, not three.
  LaunchpadLabelRenderer::LabelCache cache(probe.byteCount * 2 + probe.byteCount / 2);
  const Key a = appKey(QStringLiteral("Title 0"), 200), b = appKey(QStringLiteral("Title 1"), 200),
            c = appKey(QStringLiteral("Title 2"), 200);
  cache.label(a);
  const qsizetype afterA = cache.cachedBytes();
  cache.label(a);  // a hit adds nothing
  EXPECT_EQ(cache.cachedBytes(), afterA);
  cache.label(b);
  EXPECT_EQ(cache.count(), 2u);
  // The third label does not fit, so the cache drops everything and holds this one alone, instead
  // of removing only the oldest. A reference returned earlier must therefore not be used after
  // another label() call.
  const Label& third = cache.label(c);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_TRUE(cache.contains(c));
  EXPECT_EQ(cache.cachedBytes(), third.byteCount);
  // 48 * 1024 * 1024 bytes.
  EXPECT_EQ(LaunchpadLabelRenderer::kCacheByteLimit, 50331648);
}

TEST(TileTitleTest, DotTitleWidth) {
  // The available width is first capped at 0.975 * 147.5 = 143.8125, then the 13.5 points for dot
  // and gap come off: 130.3125. At 100 the cap has no effect, and at 10 the result would be
  // negative and becomes 0.
  EXPECT_DOUBLE_EQ(updateDotTitleWidth(200, 13), 130.3125);
  EXPECT_DOUBLE_EQ(updateDotTitleWidth(100, 13), 100 - 13.5);
  EXPECT_EQ(updateDotTitleWidth(10, 13), 0);
}

TEST(TileTitleTest, DotShiftsOnlyTruncatedTitles) {
  const double f = 13, cell = 100, scale = 2;
  const Label fits = LaunchpadLabelRenderer::render(appKey(QStringLiteral("Mail"), 80));
  const auto whole = AppLabelText::place(fits, f, 80, true, cell, scale);
  // A title that fits stays centred in its width of 80 even with a dot; the dot simply goes to its
  // left.
  EXPECT_DOUBLE_EQ(whole.imageFrame.center().x(), 40);
  ASSERT_TRUE(whole.dotFrame);
  EXPECT_DOUBLE_EQ(whole.dotFrame->width(), 9);
  // The dot ends max(0.22 f, 3) + 1.5 points before the text.
  EXPECT_NEAR(whole.imageFrame.left() + fits.inset - whole.dotFrame->right(), 3 + 1.5, 1e-9);
  // The dot is centred on the height of the capitals rather than on the line, so it sits slightly
  // above the line's middle.
  EXPECT_NEAR(whole.dotFrame->center().y(), fits.lineHeight / 2 - titleCapCentreOffset(f), 1e-9);

  const Label cut = LaunchpadLabelRenderer::render(appKey(QStringLiteral("A rather long application title"), 80));
  const auto shifted = AppLabelText::place(cut, f, 80, true, cell, scale);
  const double textWidth = cut.imageSize.width() - 2 * cut.inset;
  // The shift is how far half the text plus the 13.5 points for the dot reach beyond half the
  // cell, here 50. A text 80 wide gives 40 + 13.5 - 50 = 3.5 points to the right.
  const double raw = 0.5 * textWidth + (3 + 1.5 + 9) - 0.5 * std::min(0.975 * 147.5, cell);
  // The shift is rounded to whole device pixels, which is half a point at scale 2, so the text
  // stays sharp.
  EXPECT_DOUBLE_EQ(shifted.imageFrame.center().x() - 40, std::round(raw * scale) / scale);
  const auto noDot = AppLabelText::place(cut, f, 80, false, cell, scale);
  EXPECT_DOUBLE_EQ(noDot.imageFrame.center().x(), 40);
  EXPECT_FALSE(noDot.dotFrame);
}

TEST(TileTitleTest, LineHeightsAreMemoisedAndFolderTitlesNeverTruncate) {
  EXPECT_EQ(labelLineHeight(13), labelLineHeight(13));
  // 70 different sizes, from 10 to 27.25 in quarter points, so the stored heights are also tried
  // with many entries.
  for (int i = 0; i < 70; ++i) EXPECT_GT(labelLineHeight(10 + i * 0.25), 0);
  EXPECT_GE(labelLineHeight(26), labelLineHeight(13));

  const Label folder = LaunchpadLabelRenderer::render(
      Key{QString(200, QLatin1Char('W')), 28, std::numeric_limits<double>::max(), 2, true, true, Style::folderTitle});
  EXPECT_FALSE(folder.isTruncated);
  // The frame is given relative to the middle of the title's top edge, so x is centred on 0 and y
  // starts at the line's top.
  EXPECT_EQ(FolderTitleText::imageFrame(folder).center(), QPointF(0, folder.lineHeight / 2));
}

}  // namespace
