// Images copied into the shared pixel blocks: the same pictures, independent of their sources and
// of each other, and blocks given back once their images are gone.

#include "kit/image_memory.h"

#include <QColor>
#include <QList>
#include <gtest/gtest.h>

namespace {

QImage pattern(int width, int height, QImage::Format format, int seed) {
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor::fromRgb((x * 7 + seed) % 256, (y * 5) % 256, seed % 256, 255));
  }
  return image;
}

TEST(CompactImageMemoryTest, CopiesKeepThePicturesAndStayIndependent) {
  struct Case {
    const char* name;
    int width, height;
    QImage::Format format;
  };
  const Case cases[] = {
      {"tile icon", 148, 148, QImage::Format_ARGB32_Premultiplied},
      {"odd width, packed rows", 33, 17, QImage::Format_RGB888},
      {"one pixel", 1, 1, QImage::Format_ARGB32},
  };
  for (const Case& c : cases) {
    QImage source = pattern(c.width, c.height, c.format, 9);
    source.setDevicePixelRatio(2.0);
    const QImage copy = kit::compactImageCopy(source);
    EXPECT_EQ(copy, source) << c.name;
    EXPECT_EQ(copy.format(), c.format) << c.name;
    EXPECT_EQ(copy.devicePixelRatio(), 2.0) << c.name;
    EXPECT_NE(copy.constBits(), source.constBits()) << c.name;
    // Drawing into either leaves the other as it was.
    const QImage before = copy.copy();
    source.fill(Qt::red);
    EXPECT_EQ(copy, before) << c.name;
    QImage written = copy;
    written.fill(Qt::blue);
    EXPECT_EQ(copy, before) << c.name;
  }
}

TEST(CompactImageMemoryTest, LargeAndNullImagesKeepTheirOwnMemory) {
  const QImage large = pattern(1024, 1024, QImage::Format_ARGB32_Premultiplied, 1);
  EXPECT_EQ(kit::compactImageCopy(large).constBits(), large.constBits());
  EXPECT_TRUE(kit::compactImageCopy(QImage()).isNull());
}

TEST(CompactImageMemoryTest, BlocksGoBackWhenTheirImagesAreGoneAndAreKeptForReuse) {
  const int before = kit::compactImageMemoryUse().blocksInUse;
  QList<QImage> images;
  // Two blocks' worth and more of tile icons, each with its own picture.
  for (int i = 0; i < 60; ++i) images << kit::compactImageCopy(pattern(148, 148, QImage::Format_ARGB32_Premultiplied, i));
  EXPECT_GE(kit::compactImageMemoryUse().blocksInUse, before + 2);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(images[i], pattern(148, 148, QImage::Format_ARGB32_Premultiplied, i)) << i;
  images.clear();
  // The block still carved from stays; the full ones are given back and kept.
  const kit::CompactImageMemoryUse after = kit::compactImageMemoryUse();
  EXPECT_LE(after.blocksInUse, before + 1);
  EXPECT_GE(after.blocksKept, 1);
  // Kept blocks serve the next images with their old contents overwritten.
  const QImage again = kit::compactImageCopy(pattern(148, 148, QImage::Format_ARGB32_Premultiplied, 3));
  EXPECT_EQ(again, pattern(148, 148, QImage::Format_ARGB32_Premultiplied, 3));
}

}  // namespace
