/*
 * Keeps a tree of layers, works out what each shows at a given time, and tells the tree's root
 * about changes. An animatable setter goes through setAnimatable, which writes model_ at once and,
 * when the transaction animates, adds an animation from the value shown so far. presentation()
 * copies the model and lets the entries of animations_ rewrite that copy in turn, so animating
 * leaves the model alone. Timers on the main queue lead through animationEnded to finishEntry,
 * which posts completions. A layer hangs by superlayer_ or maskOwner_, not both, and upward walks
 * follow whichever is set.
 */
#include "kit/layer.h"

#include "kit/backend.h"
#include "kit/compositor.h"
#include "kit/transaction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// A 2-D transform as scale, then rotation, then translation; skew is not kept. Exact for the
// scale, rotate and translate transforms layers are given.
struct Decomposed {
  double scaleX = 1, scaleY = 1, rotation = 0, tx = 0, ty = 0;

  explicit Decomposed(const QTransform& m) {
    scaleX = std::hypot(m.m11(), m.m12());
    rotation = std::atan2(m.m12(), m.m11());
    // The determinant over scaleX keeps the sign, so mirroring survives: m11 = -1, m22 = 1 gives
    // scaleX 1, a rotation of pi and scaleY -1, which compose() turns back into -1 and 1. With
    // scaleX 0 the division is impossible and the length of the second row stands in.
    scaleY = scaleX != 0 ? (m.m11() * m.m22() - m.m12() * m.m21()) / scaleX : std::hypot(m.m21(), m.m22());
    tx = m.dx();
    ty = m.dy();
  }
  QTransform compose() const {
    const double c = std::cos(rotation), s = std::sin(rotation);
    // QTransform maps row vectors, so the first row is where the x axis goes: a rotation of pi/2
    // sends (1, 0) to (0, scaleX), which is clockwise on screen as y grows downwards.
    return QTransform(scaleX * c, scaleX * s, -scaleY * s, scaleY * c, tx, ty);
  }
};

AnimationValue transformPart(const QTransform& m, KeyPath::Part part) {
  using C = KeyPath::Part;
  if (part == C::Whole) return m;
  const Decomposed d(m);
  switch (part) {
    // One number has to stand for both axes, so it is their mean: scales of 2 and 4 read as 3.
    case C::Scale: return (d.scaleX + d.scaleY) / 2;
    case C::ScaleX: return d.scaleX;
    case C::ScaleY: return d.scaleY;
    case C::Rotation: return d.rotation;
    case C::Translation: return QPointF(d.tx, d.ty);
    case C::TranslationX: return d.tx;
    case C::TranslationY: return d.ty;
    default: return m;
  }
}

void setTransformPart(QTransform& m, KeyPath::Part part, const AnimationValue& v) {
  using C = KeyPath::Part;
  if (part == C::Whole) {
    // A value of another type leaves the transform as it was; the setters below treat a mismatch
    // the same way.
    if (auto* t = std::get_if<QTransform>(&v)) m = *t;
    return;
  }
  // Translation alone needs no decomposition (and keeps any skew).
  if (part == C::TranslationX || part == C::TranslationY || part == C::Translation) {
    // Starting from the current offsets lets a single axis be written alone: TranslationX = 5 on
    // (10, 20) gives (5, 20).
    double dx = m.dx(), dy = m.dy();
    if (part == C::Translation) {
      if (auto* p = std::get_if<QPointF>(&v)) dx = p->x(), dy = p->y();
    } else if (auto* x = std::get_if<double>(&v)) {
      (part == C::TranslationX ? dx : dy) = *x;
    }
    m.setMatrix(m.m11(), m.m12(), m.m13(), m.m21(), m.m22(), m.m23(), dx, dy, m.m33());
    return;
  }
  const double* x = std::get_if<double>(&v);
  if (!x) return;
  // Changing a scale or the rotation takes the matrix apart and rebuilds it, so the parts not
  // named keep their values.
  Decomposed d(m);
  switch (part) {
    case C::Scale: d.scaleX = d.scaleY = *x; break;
    case C::ScaleX: d.scaleX = *x; break;
    case C::ScaleY: d.scaleY = *x; break;
    case C::Rotation: d.rotation = *x; break;
    // Leaves before compose(), so a part that a transform doesn't have can't rewrite the matrix.
    default: return;
  }
  m = d.compose();
}

AnimationValue pointPart(QPointF p, KeyPath::Part part) {
  switch (part) {
    case KeyPath::Part::X: return p.x();
    case KeyPath::Part::Y: return p.y();
    default: return p;
  }
}

