#pragma once
// The compositor draws a layer tree with QPainter, at the layers' presentation values for a
// given media time: into a window's backing store, or into an image (tests look at its pixels).
//
// It draws per layer, in this order: the shadow, the background, the contents, the sublayers
// (by z position, then in order), the border; contents of a PlusLighter layer are added onto
// what lies under them. Opacity multiplies down the tree (each layer is
// drawn at the product of its and its ancestors' opacities; overlapping sublayers are not
// flattened first). Masking to rounded bounds and mask layers draw the masked subtree into a
// scratch image and cut it with an antialiased mask; masking to square, axis-aligned bounds is
// a plain clip. A rounded clip, or a mask that is one vertical gradient (a scroll view's faded
// edges), sends only its edges through scratch images and clips the rest plainly. Contents drawn one image pixel per device pixel are copied onto whole device
// pixels (sharp, and several times cheaper than filtering); scaled or rotated ones are filtered.
//
// What it rasterises is cached on the layer and reused until what it came from changes: blurred
// shadows (per contents image, size, radius, colour and device scale), reduced copies of
// contents images that are drawn at less than half their size (so downscaling stays smooth), and
// the corners of the rounded backgrounds of large axis-aligned layers, which are drawn in nine
// slices (a panel's antialiased fill costs more than plain fills and four small copies, and Qt
// spreads such a fill over its thread pool, which stalls on a busy machine).
// Images within half a device pixel of their drawn size, and the cached backgrounds, are copied
// onto whole device pixels. A layer whose minification filter is trilinear draws from a mix of
// the two halvings around its drawn size instead of the nearer one, so it shrinks without steps.
// Main thread only.

#include "kit/layer.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <limits>
#include <optional>

namespace kit {

// What the compositor keeps on a layer between frames.
struct LayerRenderCache {
  quint64 shadowKey = 0;
  QImage shadow;          // the blurred shadow at device scale
  QPointF shadowOrigin;   // its top left in the layer's space
  qint64 contentsKey = 0; // cacheKey of the contents image the reductions came from
  std::vector<QImage> reductions;  // halvings of the contents: 1/2, 1/4, ...
  quint64 blendKey = 0;
  QImage blend;           // two neighbouring halvings mixed, for the trilinear filter
  quint64 backgroundKey = 0;
  QImage background;      // the four corners of a large rounded background at device scale
  quint64 cornerMaskKey = 0;
  QImage cornerMask;      // the four antialiased corners of a rounded clip, at device scale
  qint64 opacityKey = 0;  // cacheKey of the contents image `opaque` was found for
  bool opaque = false;    // whether every pixel of the contents is opaque
  qint64 nativeKey = 0;   // cacheKey of the contents image `native` was converted from
  QImage native;          // contents in RGBA byte order, converted to the painter's own
};

class Compositor {
 public:
  struct Stats {
    int shadowsRasterised = 0;
    int contentsReduced = 0;
    int scratchPasses = 0;
    int backgroundsRasterised = 0;
    int layersBeneathFloor = 0;  // left undrawn, as the floor hides them
    int contentsConverted = 0;   // pictures in RGBA byte order converted for drawing
  };

  // What the animations of the last render will change next: when (media time; infinite when
  // nothing will) and where, in the target's device pixels (none: possibly anywhere). Animations
  // of opacity and colours change only what their layers cover; a moving layer, anything.
  struct Changes {
    double next = std::numeric_limits<double>::infinity();
    std::optional<QRect> area;
  };

  // Draws `root` into `painter`'s current coordinate space (the root's superlayer space).
  // Draws over what is there, or, with a valid `clear` colour, over the target filled with it.
  // With the painter clipped, only what meets the clip is drawn. Returns whether an animation in
  // the drawn tree will still change what it shows after `time` (keep drawing frames; see
  // changes() for when and where).
  // Nothing is drawn beneath the floor: the last layer in drawing order whose opaque contents
  // (every pixel opaque, drawn at full opacity, filling its bounds, unmasked, not turned) cover
  // all of the target; nor is the target cleared then. Over a valid `clear` colour, a floor drawn
  // at less than full opacity serves as well where what lies beneath it is one colour (the clear
  // colour under square fills that cover the target): the target is filled with that colour once.
  bool render(QPainter& painter, const Layer& root, double time, const QColor& clear = QColor());
  const Changes& changes() const { return changes_; }
  // An image of `size` points at `devicePixelRatio`, cleared to transparent, with `root` drawn.
  QImage renderToImage(const Layer& root, QSize size, double time, double devicePixelRatio = 1.0);

  const Stats& stats() const { return stats_; }

 private:
  struct Context;
  void drawLayer(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity, Context& context);
  // Records an animating layer, drawn with `painter`'s transform, in the context's changes.
  void noteAnimation(const QPainter& painter, const Layer& layer, const LayerValues& values, Context& context);
  void drawLayerBody(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity, Context& context);
  void drawMasked(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity, Context& context);
  // Draws the layer's body clipped to the rounded rectangle `clip` (in the layer's space).
  bool drawRoundedClip(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                       Context& context, const QRectF& clip, double cornerRadius);
  // Draws the layer's body under a mask that is one vertical gradient: its opaque band plainly
  // clipped, only the bands where it fades through scratch images. False when the mask is not
  // of that kind.
  bool drawGradientMasked(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity,
                          Context& context);
  void drawShadow(QPainter& painter, const Layer& layer, const LayerValues& values, double opacity, Context& context);
  void drawContents(QPainter& painter, const Layer& layer, const LayerValues& values, Context& context);
  bool drawCachedBackground(QPainter& painter, const Layer& layer, const QRectF& bounds, double radius,
                            const QColor& color);

  static LayerRenderCache& renderCache(const Layer& layer);
  // Whether every pixel of the layer's contents is opaque (found once per image).
  static bool opaqueContents(const Layer& layer);
  // Looks for the floor in `layer`'s subtree; on finding it, `path` holds the layers from
  // `layer` down to it. `clip` is what the square clips of the superlayers leave of the target.
  // With `fades`, a floor may be drawn at less than full opacity.
  static bool findFloor(const Layer& layer, const LayerValues& values, const QTransform& superlayerDevice,
                        double opacity, QRect clip, const QRect& target, double time, bool fades,
                        std::vector<const Layer*>& path);
  // The one colour that the clear colour and what is drawn before a floor on `path` leave over
  // all of the target; none when they leave more than one, or draw what is not a square fill.
  static std::optional<QColor> colorBeneath(const Layer& root, const LayerValues& rootValues,
                                            const QTransform& rootDevice, const std::vector<const Layer*>& path,
                                            const QRect& target, double time, const QColor& clear);

  Stats stats_;
  Changes changes_;
};

}  // namespace kit
