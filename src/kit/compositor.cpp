#include "kit/compositor.h"

#include <QLinearGradient>

#include "kit/image_blur.h"

#include <QPainterPath>
#include <QtMath>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace kit {
namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// How far an image's pixel size may stand from the device size it is drawn at and still be
// copied pixel for pixel: rounding a size to whole pixels moves it by half a pixel at most.
constexpr double kPixelSnapSlack = 0.5 + 1e-6;

// Whether an image of `pixels` drawn at `drawn` device pixels is drawn one pixel per pixel.
bool withinHalfAPixel(QSizeF drawn, QSize pixels) {
  return std::abs(drawn.width() - pixels.width()) <= kPixelSnapSlack &&
         std::abs(drawn.height() - pixels.height()) <= kPixelSnapSlack;
}

// Upright and unflipped: scaled and moved only.
bool axisAligned(const QTransform& t) {
  return t.m12() == 0 && t.m21() == 0 && t.m11() > 0 && t.m22() > 0 && t.m13() == 0 && t.m23() == 0;
}

// Rounded backgrounds of at least this many device pixels are drawn from cached corners.
constexpr double kCachedBackgroundArea = 512.0 * 512.0;

QRectF contentsRect(const QRectF& bounds, QSizeF imagePoints, ContentsGravity gravity) {
  if (imagePoints.isEmpty()) return bounds;
  switch (gravity) {
    case ContentsGravity::Resize:
      return bounds;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
      const double sx = bounds.width() / imagePoints.width(), sy = bounds.height() / imagePoints.height();
      const double s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
      const QSizeF size = imagePoints * s;
      return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    case ContentsGravity::Center:
      return QRectF(bounds.center() - QPointF(imagePoints.width() / 2, imagePoints.height() / 2), imagePoints);
  }
  return bounds;
}

// Scales of a transform along its two axes (how many device pixels one point covers).
QSizeF axisScales(const QTransform& t) { return {std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())}; }

quint64 hashCombine(quint64 seed, quint64 v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

quint64 hashDouble(quint64 seed, double v) {
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  return hashCombine(seed, bits);
}

// The device rectangle that `layer` and its sublayers may draw into, `device` being the layer's
// own transform to device pixels: its bounds, contents that overflow them, its shadow, and the
// sublayers where it does not clip them.
QRectF drawnExtent(const Layer& layer, const LayerValues& values, const QTransform& device, double time) {
  QRectF area = values.bounds;
  if (!layer.masksToBounds()) {
    if (!layer.contents().isNull()) {
      const QSizeF points = QSizeF(layer.contents().size()) / layer.contentsScale();
      area |= contentsRect(values.bounds, points, layer.contentsGravity());
    }
    if (values.shadowOpacity > 0) {
      const double pad = std::max(0.0, values.shadowRadius) * 3 + 1;
      area |= values.bounds.translated(values.shadowOffset.width(), values.shadowOffset.height())
                  .adjusted(-pad, -pad, pad, pad);
    }
  }
  QRectF extent = device.mapRect(area);
  if (layer.masksToBounds()) return extent;
  const QTransform sublayers = values.sublayerTransformAboutAnchor() * device;
  for (const LayerPtr& l : layer.sublayers()) {
    if (l->isHidden()) continue;
    const LayerValues v = l->hasAnimations() ? l->presentation(time) : l->model();
    extent |= drawnExtent(*l, v, v.toSuperlayer() * sublayers, time);
  }
  return extent;
}

}  // namespace

LayerRenderCache& Compositor::renderCache(const Layer& layer) {
  if (!layer.renderCache_) layer.renderCache_ = std::make_unique<LayerRenderCache>();
  return *layer.renderCache_;
}

struct Compositor::Context {
  double time = 0;
  double devicePixelRatio = 1;
  bool animating = false;
  // While a rounded clip draws its subtree once per piece: the piece, in device pixels. Leaves
  // outside it are skipped instead of being handed to the painter to clip away.
  std::optional<QRectF> piece;
  // Where the scratch image being drawn into lies in the target, in device pixels.
  QPointF scratchOrigin;
  // The animations met so far: when the next change is due, where changes fall, and whether
  // some change may fall anywhere.
  double nextChange = std::numeric_limits<double>::infinity();
  QRectF changedArea;
  bool changesAnywhere = false;
  // The layers from the root down to the floor: the last layer whose opaque contents cover all
  // that is drawn. Until the floor's contents are drawn, nothing off that path is drawn, and the
  // layers on it draw only what comes after their sublayers (their borders).
  std::vector<const Layer*> floorPath;
  size_t depth = 0;  // of the layer being drawn, the root being at 0
  bool beneathFloor = false;
};

