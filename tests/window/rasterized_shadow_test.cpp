// The rasterised shadow's padding, its placement and what it draws.

#include "window/rasterized_shadow.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterizedShadowTest, PaddingCoversTwiceTheRadiusAndTheOffset) {
  struct Case {
    double radius, x, y;
    int padding;
  };
  // Padding is twice the radius plus the larger absolute offset: 2.2 * 2 + 0.6 = 5, and a radius
  // of 1 with offsets -3 and 1 gives 2 + 3 = 5.
  for (const Case& c : {Case{2.2, 0, 0.6, 5}, Case{4, 0, 2, 10}, Case{0, 0, 0, 0}, Case{1, -3, 1, 5}}) {
    EXPECT_EQ((RasterizedShadowModifier{Qt::black, c.radius, c.x, c.y}.padding()), c.padding) << c.radius;
  }
  const RasterizedShadowModifier badge{QColor(0, 0, 0, 128), 2.2, 0, 0.6};
  EXPECT_EQ(badge.renderedFrame(QRectF(10, 10, 20, 20)), QRectF(5, 5, 30, 30));
}

TEST(RasterizedShadowTest, ContentKeepsItsPlaceWithTheShadowAround) {
  QImage dot(20, 20, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::red);
  const RasterizedShadowModifier shadow{Qt::black, 2, 0, 2};
  const QImage out = shadow.render(dot, 1.0);
  ASSERT_EQ(out.size(), QSize(20 + 2 * 6, 20 + 2 * 6));
  EXPECT_EQ(out.pixelColor(16, 16), QColor(Qt::red));
  // The padding is 2 * 2 + 2 = 6, so the content fills rows 6 to 25 and row 28 lies in the shadow
  // alone.
  EXPECT_GT(qAlpha(out.pixel(16, 6 + 20 + 2)), 0);  // shadow below the content
  EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
  // Without radius and offset nothing is added, even at scale 2.
  EXPECT_EQ((RasterizedShadowModifier{Qt::black, 0, 0, 0}.render(dot, 2.0).size()), QSize(20, 20));
}

}  // namespace
