#include "kit/image_blur.h"

#include <algorithm>
#include <cmath>

namespace kit {

// One pass of a running box blur of `radius` over a line of `n` alpha values `stride` apart.
void boxBlurLine(const quint8* in, quint8* out, int n, int stride, int radius) {
  if (radius <= 0) {
    for (int i = 0; i < n; ++i) out[i * stride] = in[i * stride];
    return;
  }
  const int width = 2 * radius + 1;
  int sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    if (i >= 0 && i < n) sum += in[i * stride];
  }
  for (int i = 0; i < n; ++i) {
    out[i * stride] = static_cast<quint8>((sum + width / 2) / width);
    const int add = i + radius + 1, drop = i - radius;
    if (add < n) sum += in[add * stride];
    if (drop >= 0) sum -= in[drop * stride];
  }
}

namespace {

// The radii of three box passes whose sum has the variance of a Gaussian of deviation `sigma`
// (the usual three-box fit).
void gaussianBoxRadii(double sigma, int radii[3]) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3.0 * 3) / (-4.0 * lower - 4));
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

// A running box blur over `n` values `stride` apart whose edge values extend outwards.
void boxBlurLineClamped(const quint8* in, quint8* out, int n, int stride, int radius) {
  const int width = 2 * radius + 1;
  const auto at = [&](int i) { return int(in[std::clamp(i, 0, n - 1) * stride]); };
  int sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += at(i);
  for (int i = 0; i < n; ++i) {
    out[i * stride] = static_cast<quint8>((sum + width / 2) / width);
    sum += at(i + radius + 1) - at(i - radius);
  }
}

}  // namespace

// Approximates a Gaussian of deviation `sigma` with three box blurs in each direction.
void gaussianBlurAlpha(std::vector<quint8>& alpha, int w, int h, double sigma) {
  if (sigma <= 0.3) return;
  int radii[3];
  gaussianBoxRadii(sigma, radii);
  std::vector<quint8> scratch(alpha.size());
  for (int radius : radii) {
    for (int y = 0; y < h; ++y) boxBlurLine(alpha.data() + y * w, scratch.data() + y * w, w, 1, radius);
    for (int x = 0; x < w; ++x) boxBlurLine(scratch.data() + x, alpha.data() + x, h, w, radius);
  }
}

QImage gaussianBlurImage(const QImage& source, double sigma) {
  if (source.isNull()) return {};
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (sigma <= 0.3) return image;
  int radii[3];
  gaussianBoxRadii(sigma, radii);
  const int w = image.width(), h = image.height();
  const int rowBytes = static_cast<int>(image.bytesPerLine());
  QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int radius : radii) {
    for (int y = 0; y < h; ++y) {
      const quint8* in = image.constScanLine(y);
      quint8* out = scratch.scanLine(y);
      for (int c = 0; c < 4; ++c) boxBlurLineClamped(in + c, out + c, w, 4, radius);
    }
    const quint8* in = scratch.constBits();
    quint8* out = image.bits();
    for (int x = 0; x < w; ++x) {
      // Both images have rows of the same width in the same format, so the same stride.
      for (int c = 0; c < 4; ++c) boxBlurLineClamped(in + x * 4 + c, out + x * 4 + c, h, rowBytes, radius);
    }
  }
  return image;
}

void boxBlurShadow(QImage& image, int radius) {
  if (radius < 1 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  std::vector<quint8> alpha(static_cast<size_t>(w) * h), scratch(alpha.size());
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = static_cast<quint8>(qAlpha(row[x]));
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) boxBlurLine(alpha.data() + y * w, scratch.data() + y * w, w, 1, radius);
    for (int x = 0; x < w; ++x) boxBlurLine(scratch.data() + x, alpha.data() + x, h, w, radius);
  }
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgba(0, 0, 0, alpha[static_cast<size_t>(y) * w + x]);
  }
}

}  // namespace kit
