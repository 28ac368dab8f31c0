// Images copied into the shared pixel blocks: the same pictures, independent of their sources and
// of each other, and blocks given back once their images are gone. Large images in mappings of
// their own: laid out as the usual ones, clear at first, and independent of their copies.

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

TEST(LargeImageMemoryTest, LargeImagesAreLaidOutAsUsualAndStartClear) {
  struct Case {
    const char* name;
    QSize size;
    QImage::Format format;
    bool ownMapping;
  };
  const Case cases[] = {
      {"a 1024 canvas", QSize(1024, 1024), QImage::Format_RGBA8888_Premultiplied, true},
      {"a screen picture, not a whole number of huge pages", QSize(1920, 1200), QImage::Format_RGB32, true},
      {"packed rows of odd width", QSize(1601, 900), QImage::Format_RGB888, true},
      {"below a huge page", QSize(148, 148), QImage::Format_ARGB32_Premultiplied, false},
  };
  for (const Case& c : cases) {
    QImage image = kit::largeImage(c.size, c.format);
    const QImage usual(c.size, c.format);
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.size(), c.size) << c.name;
    EXPECT_EQ(image.format(), c.format) << c.name;
    EXPECT_EQ(image.bytesPerLine(), usual.bytesPerLine()) << c.name;
    // Its own mapping starts at a huge page.
    EXPECT_EQ(reinterpret_cast<quintptr>(image.constBits()) % (2 << 20) == 0, c.ownMapping) << c.name;
    if (c.ownMapping) {
      const QImage clear = [&] {
        QImage zero(c.size, c.format);
        zero.fill(0);
        return zero;
      }();
      EXPECT_EQ(image, clear) << c.name;
    }
    // Written in place; a copy taken before keeps its picture after the image is gone.
    const uchar* bits = image.constBits();
    image.fill(QColor(10, 200, 30));
    EXPECT_EQ(image.constBits(), bits) << c.name;
    const QImage copy = image;
    image = QImage();
    EXPECT_EQ(copy.pixelColor(c.size.width() - 1, c.size.height() - 1), QColor(10, 200, 30)) << c.name;
  }
  EXPECT_TRUE(kit::largeImage(QSize(), QImage::Format_RGB32).isNull());
}

}  // namespace
