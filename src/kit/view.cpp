#include "kit/view.h"

#include "kit/gesture.h"
#include "kit/window.h"

#include <QHash>
#include <QImage>
#include <algorithm>
#include <functional>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace kit {
namespace {

QHash<const Layer*, View*>& owners() {
  static QHash<const Layer*, View*> map;
  return map;
}

// Offset of `view`'s coordinates in the coordinates of the tree's root (the window's content).
QPointF originInRoot(const View* view) {
  QPointF origin;
  for (const View* v = view; v; v = v->superview()) origin += v->frame().topLeft();
  return origin;
}

// The view whose call reached View::draw last: the class of a view that reaches it draws nothing.
const View* reachedPlainDraw = nullptr;

// Whether each view class draws, learnt from its first view so that every class is asked once.
std::unordered_map<std::type_index, bool>& drawingClasses() {
  static std::unordered_map<std::type_index, bool> known;
  return known;
}

}  // namespace

View::View() : View(QRectF()) {}

View::View(const QRectF& frame) : layer_(Layer::create()), frame_(frame) {
  layer_->setFrame(frame);
  owners().insert(layer_.get(), this);
}

View::~View() {
  owners().remove(layer_.get());
  for (const auto& r : recognizers_) r->view_ = nullptr;
  for (const auto& child : subviews_) child->superview_ = nullptr;
}

View* View::owning(const Layer* layer) { return owners().value(layer, nullptr); }

// --- Tree

void View::addSubview(ViewPtr view) {
  const size_t end = subviews_.size();
  insertSubview(std::move(view), end);
}

void View::insertSubview(ViewPtr view, size_t index) {
  if (!view || view.get() == this) return;
  // Below the first sibling that floats above the others, unless the view floats itself.
  const auto belowFloating = [this, &view](size_t at) {
    if (view->floatsAbove_) return at;
    const auto floating = std::find_if(subviews_.begin(), subviews_.end(),
                                       [](const ViewPtr& sibling) { return sibling->floatsAbove_; });
    return std::min(at, static_cast<size_t>(floating - subviews_.begin()));
  };
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const size_t from = static_cast<size_t>(it - subviews_.begin());
    subviews_.erase(it);
    if (index > from) --index;
    index = belowFloating(std::min(index, subviews_.size()));
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    attachLayer(view, index);
    return;
  }
  if (view->superview_) view->removeFromSuperview();
  index = belowFloating(std::min(index, subviews_.size()));
  if (view->window_ != window_) view->notifyWillMoveToWindow(window_);
  const bool windowChanges = view->window_ != window_;
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = this;
  attachLayer(view, index);
  if (windowChanges) {
    view->setWindowRecursively(window_);
    view->notifyDidMoveToWindow();
  }
  if (window_ && !view->layer_->isInsideInvisibleLayer()) window_->setNeedsDisplay();
}

void View::attachLayer(const ViewPtr& view, size_t index) {
  if (index > 0) {
    layer_->insertSublayerAbove(view->layer_, subviews_[index - 1]->layer_.get());
  } else if (subviews_.size() > 1) {
    layer_->insertSublayerBelow(view->layer_, subviews_[1]->layer_.get());
  } else {
    layer_->addSublayer(view->layer_);
  }
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  ViewPtr self = shared_from_this();
  if (window_) {
    notifyWillMoveToWindow(nullptr);
    window_->viewWillLeave(this);
  }
  layer_->removeFromSuperlayer();
  std::erase(parent->subviews_, self);
  superview_ = nullptr;
  if (window_) {
    Window* old = window_;
    setWindowRecursively(nullptr);
    notifyDidMoveToWindow();
    if (!parent->layer_->isInsideInvisibleLayer(true)) old->setNeedsDisplay();
  }
}

void View::removeAllSubviews() {
  const auto children = subviews_;
  for (const auto& child : children) child->removeFromSuperview();
}

bool View::isDescendantOf(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

void View::setWindowRecursively(Window* window) {
  window_ = window;
  if (window) {
    needsLayout_ = true;
    needsDisplay_ = true;
  }
  for (const auto& child : subviews_) child->setWindowRecursively(window);
}

void View::notifyWillMoveToWindow(Window* window) {
  viewWillMoveToWindow(window);
  const auto children = subviews_;
  for (const auto& child : children) child->notifyWillMoveToWindow(window);
}

void View::notifyDidMoveToWindow() {
  viewDidMoveToWindow();
  const auto children = subviews_;
  for (const auto& child : children) child->notifyDidMoveToWindow();
}

// --- Geometry

void View::setFrame(const QRectF& frame) {
  if (frame == frame_) return;
  const bool resized = frame.size() != frame_.size();
  frame_ = frame;
  layer_->setFrame(frame);
  if (resized) {
    needsLayout_ = true;
    needsDisplay_ = true;
  }
  requestWindowDisplay();
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  layer_->setHidden(hidden);
  requestWindowDisplay();
}

bool View::isHiddenOrHasHiddenAncestor() const {
  for (const View* v = this; v; v = v->superview_) {
    if (v->hidden_) return true;
  }
  return false;
}

QPointF View::convertPointFrom(QPointF point, const View* other) const {
  const QPointF inRoot = other ? point + originInRoot(other) : point;
  return inRoot - originInRoot(this);
}

QPointF View::convertPointTo(QPointF point, const View* other) const {
  const QPointF inRoot = point + originInRoot(this);
  return other ? inRoot - originInRoot(other) : inRoot;
}

QRectF View::convertRectFrom(const QRectF& rect, const View* other) const {
  return QRectF(convertPointFrom(rect.topLeft(), other), rect.size());
}

QRectF View::convertRectTo(const QRectF& rect, const View* other) const {
  return QRectF(convertPointTo(rect.topLeft(), other), rect.size());
}

// --- Layout and drawing

void View::setNeedsLayout() {
  needsLayout_ = true;
  requestWindowDisplay();
}

void View::layoutSubtreeIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    layout();
  }
  const auto children = subviews_;
  for (const auto& child : children) child->layoutSubtreeIfNeeded();
}

