#pragma once
// A layer: a rectangle of content in a tree, with geometry, appearance and explicit animations,
// drawn by the compositor (kit/compositor.h). Views own layers; everything on screen is a layer.
//
// Ownership: layers are shared (LayerPtr). A superlayer holds its sublayers and its mask
// strongly; a layer knows its superlayer by a plain pointer, cleared when it is removed or the
// superlayer goes away. Hold a layer weakly (std::weak_ptr) to refer to it without keeping it.
//
// Coordinates: y grows downwards. A layer's own space has its bounds' origin at the top left
// of its bounds; `position` is where its anchor point sits in the superlayer's space; the
// transform applies about the anchor point; the superlayer's sublayer transform applies to all
// sublayers about the superlayer's anchor point. A root layer's superlayer space is the space of
// whatever draws it (a window's content, an image).
//
// Time: layer time is media time (kit::Clock::mediaTime); there is no per-layer speed or offset.
// Main thread only.

#include "kit/animation.h"

#include <QImage>
#include <QStringList>
#include <QList>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace kit {

class Layer;
using LayerPtr = std::shared_ptr<Layer>;
struct LayerRenderCache;

// The animatable values of a layer: its model values, or its presentation at some time.
struct LayerValues {
  QRectF bounds;
  QPointF position;
  QPointF anchorPoint{0.5, 0.5};  // in units of the bounds' size
  QTransform transform;
  QTransform sublayerTransform;
  double zPosition = 0;
  double opacity = 1;
  QColor backgroundColor;  // invalid: none
  double cornerRadius = 0;
  double borderWidth = 0;
  QColor borderColor = Qt::black;
  QColor shadowColor = Qt::black;
  double shadowOpacity = 0;
  double shadowRadius = 3;
  QSizeF shadowOffset{0, 3};

  // The anchor point in the layer's own space.
  QPointF anchorInBounds() const;
  // Maps the layer's own space into its superlayer's, leaving out the superlayer's sublayer
  // transform.
  QTransform toSuperlayer() const;
  // The sublayer transform as applied about the anchor point (identity when there is none).
  QTransform sublayerTransformAboutAnchor() const;

  AnimationValue value(const KeyPath& path) const;
  void setValue(const KeyPath& path, const AnimationValue& value);
};

enum class ContentsGravity : quint8 {
  Resize,             // fills the bounds
  ResizeAspect,       // fits inside the bounds, centred
  ResizeAspectFill,   // fills the bounds, centred, cut by them when masking to bounds
  Center,             // at its own size (pixels / contentsScale), centred
};

// How contents drawn smaller than their pixels are filtered. Linear draws from the nearest
// halving at least as large as the drawn size, so a contents image that shrinks steadily
// changes its sharpness in steps where it crosses a halving; Trilinear blends the two halvings
// around the drawn size, so it changes smoothly (for contents that zoom).
enum class MinificationFilter : quint8 { Linear, Trilinear };

// How a layer's contents meet what was drawn before them. Normal paints them over it;
// PlusLighter adds their colour to it (light ink on a dark backdrop brightens the backdrop
// instead of covering it). Drawn into a scratch image (a masked subtree), the contents meet only
// what that image holds.
enum class CompositingFilter : quint8 { Normal, PlusLighter };

// A gradient layer's fill: colours spread along the line from `startPoint` to `endPoint`, in
// units of the layer's bounds (0, 0 the top left; 1, 1 the bottom right), at `locations` (0...1;
// empty: evenly spread). Drawn above the background colour, inside the same corner radius.
struct LayerGradient {
  QList<QColor> colors;
  QList<double> locations;
  QPointF startPoint{0.5, 0.0};
  QPointF endPoint{0.5, 1.0};

  bool operator==(const LayerGradient&) const = default;
};

// An opacity at or below which a layer and everything under it draws nothing.
constexpr double kInvisibleOpacity = 0.0005;

class Layer;
// A new gradient layer.
LayerPtr makeGradientLayer(LayerGradient gradient, const QString& name = {});

class Layer : public std::enable_shared_from_this<Layer> {
  struct Private {};

