/*
 * Scrolls one document view inside a clipping layer by giving it a frame whose origin is the
 * negated offset. Wheel events and scroll requests end in scrollTo or scrollToY, which clamp the
 * offset, place the document and then call didScroll, so the edge mask and onScroll see the new
 * position. Layout clamps again, because both limits depend on the current bounds. On the vertical
 * axis placing the document also moves the overlay knob, and a restarted timer fades the knob out
 * after the last scroll.
 */
#include "kit/scroll_view.h"

#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

namespace kit {

ScrollView::ScrollView(Axis axis) : axis_(axis) {
  layer()->setMasksToBounds(true);
  if (axis_ == Axis::vertical) {
    scroller_ = Layer::create(QStringLiteral("overlayScroller"));
    // With actions disabled the knob follows the offset at once; only the fade in showScroller
    // turns them on for a moment.
    scroller_->setActionsDisabled(true);
    scroller_->setBackgroundColor(QColor(0, 0, 0, 115));
    scroller_->setCornerRadius(kScrollerWidth / 2);
    scroller_->setOpacity(0);
    scroller_->setZPosition(1000);
    layer()->addSublayer(scroller_);
  }
}

ScrollView::~ScrollView() {
  // An id of 0 means that no fade is waiting.
  if (scrollerFadeTimer_) backend().mainQueue().cancel(scrollerFadeTimer_);
}

// The offset and the document's size are kept, so a new document takes over those of the one
// before.
void ScrollView::setDocumentView(ViewPtr document) {
  if (document_) document_->removeFromSuperview();
  document_ = std::move(document);
  if (document_) addSubview(document_);
  placeDocument();
  updateEdgeFades();
}

void ScrollView::setDocumentWidth(double width) {
  if (documentWidth_ == width) return;
  documentWidth_ = width;
  // A narrower document pulls the offset back inside it.
  offsetX_ = std::clamp(offsetX_, 0.0, maxOffsetX());
  placeDocument();
  setNeedsLayout();
  updateEdgeFades();
}

LayerPtr ScrollView::makeEdgeFadeMask(const QRectF& frame, double left, double right) {
  // The mask is drawn one pixel high and stretched: only its alpha along x matters.
  const int width = std::max(1, static_cast<int>(std::ceil(frame.width())));
  QImage image(width, 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is handed to the layer.
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, 0);
    if (left > 0) {
      // The stops are shares of the width: on a 200 point frame, left = 0.2 runs from transparent
      // at 0 to opaque at 40.
      gradient.setColorAt(0, Qt::transparent);
      gradient.setColorAt(left, Qt::white);
    } else {
      gradient.setColorAt(0, Qt::white);
    }
    if (right > 0) {
      gradient.setColorAt(1 - right, Qt::white);
      gradient.setColorAt(1, Qt::transparent);
    } else {
      gradient.setColorAt(1, Qt::white);
    }
    painter.fillRect(image.rect(), gradient);
  }
  LayerPtr mask = Layer::create(QStringLiteral("edgeFadeMask"));
  mask->setActionsDisabled(true);
  mask->setFrame(frame);
  mask->setContents(image);
  mask->setContentsGravity(ContentsGravity::Resize);
  return mask;
}

// The search starts at the superview, so a scroll view passed in is not its own answer.
ScrollView* ScrollView::enclosing(const View& view) {
  for (View* v = view.superview(); v; v = v->superview()) {
    if (auto* scroll = dynamic_cast<ScrollView*>(v)) return scroll;
  }
  return nullptr;
}

// Never negative, even when the document is narrower than the clip; std::clamp needs an upper
// limit that is not below the lower one.
double ScrollView::maxOffsetX() const { return std::max(0.0, documentWidth_ - bounds().width()); }

void ScrollView::placeDocument() {
  if (!document_) return;
  if (axis_ == Axis::vertical) {
    document_->setFrame(QRectF(0, -offsetY_, bounds().width(), documentHeight_));
    placeScroller();
    return;
  }
  document_->setFrame(QRectF(-offsetX_, 0, documentWidth_, bounds().height()));
}

// --- Vertical

void ScrollView::setDocumentHeight(double height) {
  if (documentHeight_ == height) return;
  documentHeight_ = height;
  offsetY_ = std::clamp(offsetY_, 0.0, maxOffsetY());
  Transaction::withoutActions([this] { placeDocument(); });
  setNeedsLayout();
}