namespace {

// The whole device pixels inside `r`: those it covers completely.
QRect innerPixels(const QRectF& r) {
  constexpr double slack = 1e-6;
  const int left = static_cast<int>(std::ceil(r.left() - slack)), top = static_cast<int>(std::ceil(r.top() - slack));
  const int right = static_cast<int>(std::floor(r.right() + slack));
  const int bottom = static_cast<int>(std::floor(r.bottom() + slack));
  return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

// A colour as premultiplied channels from 0 to 1, for working out fills drawn over one another.
struct PremultipliedColor {
  double red = 0, green = 0, blue = 0, alpha = 0;

  static PremultipliedColor of(const QColor& c) {
    const double a = c.alphaF();
    return {c.redF() * a, c.greenF() * a, c.blueF() * a, a};
  }
  // `c` filled over this at `opacity`, as the painter blends it.
  void fillOver(const QColor& c, double opacity) {
    const double a = c.alphaF() * opacity;
    red = c.redF() * a + red * (1 - a);
    green = c.greenF() * a + green * (1 - a);
    blue = c.blueF() * a + blue * (1 - a);
    alpha = a + alpha * (1 - a);
  }
  QColor color() const {
    if (alpha <= 0) return QColor(0, 0, 0, 0);
    return QColor::fromRgbF(float(std::clamp(red / alpha, 0.0, 1.0)), float(std::clamp(green / alpha, 0.0, 1.0)),
                            float(std::clamp(blue / alpha, 0.0, 1.0)), float(std::clamp(alpha, 0.0, 1.0)));
  }
};

// The sublayers of a layer in drawing order, with their values at `time`; the hidden left out.
std::vector<std::pair<const Layer*, LayerValues>> sublayersInOrder(const Layer& layer, double time) {
  std::vector<std::pair<const Layer*, LayerValues>> items;
  items.reserve(layer.sublayers().size());
  for (const LayerPtr& l : layer.sublayers()) {
    if (!l->isHidden()) items.emplace_back(l.get(), l->hasAnimations() ? l->presentation(time) : l->model());
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.second.zPosition < b.second.zPosition; });
  return items;
}

bool castsShadow(const Layer& layer, const LayerValues& values) {
  return values.shadowOpacity > 0 && values.shadowColor.alpha() > 0 && !layer.masksToBounds();
}

bool drawsGradient(const Layer& layer) { return layer.gradient() && !layer.gradient()->colors.isEmpty(); }

bool fillsBackground(const LayerValues& values) {
  return values.backgroundColor.isValid() && values.backgroundColor.alpha() > 0;
}

// Whether `layer`'s subtree, drawn at `opacity` over the target, leaves it one colour: it draws
// nothing there, or only square backgrounds that each cover all of it (filled over `under`).
// A running animation counts as drawing: its changes are noted only as it is drawn.
bool fillsUniformly(const Layer& layer, const LayerValues& values, const QTransform& superlayerDevice, double opacity,
                    const QRect& target, double time, PremultipliedColor& under) {
  if (layer.isHidden()) return true;
  if (layer.hasAnimations() && layer.isAnimating(time)) return false;
  opacity *= clamp01(values.opacity);
  if (opacity <= kInvisibleOpacity) return true;
  if (layer.mask() || castsShadow(layer, values) || !layer.contents().isNull()) return false;
  if (drawsGradient(layer) || (values.borderWidth > 0 && values.borderColor.alpha() > 0)) return false;
  const QTransform device = values.toSuperlayer() * superlayerDevice;
  const bool covers = axisAligned(device) && innerPixels(device.mapRect(values.bounds)).contains(target);
  const bool rounded = values.cornerRadius > 0;
  if (fillsBackground(values)) {
    if (rounded || !covers) return false;
    under.fillOver(values.backgroundColor, opacity);
  }
  const auto sublayers = sublayersInOrder(layer, time);
  if (sublayers.empty()) return true;
  // A clip that cuts into the target would shape the sublayers' fills.
  if (layer.masksToBounds() && (rounded || !covers)) return false;
  const QTransform sublayerDevice = values.sublayerTransformAboutAnchor() * device;
  for (const auto& [l, v] : sublayers) {
    if (!fillsUniformly(*l, v, sublayerDevice, opacity, target, time, under)) return false;
  }
  return true;
}


}  // namespace

bool Compositor::opaqueContents(const Layer& layer) {
  const QImage& image = layer.contents();
  if (!image.hasAlphaChannel()) return true;
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) return false;
  LayerRenderCache& cache = renderCache(layer);
  if (cache.opacityKey != image.cacheKey()) {
    cache.opacityKey = image.cacheKey();
    cache.opaque = true;
    for (int y = 0; y < image.height() && cache.opaque; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      QRgb all = 0xff000000u;
      for (int x = 0; x < image.width(); ++x) all &= line[x];
      cache.opaque = (all & 0xff000000u) == 0xff000000u;
    }
  }
  return cache.opaque;
}

bool Compositor::findFloor(const Layer& layer, const LayerValues& values, const QTransform& superlayerDevice,
                           double opacity, QRect clip, const QRect& target, double time, bool fades,
                           std::vector<const Layer*>& path) {
  if (layer.isHidden()) return false;
  opacity *= clamp01(values.opacity);
  // Anything drawn translucently (unless fades are looked for), cut by a mask or turned lets what
  // lies beneath show.
  const QTransform device = values.toSuperlayer() * superlayerDevice;
  if (fades ? opacity <= kInvisibleOpacity : opacity < 1.0) return false;
  if (layer.mask() || (layer.masksToBounds() && values.cornerRadius > 0)) return false;
  if (!axisAligned(device)) return false;
  const QRectF deviceBounds = device.mapRect(values.bounds);
  if (layer.masksToBounds()) {
    clip &= innerPixels(deviceBounds);
    if (!clip.contains(target)) return false;
  }

  // The sublayers draw after the layer's own contents: the last of them that holds a floor wins.
  const auto& sublayers = layer.sublayers();
  if (!sublayers.empty() && innerPixels(deviceBounds).contains(target)) {
    const QTransform sublayerDevice = values.sublayerTransformAboutAnchor() * device;
    const auto items = sublayersInOrder(layer, time);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (findFloor(*it->first, it->second, sublayerDevice, opacity, clip, target, time, fades, path)) {
        path.insert(path.begin(), &layer);
        return true;
      }
    }
  }

  const QImage& image = layer.contents();
  if (image.isNull() || layer.compositingFilter() != CompositingFilter::Normal) return false;
  const ContentsGravity gravity = layer.contentsGravity();
  if (gravity != ContentsGravity::Resize && gravity != ContentsGravity::ResizeAspectFill) return false;
  const QRectF drawn =
      device.mapRect(contentsRect(values.bounds, QSizeF(image.size()) / layer.contentsScale(), gravity));
  // Only the image itself is known to be opaque, not the reductions a smaller size draws from.
  const bool shrunk = drawn.width() < image.width() || drawn.height() < image.height();
  if (layer.minificationFilter() == MinificationFilter::Trilinear && shrunk) return false;
  if (drawn.width() * 2 <= image.width() && drawn.height() * 2 <= image.height()) return false;
  // Copied pixel for pixel, the image covers whole pixels from its rounded corner; filtered, its
  // edges are blended into what lies beneath.
  const bool pixelForPixel = withinHalfAPixel(drawn.size(), image.size());
  QRect covered = pixelForPixel ? QRect(QPoint(static_cast<int>(std::round(drawn.left())),
                                               static_cast<int>(std::round(drawn.top()))),
                                        image.size())
                                : innerPixels(drawn.adjusted(1, 1, -1, -1));
  if (layer.masksToBounds()) covered &= innerPixels(deviceBounds);
  if (!(covered & clip).contains(target) || !opaqueContents(layer)) return false;
  path.assign(1, &layer);
  return true;
}

