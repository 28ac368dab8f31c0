#pragma once
// A drop shadow drawn together with its content into one bitmap, in place of a shadow the
// compositor draws live: small decorations (a count badge's circle, a dragged folder's icon) get
// it. The content is padded so that the shadow is not cut, and the result is placed so that the
// content keeps its own place and size. Main thread only.

#include <QColor>
#include <QImage>
#include <QRectF>

struct RasterizedShadowModifier {
  QColor color;
  double radius = 0;  // the shadow's blur radius in points
  double x = 0;       // its offset in points
  double y = 0;

  // ceil(2 × radius + max(|x|, |y|)) points on every edge.
  int padding() const;
  // `content` (drawn at `scale` pixels per point) with the shadow under it, in an image padded
  // by `padding()` points on every edge, at the same scale.
  QImage render(const QImage& content, double scale) const;
  // Where that image goes for content that occupies `frame`: the frame grown by the padding.
  QRectF renderedFrame(const QRectF& frame) const;
};