double ScrollView::maxOffsetY() const { return std::max(0.0, documentHeight_ - bounds().height()); }

void ScrollView::scrollToY(double y, bool animated, double duration, TimingFunction timing) {
  if (!document_) return;
  // NaN would pass through std::clamp, whose comparisons are all false for it, and end up in the
  // document's frame.
  if (std::isnan(y)) y = 0;
  const double target = std::clamp(y, 0.0, maxOffsetY());
  // A request that changes nothing neither shows the knob nor calls onScroll.
  if (target == offsetY_) return;
  offsetY_ = target;
  if (animated && duration > 0) {
    Transaction::begin();
    Transaction::setAnimationDuration(duration);
    Transaction::setAnimationTimingFunction(timing);
    placeDocument();
    Transaction::commit();
  } else {
    Transaction::withoutActions([this] { placeDocument(); });
  }
  showScroller();
  didScroll();
}

// Compares the offset around the clamped scroll: with a maximum of 600, moving 40 from 590 stops
// at 600 and gives true, and a further 40 gives false.
bool ScrollView::scrollBy(double distance) {
  const double before = offsetY_;
  scrollToY(offsetY_ + distance);
  return offsetY_ != before;
}

// A top edge above the clip wins and is aligned with the clip's top; otherwise a bottom edge below
// it is aligned with the clip's bottom. With 200 visible at offset 100, top 350 and height 40 give
// 390 - 200 = 190. A rectangle already in view leaves the offset alone.
void ScrollView::scrollRectToVisible(double top, double height, bool animated, double duration,
                                     TimingFunction timing) {
  const double visible = bounds().height();
  double y = offsetY_;
  if (top < y) y = top;
  else if (top + height > y + visible) y = top + height - visible;
  scrollToY(y, animated, duration, timing);
}

QRectF ScrollView::documentVisibleRect() const {
  if (axis_ == Axis::vertical) return QRectF(0, offsetY_, bounds().width(), bounds().height());
  return QRectF(offsetX_, 0, bounds().width(), bounds().height());
}

double ScrollView::verticalWheelDelta(const Event& event) {
  const double dy = event.scrollingDeltaY;
  return event.hasPreciseScrollingDeltas ? dy : dy * 40;
}

// The knob's length is to the track as the clip is to the document, but at least 18, and it
// travels over the rest of the track. For a clip of 200, a document of 800 and offset 300: track
// 196, knob 49, y = 2 + 147 * 300 / 600 = 75.5.
QRectF ScrollView::scrollerKnobFrame() const {
  const double h = bounds().height();
  if (axis_ != Axis::vertical || documentHeight_ <= h + 0.5 || h <= 2 * kScrollerInset) return {};
  const double track = h - 2 * kScrollerInset;
  const double knob = std::max(18.0, track * h / documentHeight_);
  const double max = maxOffsetY();
  const double y = kScrollerInset + (max > 0 ? (track - knob) * offsetY_ / max : 0);
  return QRectF(bounds().width() - kScrollerWidth - kScrollerInset, y, kScrollerWidth, knob);
}

double ScrollView::scrollerOpacity() const { return scroller_ ? scroller_->opacity() : 0; }

void ScrollView::placeScroller() {
  if (!scroller_) return;
  const QRectF knob = scrollerKnobFrame();
  scroller_->setFrame(knob.isEmpty() ? QRectF() : knob);
}

void ScrollView::showScroller() {
  if (!scroller_ || scrollerKnobFrame().isEmpty()) return;
  scroller_->setOpacity(1);
  MainQueue& queue = backend().mainQueue();
  // Each scroll restarts the delay, so the knob stays visible while scrolling goes on.
  if (scrollerFadeTimer_) queue.cancel(scrollerFadeTimer_);
  // The timer holds the view weakly and so does not keep it alive.
  std::weak_ptr<View> weak = weak_from_this();
  scrollerFadeTimer_ = queue.after(kScrollerFadeDelay, [weak] {
    auto self = std::static_pointer_cast<ScrollView>(weak.lock());
    if (!self) return;
    // This timer has fired; clearing its id keeps later code from cancelling it.
    self->scrollerFadeTimer_ = 0;
    Transaction::begin();
    Transaction::setAnimationDuration(0.3);
    self->scroller_->setActionsDisabled(false);
    self->scroller_->setOpacity(0);
    self->scroller_->setActionsDisabled(true);
    Transaction::commit();
  });
}