std::optional<QColor> Compositor::colorBeneath(const Layer& root, const LayerValues& rootValues,
                                               const QTransform& rootDevice, const std::vector<const Layer*>& path,
                                               const QRect& target, double time, const QColor& clear) {
  PremultipliedColor under = PremultipliedColor::of(clear);
  const Layer* layer = &root;
  LayerValues values = rootValues;
  QTransform device = values.toSuperlayer() * rootDevice;
  double opacity = clamp01(values.opacity);
  for (size_t i = 0;; ++i) {
    // What each layer on the way draws before its sublayers lies beneath the floor, and the
    // floor's own background beneath its contents.
    if (castsShadow(*layer, values) || drawsGradient(*layer)) return std::nullopt;
    if (fillsBackground(values)) {
      if (values.cornerRadius > 0) return std::nullopt;
      under.fillOver(values.backgroundColor, opacity);
    }
    if (i + 1 == path.size()) return under.color();
    if (!layer->contents().isNull()) return std::nullopt;
    // Then the sublayers before the next one on the way.
    const QTransform sublayerDevice = values.sublayerTransformAboutAnchor() * device;
    const Layer* next = path[i + 1];
    bool found = false;
    for (const auto& [l, v] : sublayersInOrder(*layer, time)) {
      if (l == next) {
        values = v;
        found = true;
        break;
      }
      if (!fillsUniformly(*l, v, sublayerDevice, opacity, target, time, under)) return std::nullopt;
    }
    if (!found) return std::nullopt;
    layer = next;
    device = values.toSuperlayer() * sublayerDevice;
    opacity *= clamp01(values.opacity);
  }
}

bool Compositor::render(QPainter& painter, const Layer& root, double time, const QColor& clear) {
  Context context;
  context.time = time;
  context.devicePixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Leaves outside the painter's clip, or outside the device, would draw nothing: they are
  // skipped as outside a piece.
  if (painter.hasClipping()) context.piece = painter.deviceTransform().mapRect(painter.clipBoundingRect());
  root.changePending_ = false;
  const LayerValues rootValues = root.hasAnimations() ? root.presentation(time) : root.model();

  // What this frame draws on, in device pixels; what lies beneath the floor is never seen.
  std::optional<QColor> fill;  // what the target is filled with first
  if (QPaintDevice* device = painter.device()) {
    // A widget measures itself in points, an image in pixels.
    const double scale = device->devType() == QInternal::Widget ? context.devicePixelRatio : 1.0;
    QRect target(0, 0, qCeil(device->width() * scale), qCeil(device->height() * scale));
    if (context.piece) target &= context.piece->toAlignedRect();
    context.piece = context.piece ? context.piece->intersected(QRectF(target)) : QRectF(target);
    const QTransform rootDevice = painter.deviceTransform();
    if (!target.isEmpty() &&
        !findFloor(root, rootValues, rootDevice, 1.0, target, target, time, false, context.floorPath) &&
        clear.isValid()) {
      // A floor fading in or out over the clear colour and square fills (a wallpaper over its
      // backing, both fading with the window's content): beneath it all is one colour, filled
      // once, and the floor is blended over that.
      std::vector<const Layer*> faded;
      if (findFloor(root, rootValues, rootDevice, 1.0, target, target, time, true, faded)) {
        fill = colorBeneath(root, rootValues, rootDevice, faded, target, time, clear);
        if (fill) context.floorPath = std::move(faded);
      }
    }
  }
  context.beneathFloor = !context.floorPath.empty();
  if (!fill && !context.beneathFloor && clear.isValid()) fill = clear;
  if (fill) {
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height())), *fill);
    painter.restore();
  }

  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  drawLayer(painter, root, rootValues, 1.0, context);
  painter.restore();
  changes_ = Changes{};
  if (context.animating) {
    changes_.next = context.nextChange;
    // A pixel around for antialiased edges.
    if (!context.changesAnywhere) changes_.area = context.changedArea.toAlignedRect().adjusted(-1, -1, 1, 1);
  }
  return context.animating;
}

QImage Compositor::renderToImage(const Layer& root, QSize size, double time, double devicePixelRatio) {
  QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  render(painter, root, time);
  return image;
}

void Compositor::drawLayer(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                           Context& context) {
  if (layer.isHidden()) return;
  // Beneath the floor only the way to it is drawn; what changes there is never seen.
  const bool onFloorPath = context.beneathFloor;
  if (onFloorPath &&
      (context.depth >= context.floorPath.size() || context.floorPath[context.depth] != &layer)) {
    ++stats_.layersBeneathFloor;
    return;
  }
  const bool animating = layer.hasAnimations() && layer.isAnimating(context.time);
  opacity *= clamp01(values.opacity);
  if (opacity <= kInvisibleOpacity && !animating) return;

  const QTransform parentWorld = painter.worldTransform();
  painter.setWorldTransform(values.toSuperlayer() * parentWorld);
  if (animating) {
    noteAnimation(painter, layer, values, context);
    if (opacity <= kInvisibleOpacity) {
      painter.setWorldTransform(parentWorld);
      return;
    }
  }
  // Only a leaf that draws inside its bounds (contents larger than them overflow) can be skipped.
  const bool insideBounds = layer.contents().isNull() || layer.contentsGravity() == ContentsGravity::Resize ||
                            layer.contentsGravity() == ContentsGravity::ResizeAspect;
  if (context.piece && layer.sublayers().empty() && !layer.mask() && values.shadowOpacity <= 0 && insideBounds &&
      !painter.deviceTransform().mapRect(values.bounds).intersects(*context.piece)) {
    painter.setWorldTransform(parentWorld);
    return;
  }

  const bool rounded = values.cornerRadius > 0;
  if (!onFloorPath && castsShadow(layer, values)) {
    drawShadow(painter, layer, values, opacity, context);
  }
  if (layer.mask() || (layer.masksToBounds() && rounded)) {
    drawMasked(painter, layer, values, opacity, context);
  } else if (layer.masksToBounds()) {
    painter.save();
    painter.setClipRect(values.bounds, Qt::IntersectClip);
    drawLayerBody(painter, layer, values, opacity, context);
    painter.restore();
  } else {
    drawLayerBody(painter, layer, values, opacity, context);
  }
  painter.setWorldTransform(parentWorld);
}

