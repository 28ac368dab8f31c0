/*
 * Draws a blurred, tinted copy of an image's alpha beneath the image, on a canvas enlarged equally
 * on all sides.
 */
#include "window/rasterized_shadow.h"

#include "kit/image_blur.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

int RasterizedShadowModifier::padding() const {
  // Room for twice the radius plus the larger offset: radius 6 with offsets 0 and 3 gives 15
  // points.
  return static_cast<int>(std::ceil(radius + radius + std::max(std::abs(x), std::abs(y))));
}

QRectF RasterizedShadowModifier::renderedFrame(const QRectF& frame) const {
  const double pad = padding();
  return frame.adjusted(-pad, -pad, pad, pad);
}

QImage RasterizedShadowModifier::render(const QImage& content, double scale) const {
  if (content.isNull() || scale <= 0) return {};
  // At scale 2, 15 points become 30 pixels, so a 100 by 80 image yields 160 by 140. A fully
  // transparent colour keeps this size.
  const int pad = static_cast<int>(std::lround(padding() * scale));
  const QSize size(content.width() + 2 * pad, content.height() + 2 * pad);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (color.alpha() > 0) {
    // The content's alpha, moved by the offset and blurred, in the shadow's colour.
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
      QPainter p(&shadow);
      p.drawImage(QPointF(pad + x * scale, pad + y * scale), content);
    }
    const int blur = static_cast<int>(std::lround(radius * scale / 2));
    if (blur > 0) kit::boxBlurShadow(shadow, blur);
    QPainter tint(&shadow);
    // SourceIn keeps the blurred alpha, multiplied by the colour's own, and replaces the content's
    // colours.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(shadow.rect(), color);
    tint.end();
    QPainter p(&out);
    p.drawImage(0, 0, shadow);
  }
  QPainter p(&out);
  p.drawImage(pad, pad, content);
  p.end();
  // Set after painting, because the painter would otherwise scale the pixel coordinates used
  // above.
  out.setDevicePixelRatio(scale);
  return out;
}
