#include "kit/image_blur.h"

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

// Approximates a Gaussian of deviation `sigma` with three box blurs in each direction.
void gaussianBlurAlpha(std::vector<quint8>& alpha, int w, int h, double sigma) {
  if (sigma <= 0.3) return;
  // Box sizes whose three passes give the wanted variance (the usual three-box fit).
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3.0 * 3) / (-4.0 * lower - 4));
  int radii[3];
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;

  std::vector<quint8> scratch(alpha.size());
  for (int radius : radii) {
    for (int y = 0; y < h; ++y) boxBlurLine(alpha.data() + y * w, scratch.data() + y * w, w, 1, radius);
    for (int x = 0; x < w; ++x) boxBlurLine(scratch.data() + x, alpha.data() + x, h, w, radius);
  }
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