void Compositor::noteAnimation(const QPainter& painter, const Layer& layer, const LayerValues& values,
                               Context& context) {
  context.animating = true;
  context.nextChange = std::min(context.nextChange, std::max(context.time, layer.steadyUntil(context.time)));
  if (context.changesAnywhere) return;
  if (!layer.animatesInPlace(context.time)) {
    context.changesAnywhere = true;
    return;
  }
  const QRectF extent = drawnExtent(layer, values, painter.deviceTransform(), context.time);
  context.changedArea |= extent.translated(context.scratchOrigin);
}

void Compositor::drawLayerBody(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                               Context& context) {
  const QRectF& bounds = values.bounds;
  const double radius = std::min(values.cornerRadius, std::min(bounds.width(), bounds.height()) / 2);
  // On the way to the floor, the background, gradient and contents lie beneath it; the floor's
  // own contents are the first thing drawn.
  const bool beneath = context.beneathFloor;
  const bool isFloor = beneath && &layer == context.floorPath.back();

  if (!beneath && fillsBackground(values)) {
    painter.setOpacity(opacity);
    if (radius > 0) {
      if (!drawCachedBackground(painter, layer, bounds, radius, values.backgroundColor)) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(values.backgroundColor);
        painter.drawRoundedRect(bounds, radius, radius);
        painter.setRenderHint(QPainter::Antialiasing, false);
      }
    } else {
      painter.fillRect(bounds, values.backgroundColor);
    }
  }

  if (const auto& gradient = layer.gradient();
      !beneath && gradient && !gradient->colors.isEmpty() && !bounds.isEmpty()) {
    painter.setOpacity(opacity);
    const auto at = [&bounds](QPointF unit) {
      return QPointF(bounds.left() + unit.x() * bounds.width(), bounds.top() + unit.y() * bounds.height());
    };
    QLinearGradient fill(at(gradient->startPoint), at(gradient->endPoint));
    const qsizetype n = gradient->colors.size();
    for (qsizetype i = 0; i < n; ++i) {
      const double stop = i < gradient->locations.size() ? gradient->locations[i] : (n == 1 ? 0.0 : double(i) / (n - 1));
      fill.setColorAt(std::clamp(stop, 0.0, 1.0), gradient->colors[i]);
    }
    if (radius > 0) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawRoundedRect(bounds, radius, radius);
      painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
      painter.fillRect(bounds, fill);
    }
  }

  if (isFloor) {
    painter.setOpacity(opacity);
    drawContents(painter, layer, values, context);
    context.beneathFloor = false;
  } else if (!beneath && !layer.contents().isNull()) {
    painter.setOpacity(opacity);
    if (layer.compositingFilter() == CompositingFilter::PlusLighter) {
      const QPainter::CompositionMode mode = painter.compositionMode();
      painter.setCompositionMode(QPainter::CompositionMode_Plus);
      drawContents(painter, layer, values, context);
      painter.setCompositionMode(mode);
    } else {
      drawContents(painter, layer, values, context);
    }
  }

  const auto& sublayers = layer.sublayers();
  if (!sublayers.empty()) {
    const QTransform world = painter.worldTransform();
    const QTransform sublayerTransform = values.sublayerTransformAboutAnchor();
    if (!sublayerTransform.isIdentity()) painter.setWorldTransform(sublayerTransform * world);
    bool ordered = true;  // all at z 0 and unanimated: draw as listed, without copying values
    for (const LayerPtr& l : sublayers) {
      if (l->model().zPosition != 0 || l->hasAnimations()) ordered = false;
    }
    ++context.depth;
    if (ordered) {
      for (const LayerPtr& l : sublayers) drawLayer(painter, *l, l->model(), opacity, context);
    } else {
      std::vector<std::pair<const Layer*, LayerValues>> items;
      items.reserve(sublayers.size());
      for (const LayerPtr& l : sublayers) {
        items.emplace_back(l.get(), l->hasAnimations() ? l->presentation(context.time) : l->model());
      }
      std::stable_sort(items.begin(), items.end(),
                       [](const auto& a, const auto& b) { return a.second.zPosition < b.second.zPosition; });
      for (const auto& [l, v] : items) drawLayer(painter, *l, v, opacity, context);
    }
    --context.depth;
    painter.setWorldTransform(world);
  }

  if (values.borderWidth > 0 && values.borderColor.alpha() > 0) {
    painter.setOpacity(opacity);
    const double w = values.borderWidth;
    QPen pen(values.borderColor, w);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    if (radius > 0) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      const double r = std::max(0.0, radius - w / 2);
      painter.drawRoundedRect(inner, r, r);
      painter.setRenderHint(QPainter::Antialiasing, false);
    } else {
      painter.drawRect(inner);
    }
  }
}