// Any part other than Whole and X writes y, so the caller must pass a part that a point has.
void setPointPart(QPointF& p, KeyPath::Part part, const AnimationValue& v) {
  if (part == KeyPath::Part::Whole) {
    if (auto* q = std::get_if<QPointF>(&v)) p = *q;
  } else if (auto* x = std::get_if<double>(&v)) {
    (part == KeyPath::Part::X ? p.rx() : p.ry()) = *x;
  }
}

AnimationValue rectPart(const QRectF& r, KeyPath::Part part) {
  using C = KeyPath::Part;
  switch (part) {
    case C::Origin: return r.topLeft();
    case C::Size: return r.size();
    case C::OriginX: return r.x();
    case C::OriginY: return r.y();
    case C::Width: return r.width();
    case C::Height: return r.height();
    default: return r;
  }
}

void setRectPart(QRectF& r, KeyPath::Part part, const AnimationValue& v) {
  using C = KeyPath::Part;
  if (part == C::Whole) {
    if (auto* q = std::get_if<QRectF>(&v)) r = *q;
  } else if (part == C::Origin) {
    if (auto* p = std::get_if<QPointF>(&v)) r.moveTopLeft(*p);
  } else if (part == C::Size) {
    if (auto* s = std::get_if<QSizeF>(&v)) r.setSize(*s);
  } else if (auto* x = std::get_if<double>(&v)) {
    switch (part) {
      // moveLeft shifts the whole rectangle, where setLeft would hold the right edge and change
      // the width: x from 0 to 10 on a width of 100 must not leave 90.
      case C::OriginX: r.moveLeft(*x); break;
      case C::OriginY: r.moveTop(*x); break;
      case C::Width: r.setWidth(*x); break;
      case C::Height: r.setHeight(*x); break;
      default: break;
    }
  }
}

AnimationValue sizePart(QSizeF s, KeyPath::Part part) {
  switch (part) {
    case KeyPath::Part::Width: return s.width();
    case KeyPath::Part::Height: return s.height();
    default: return s;
  }
}

// Any part other than Whole and Width writes the height, so the path must name a part that a size
// has.
void setSizePart(QSizeF& s, KeyPath::Part part, const AnimationValue& v) {
  if (part == KeyPath::Part::Whole) {
    if (auto* q = std::get_if<QSizeF>(&v)) s = *q;
  } else if (auto* x = std::get_if<double>(&v)) {
    (part == KeyPath::Part::Width ? s.rwidth() : s.rheight()) = *x;
  }
}

void setDouble(double& field, const AnimationValue& v) {
  if (auto* x = std::get_if<double>(&v)) field = *x;
}

void setColor(QColor& field, const AnimationValue& v) {
  if (auto* c = std::get_if<QColor>(&v)) field = *c;
}

// Without a backend there is no clock and time stands at 0, so layers can still be built and read.
double currentMediaTime() { return hasBackend() ? clock().mediaTime() : 0.0; }

// The sublayers in drawing order: by z position, then as listed.
std::vector<Layer*> drawingOrder(const std::vector<LayerPtr>& sublayers, const std::vector<double>& z) {
  std::vector<Layer*> order;
  order.reserve(sublayers.size());
  for (const LayerPtr& l : sublayers) order.push_back(l.get());
  // Indices are sorted instead of the pointers because z runs parallel to the sublayers: z[i]
  // belongs to sublayers[i], and both must have the same length.
  std::vector<size_t> index(order.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  // Stability keeps siblings of equal z in list order: z of 1, 0, 1 gives the order 1, 0, 2.
  std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) { return z[a] < z[b]; });
  std::vector<Layer*> sorted;
  sorted.reserve(order.size());
  for (size_t i : index) sorted.push_back(order[i]);
  return sorted;
}

}  // namespace

// --- LayerValues

QPointF LayerValues::anchorInBounds() const {
  // Bounds at (10, 20) sized 100 x 50 with an anchor of (0.5, 0.5) give (60, 45). The bounds'
  // origin counts, so scrolling the bounds moves this point too.
  return {bounds.x() + anchorPoint.x() * bounds.width(), bounds.y() + anchorPoint.y() * bounds.height()};
}

