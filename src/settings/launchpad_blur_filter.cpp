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
constexpr std::array<int32_t, 4> kPostBias{14848, 14848, 14848, 512};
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

// The hot loops below are built twice, for AVX2 and for the baseline, and the loader picks the
// one the processor runs: each is a plain loop over contiguous bytes that the vectoriser widens.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define TILEFOLD_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TILEFOLD_WIDE_LOOP
#endif

// Adds one row of bytes to a row of sums.
template <typename Sum>
inline void addRowTo(Sum* sums, const uchar* line, int n) {
  for (int i = 0; i < n; ++i) sums[i] = static_cast<Sum>(sums[i] + line[i]);
}
TILEFOLD_WIDE_LOOP void addRow16(uint16_t* sums, const uchar* line, int n) { addRowTo(sums, line, n); }
TILEFOLD_WIDE_LOOP void addRow32(uint32_t* sums, const uchar* line, int n) { addRowTo(sums, line, n); }

// Area-averaging reduction of 4-byte pixels to `w` × `h` (each output pixel the mean of the source
// pixels it covers, by whole pixels, rounded to nearest); the channels are treated alike. The rows
// of a band are summed first (in 16 bits while a band is short enough), then the columns.
template <typename Sum>
void areaAverageInto(const QImage& source, QImage& out) {
  const int sw = source.width();
  const int sh = source.height();
  const int w = out.width();
  const int h = out.height();
  std::vector<int> x0(w + 1);
  for (int i = 0; i <= w; ++i) x0[i] = static_cast<int>(static_cast<qint64>(i) * sw / w);
  std::vector<Sum> rowSum(static_cast<size_t>(sw) * 4);
  for (int j = 0; j < h; ++j) {
    const int y0 = static_cast<int>(static_cast<qint64>(j) * sh / h);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<qint64>(j + 1) * sh / h));
    std::fill(rowSum.begin(), rowSum.end(), Sum(0));
    for (int y = y0; y < y1; ++y) {
      if constexpr (sizeof(Sum) == 2) {
        addRow16(rowSum.data(), source.constScanLine(y), sw * 4);
      } else {
        addRow32(rowSum.data(), source.constScanLine(y), sw * 4);
      }
    }
    uchar* outLine = out.scanLine(j);
    const uint64_t rows = static_cast<uint64_t>(y1 - y0);
    for (int i = 0; i < w; ++i) {
      const int a = x0[i];
      const int b = std::max(a + 1, x0[i + 1]);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int x = a; x < b; ++x) {
        const Sum* p = rowSum.data() + x * 4;
        for (int c = 0; c < 4; ++c) sum[c] += p[c];
      }
      // Rounded to nearest; a double quotient of integers this small truncates exactly.
      const uint64_t count = static_cast<uint64_t>(b - a) * rows;
      const double divisor = static_cast<double>(count);
      for (int c = 0; c < 4; ++c) {
        outLine[i * 4 + c] = static_cast<uchar>(static_cast<double>(sum[c] + count / 2) / divisor);
      }
    }
  }
}

QImage areaAverage(const QImage& source, int w, int h) {
  QImage out(w, h, source.format());
  if (out.isNull()) return {};
  // The tallest band of rows decides whether its sums fit in 16 bits.
  const qint64 bandRows = (static_cast<qint64>(source.height()) + h - 1) / h + 1;
  if (bandRows * 255 <= 0xFFFF) {
    areaAverageInto<uint16_t>(source, out);
  } else {
    areaAverageInto<uint32_t>(source, out);
  }
  return out;
}

// The sums of a pass are below 2^24, where a float holds every integer and the rounded float
// quotient by the weight sum truncates to the integer quotient (the result is at most 255, so the
// quotient's rounding error stays far below 1 / divisor).
inline uchar dividedLevel(int32_t sum, float divisor) {
  return static_cast<uchar>(std::clamp(static_cast<int32_t>(static_cast<float>(sum) / divisor), 0, 255));
}