void Compositor::drawContents(QPainter& painter, const Layer& layer, const LayerValues& values, Context& context) {
  const QImage& image = layer.contents();
  const QSizeF points = QSizeF(image.size()) / layer.contentsScale();
  const QRectF target = contentsRect(values.bounds, points, layer.contentsGravity());
  if (target.isEmpty()) return;

  const QSizeF scales = axisScales(painter.deviceTransform());
  const double deviceWidth = target.width() * scales.width(), deviceHeight = target.height() * scales.height();
  const QImage* source = &image;
  const bool minified = deviceWidth * 2 <= image.width() && deviceHeight * 2 <= image.height();
  const bool trilinear = layer.minificationFilter() == MinificationFilter::Trilinear && deviceWidth > 0 &&
                         deviceHeight > 0 && deviceWidth < image.width() && deviceHeight < image.height();
  if (minified || trilinear) {
    LayerRenderCache& cache = renderCache(layer);
    if (cache.contentsKey != image.cacheKey()) {
      cache.reductions.clear();
      cache.blend = QImage();
      cache.contentsKey = image.cacheKey();
    }
    // Pointers into the halvings stay valid while more are made.
    cache.reductions.reserve(32);
    // The halving `level` (0: the image itself), made on first use; null past the last.
    auto halving = [&](size_t level) -> const QImage* {
      if (level == 0) return &image;
      while (cache.reductions.size() < level) {
        const QImage& larger = cache.reductions.empty() ? image : cache.reductions.back();
        const int w = std::max(1, larger.width() / 2), h = std::max(1, larger.height() / 2);
        if (w == larger.width() && h == larger.height()) return nullptr;
        cache.reductions.push_back(larger.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        ++stats_.contentsReduced;
      }
      return &cache.reductions[level - 1];
    };
    if (trilinear) {
      // The halving at least as large as the target and the next smaller one, mixed by how far
      // the drawn size lies between them.
      const double level = std::log2(std::min(image.width() / deviceWidth, image.height() / deviceHeight));
      const size_t upper = static_cast<size_t>(std::floor(level));
      const double mix = level - std::floor(level);
      source = halving(upper);
      const QImage* lower = halving(upper + 1);
      // Mixes quantised to 1/64 keep the blend cached over frames that barely differ.
      const int step = static_cast<int>(std::lround(mix * 64));
      if (source && lower && step > 0) {
        const quint64 key = (static_cast<quint64>(upper) << 8) | static_cast<quint64>(step);
        if (cache.blendKey != key || cache.blend.isNull()) {
          QImage blend(source->size(), QImage::Format_ARGB32_Premultiplied);
          blend.fill(Qt::transparent);
          QPainter p(&blend);
          p.setRenderHint(QPainter::SmoothPixmapTransform, true);
          p.setCompositionMode(QPainter::CompositionMode_Source);
          p.setOpacity(1 - step / 64.0);
          p.drawImage(QRectF(blend.rect()), *source);
          p.setCompositionMode(QPainter::CompositionMode_Plus);
          p.setOpacity(step / 64.0);
          p.drawImage(QRectF(blend.rect()), *lower, QRectF(lower->rect()));
          p.end();
          cache.blend = std::move(blend);
          cache.blendKey = key;
        }
        source = &cache.blend;
      } else if (!source) {
        source = &image;
      }
    } else {
      // Bilinear filtering skips pixels when it shrinks by more than half: draw from a reduction
      // that is at least as large as the target instead.
      for (size_t level = 1;; ++level) {
        const int w = std::max(1, source->width() / 2), h = std::max(1, source->height() / 2);
        if (w < deviceWidth || h < deviceHeight) break;
        const QImage* smaller = halving(level);
        if (!smaller) break;
        source = smaller;
      }
    }
  }
  // A picture in RGBA byte order (the blurred wallpaper is one) is blended through a conversion of
  // every pixel, at every frame and on Qt's thread pool: it is drawn from a copy in the painter's
  // own order, made once.
  if (source == &image && (image.format() == QImage::Format_RGBX8888 || image.format() == QImage::Format_RGBA8888 ||
                           image.format() == QImage::Format_RGBA8888_Premultiplied)) {
    LayerRenderCache& cache = renderCache(layer);
    if (cache.nativeKey != image.cacheKey()) {
      cache.native = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32);
      cache.nativeKey = image.cacheKey();
      ++stats_.contentsConverted;
    }
    source = &cache.native;
  }
  // The floor's pixels are all opaque: read as having no alpha, Qt copies them instead of
  // blending each one over what lies beneath.
  QImage opaqueView;
  if (context.beneathFloor && &layer == context.floorPath.back() && source == &image &&
      (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32)) {
    opaqueView = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    source = &opaqueView;
  }
  const QTransform device = painter.deviceTransform();
  // Contents rasterised for their frame have a whole number of pixels, the frame's device size
  // rounded: within half a pixel of it, they are drawn one image pixel per device pixel.
  const bool pixelForPixel = axisAligned(device) && withinHalfAPixel(QSizeF(deviceWidth, deviceHeight), source->size());
  if (pixelForPixel) {
    // Copied onto whole device pixels it stays sharp, and the copy is many times cheaper than
    // filtering (which Qt spreads over its thread pool on every draw).
    // Drawn in device pixels, with nothing left of the layer's transform (which may scale by a
    // hair, as a zoom counter-scaled back does), Qt blends the image, or copies an opaque one,
    // line by line instead of sampling it through a transform.
    const QPointF origin = device.map(target.topLeft());
    const QRectF snapped(QPointF(std::round(origin.x()), std::round(origin.y())), QSizeF(source->size()));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(snapped, *source, QRectF(source->rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setWorldTransform(world);
  } else {
    painter.drawImage(target, *source, QRectF(source->rect()));
  }
}

bool Compositor::drawCachedBackground(QPainter& painter, const Layer& layer, const QRectF& bounds, double radius,
                                      const QColor& color) {
  const QTransform device = painter.deviceTransform();
  if (!axisAligned(device)) return false;
  const double sx = device.m11(), sy = device.m22();
  const QSizeF deviceSize(bounds.width() * sx, bounds.height() * sy);
  if (deviceSize.width() * deviceSize.height() < kCachedBackgroundArea) return false;

  // Drawn in nine slices on whole device pixels: the four corners come from one small cached
  // image, the rest are plain fills. A panel that grows or shrinks (a zooming box) keeps its
  // corners; only another radius, device scale or colour rasterises them again.
  const QRectF deviceRect = device.mapRect(bounds);
  const int left = qRound(deviceRect.left()), top = qRound(deviceRect.top());
  const int right = qRound(deviceRect.right()), bottom = qRound(deviceRect.bottom());
  const int width = right - left, height = bottom - top;
  if (width <= 0 || height <= 0) return true;
  const int rx = std::min(qCeil(radius * sx), width / 2), ry = std::min(qCeil(radius * sy), height / 2);

  quint64 key = hashDouble(0, radius * sx);
  key = hashDouble(key, radius * sy);
  key = hashCombine(key, static_cast<quint64>(rx) << 32 | static_cast<quint64>(ry));
  key = hashCombine(key, static_cast<quint64>(color.rgba64()));
  LayerRenderCache& cache = renderCache(layer);
  if (rx > 0 && ry > 0 && (cache.backgroundKey != key || cache.background.isNull())) {
    QImage image(2 * rx, 2 * ry, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0, 0, 2 * rx, 2 * ry), radius * sx, radius * sy);
    p.end();
    cache.background = std::move(image);
    cache.backgroundKey = key;
    ++stats_.backgroundsRasterised;
  }
  const QTransform toPainter = device.inverted();
  const auto fill = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) painter.fillRect(toPainter.mapRect(QRectF(x, y, w, h)), color);
  };
  fill(left + rx, top, width - 2 * rx, ry);
  fill(left, top + ry, width, height - 2 * ry);
  fill(left + rx, bottom - ry, width - 2 * rx, ry);
  if (rx > 0 && ry > 0) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto corner = [&](int x, int y, int sourceX, int sourceY) {
      painter.drawImage(toPainter.mapRect(QRectF(x, y, rx, ry)), cache.background, QRectF(sourceX, sourceY, rx, ry));
    };
    corner(left, top, 0, 0);
    corner(right - rx, top, rx, 0);
    corner(left, bottom - ry, 0, ry);
    corner(right - rx, bottom - ry, rx, ry);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  }
  return true;
}

