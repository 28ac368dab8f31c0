// The Launchpad backdrop filter's numbers: kernel, matrix, result sizes, colours and crop.

#include "settings/launchpad_blur_filter.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Tagged with the same space as the results asked for below, so the expected numbers depend on the
// filter and not on a colour conversion.
QImage uniform(int w, int h, QColor color, QImage::Format format = QImage::Format_RGB32) {
  QImage image(w, h, format);
  image.fill(color);
  image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return image;
}

const QColorSpace sRGB(QColorSpace::SRgb);

// The kernel is symmetric: 45 weights are a radius of 22 on either side of the centre weight,
// 1024. The list holds the first 23, and index i is checked together with 44 - i; at i = 22 both
// are the centre. The sum is 2 × 8774 + 1024 = 18572, the divisor that keeps a flat colour
// unchanged by the blur.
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

// Rows are input channels and columns are output channels, in units of 1/1024. The three colour
// columns each add up to 563, so a grey stays grey: its channels are all scaled by 563/1024, about
// 0.55, before the bias.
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
  // A quarter of the points is rounded, with a minimum of one pixel: 6 / 4 = 1.5 gives 2 and 982 /
  // 4 = 245.5 gives 246, while 1 / 4 would round to 0 and gives 1. The 64 × 64 source has no say
  // in the size.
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
  // An output colour is the matrix sum plus 14848, divided by 1024 and clamped. Grey 128: 128 ×
  // 563 + 14848 = 86912, which gives 84. Pure blue: 255 × 981 + 14848 comes to 258 and is held at
  // 255, while its red is 255 × -33 + 14848 = 6433, which gives 6.
  for (const Case& c : {Case{QColor(0, 0, 0), QColor(14, 14, 14)}, Case{QColor(128, 128, 128), QColor(84, 84, 84)},
                        Case{QColor(255, 255, 255), QColor(154, 154, 154)}, Case{QColor(255, 0, 0), QColor(243, 0, 0)},
                        Case{QColor(0, 255, 0), QColor(0, 186, 0)}, Case{QColor(0, 0, 255), QColor(6, 6, 255)}}) {
    const QImage out = launchpadBlurredImage(uniform(200, 120, c.in), sRGB, 400, 240);
    ASSERT_FALSE(out.isNull());
    // Two opposite corners and the middle of the 100 × 60 result: a blur that darkened its edges
    // would fail at the corners.
    for (QPoint p : {QPoint(0, 0), QPoint(50, 30), QPoint(99, 59)}) {
      EXPECT_EQ(out.pixelColor(p), c.out) << c.in.name().toStdString() << " at " << p.x() << "," << p.y();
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
  // The grey picture is given no colour space, yet must end at the same 84 as the RGB grey of 128
  // above.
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

// Noise and a smooth gradient: the fast passes must give what the filter's definition gives, pixel
// by pixel, computed here in the plainest way.
QImage noisePicture(QSize size, quint32 seed) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < size.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The fixed seed makes a failure repeatable; the top byte is forced to 255 because RGB32
    // pixels are stored as opaque.
    for (int x = 0; x < size.width(); ++x) line[x] = random.generate() | 0xFF000000u;
  }
  image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return image;
}

QImage gradientPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 255);
  }
  image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  return image;
}

// Byte `c` of pixel (x, y) of an RGBX image, the edges repeating.
int level(const QImage& image, int x, int y, int c) {
  // The kernel reaches up to 22 pixels past a border. Such positions read the border pixel, so x =
  // -5 reads column 0.
  x = std::clamp(x, 0, image.width() - 1);
  y = std::clamp(y, 0, image.height() - 1);
  // Needs four bytes a pixel in R, G, B, X order; an RGB32 image keeps its bytes in another order
  // on little-endian machines.
  return image.constScanLine(y)[x * 4 + c];
}