QTransform LayerValues::toSuperlayer() const {
  const QPointF anchor = anchorInBounds();
  // Same result as the full product below, without the multiplications. With bounds of 100 x 50 at
  // the origin, a centred anchor and position (200, 100), it moves by (150, 75).
  if (transform.isIdentity()) return QTransform::fromTranslate(position.x() - anchor.x(), position.y() - anchor.y());
  // QTransform products apply the left factor first: the anchor goes to the origin, the transform
  // acts there, then the origin goes to position. The anchor therefore lands on position whatever
  // the transform.
  return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * transform *
         QTransform::fromTranslate(position.x(), position.y());
}

QTransform LayerValues::sublayerTransformAboutAnchor() const {
  if (sublayerTransform.isIdentity()) return {};
  const QPointF anchor = anchorInBounds();
  // Moves back to the anchor, not to position: the result stays in this layer's own space, and
  // toSuperlayer() is applied after it.
  return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * sublayerTransform *
         QTransform::fromTranslate(anchor.x(), anchor.y());
}

// The type returned depends on property and part. Properties that are a single number or colour
// ignore the part.
AnimationValue LayerValues::value(const KeyPath& path) const {
  using P = KeyPath::Property;
  switch (path.property) {
    case P::Position: return pointPart(position, path.part);
    case P::AnchorPoint: return pointPart(anchorPoint, path.part);
    case P::Bounds: return rectPart(bounds, path.part);
    case P::Transform: return transformPart(transform, path.part);
    case P::SublayerTransform: return transformPart(sublayerTransform, path.part);
    case P::ZPosition: return zPosition;
    case P::Opacity: return opacity;
    case P::BackgroundColor: return backgroundColor;
    case P::CornerRadius: return cornerRadius;
    case P::BorderWidth: return borderWidth;
    case P::BorderColor: return borderColor;
    case P::ShadowColor: return shadowColor;
    case P::ShadowOpacity: return shadowOpacity;
    case P::ShadowRadius: return shadowRadius;
    case P::ShadowOffset: return sizePart(shadowOffset, path.part);
  }
  // Reached only by a property without a case above.
  return 0.0;
}

// The inverse of value(). It reports no error: a value whose type doesn't fit the property and
// part leaves the field unchanged.
void LayerValues::setValue(const KeyPath& path, const AnimationValue& v) {
  using P = KeyPath::Property;
  switch (path.property) {
    case P::Position: setPointPart(position, path.part, v); break;
    case P::AnchorPoint: setPointPart(anchorPoint, path.part, v); break;
    case P::Bounds: setRectPart(bounds, path.part, v); break;
    case P::Transform: setTransformPart(transform, path.part, v); break;
    case P::SublayerTransform: setTransformPart(sublayerTransform, path.part, v); break;
    case P::ZPosition: setDouble(zPosition, v); break;
    case P::Opacity: setDouble(opacity, v); break;
    case P::BackgroundColor: setColor(backgroundColor, v); break;
    case P::CornerRadius: setDouble(cornerRadius, v); break;
    case P::BorderWidth: setDouble(borderWidth, v); break;
    case P::BorderColor: setColor(borderColor, v); break;
    case P::ShadowColor: setColor(shadowColor, v); break;
    case P::ShadowOpacity: setDouble(shadowOpacity, v); break;
    case P::ShadowRadius: setDouble(shadowRadius, v); break;
    case P::ShadowOffset: setSizePart(shadowOffset, path.part, v); break;
  }
}

// --- Layer

struct Layer::AnimationEntry {
  QString key;
  std::unique_ptr<Animation> animation;
  // Names this entry to its timer. A key can be reused by a later animation, a serial can't, so a
  // late timer never ends the wrong one.
  quint64 serial = 0;
  // Held from addAnimation until finishEntry drops it; its presence alone is a reason to watch for
  // the end.
  std::shared_ptr<void> completionGroups;
  // 0 means that no timer is running.
  TimerId endTimer = 0;
  // Set once the completion has been dealt with. An entry may stay in the list after its end and
  // be removed later, and must not complete twice.
  bool ended = false;
};

// make_shared needs a public constructor, and the Private tag keeps code outside from naming its
// argument type. The shared ownership made here is what shared_from_this and weak_from_this rely
// on.
LayerPtr Layer::create(const QString& name) { return std::make_shared<Layer>(Private{}, name); }

Layer::Layer(Private, const QString& name) : name_(name) {}