 public:
  static LayerPtr create(const QString& name = {});
  explicit Layer(Private, const QString& name);
  ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  // --- Tree
  Layer* superlayer() const { return superlayer_; }
  const std::vector<LayerPtr>& sublayers() const { return sublayers_; }
  // Adding a layer that sits in another tree (or elsewhere in this one) moves it.
  void addSublayer(LayerPtr layer);
  void insertSublayer(LayerPtr layer, int index);
  void insertSublayerBelow(LayerPtr layer, const Layer* sibling);  // at the bottom without sibling
  void insertSublayerAbove(LayerPtr layer, const Layer* sibling);  // at the top without sibling
  void removeFromSuperlayer();
  // The topmost ancestor (this layer when it has no superlayer).
  Layer* rootLayer();
  const Layer* rootLayer() const;
  // True when a layer above this one (and this one too, with `includingSelf`) is hidden or fully
  // transparent without animations that could show it: nothing here draws.
  bool isInsideInvisibleLayer(bool includingSelf = false) const;
  bool isDescendantOf(const Layer* ancestor) const;  // true for the layer itself

  // --- Geometry (animatable, except frame which derives from them)
  QRectF bounds() const { return model_.bounds; }
  void setBounds(const QRectF& bounds);
  QPointF position() const { return model_.position; }
  void setPosition(QPointF position);
  QPointF anchorPoint() const { return model_.anchorPoint; }
  void setAnchorPoint(QPointF anchor);
  QTransform transform() const { return model_.transform; }
  void setTransform(const QTransform& transform);
  QTransform sublayerTransform() const { return model_.sublayerTransform; }
  void setSublayerTransform(const QTransform& transform);
  double zPosition() const { return model_.zPosition; }  // higher draws above its siblings
  void setZPosition(double z);
  // The bounds as they lie in the superlayer (through the transform).
  QRectF frame() const;
  // Sets the bounds' size and the position so that the untransformed layer covers `frame`;
  // the bounds' origin is kept.
  void setFrame(const QRectF& frame);

