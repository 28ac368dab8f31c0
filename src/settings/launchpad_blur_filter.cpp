#include "settings/launchpad_blur_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kScaleFactor = 0.25;
constexpr double kSigma = 7.25;
constexpr double kWeightScale = 1024;
constexpr double kSaturation = 1.8;
constexpr double kBrightness = 0.55;
constexpr int kMatrixDivisor = 1024;
constexpr std::array<int, 4> kPostBias{14848, 14848, 14848, 512};
constexpr std::array<double, 3> kLuma{0.2126, 0.7152, 0.0722};

// Nearest integer, halves away from zero.
long roundHalfAway(double x) { return std::lround(x); }

// A view of `image`'s rectangle without copying its pixels (valid while `image` lives).
QImage cropView(const QImage& image, const QRect& rect) {
  const uchar* bits = image.constBits() + rect.y() * image.bytesPerLine() + rect.x() * 4;
  QImage view(bits, rect.width(), rect.height(), image.bytesPerLine(), image.format());
  view.setColorSpace(image.colorSpace());
  return view;
}

// Area-averaging reduction of 4-byte pixels to `w` × `h` (each output pixel the mean of the source
// pixels it covers, by whole pixels); the channels are treated alike.
QImage areaAverage(const QImage& source, int w, int h) {
  const int sw = source.width();
  const int sh = source.height();
  QImage out(w, h, source.format());
  if (out.isNull()) return {};
  std::vector<int> x0(w + 1);
  for (int i = 0; i <= w; ++i) x0[i] = static_cast<int>(static_cast<qint64>(i) * sw / w);
  std::vector<uint32_t> rowSum(static_cast<size_t>(sw) * 4);
  for (int j = 0; j < h; ++j) {
    const int y0 = static_cast<int>(static_cast<qint64>(j) * sh / h);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<qint64>(j + 1) * sh / h));
    std::fill(rowSum.begin(), rowSum.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const uchar* line = source.constScanLine(y);
      for (int i = 0; i < sw * 4; ++i) rowSum[i] += line[i];
    }
    uchar* outLine = out.scanLine(j);
    const int rows = y1 - y0;
    for (int i = 0; i < w; ++i) {
      const int a = x0[i];
      const int b = std::max(a + 1, x0[i + 1]);
      const uint32_t count = static_cast<uint32_t>((b - a) * rows);
      for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int x = a; x < b; ++x) sum += rowSum[x * 4 + c];
        outLine[i * 4 + c] = static_cast<uchar>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

// One pass of the separable convolution over RGBX rows, edges repeating; `horizontal` picks the
// direction. Sums are divided by the weight sum, rounded to nearest.
void convolve(const QImage& in, QImage& out, const QList<qint16>& kernel, int divisor, bool horizontal) {
  const int w = in.width();
  const int h = in.height();
  const int r = static_cast<int>(kernel.size() / 2);
  const int n = w * 4;
  std::vector<int32_t> acc(static_cast<size_t>(n));
  if (horizontal) {
    std::vector<int32_t> padded(static_cast<size_t>(w + 2 * r) * 4);
    for (int y = 0; y < h; ++y) {
      const uchar* line = in.constScanLine(y);
      for (int x = -r; x < w + r; ++x) {
        const int sx = std::clamp(x, 0, w - 1);
        for (int c = 0; c < 4; ++c) padded[(x + r) * 4 + c] = line[sx * 4 + c];
      }
      std::fill(acc.begin(), acc.end(), divisor / 2);
      for (int k = 0; k < kernel.size(); ++k) {
        const int32_t weight = kernel[k];
        const int32_t* src = padded.data() + k * 4;
        for (int i = 0; i < n; ++i) acc[i] += weight * src[i];
      }
      uchar* dst = out.scanLine(y);
      for (int i = 0; i < n; ++i) dst[i] = static_cast<uchar>(std::clamp(acc[i] / divisor, 0, 255));
    }
  } else {
    for (int y = 0; y < h; ++y) {
      std::fill(acc.begin(), acc.end(), divisor / 2);
      for (int k = 0; k < kernel.size(); ++k) {
        const int32_t weight = kernel[k];
        const uchar* src = in.constScanLine(std::clamp(y + k - r, 0, h - 1));
        for (int i = 0; i < n; ++i) acc[i] += weight * src[i];
      }
      uchar* dst = out.scanLine(y);
      for (int i = 0; i < n; ++i) dst[i] = static_cast<uchar>(std::clamp(acc[i] / divisor, 0, 255));
    }
  }
}

}  // namespace

QList<qint16> launchpadBlurKernel(double sigma) {
  const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  QList<qint16> weights;
  weights.reserve(2 * r + 1);
  for (int i = -r; i <= r; ++i) {
    weights << static_cast<qint16>(roundHalfAway(kWeightScale * std::exp(-(i * i) / (2 * sigma * sigma))));
  }
  return weights;
}