// Sublayers and the mask may be held elsewhere and outlive this layer, so their plain pointers
// back to it are cleared. Animations still running complete as unfinished.
Layer::~Layer() {
  for (auto& entry : animations_) finishEntry(*entry, false);
  for (const LayerPtr& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
  if (mask_) mask_->maskOwner_ = nullptr;
}

// --- Tree

void Layer::insertAt(LayerPtr layer, size_t index) {
  // Refuses an ancestor as well as the layer itself: either would close a loop in which the layers
  // keep each other alive and the walks up to the root never end.
  if (!layer || layer.get() == this || isDescendantOf(layer.get())) return;
  if (layer->superlayer_ == this) {
    // The insert methods may have detached it already; then this finds nothing and does no harm.
    detachSublayer(layer.get());
  } else {
    // Also releases the layer if it is serving as a mask, which keeps superlayer_ and maskOwner_
    // from both being set.
    layer->removeFromSuperlayer();
  }
  // The detaching above can leave the index one too large: re-adding one of three sublayers
  // arrives with index 3 while only two remain, and 2 is then the end.
  index = std::min(index, sublayers_.size());
  layer->superlayer_ = this;
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
  markChanged();
}

// Only takes the layer out of the list. The callers see to superlayer_ and markChanged, and must
// hold their own reference, as the erased one may be the last in the tree.
void Layer::detachSublayer(Layer* layer) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [layer](const LayerPtr& l) { return l.get() == layer; });
  if (it != sublayers_.end()) sublayers_.erase(it);
}

void Layer::addSublayer(LayerPtr layer) { insertAt(std::move(layer), sublayers_.size()); }

void Layer::insertSublayer(LayerPtr layer, int index) {
  // Detached first so that the index counts the other siblings: moving A to 2 in A, B, C gives B,
  // C, A.
  if (layer && layer->superlayer_ == this) detachSublayer(layer.get());
  insertAt(std::move(layer), static_cast<size_t>(std::max(0, index)));
}

