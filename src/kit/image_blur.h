#pragma once
// Box blurs of alpha channels, the one blur the layer compositor and the tile drawings share, and
// the same three-box Gaussian over the colours of a picture.

#include <QImage>
#include <QtGlobal>
#include <vector>

namespace kit {

// One pass of a running box blur of `radius` over a line of `n` alpha values `stride` apart.
void boxBlurLine(const quint8* in, quint8* out, int n, int stride, int radius);
// Approximates a Gaussian of deviation `sigma` with three box blurs in each direction.
void gaussianBlurAlpha(std::vector<quint8>& alpha, int w, int h, double sigma);
// Three box passes of `radius` in each direction over the alpha of a premultiplied image; the
// result is a black shadow of that alpha.
void boxBlurShadow(QImage& image, int radius);
// A Gaussian blur of deviation `sigma` (pixels) over every channel of `image`, its edge pixels
// extended outwards so the edges do not darken; the result is premultiplied ARGB32 of the same
// size.
QImage gaussianBlurImage(const QImage& image, double sigma);

}  // namespace kit