// Unlike scrollToY, this places the document and calls didScroll even when the offset stays the
// same.
void ScrollView::scrollTo(double x, bool animated, double duration) {
  if (!document_) return;
  if (std::isnan(x)) x = 0;
  offsetX_ = std::min(maxOffsetX(), std::max(0.0, x));
  if (animated && duration > 0) {
    Transaction::begin();
    Transaction::setAnimationDuration(duration);
    Transaction::setAnimationTimingFunction(TimingFunction::easeInEaseOut());
    placeDocument();
    Transaction::commit();
  } else {
    Transaction::withoutActions([this] { placeDocument(); });
  }
  didScroll();
}

// Expects the offset and the document's frame to be up to date already; the fades are refreshed
// before the owner is called.
void ScrollView::didScroll() {
  updateEdgeFades();
  if (onScroll) onScroll();
}

// Equal deltas count as horizontal. With dx = 3 and dy = -10 the result is -20 for a precise
// device and -60 for a notched one.
double ScrollView::wheelDelta(const Event& event) {
  const double dx = event.scrollingDeltaX;
  const double dy = event.scrollingDeltaY;
  if (std::abs(dy) <= std::abs(dx)) return dx;
  return event.hasPreciseScrollingDeltas ? dy * 2 : dy * 6;
}

bool ScrollView::scrollWheel(const Event& event) {
  if (axis_ == Axis::vertical) {
    const double delta = verticalWheelDelta(event);
    // A positive delta moves back towards the document's start, hence the minus sign.
    if (delta != 0 && document_) scrollBy(-delta);
    return true;
  }
  // Taken whatever its delta: a wheel on this view never reaches what lies behind it.
  const double delta = wheelDelta(event);
  if (delta != 0 && document_) scrollTo(offsetX_ - delta);
  return true;
}

void ScrollView::layout() {
  if (axis_ == Axis::vertical) {
    const double before = offsetY_;
    offsetY_ = std::clamp(offsetY_, 0.0, maxOffsetY());
    Transaction::withoutActions([this] { placeDocument(); });
    // A clip that grew can lower the maximum and pull the offset back, which the owner must learn.
    if (offsetY_ != before) didScroll();
    return;
  }
  offsetX_ = std::clamp(offsetX_, 0.0, maxOffsetX());
  Transaction::withoutActions([this] { placeDocument(); });
  if (pendingInitialX_ && document_ && documentWidth_ > 1 && bounds().width() > 1) {
    const double x = *pendingInitialX_;
    // Cleared before scrolling, so a layout started from onScroll cannot apply it a second time.
    pendingInitialX_.reset();
    scrollTo(x);
    // scrollTo has already refreshed the fades through didScroll.
    return;
  }
  updateEdgeFades();
}

void ScrollView::setEdgeFades(bool enabled, double fadeWidth) {
  if (fadesEnabled_ == enabled && fadeWidth_ == fadeWidth) return;
  fadesEnabled_ = enabled;
  fadeWidth_ = fadeWidth;
  updateEdgeFades();
}

// An edge fades only while more than half a point of the document lies beyond it. With a clip of
// 400, a document of 1000 and a fade width of 40 the share is 0.1: offset 0 gives (0, 0.1), offset
// 300 (0.1, 0.1) and offset 600 (0.1, 0).
void ScrollView::updateEdgeFades() {
  const double clipW = bounds().width();
  if (!fadesEnabled_ || !document_ || clipW <= 0 || documentWidth_ <= clipW + 0.5) {
    fades_ = {0, 0};
    if (layer()->mask()) layer()->setMask(nullptr);
    return;
  }
  const double end = std::max(0.0, documentWidth_ - clipW) - 0.5;
  // At most half the clip for each edge, so the two ramps cannot overlap.
  const double f = std::clamp(fadeWidth_ / (clipW >= 1 ? clipW : 1.0), 0.0, 0.5);
  const double left = offsetX_ > 0.5 ? f : 0;
  const double right = offsetX_ < end ? f : 0;
  // Most scroll steps change neither the shares nor the size, so the mask is redrawn only when one
  // of them does.
  if (layer()->mask() && fades_ == std::make_pair(left, right) &&
      layer()->mask()->bounds().size() == bounds().size()) {
    return;
  }
  fades_ = {left, right};
  LayerPtr mask = makeEdgeFadeMask(bounds(), left, right);
  layer()->setMask(mask);
}

}  // namespace kit