void Layer::insertSublayerBelow(LayerPtr layer, const Layer* sibling) {
  if (!layer || layer.get() == sibling) return;
  // Must come before the search. Putting A below C in A, B, C finds C at 1 once A is out, giving
  // B, A, C; an index of 2 taken earlier would put A above C.
  if (layer->superlayer_ == this) detachSublayer(layer.get());
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [sibling](const LayerPtr& l) { return l.get() == sibling; });
  insertAt(std::move(layer), it == sublayers_.end() ? 0 : static_cast<size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(LayerPtr layer, const Layer* sibling) {
  if (!layer || layer.get() == sibling) return;
  if (layer->superlayer_ == this) detachSublayer(layer.get());
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [sibling](const LayerPtr& l) { return l.get() == sibling; });
  insertAt(std::move(layer), it == sublayers_.end() ? sublayers_.size() : static_cast<size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
  const LayerPtr self = shared_from_this();  // the superlayer may hold the last reference
  if (Layer* parent = superlayer_) {
    parent->markChanged();
    superlayer_ = nullptr;
    parent->detachSublayer(this);
  }
  if (Layer* owner = maskOwner_) {
    owner->markChanged();
    maskOwner_ = nullptr;
    owner->mask_.reset();
  }
}

// Follows mask owners too, so a mask and everything under it share the root of the layer they
// mask.
Layer* Layer::rootLayer() {
  Layer* layer = this;
  for (;;) {
    Layer* up = layer->superlayer_ ? layer->superlayer_ : layer->maskOwner_;
    if (!up) return layer;
    layer = up;
  }
}

const Layer* Layer::rootLayer() const { return const_cast<Layer*>(this)->rootLayer(); }

bool Layer::isDescendantOf(const Layer* ancestor) const {
  for (const Layer* l = this; l; l = l->superlayer_ ? l->superlayer_ : l->maskOwner_) {
    if (l == ancestor) return true;
  }
  return false;
}

bool Layer::drawsNothing() const {
  // Any animation counts, whatever it animates, since one may raise the opacity. Hidden wins over
  // animations.
  return hidden_ || (model_.opacity <= kInvisibleOpacity && animations_.empty());
}

bool Layer::isInsideInvisibleLayer(bool includingSelf) const {
  for (const Layer* l = includingSelf ? this : (superlayer_ ? superlayer_ : maskOwner_); l;
       l = l->superlayer_ ? l->superlayer_ : l->maskOwner_) {
    if (l->drawsNothing()) return true;
  }
  return false;
}

void Layer::markChanged() {
  // A change under a hidden or fully transparent layer draws nothing: no frame for it. The
  // changed layer itself is not asked (its own change may be what shows or hides it).
  // One walk up finds both: a layer that hides the change, or the root to tell.
  Layer* root = this;
  for (Layer* up = superlayer_ ? superlayer_ : maskOwner_; up; up = up->superlayer_ ? up->superlayer_ : up->maskOwner_) {
    // Nothing is lost by stopping here: whatever makes that layer draw again, by hidden, opacity
    // or an added animation, calls markChanged on the layer itself.
    if (up->drawsNothing()) return;
    root = up;
  }
  if (root->treeChanged_ && !root->changePending_) {
    // Set before the call, so a change made inside the handler doesn't run it again.
    root->changePending_ = true;
    root->treeChanged_();
  }
}

void Layer::setTreeChangedHandler(std::function<void()> handler) {
  treeChanged_ = std::move(handler);
  // The new handler hears of the next change even if the old one had already been told of an
  // undrawn one.
  changePending_ = false;
}

// --- Properties

template <typename T>
void Layer::setAnimatable(KeyPath::Property property, T LayerValues::*field, const T& value) {
  // Setting the same value starts no animation and leaves one that is running undisturbed.
  if (model_.*field == value) return;
  // Roots and masks have no superlayer_, so their properties change at once.
  if (superlayer_ && !actionsDisabled_ && Transaction::implicitAnimationsActive()) {
    const KeyPath path{property, KeyPath::Part::Whole};
    // Read before the model is written, and from the presentation: if opacity is set to 0 while a
    // fade to 1 shows 0.5, the new animation starts at 0.5 and doesn't jump.
    const AnimationValue from = presentation(currentMediaTime()).value(path);
    model_.*field = value;
    implicitlyAnimate(property, from, AnimationValue(value));
  } else {
    model_.*field = value;
  }
  markChanged();
}

void Layer::implicitlyAnimate(KeyPath::Property property, const AnimationValue& from, const AnimationValue& to) {
  // The property's name is both key path and key, so a second change replaces the animation of the
  // first, and also an explicit one added under that name.
  const QString name = KeyPath{property, KeyPath::Part::Whole}.propertyName();
  // A spring takes precedence; the transaction's duration and timing function are then not used.
  if (const auto spring = Transaction::animationSpring()) {
    SpringAnimation animation(name, *spring);
    animation.from = from;
    animation.to = to;
    addAnimation(animation, name);
  } else {
    BasicAnimation animation(name);
    animation.from = from;
    animation.to = to;
    animation.duration = Transaction::animationDuration();
    animation.timingFunction = Transaction::animationTimingFunction();
    addAnimation(animation, name);
  }
}

void Layer::setBounds(const QRectF& bounds) { setAnimatable(KeyPath::Property::Bounds, &LayerValues::bounds, bounds); }
void Layer::setPosition(QPointF position) {
  setAnimatable(KeyPath::Property::Position, &LayerValues::position, position);
}
void Layer::setAnchorPoint(QPointF anchor) {
  setAnimatable(KeyPath::Property::AnchorPoint, &LayerValues::anchorPoint, anchor);
}
void Layer::setTransform(const QTransform& transform) {
  setAnimatable(KeyPath::Property::Transform, &LayerValues::transform, transform);
}
void Layer::setSublayerTransform(const QTransform& transform) {
  setAnimatable(KeyPath::Property::SublayerTransform, &LayerValues::sublayerTransform, transform);
}
void Layer::setZPosition(double z) { setAnimatable(KeyPath::Property::ZPosition, &LayerValues::zPosition, z); }
void Layer::setOpacity(double opacity) {
  setAnimatable(KeyPath::Property::Opacity, &LayerValues::opacity, opacity);
}
void Layer::setBackgroundColor(const QColor& color) {
  setAnimatable(KeyPath::Property::BackgroundColor, &LayerValues::backgroundColor, color);
}
void Layer::setCornerRadius(double radius) {
  setAnimatable(KeyPath::Property::CornerRadius, &LayerValues::cornerRadius, radius);
}
void Layer::setBorderWidth(double width) {
  setAnimatable(KeyPath::Property::BorderWidth, &LayerValues::borderWidth, width);
}
void Layer::setBorderColor(const QColor& color) {
  setAnimatable(KeyPath::Property::BorderColor, &LayerValues::borderColor, color);
}
void Layer::setShadowColor(const QColor& color) {
  setAnimatable(KeyPath::Property::ShadowColor, &LayerValues::shadowColor, color);
}
void Layer::setShadowOpacity(double opacity) {
  setAnimatable(KeyPath::Property::ShadowOpacity, &LayerValues::shadowOpacity, opacity);
}
void Layer::setShadowRadius(double radius) {
  setAnimatable(KeyPath::Property::ShadowRadius, &LayerValues::shadowRadius, radius);
}
void Layer::setShadowOffset(QSizeF offset) {
  setAnimatable(KeyPath::Property::ShadowOffset, &LayerValues::shadowOffset, offset);
}

// The upright box around the transformed bounds: 100 x 100 turned by 45 degrees gives about 141 x
// 141.
QRectF Layer::frame() const { return model_.toSuperlayer().mapRect(model_.bounds); }

void Layer::setFrame(const QRectF& frame) {
  setBounds(QRectF(model_.bounds.topLeft(), frame.size()));
  // A frame at (10, 20) sized 100 x 50 with a centred anchor puts position at (60, 45). The
  // transform isn't looked at, so frame() may return another rectangle when there is one.
  setPosition(QPointF(frame.x() + model_.anchorPoint.x() * frame.width(),
                      frame.y() + model_.anchorPoint.y() * frame.height()));
}

void Layer::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  markChanged();
}