// One row of the separable convolution. `outer` holds r pairs of tap rows (rows of the image, or
// shifted views of one widened row), the outermost pair first; the two rows of a pair share a
// weight since the kernel is symmetric. Each output is rounded to nearest by the half divisor the
// sums start from.
TILEFOLD_WIDE_LOOP void convolveRow(uchar* dst, const int16_t* const* outer, const int16_t* centre, const int16_t* weights,
                                    int r, int n, int32_t half, float divisor, int32_t* acc) {
  const int16_t centreWeight = weights[r];
  for (int i = 0; i < n; ++i) acc[i] = half + int32_t(centreWeight) * centre[i];
  // Two pairs at a time: a pair's sum is at most 510 and a weight at most 1024, so the products
  // are 16-bit by 16-bit multiplications widened to 32 bits.
  int k = 0;
  for (; k + 1 < r; k += 2) {
    const int16_t* a = outer[2 * k];
    const int16_t* b = outer[2 * k + 1];
    const int16_t* c = outer[2 * k + 2];
    const int16_t* d = outer[2 * k + 3];
    const int16_t w0 = weights[k];
    const int16_t w1 = weights[k + 1];
    for (int i = 0; i < n; ++i) {
      const int16_t s0 = static_cast<int16_t>(a[i] + b[i]);
      const int16_t s1 = static_cast<int16_t>(c[i] + d[i]);
      acc[i] += int32_t(w0) * s0 + int32_t(w1) * s1;
    }
  }
  for (; k < r; ++k) {
    const int16_t* a = outer[2 * k];
    const int16_t* b = outer[2 * k + 1];
    const int16_t w0 = weights[k];
    for (int i = 0; i < n; ++i) acc[i] += int32_t(w0) * static_cast<int16_t>(a[i] + b[i]);
  }
  for (int i = 0; i < n; ++i) dst[i] = dividedLevel(acc[i], divisor);
}

TILEFOLD_WIDE_LOOP void widenRow(int16_t* dst, const uchar* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i];
}

// One pass of the separable convolution over RGBX rows, edges repeating; `horizontal` picks the
// direction. Sums are divided by the weight sum, rounded to nearest.
void convolve(const QImage& in, QImage& out, const QList<qint16>& kernel, int divisor, bool horizontal) {
  const int w = in.width();
  const int h = in.height();
  const int r = static_cast<int>(kernel.size() / 2);
  const int n = w * 4;
  std::vector<int16_t> weights(kernel.begin(), kernel.end());
  std::vector<int32_t> acc(static_cast<size_t>(n));
  std::vector<const int16_t*> outer(static_cast<size_t>(2 * r));
  const float div = static_cast<float>(divisor);
  if (horizontal) {
    // Each row widened with r repeated edge pixels on either side; the taps are shifted views.
    std::vector<int16_t> padded(static_cast<size_t>(w + 2 * r) * 4);
    for (int k = 0; k < r; ++k) {
      outer[2 * k] = padded.data() + k * 4;
      outer[2 * k + 1] = padded.data() + (2 * r - k) * 4;
    }
    for (int y = 0; y < h; ++y) {
      const uchar* line = in.constScanLine(y);
      int16_t* p = padded.data();
      for (int x = -r; x < 0; ++x, p += 4) std::copy(line, line + 4, p);
      widenRow(p, line, n);
      p += n;
      for (int x = 0; x < r; ++x, p += 4) std::copy(line + n - 4, line + n, p);
      convolveRow(out.scanLine(y), outer.data(), padded.data() + r * 4, weights.data(), r, n, divisor / 2, div,
                  acc.data());
    }
  } else {
    // The rows widened once; the taps are rows, clamped at the top and bottom.
    std::vector<int16_t> rows(static_cast<size_t>(n) * h);
    for (int y = 0; y < h; ++y) widenRow(rows.data() + static_cast<size_t>(y) * n, in.constScanLine(y), n);
    const auto row = [&](int y) { return rows.data() + static_cast<size_t>(std::clamp(y, 0, h - 1)) * n; };
    for (int y = 0; y < h; ++y) {
      for (int k = 0; k < r; ++k) {
        outer[2 * k] = row(y + k - r);
        outer[2 * k + 1] = row(y + r - k);
      }
      convolveRow(out.scanLine(y), outer.data(), row(y), weights.data(), r, n, divisor / 2, div, acc.data());
    }
  }
}

// The colour matrix in place over RGBX pixels; each output channel is the row-weighted sum plus
// its bias over 1024, clamped to a level.
TILEFOLD_WIDE_LOOP void applyColorMatrix(uchar* pixels, int count, const int32_t* m, const int32_t* bias) {
  for (int x = 0; x < count; ++x) {
    uchar* p = pixels + x * 4;
    const int32_t in[4] = {p[0], p[1], p[2], p[3]};
    for (int c = 0; c < 4; ++c) {
      const int32_t sum = in[0] * m[c] + in[1] * m[4 + c] + in[2] * m[8 + c] + in[3] * m[12 + c] + bias[c];
      // Truncating and flooring differ only below zero, which clamps to 0 either way.
      p[c] = static_cast<uchar>(std::clamp(sum >> 10, 0, 255));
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

  const auto matrix = launchpadBlurColorMatrix();
  std::array<int32_t, 16> m{};
  for (int j = 0; j < 4; ++j) {
    for (int c = 0; c < 4; ++c) m[j * 4 + c] = matrix[j][c];
  }
  static_assert(kMatrixDivisor == 1024);
  for (int y = 0; y < h; ++y) applyColorMatrix(pixels.scanLine(y), w, m.data(), kPostBias.data());
  if (colorSpace.isValid()) pixels.setColorSpace(colorSpace);
  return pixels;
}