std::array<std::array<qint16, 4>, 4> launchpadBlurColorMatrix() {
  std::array<std::array<qint16, 4>, 4> m{};
  const double s = kSaturation;
  for (int j = 0; j < 3; ++j) {
    for (int c = 0; c < 3; ++c) {
      const double value = kLuma[j] * (1 - s) + (j == c ? s : 0.0);
      m[j][c] = static_cast<qint16>(roundHalfAway(value * kBrightness * kMatrixDivisor));
    }
    m[j][3] = 0;
  }
  m[3] = {0, 0, 0, static_cast<qint16>(kMatrixDivisor)};
  return m;
}

QImage scaledBitmapImage(const QImage& image, int width, int height) {
  if (image.isNull() || width < 1 || height < 1) return {};
  const int sw = image.width();
  const int sh = image.height();
  const double scale = std::max(static_cast<double>(width) / sw, static_cast<double>(height) / sh);
  const int cropW = std::min<long>(sw, roundHalfAway(width / scale));
  const int cropH = std::min<long>(sh, roundHalfAway(height / scale));
  if (cropW < 1 || cropH < 1) return {};
  const QRect crop(static_cast<int>(roundHalfAway((sw - cropW) * 0.5)), static_cast<int>(roundHalfAway((sh - cropH) * 0.5)),
                   cropW, cropH);

  // The source's own colour space when it is an RGB one, else sRGB.
  QColorSpace space = image.colorSpace();
  const bool rgbSource = image.pixelFormat().colorModel() == QPixelFormat::RGB;
  if (!space.isValid() || !rgbSource) space = QColorSpace(QColorSpace::SRgb);

  // Shrinking works on the 32-bit pixels as they are; the small result is then brought to RGBX.
  QImage source = image;
  const QImage::Format f = source.format();
  const bool fourBytes = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_RGBX8888 ||
                         f == QImage::Format_RGBA8888 || f == QImage::Format_ARGB32_Premultiplied ||
                         f == QImage::Format_RGBA8888_Premultiplied;
  if (!fourBytes) source = source.convertToFormat(QImage::Format_RGBX8888);
  if (source.isNull()) return {};
  const QImage view = cropView(source, crop);
  QImage scaled;
  if (cropW >= width && cropH >= height) {
    scaled = areaAverage(view, width, height);
  } else {
    scaled = view.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (scaled.isNull()) return {};
  scaled = scaled.convertToFormat(QImage::Format_RGBX8888);
  if (scaled.isNull()) return {};
  scaled.setColorSpace(space);
  return scaled;
}

QColorSpace launchpadBlurColorSpace(const kit::ScreenInfo& screen) {
  const QColorSpace& space = screen.colorSpace;
  if (space.isValid()) return space;
  return QColorSpace(QColorSpace::DisplayP3);
}

QImage launchpadBlurredImage(const QImage& image, const QColorSpace& colorSpace, double width, double height) {
  const int w = std::max<long>(1, roundHalfAway(width * kScaleFactor));
  const int h = std::max<long>(1, roundHalfAway(height * kScaleFactor));
  QImage pixels = scaledBitmapImage(image, w, h);
  if (pixels.isNull()) return {};
  // Drawn into the result's colour space.
  if (colorSpace.isValid() && pixels.colorSpace().isValid() && pixels.colorSpace() != colorSpace) {
    pixels.convertToColorSpace(colorSpace);
    if (pixels.format() != QImage::Format_RGBX8888) pixels = pixels.convertToFormat(QImage::Format_RGBX8888);
  }
  if (pixels.isNull()) return {};
  pixels.detach();
  QImage temporary(w, h, QImage::Format_RGBX8888);
  if (temporary.isNull()) return {};

  const QList<qint16> kernel = launchpadBlurKernel(kSigma);
  int divisor = 0;
  for (qint16 weight : kernel) divisor += weight;
  convolve(pixels, temporary, kernel, divisor, true);
  convolve(temporary, pixels, kernel, divisor, false);

  const auto m = launchpadBlurColorMatrix();
  for (int y = 0; y < h; ++y) {
    uchar* line = pixels.scanLine(y);
    for (int x = 0; x < w; ++x) {
      uchar* p = line + x * 4;
      const int in[4] = {p[0], p[1], p[2], p[3]};
      for (int c = 0; c < 4; ++c) {
        const int sum = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + in[3] * m[3][c] + kPostBias[c];
        p[c] = static_cast<uchar>(std::clamp(sum / kMatrixDivisor, 0, 255));
      }
    }
  }
  if (colorSpace.isValid()) pixels.setColorSpace(colorSpace);
  return pixels;
}