void Compositor::drawShadow(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                            Context& context) {
  const bool hasBackground = fillsBackground(values);
  const QImage& contents = layer.contents();
  if (!hasBackground && contents.isNull()) return;
  const QRectF& bounds = values.bounds;
  if (bounds.isEmpty()) return;

  const double scale = context.devicePixelRatio;
  const double radius = std::min(values.cornerRadius, std::min(bounds.width(), bounds.height()) / 2);
  const QColor color = values.shadowColor;
  quint64 key = hashCombine(0, static_cast<quint64>(contents.isNull() ? 0 : contents.cacheKey()));
  key = hashDouble(key, bounds.width());
  key = hashDouble(key, bounds.height());
  key = hashDouble(key, radius);
  key = hashDouble(key, values.shadowRadius);
  key = hashDouble(key, scale);
  key = hashCombine(key, (static_cast<quint64>(color.rgb()) << 1) | (hasBackground ? 1 : 0));
  key = hashCombine(key, static_cast<quint64>(layer.contentsGravity()));
  key = hashDouble(key, layer.contentsScale());

  LayerRenderCache& cache = renderCache(layer);
  if (cache.shadowKey != key || cache.shadow.isNull()) {
    const double sigma = std::max(0.0, values.shadowRadius) * scale;
    const int pad = static_cast<int>(std::ceil(sigma * 3)) + 1;
    const int w = static_cast<int>(std::ceil(bounds.width() * scale)) + 2 * pad;
    const int h = static_cast<int>(std::ceil(bounds.height() * scale)) + 2 * pad;
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
      QPainter p(&shape);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      p.translate(pad, pad);
      p.scale(scale, scale);
      p.translate(-bounds.topLeft());
      if (hasBackground) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(bounds, radius, radius);
      }
      if (!contents.isNull()) {
        const QRectF target = contentsRect(bounds, QSizeF(contents.size()) / layer.contentsScale(), layer.contentsGravity());
        p.drawImage(target, contents, QRectF(contents.rect()));
      }
    }
    std::vector<quint8> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
      for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = static_cast<quint8>(qAlpha(line[x]));
    }
    kit::gaussianBlurAlpha(alpha, w, h, sigma);
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    const int r = color.red(), g = color.green(), b = color.blue();
    for (int y = 0; y < h; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const int a = alpha[static_cast<size_t>(y) * w + x];
        line[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
      }
    }
    shadow.setDevicePixelRatio(scale);
    cache.shadow = std::move(shadow);
    cache.shadowOrigin = bounds.topLeft() - QPointF(pad / scale, pad / scale);
    cache.shadowKey = key;
    ++stats_.shadowsRasterised;
  }
  painter.setOpacity(opacity * clamp01(values.shadowOpacity) * color.alphaF());
  const QPointF origin = cache.shadowOrigin + QPointF(values.shadowOffset.width(), values.shadowOffset.height());
  painter.drawImage(QRectF(origin, QSizeF(cache.shadow.size()) / scale), cache.shadow, QRectF(cache.shadow.rect()));
}

bool Compositor::drawRoundedClip(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                                 Context& context, const QRectF& clip, double cornerRadius) {
  const QTransform device = painter.deviceTransform();
  if (!axisAligned(device)) return false;
  const QRectF& b = clip;
  const double radius = std::max(0.0, std::min(cornerRadius, std::min(b.width(), b.height()) / 2));
  // The clip's pieces on whole device pixels: a cross inside the corners, clipped plainly, and
  // the four corner squares, each cut through a small scratch image with an antialiased mask.
  const QRectF db = device.mapRect(b);
  const int left = qRound(db.left()), top = qRound(db.top()), right = qRound(db.right()), bottom = qRound(db.bottom());
  const double rx = radius * device.m11(), ry = radius * device.m22();
  const int cx = qCeil(rx), cy = qCeil(ry);
  if (right - left < 2 * cx || bottom - top < 2 * cy) return false;
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QRect visible(left, top, right - left, bottom - top);
  if (QPaintDevice* target = painter.device()) {
    visible &= QRect(0, 0, qCeil(target->width() * dpr), qCeil(target->height() * dpr));
  }
  if (painter.hasClipping()) visible &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
  if (visible.isEmpty()) return true;

  const std::optional<QRectF> outerPiece = context.piece;
  const QRect interior[] = {QRect(left + cx, top, right - left - 2 * cx, bottom - top),
                            QRect(left, top + cy, cx, bottom - top - 2 * cy),
                            QRect(right - cx, top + cy, cx, bottom - top - 2 * cy)};
  for (const QRect& piece : interior) {
    const QRect shown = piece & visible;
    if (shown.isEmpty()) continue;
    painter.save();
    const QTransform world = painter.worldTransform();
    painter.resetTransform();
    painter.setClipRect(QRectF(QPointF(shown.topLeft()) / dpr, QSizeF(shown.size()) / dpr), Qt::IntersectClip);
    painter.setWorldTransform(world);
    context.piece = QRectF(shown);
    drawLayerBody(painter, layer, values, opacity, context);
    painter.restore();
  }

  // The corner masks depend only on the corner's size in device pixels.
  LayerRenderCache& cache = renderCache(layer);
  const quint64 key = hashDouble(hashDouble(0, rx), ry) ^ (quint64(cx) << 40) ^ (quint64(cy) << 20);
  if (cache.cornerMaskKey != key || cache.cornerMask.isNull()) {
    // One image of the whole rounded shape shrunk to its four corners.
    QImage mask(2 * cx, 2 * cy, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing, true);
    m.setPen(Qt::NoPen);
    m.setBrush(Qt::black);
    m.drawRoundedRect(QRectF(0, 0, 2 * cx, 2 * cy), rx, ry);
    m.end();
    cache.cornerMask = std::move(mask);
    cache.cornerMaskKey = key;
  }
  const QRect corners[] = {QRect(left, top, cx, cy), QRect(right - cx, top, cx, cy), QRect(left, bottom - cy, cx, cy),
                           QRect(right - cx, bottom - cy, cx, cy)};
  const QPoint maskOrigins[] = {QPoint(0, 0), QPoint(cx, 0), QPoint(0, cy), QPoint(cx, cy)};
  for (int i = 0; i < 4; ++i) {
    const QRect shown = corners[i] & visible;
    if (shown.isEmpty()) continue;
    ++stats_.scratchPasses;
    QImage scratch(corners[i].size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    p.setRenderHints(painter.renderHints());
    p.setWorldTransform(device * QTransform::fromTranslate(-corners[i].x(), -corners[i].y()));
    context.piece = QRectF(QPointF(0, 0), QSizeF(corners[i].size()));  // in the scratch image's pixels
    const QPointF outerOrigin = context.scratchOrigin;
    context.scratchOrigin += QPointF(corners[i].topLeft());
    drawLayerBody(p, layer, values, opacity, context);
    context.scratchOrigin = outerOrigin;
    p.resetTransform();
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPoint(0, 0), cache.cornerMask, QRect(maskOrigins[i], corners[i].size()));
    p.end();
    scratch.setDevicePixelRatio(dpr);
    painter.save();
    painter.resetTransform();
    painter.setOpacity(1);
    painter.drawImage(QPointF(corners[i].topLeft()) / dpr, scratch);
    painter.restore();
  }
  context.piece = outerPiece;
  return true;
}