void View::draw(QPainter&) { reachedPlainDraw = this; }

bool View::drawsItself() {
  if (drawing_ == Drawing::unknown) {
    auto& known = drawingClasses();
    const std::type_index type(typeid(*this));
    auto it = known.find(type);
    if (it == known.end()) {
      // The class is asked by drawing one view of it on a pixel that is thrown away: only a
      // class without a draw of its own reaches View::draw. Asking beats a declaration that a
      // new view could forget, and views that draw nothing (most) never get an image.
      static QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
      reachedPlainDraw = nullptr;
      {
        QPainter painter(&probe);
        draw(painter);
      }
      it = known.emplace(type, reachedPlainDraw != this).first;
      reachedPlainDraw = nullptr;
    }
    drawing_ = it->second ? Drawing::yes : Drawing::no;
  }
  return drawing_ == Drawing::yes;
}

void View::setNeedsDisplay() {
  needsDisplay_ = true;
  requestWindowDisplay();
}

void View::requestWindowDisplay() {
  // Under a hidden or fully transparent layer nothing of this view shows; the window lays it out
  // and draws it at its next frame all the same.
  if (window_ && !layer_->isInsideInvisibleLayer()) window_->setNeedsDisplay();
}

void View::displayIfNeeded() {
  if (!needsDisplay_) return;
  needsDisplay_ = false;
  if (!drawsItself()) return;
  const QSizeF size = frame_.size();
  if (size.isEmpty()) {
    layer_->setContents(QImage());
    return;
  }
  double scale = 1.0;
  if (window_) {
    if (const auto screen = window_->screen()) scale = screen->backingScale;
  }
  QImage image((size * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
  }
  layer_->setContentsScale(scale);
  layer_->setContents(image);
}

void View::displayTree() {
  // `visible`: the part of `view` (its layer's space) the window can show soon; none: all of it.
  // A view far from it, such as a row of a long scrolled list, draws when it comes near:
  // scrolling moves the document, which asks the window for a display pass.
  std::function<void(View&, const std::optional<QRectF>&)> walk = [&walk](View& view,
                                                                          const std::optional<QRectF>& visible) {
    const Layer& own = *view.layer_;
    if (!visible || visible->intersects(own.bounds())) view.displayIfNeeded();
    view.syncNativeControls();
    std::optional<QRectF> inner = own.sublayerTransform().isIdentity() ? visible : std::nullopt;
    if (own.masksToBounds()) {
      // What a clipping view shows, and half of it again on every side, drawn ahead of scrolling.
      const QRectF b = own.bounds();
      const QRectF ahead = b.adjusted(-b.width() / 2, -b.height() / 2, b.width() / 2, b.height() / 2);
      inner = inner ? inner->intersected(ahead) : ahead;
    }
    const auto children = view.subviews_;
    for (const auto& child : children) {
      // A child that moves, turns or cannot be mapped back may show anywhere.
      const Layer& l = *child->layer_;
      std::optional<QRectF> seen;
      if (inner && !l.hasAnimations()) {
        bool invertible = false;
        const QTransform place = l.model().toSuperlayer();
        const QTransform back = place.inverted(&invertible);
        if (invertible && place.type() <= QTransform::TxScale) seen = back.mapRect(*inner);
      }
      walk(*child, seen);
    }
  };
  walk(*this, std::nullopt);
}

// --- Hit testing

View* View::hitTest(QPointF point) {
  if (hidden_ || !frame_.contains(point)) return nullptr;
  const QPointF local = point - frame_.topLeft();
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (View* hit = (*it)->hitTest(local)) return hit;
  }
  return this;
}

// --- Tracking areas

int View::addTrackingArea(const TrackingArea& area) {
  const int id = nextTrackingId_++;
  trackingAreas_.emplace_back(id, area);
  return id;
}

void View::removeTrackingArea(int id) {
  std::erase_if(trackingAreas_, [id](const auto& entry) { return entry.first == id; });
}

std::vector<std::pair<int, TrackingArea>> View::trackingAreas() const { return trackingAreas_; }

QRectF View::rectOf(const TrackingArea& area) const {
  return (area.options & TrackingArea::inVisibleRect) ? bounds() : area.rect;
}

// --- Responder and gestures

bool View::isFirstResponder() const { return window_ && window_->firstResponder() == this; }

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  if (!recognizer) return;
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  std::erase_if(recognizers_, [recognizer](const auto& r) {
    if (r.get() != recognizer) return false;
    r->cancel();
    r->view_ = nullptr;
    return true;
  });
}

}  // namespace kit