void Layer::setMasksToBounds(bool masks) {
  if (masksToBounds_ == masks) return;
  masksToBounds_ = masks;
  markChanged();
}

void Layer::setMask(LayerPtr mask) {
  if (mask == mask_ || mask.get() == this) return;
  // Cleared first, since the old mask may live on elsewhere after mask_ lets go of it.
  if (mask_) mask_->maskOwner_ = nullptr;
  // Takes the new mask from its superlayer or from another layer it masks, so that it has one
  // owner. The argument keeps it alive meanwhile.
  if (mask) mask->removeFromSuperlayer();
  mask_ = std::move(mask);
  if (mask_) mask_->maskOwner_ = this;
  markChanged();
}

void Layer::setGradient(std::optional<LayerGradient> gradient) {
  if (gradient == gradient_) return;
  gradient_ = std::move(gradient);
  markChanged();
}

LayerPtr makeGradientLayer(LayerGradient gradient, const QString& name) {
  LayerPtr layer = Layer::create(name);
  layer->setGradient(std::move(gradient));
  return layer;
}

void Layer::setContents(const QImage& image) {
  // Compares identity, not pixels: a copy sharing the same data is no change, while an equal image
  // built separately is.
  if (image.cacheKey() == contents_.cacheKey() && image.isNull() == contents_.isNull()) return;
  contents_ = image;
  markChanged();
}

void Layer::setContentsGravity(ContentsGravity gravity) {
  if (contentsGravity_ == gravity) return;
  contentsGravity_ = gravity;
  markChanged();
}

void Layer::setContentsScale(double scale) {
  // A scale of zero or less is ignored, as the contents' pixel size is divided by it.
  if (contentsScale_ == scale || scale <= 0) return;
  contentsScale_ = scale;
  markChanged();
}

void Layer::setMinificationFilter(MinificationFilter filter) {
  if (minificationFilter_ == filter) return;
  minificationFilter_ = filter;
  markChanged();
}

void Layer::setCompositingFilter(CompositingFilter filter) {
  if (compositingFilter_ == filter) return;
  compositingFilter_ = filter;
  markChanged();
}

// --- Animations

void Layer::addAnimation(const Animation& animation, const QString& key) {
  // applyAnimations and animatesInPlace dereference parsedKeyPath() without a test and rely on
  // this check.
  if (!animation.isValid()) return;
  auto entry = std::make_unique<AnimationEntry>();
  static quint64 nextSerial = 1;
  entry->key = key;
  entry->animation = animation.clone();
  entry->serial = nextSerial++;
  // Written to the clone, so the caller's object keeps its 0 and can be added again with a fresh
  // start.
  if (entry->animation->beginTime == 0) entry->animation->beginTime = currentMediaTime();
  // Animations with an empty key don't replace each other, so several can run side by side.
  if (!key.isEmpty()) removeAnimation(key);
  // Has to precede scheduleEnd, which looks at this handle to decide whether a timer is needed.
  entry->completionGroups = Transaction::retainCompletionGroups();
  scheduleEnd(*entry);
  animations_.push_back(std::move(entry));
  markChanged();
}

void Layer::scheduleEnd(AnimationEntry& entry) {
  const Animation& a = *entry.animation;
  const bool waitedFor = a.completion || a.removedOnCompletion || entry.completionGroups;
  // No timer when nothing depends on the end, or when the animation never ends.
  if (!waitedFor || !std::isfinite(a.endTime()) || !hasBackend()) return;
  // An animation that is already over gets a delay of 0 and so ends from the queue, not inside
  // addAnimation.
  const double delay = std::max(0.0, a.endTime() - currentMediaTime());
  // The weak pointer keeps a pending timer from holding the layer alive, and the serial is used
  // because the entry may be gone by then.
  entry.endTimer = mainQueue().after(delay, [weak = weak_from_this(), serial = entry.serial] {
    if (const LayerPtr layer = weak.lock()) layer->animationEnded(serial);
  });
}