bool Compositor::drawGradientMasked(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                                    Context& context) {
  const LayerPtr& mask = layer.mask();
  if (!mask || (layer.masksToBounds() && values.cornerRadius > 0)) return false;
  const std::optional<LayerGradient>& gradient = mask->gradient();
  if (!gradient || gradient->colors.size() < 2 || gradient->startPoint.x() != gradient->endPoint.x() ||
      gradient->startPoint.y() == gradient->endPoint.y()) {
    return false;
  }
  const LayerValues m = mask->hasAnimations() ? mask->presentation(context.time) : mask->model();
  const QTransform place = m.toSuperlayer();
  if (!mask->sublayers().empty() || mask->mask() || !mask->contents().isNull() || mask->isHidden() || m.opacity < 1 ||
      (m.backgroundColor.isValid() && m.backgroundColor.alpha() > 0) || m.shadowOpacity > 0 || m.borderWidth > 0 ||
      m.cornerRadius > 0 || place.type() > QTransform::TxTranslate) {
    return false;
  }
  const QTransform device = painter.deviceTransform();
  if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return false;
  // The mask's rectangle on whole device pixels (the cut of a fractional edge is left to the
  // general path).
  QRectF area = place.mapRect(m.bounds);
  if (layer.masksToBounds()) area = area.intersected(values.bounds);
  const QRectF deviceArea = device.mapRect(area);
  const QRect pixels = deviceArea.toRect();
  if (std::abs(deviceArea.left() - pixels.left()) > 1e-6 || std::abs(deviceArea.top() - pixels.top()) > 1e-6 ||
      std::abs(deviceArea.right() - (pixels.left() + pixels.width())) > 1e-6 ||
      std::abs(deviceArea.bottom() - (pixels.top() + pixels.height())) > 1e-6) {
    return false;
  }

  // The longest run of opaque stops, as a band of the mask in device pixels (beyond the end stops
  // the end colours go on).
  const qsizetype n = gradient->colors.size();
  auto stop = [&](qsizetype i) {
    return std::clamp(i < gradient->locations.size() ? gradient->locations[i] : double(i) / (n - 1), 0.0, 1.0);
  };
  qsizetype bestFirst = -1, bestLast = -1;
  for (qsizetype i = 0; i < n;) {
    if (gradient->colors[i].alpha() < 255) {
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j + 1 < n && gradient->colors[j + 1].alpha() == 255) ++j;
    if (bestFirst < 0 || stop(j) - stop(i) > stop(bestLast) - stop(bestFirst)) {
      bestFirst = i;
      bestLast = j;
    }
    i = j + 1;
  }
  const QRectF maskBounds = place.mapRect(m.bounds);
  const double y0 = maskBounds.top() + gradient->startPoint.y() * maskBounds.height();
  const double y1 = maskBounds.top() + gradient->endPoint.y() * maskBounds.height();
  QRect band;
  if (bestFirst >= 0) {
    const bool down = y1 > y0;
    auto at = [&](double t) { return device.map(QPointF(0, y0 + t * (y1 - y0))).y(); };
    const bool toStart = bestFirst == 0, toEnd = bestLast == n - 1;
    double from = at(stop(bestFirst)), to = at(stop(bestLast));
    if (!down) std::swap(from, to);
    if (down ? toStart : toEnd) from = -1e9;
    if (down ? toEnd : toStart) to = 1e9;
    const int top = std::max(pixels.top(), qCeil(from - 1e-6));
    const int bottom = std::min(pixels.top() + pixels.height(), qFloor(to + 1e-6));
    if (bottom > top) band = QRect(pixels.left(), top, pixels.width(), bottom - top);
  }

  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QRect visible = pixels;
  if (QPaintDevice* target = painter.device()) {
    visible &= QRect(0, 0, qCeil(target->width() * dpr), qCeil(target->height() * dpr));
  }
  if (painter.hasClipping()) visible &= device.mapRect(painter.clipBoundingRect()).toAlignedRect();
  if (visible.isEmpty()) return true;

  const std::optional<QRectF> outerPiece = context.piece;
  auto pieceWithin = [&](const QRect& shown) {
    const QRectF piece(shown);
    return outerPiece ? std::optional<QRectF>(piece.intersected(*outerPiece)) : std::optional<QRectF>(piece);
  };
  const QRect opaque = band & visible;
  if (!opaque.isEmpty()) {
    painter.save();
    const QTransform world = painter.worldTransform();
    painter.resetTransform();
    painter.setClipRect(QRectF(QPointF(opaque.topLeft()) / dpr, QSizeF(opaque.size()) / dpr), Qt::IntersectClip);
    painter.setWorldTransform(world);
    context.piece = pieceWithin(opaque);
    drawLayerBody(painter, layer, values, opacity, context);
    painter.restore();
  }
  // Above and below the band, through scratch images cut by the gradient.
  QRect fading[2];
  if (band.isEmpty()) {
    fading[0] = visible;
  } else {
    fading[0] = QRect(visible.left(), visible.top(), visible.width(), band.top() - visible.top()) & visible;
    const int below = band.top() + band.height();
    fading[1] = QRect(visible.left(), below, visible.width(), visible.top() + visible.height() - below) & visible;
  }
  for (const QRect& shown : fading) {
    if (shown.isEmpty()) continue;
    ++stats_.scratchPasses;
    QImage scratch(shown.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    p.setRenderHints(painter.renderHints());
    p.setWorldTransform(device * QTransform::fromTranslate(-shown.x(), -shown.y()));
    context.piece = pieceWithin(shown)->translated(-shown.x(), -shown.y());  // in the scratch image's pixels
    const QPointF outerOrigin = context.scratchOrigin;
    context.scratchOrigin += QPointF(shown.topLeft());
    drawLayerBody(p, layer, values, opacity, context);
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    drawLayer(p, *mask, m, 1.0, context);
    context.scratchOrigin = outerOrigin;
    p.end();
    scratch.setDevicePixelRatio(dpr);
    painter.save();
    painter.resetTransform();
    painter.setOpacity(1);
    painter.drawImage(QPointF(shown.topLeft()) / dpr, scratch);
    painter.restore();
  }
  context.piece = outerPiece;
  return true;
}

void Compositor::drawMasked(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                            Context& context) {
  // A plain rounded clip needs no scratch image of its whole area.
  if (!layer.mask() && drawRoundedClip(painter, layer, values, opacity, context, values.bounds, values.cornerRadius)) {
    return;
  }
  // Nor does a mask that is one opaque rounded rectangle (the reveal of a height change): it cuts
  // like a rounded clip of its own rectangle.
  if (const LayerPtr& mask = layer.mask(); mask && !layer.masksToBounds()) {
    const LayerValues m = mask->hasAnimations() ? mask->presentation(context.time) : mask->model();
    const QTransform place = m.toSuperlayer();
    const bool plain = mask->sublayers().empty() && !mask->mask() && mask->contents().isNull() && !mask->isHidden() &&
                       m.opacity >= 1 && m.backgroundColor.isValid() && m.backgroundColor.alpha() == 255 &&
                       (m.shadowOpacity <= 0 || m.shadowColor.alpha() == 0) && m.borderWidth <= 0 &&
                       place.type() <= QTransform::TxTranslate;
    if (plain && drawRoundedClip(painter, layer, values, opacity, context, place.mapRect(m.bounds), m.cornerRadius)) {
      return;
    }
  }
  if (drawGradientMasked(painter, layer, values, opacity, context)) return;
  // The area the masked drawing can cover, in the layer's space.
  QRectF area;
  std::optional<LayerValues> maskValues;
  if (const LayerPtr& mask = layer.mask()) {
    maskValues = mask->hasAnimations() ? mask->presentation(context.time) : mask->model();
    area = maskValues->toSuperlayer().mapRect(maskValues->bounds);
    if (layer.masksToBounds()) area = area.intersected(values.bounds);
  } else {
    area = values.bounds;
  }
  const QTransform device = painter.deviceTransform();
  QRect region = device.mapRect(area).toAlignedRect();
  if (QPaintDevice* target = painter.device()) {
    // Some devices report their size in pixels, others in points: this bounds both.
    const double dpr = target->devicePixelRatioF();
    region = region.intersected(QRect(0, 0, qCeil(target->width() * dpr), qCeil(target->height() * dpr)));
  }
  if (painter.hasClipping()) region = region.intersected(device.mapRect(painter.clipBoundingRect()).toAlignedRect());
  if (region.isEmpty()) return;
  ++stats_.scratchPasses;

  const QTransform toScratch = device * QTransform::fromTranslate(-region.x(), -region.y());
  // The scratch image has device pixels of its own: a rounded clip's piece moves with them, or the
  // leaves and the mask inside the piece would be taken for outside it and skipped.
  const std::optional<QRectF> outerPiece = context.piece;
  if (context.piece) context.piece = context.piece->translated(-region.x(), -region.y());
  const QPointF outerOrigin = context.scratchOrigin;
  context.scratchOrigin += QPointF(region.topLeft());
  QImage scratch(region.size(), QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  QPainter p(&scratch);
  p.setRenderHints(painter.renderHints());
  p.setWorldTransform(toScratch);
  drawLayerBody(p, layer, values, opacity, context);

  auto cut = [&](const std::function<void(QPainter&)>& drawMask) {
    QImage alpha(region.size(), QImage::Format_ARGB32_Premultiplied);
    alpha.fill(Qt::transparent);
    {
      QPainter m(&alpha);
      m.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      m.setWorldTransform(toScratch);
      drawMask(m);
    }
    p.resetTransform();
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  if (maskValues) {
    cut([&](QPainter& m) { drawLayer(m, *layer.mask(), *maskValues, 1.0, context); });
  }
  if (layer.masksToBounds() && values.cornerRadius > 0) {
    const double radius = std::min(values.cornerRadius, std::min(values.bounds.width(), values.bounds.height()) / 2);
    cut([&](QPainter& m) {
      m.setPen(Qt::NoPen);
      m.setBrush(Qt::black);
      m.drawRoundedRect(values.bounds, radius, radius);
    });
  } else if (layer.masksToBounds()) {
    cut([&](QPainter& m) { m.fillRect(values.bounds, Qt::black); });
  }
  p.end();
  context.piece = outerPiece;
  context.scratchOrigin = outerOrigin;

  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  scratch.setDevicePixelRatio(dpr);
  painter.save();
  painter.resetTransform();
  painter.setOpacity(1);
  painter.drawImage(QPointF(region.topLeft()) / dpr, scratch);
  painter.restore();
}

}  // namespace kit
