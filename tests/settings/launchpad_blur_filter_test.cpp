// The Launchpad backdrop filter's numbers: kernel, matrix, result sizes, colours and crop.

#include "settings/launchpad_blur_filter.h"

#include <gtest/gtest.h>

namespace {

QImage uniform(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32) {
  QImage image(w, h, format);
  image.fill(color);
  image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return image;
}

const QColorSpace sRGB(QColorSpace::SRgb);

TEST(LaunchpadBlurFilterTest, KernelForSigma725HasFortyFiveWeightsSummingTo18572) {
  const QList<qint16> kernel = launchpadBlurKernel(7.25);
  ASSERT_EQ(kernel.size(), 45);
  const QList<qint16> half{10, 15, 23, 33, 47, 66, 90, 120, 159, 205, 260, 324, 396, 474, 557, 642, 727, 807, 879, 940, 986, 1014, 1024};
  for (int i = 0; i < half.size(); ++i) {
    EXPECT_EQ(kernel[i], half[i]) << i;
    EXPECT_EQ(kernel[44 - i], half[i]) << i;
  }
  int sum = 0;
  for (qint16 w : kernel) sum += w;
  EXPECT_EQ(sum, 18572);
  EXPECT_EQ(launchpadBlurKernel(0.2).size(), 3);  // radius at least 1
}

TEST(LaunchpadBlurFilterTest, ColourMatrixSaturatesAndDarkens) {
  const auto m = launchpadBlurColorMatrix();
  const std::array<std::array<qint16, 4>, 4> expected{{{918, -96, -96, 0}, {-322, 692, -322, 0}, {-33, -33, 981, 0}, {0, 0, 0, 1024}}};
  EXPECT_EQ(m, expected);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(m[0][c] + m[1][c] + m[2][c], 563);
}

TEST(LaunchpadBlurFilterTest, ResultSizeIsAQuarterOfThePointsRounded) {
  struct Case {
    double w, h;
    QSize size;
  };
  for (const Case& c : {Case{2, 6, QSize(1, 2)}, Case{1, 1, QSize(1, 1)}, Case{1000, 1000, QSize(250, 250)},
                        Case{1512, 982, QSize(378, 246)}}) {
    const QImage out = launchpadBlurredImage(uniform(64, 64, Qt::gray), sRGB, c.w, c.h);
    EXPECT_EQ(out.size(), c.size) << c.w << "x" << c.h;
  }
}

TEST(LaunchpadBlurFilterTest, UniformColoursMapThroughTheMatrix) {
  struct Case {
    QColor in;
    QColor out;
  };
  for (const Case& c : {Case{QColor(0, 0, 0), QColor(14, 14, 14)}, Case{QColor(128, 128, 128), QColor(84, 84, 84)},
                        Case{QColor(255, 255, 255), QColor(154, 154, 154)}, Case{QColor(255, 0, 0), QColor(243, 0, 0)},
                        Case{QColor(0, 255, 0), QColor(0, 186, 0)}, Case{QColor(0, 0, 255), QColor(6, 6, 255)}}) {
    const QImage out = launchpadBlurredImage(uniform(200, 120, c.in), sRGB, 400, 240);
    ASSERT_FALSE(out.isNull());
    for (QPoint p : {QPoint(0, 0), QPoint(50, 30), QPoint(99, 59)}) {
      EXPECT_EQ(out.pixelColor(p), c.out) << c.in.name() << " at " << p.x() << "," << p.y();
    }
    EXPECT_EQ(out.constBits()[3], 255);  // X passes through
  }
}

TEST(LaunchpadBlurFilterTest, ScalingFillsTheAspectFromTheCentre) {
  // 4000 × 2000 for a square: the central 2000 × 2000 pixels. Left and right quarters are red,
  // the centre green, so no red may reach the result.
  QImage source = uniform(4000, 2000, Qt::red);
  for (int y = 0; y < 2000; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 1000; x < 3000; ++x) line[x] = qRgb(0, 255, 0);
  }
  const QImage scaled = scaledBitmapImage(source, 250, 250);
  ASSERT_EQ(scaled.size(), QSize(250, 250));
  EXPECT_EQ(scaled.pixelColor(0, 0), QColor(0, 255, 0));
  EXPECT_EQ(scaled.pixelColor(249, 249), QColor(0, 255, 0));
}

TEST(LaunchpadBlurFilterTest, GreyImagesAreRedrawnThroughSRGB) {
  QImage grey(40, 40, QImage::Format_Grayscale8);
  grey.fill(128);
  const QImage out = launchpadBlurredImage(grey, sRGB, 40, 40);
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.pixelColor(5, 5), QColor(84, 84, 84));
  EXPECT_EQ(out.colorSpace(), sRGB);
}

TEST(LaunchpadBlurFilterTest, ScreensWithoutAUsableSpaceGetDisplayP3) {
  kit::ScreenInfo screen;
  EXPECT_EQ(launchpadBlurColorSpace(screen), sRGB);
  screen.colorSpace = QColorSpace();
  EXPECT_EQ(launchpadBlurColorSpace(screen), QColorSpace(QColorSpace::DisplayP3));
}

TEST(LaunchpadBlurFilterTest, NothingFromNothing) {
  EXPECT_TRUE(launchpadBlurredImage(QImage(), sRGB, 100, 100).isNull());
}

}  // namespace