void Layer::animationEnded(quint64 serial) {
  auto it = std::find_if(animations_.begin(), animations_.end(),
                         [serial](const auto& e) { return e->serial == serial; });
  if (it == animations_.end()) return;
  AnimationEntry& entry = **it;
  // This timer has fired, so finishEntry must not try to cancel it.
  entry.endTimer = 0;
  // A timer of the real clock may come a little early: wait for the real end.
  const double remaining = entry.animation->endTime() - currentMediaTime();
  // With 0.003 left a new timer is set for that rest; 0.0001 or less counts as the end.
  if (remaining > 1e-4) {
    scheduleEnd(entry);
    return;
  }
  finishEntry(entry, true);
  // Otherwise the entry stays, marked as ended, and applyAnimations goes on asking it for values.
  if (entry.animation->removedOnCompletion) {
    animations_.erase(it);
    markChanged();
  }
}

// Ends an entry once, with `finished` telling a natural end from a removal. Later calls only make
// sure that no timer is left.
void Layer::finishEntry(AnimationEntry& entry, bool finished) {
  if (entry.endTimer && hasBackend()) mainQueue().cancel(entry.endTimer);
  entry.endTimer = 0;
  if (entry.ended) return;
  entry.ended = true;
  if (entry.animation->completion && hasBackend()) {
    // Posted rather than called, so the handler runs after the current change to the layer is
    // complete. It is copied because the entry may be destroyed first.
    mainQueue().async([completion = entry.animation->completion, finished] { completion(finished); });
  }
  entry.completionGroups.reset();
}

void Layer::removeAnimation(const QString& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&key](const auto& e) { return e->key == key; });
  if (it == animations_.end()) return;
  // Taken out of the list before it is finished, so the list no longer holds it when its
  // completion handle is released.
  const std::unique_ptr<AnimationEntry> entry = std::move(*it);
  animations_.erase(it);
  finishEntry(*entry, false);
  markChanged();
}

void Layer::removeAllAnimations() {
  if (animations_.empty()) return;
  auto entries = std::move(animations_);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  animations_.clear();
  for (auto& entry : entries) finishEntry(*entry, false);
  markChanged();
}

// The layer owns the result, which is valid only until that animation is removed or replaced.
const Animation* Layer::animation(const QString& key) const {
  for (const auto& entry : animations_) {
    if (entry->key == key) return entry->animation.get();
  }
  return nullptr;
}

QStringList Layer::animationKeys() const {
  QStringList keys;
  for (const auto& entry : animations_) {
    if (!entry->key.isEmpty()) keys << entry->key;
  }
  return keys;
}

bool Layer::isAnimating(double time) const {
  // An animation that hasn't begun yet counts as well, since its end lies ahead.
  return std::any_of(animations_.begin(), animations_.end(),
                     [time](const auto& e) { return e->animation->endTime() > time; });
}

double Layer::steadyUntil(double time) const {
  double until = std::numeric_limits<double>::infinity();
  // The earliest change among the animations decides; without any the result stays infinite.
  for (const auto& e : animations_) until = std::min(until, e->animation->steadyUntil(time));
  return until;
}

bool Layer::animatesInPlace(double time) const {
  return std::all_of(animations_.begin(), animations_.end(), [time](const auto& e) {
    // Animations that are over are passed over: a fade beside a move gives false until the move
    // ends, then true.
    if (e->animation->endTime() <= time) return true;
    switch (e->animation->parsedKeyPath()->property) {
      case KeyPath::Property::Opacity:
      case KeyPath::Property::BackgroundColor:
      case KeyPath::Property::BorderColor:
      case KeyPath::Property::BorderWidth:
      case KeyPath::Property::ShadowColor:
      case KeyPath::Property::ShadowOpacity:
        return true;
      default:
        return false;
    }
  });
}

// --- Presentation

void Layer::applyAnimations(LayerValues& values, double time) const {
  for (const auto& entry : animations_) {
    const Animation& a = *entry->animation;
    const KeyPath& path = *a.parsedKeyPath();
    // Each animation sees the result of those added before it. With 100 in the model, one that
    // sets 50 and then an additive 10 give 60; a later one that isn't additive replaces both.
    const AnimationValue underlying = values.value(path);
    // Without a value at this time the animation leaves what is there.
    if (auto v = a.valueAt(time, underlying)) {
      values.setValue(path, a.additive ? animation_value::add(underlying, *v) : *v);
    }
  }
}

