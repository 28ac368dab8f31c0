#include "kit/scroll_view.h"

#include "kit/transaction.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

namespace kit {

ScrollView::ScrollView() { layer()->setMasksToBounds(true); }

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
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, 0);
    if (left > 0) {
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

ScrollView* ScrollView::enclosing(const View& view) {
  for (View* v = view.superview(); v; v = v->superview()) {
    if (auto* scroll = dynamic_cast<ScrollView*>(v)) return scroll;
  }
  return nullptr;
}

double ScrollView::maxOffsetX() const { return std::max(0.0, documentWidth_ - bounds().width()); }

void ScrollView::placeDocument() {
  if (document_) document_->setFrame(QRectF(-offsetX_, 0, documentWidth_, bounds().height()));
}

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

void ScrollView::didScroll() {
  updateEdgeFades();
  if (onScroll) onScroll();
}

double ScrollView::wheelDelta(const Event& event) {
  const double dx = event.scrollingDeltaX;
  const double dy = event.scrollingDeltaY;
  if (std::abs(dy) <= std::abs(dx)) return dx;
  return event.hasPreciseScrollingDeltas ? dy * 2 : dy * 6;
}

bool ScrollView::scrollWheel(const Event& event) {
  // Taken whatever its delta: a wheel on this view never reaches what lies behind it.
  const double delta = wheelDelta(event);
  if (delta != 0 && document_) scrollTo(offsetX_ - delta);
  return true;
}

void ScrollView::layout() {
  offsetX_ = std::clamp(offsetX_, 0.0, maxOffsetX());
  Transaction::withoutActions([this] { placeDocument(); });
  if (pendingInitialX_ && document_ && documentWidth_ > 1 && bounds().width() > 1) {
    const double x = *pendingInitialX_;
    pendingInitialX_.reset();
    scrollTo(x);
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

void ScrollView::updateEdgeFades() {
  const double clipW = bounds().width();
  if (!fadesEnabled_ || !document_ || clipW <= 0 || documentWidth_ <= clipW + 0.5) {
    fades_ = {0, 0};
    if (layer()->mask()) layer()->setMask(nullptr);
    return;
  }
  const double end = std::max(0.0, documentWidth_ - clipW) - 0.5;
  const double f = std::clamp(fadeWidth_ / (clipW >= 1 ? clipW : 1.0), 0.0, 0.5);
  const double left = offsetX_ > 0.5 ? f : 0;
  const double right = offsetX_ < end ? f : 0;
  if (layer()->mask() && fades_ == std::make_pair(left, right) &&
      layer()->mask()->bounds().size() == bounds().size()) {
    return;
  }
  fades_ = {left, right};
  LayerPtr mask = makeEdgeFadeMask(bounds(), left, right);
  layer()->setMask(mask);
}

}  // namespace kit