// The blur and the colour matrix by their definition, on the scaled pixels.
QImage referenceBlurAndMatrix(const QImage& scaled) {
  const QList<qint16> kernel = launchpadBlurKernel(7.25);
  const int r = static_cast<int>(kernel.size() / 2);
  int divisor = 0;
  for (qint16 w : kernel) divisor += w;
  const int w = scaled.width();
  const int h = scaled.height();
  QImage across(w, h, QImage::Format_RGBX8888);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        // Starting from half the divisor rounds to nearest. The row pass is rounded to whole bytes
        // before the column pass reads it, so both the order and the double rounding are part of
        // the expected result.
        int sum = divisor / 2;
        for (int k = -r; k <= r; ++k) sum += kernel[k + r] * level(scaled, x + k, y, c);
        across.scanLine(y)[x * 4 + c] = static_cast<uchar>(sum / divisor);
      }
    }
  }
  const auto m = launchpadBlurColorMatrix();
  // 14848 / 1024 adds 14.5 to each colour. For the X byte the 512 changes nothing at full value:
  // (255 × 1024 + 512) / 1024 is still 255.
  const int bias[4] = {14848, 14848, 14848, 512};
  QImage out(w, h, QImage::Format_RGBX8888);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int in[4];
      for (int c = 0; c < 4; ++c) {
        int sum = divisor / 2;
        for (int k = -r; k <= r; ++k) sum += kernel[k + r] * level(across, x, y + k, c);
        in[c] = sum / divisor;
      }
      for (int c = 0; c < 4; ++c) {
        const int sum = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + in[3] * m[3][c] + bias[c];
        out.scanLine(y)[x * 4 + c] = static_cast<uchar>(std::clamp(sum / 1024, 0, 255));
      }
    }
  }
  return out;
}

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int i = 0; i < a.width() * 4; ++i) largest = std::max(largest, std::abs(a.constScanLine(y)[i] - b.constScanLine(y)[i]));
  }
  return largest;
}

TEST(LaunchpadBlurFilterTest, FilterGivesWhatItsDefinitionGives) {
  struct Case {
    const char* name;
    QImage picture;
    QSizeF points;
  };
  for (const Case& c : {Case{"noise", noisePicture(QSize(900, 640), 11), QSizeF(640, 400)},
                        Case{"gradient", gradientPicture(QSize(1210, 806)), QSizeF(605, 403)},
                        Case{"narrow", noisePicture(QSize(300, 40), 5), QSizeF(120, 200)}}) {
    const QImage out = launchpadBlurredImage(c.picture, sRGB, c.points.width(), c.points.height());
    // The reference blurs what scaledBitmapImage gives at the result's size, so this test judges
    // the blur and the matrix; the next one judges the scaling. The narrow case comes out 30
    // pixels wide, fewer than the 45 weights, so a single kernel runs over both side borders.
    const QImage scaled = scaledBitmapImage(c.picture, out.width(), out.height());
    ASSERT_FALSE(out.isNull()) << c.name;
    ASSERT_EQ(out.format(), QImage::Format_RGBX8888) << c.name;
    EXPECT_LE(largestDifference(out, referenceBlurAndMatrix(scaled)), 1) << c.name;
  }
}

TEST(LaunchpadBlurFilterTest, ShrinkingAveragesTheSourcePixelsEachResultPixelCovers) {
  // 1000 × 700 to 130 × 91 covers uneven bands of 7 or 8 pixels.
  const QImage source = noisePicture(QSize(1000, 700), 3);
  const int w = 130;
  const int h = 91;
  const QImage scaled = scaledBitmapImage(source, w, h);
  ASSERT_EQ(scaled.size(), QSize(w, h));
  const QImage rgbx = source.convertToFormat(QImage::Format_RGBX8888);
  QImage expected(w, h, QImage::Format_RGBX8888);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // Integer division makes neighbouring bands meet without gap or overlap: column 0 covers
      // pixels 0 to 6, column 1 covers 7 to 14. 1000 / 130 and 700 / 91 are the same ratio, so no
      // part of the source is cropped.
      const int x0 = i * 1000 / w, x1 = (i + 1) * 1000 / w, y0 = j * 700 / h, y1 = (j + 1) * 700 / h;
      const int count = (x1 - x0) * (y1 - y0);
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) sum += level(rgbx, x, y, c);
        }
        expected.scanLine(j)[i * 4 + c] = static_cast<uchar>((sum + count / 2) / count);
      }
    }
  }
  EXPECT_LE(largestDifference(scaled, expected), 1);
}

TEST(LaunchpadBlurFilterTest, NothingFromNothing) {
  EXPECT_TRUE(launchpadBlurredImage(QImage(), sRGB, 100, 100).isNull());
}

}  // namespace
