#include "grid/finished_icons.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A tile laid out before it has a size asks for a picture of no pixels: it gets none, on both the
// sampled placeholder path and the filtered one, instead of writing through a null image.
TEST(FinishedIconsTest, ATileWithoutASizeGetsNoPicture) {
  QImage source(64, 64, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::red);
  for (const int pixels : {0, -3}) {
    for (const bool smooth : {false, true}) {
      EXPECT_TRUE(makeFinishedIcon(source, pixels, 4, false, smooth).isNull()) << pixels << smooth;
    }
  }
  const QImage made = makeFinishedIcon(source, 32, 0, false, false);
  EXPECT_EQ(made.size(), QSize(32, 32));
  EXPECT_EQ(made.pixelColor(16, 16), QColor(Qt::red));
}

}  // namespace