LayerValues Layer::presentation(double time) const {
  LayerValues values = model_;
  applyAnimations(values, time);
  return values;
}

LayerValues Layer::presentation() const { return presentation(currentMediaTime()); }

AnimationValue Layer::presentationValue(const QString& keyPath, double time) const {
  const auto path = KeyPath::parse(keyPath);
  // An unknown path reads as 0, which the caller can't tell from a property that is 0.
  if (!path) return 0.0;
  return presentation(time).value(*path);
}

AnimationValue Layer::presentationValue(const QString& keyPath) const {
  return presentationValue(keyPath, currentMediaTime());
}

// --- Coordinates

QTransform Layer::transformToRootSpace() const {
  QTransform m = model_.toSuperlayer();
  for (const Layer* l = this; l->superlayer_ || l->maskOwner_;) {
    if (l->superlayer_) {
      l = l->superlayer_;
      // Only real sublayers pass through the sublayer transform; a mask lies directly in its
      // owner's space, so the other branch leaves it out.
      m *= l->model_.sublayerTransformAboutAnchor();
    } else {
      l = l->maskOwner_;
    }
    // Appends the step outwards: offsets of (10, 10) and then (100, 50) send the origin to (110,
    // 60). The root's own geometry is included.
    m *= l->model_.toSuperlayer();
  }
  return m;
}

QPointF Layer::convertPointFrom(QPointF point, const Layer* layer) const {
  const QPointF inRoot = layer ? layer->transformToRootSpace().map(point) : point;
  // QTransform::inverted() gives the identity for a matrix without an inverse, so for a layer
  // scaled to zero the point comes back in root coordinates.
  return transformToRootSpace().inverted().map(inRoot);
}

QPointF Layer::convertPointTo(QPointF point, const Layer* layer) const {
  const QPointF inRoot = transformToRootSpace().map(point);
  return layer ? layer->transformToRootSpace().inverted().map(inRoot) : inRoot;
}

QRectF Layer::convertRectFrom(const QRectF& rect, const Layer* layer) const {
  const QRectF inRoot = layer ? layer->transformToRootSpace().mapRect(rect) : rect;
  // mapRect returns an upright box at both steps, so a rectangle converted between rotated layers
  // can come out larger than it went in.
  return transformToRootSpace().inverted().mapRect(inRoot);
}

QRectF Layer::convertRectTo(const QRectF& rect, const Layer* layer) const {
  const QRectF inRoot = transformToRootSpace().mapRect(rect);
  return layer ? layer->transformToRootSpace().inverted().mapRect(inRoot) : inRoot;
}

Layer* Layer::hitTest(QPointF point, std::optional<double> atTime) { return hitTestImpl(point, atTime); }

Layer* Layer::hitTestImpl(QPointF point, std::optional<double> time) {
  // Only hidden_ rules a layer out here; opacity, mask and corner radius are not consulted.
  if (hidden_) return nullptr;
  const LayerValues values = time && hasAnimations() ? presentation(*time) : model_;
  bool invertible = false;
  const QPointF local = values.toSuperlayer().inverted(&invertible).map(point);
  // A layer flattened to no area, such as by a scale of 0, can't be hit, and neither can its
  // sublayers.
  if (!invertible) return nullptr;
  const bool inside = values.bounds.contains(local);
  // Without masking, sublayers may reach beyond the bounds, so they are still tried when the point
  // is outside.
  if (masksToBounds_ && !inside) return nullptr;
  if (!sublayers_.empty()) {
    // Undoes the sublayer transform, giving the point in the space the sublayers' positions are
    // in, as the recursive call expects.
    const QPointF inSublayerSpace = values.sublayerTransformAboutAnchor().inverted().map(local);
    std::vector<double> z;
    z.reserve(sublayers_.size());
    for (const LayerPtr& l : sublayers_) {
      // Uses the z shown at that time, so the order tested matches an animated z position.
      z.push_back(time && l->hasAnimations() ? l->presentation(*time).zPosition : l->model_.zPosition);
    }
    const std::vector<Layer*> order = drawingOrder(sublayers_, z);
    // Backwards through the drawing order: what is drawn last lies in front and gets the point
    // first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (Layer* hit = (*it)->hitTestImpl(inSublayerSpace, time)) return hit;
    }
  }
  return inside ? this : nullptr;
}

}  // namespace kit