  // --- Appearance
  double opacity() const { return model_.opacity; }  // multiplies down the tree
  void setOpacity(double opacity);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  QColor backgroundColor() const { return model_.backgroundColor; }
  void setBackgroundColor(const QColor& color);
  // Rounds the background and border, and the clip when masking to bounds.
  double cornerRadius() const { return model_.cornerRadius; }
  void setCornerRadius(double radius);
  // Clips contents and sublayers to the (rounded) bounds; also hides the layer's own shadow.
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);
  // The mask's alpha, drawn in this layer's space, masks the layer and its sublayers. The
  // mask is owned by this layer and is not among its sublayers.
  const LayerPtr& mask() const { return mask_; }
  void setMask(LayerPtr mask);
  double borderWidth() const { return model_.borderWidth; }  // drawn inside the bounds, above sublayers
  void setBorderWidth(double width);
  QColor borderColor() const { return model_.borderColor; }
  void setBorderColor(const QColor& color);
  // The shadow follows the layer's own background shape and contents (not its sublayers).
  QColor shadowColor() const { return model_.shadowColor; }
  void setShadowColor(const QColor& color);
  double shadowOpacity() const { return model_.shadowOpacity; }
  void setShadowOpacity(double opacity);
  double shadowRadius() const { return model_.shadowRadius; }  // blur radius in points
  void setShadowRadius(double radius);
  QSizeF shadowOffset() const { return model_.shadowOffset; }
  void setShadowOffset(QSizeF offset);

  // --- Gradient (a layer with one is a gradient layer)
  const std::optional<LayerGradient>& gradient() const { return gradient_; }
  void setGradient(std::optional<LayerGradient> gradient);
  bool isGradientLayer() const { return gradient_.has_value(); }

  // --- Contents
  const QImage& contents() const { return contents_; }
  void setContents(const QImage& image);
  ContentsGravity contentsGravity() const { return contentsGravity_; }
  void setContentsGravity(ContentsGravity gravity);
  // Pixels per point of the contents image (used by Center gravity).
  double contentsScale() const { return contentsScale_; }
  void setContentsScale(double scale);
  MinificationFilter minificationFilter() const { return minificationFilter_; }
  void setMinificationFilter(MinificationFilter filter);
  CompositingFilter compositingFilter() const { return compositingFilter_; }
  void setCompositingFilter(CompositingFilter filter);

  // A layer whose changes never animate implicitly, whatever the transaction says.
  bool actionsDisabled() const { return actionsDisabled_; }
  void setActionsDisabled(bool disabled) { actionsDisabled_ = disabled; }

  // --- Animations
  // Adds a copy of `animation` under `key`, replacing (and completing as unfinished) the one
  // there. A begin time of 0 becomes the current media time. An animation whose key path names
  // no animatable property is ignored.
  void addAnimation(const Animation& animation, const QString& key);
  void removeAnimation(const QString& key);
  void removeAllAnimations();
  const Animation* animation(const QString& key) const;
  // Keys in the order the animations were added.
  QStringList animationKeys() const;
  bool hasAnimations() const { return !animations_.empty(); }
  // Whether an animation on this layer may still change its presentation after `time`.
  bool isAnimating(double time) const;
  // The media time up to which no animation on this layer changes its presentation from what it
  // is at `time` (infinite when none will).
  double steadyUntil(double time) const;
  // Whether the animations still running at `time` leave the layer's geometry alone (opacity and
  // colours): what they change stays inside the area the layer covers now.
  bool animatesInPlace(double time) const;

  // --- Model and presentation
  const LayerValues& model() const { return model_; }
  // The values shown at media `time`: the model with the animations applied in the order they
  // were added.
  LayerValues presentation(double time) const;
  LayerValues presentation() const;  // at the clock's current media time
  AnimationValue presentationValue(const QString& keyPath, double time) const;
  AnimationValue presentationValue(const QString& keyPath) const;

  // --- Coordinates (model geometry)
  // Maps a point or rectangle from `layer`'s space into this layer's (null: the space the tree's
  // root is drawn in). The layers must share a root.
  QPointF convertPointFrom(QPointF point, const Layer* layer) const;
  QPointF convertPointTo(QPointF point, const Layer* layer) const;
  QRectF convertRectFrom(const QRectF& rect, const Layer* layer) const;
  QRectF convertRectTo(const QRectF& rect, const Layer* layer) const;
  // Maps this layer's space into the space its root is drawn in.
  QTransform transformToRootSpace() const;
  // The deepest visible layer at `point`, given in this layer's superlayer space (for a root,
  // the space it is drawn in), or null. Sublayers are tried frontmost first; a layer that masks
  // to its bounds hides what lies outside them; hidden layers are skipped. With a time, the
  // presentation geometry at that time is used.
  Layer* hitTest(QPointF point, std::optional<double> atTime = std::nullopt);

  // --- Change tracking, for whatever draws a tree
  // On a root: `handler` runs (at once) on the first change anywhere in the tree after the tree
  // was last drawn by a compositor: a property, the tree, an animation added or removed.
  void setTreeChangedHandler(std::function<void()> handler);

 private:
  friend class Compositor;
  struct AnimationEntry;

  template <typename T>
  void setAnimatable(KeyPath::Property property, T LayerValues::*field, const T& value);
  void implicitlyAnimate(KeyPath::Property property, const AnimationValue& from, const AnimationValue& to);
  void markChanged();
  // Hidden, or fully transparent without animations that could show it.
  bool drawsNothing() const;
  void detachSublayer(Layer* layer);
  void insertAt(LayerPtr layer, size_t index);
  void scheduleEnd(AnimationEntry& entry);
  void animationEnded(quint64 serial);
  void finishEntry(AnimationEntry& entry, bool finished);
  void applyAnimations(LayerValues& values, double time) const;
  Layer* hitTestImpl(QPointF point, std::optional<double> time);

  QString name_;
  Layer* superlayer_ = nullptr;
  Layer* maskOwner_ = nullptr;  // the layer this one masks
  std::vector<LayerPtr> sublayers_;
  LayerPtr mask_;
  LayerValues model_;
  bool hidden_ = false;
  bool masksToBounds_ = false;
  bool actionsDisabled_ = false;
  mutable bool changePending_ = false;
  ContentsGravity contentsGravity_ = ContentsGravity::Resize;
  MinificationFilter minificationFilter_ = MinificationFilter::Linear;
  CompositingFilter compositingFilter_ = CompositingFilter::Normal;
  double contentsScale_ = 1.0;
  QImage contents_;
  std::optional<LayerGradient> gradient_;
  std::vector<std::unique_ptr<AnimationEntry>> animations_;
  std::function<void()> treeChanged_;
  mutable std::unique_ptr<LayerRenderCache> renderCache_;
};

}  // namespace kit
