/*
 * Scrolling, layout and a new document height all end in geometryChanged, which works out both
 * feather heights, updates the gradient mask and only then tells the owner. The document is either
 * the stack, measured here at each layout, or a custom view whose height is the last one given to
 * setDocumentHeight. The bottom padding is added to both, so it counts as content for the bottom
 * feather and for scrolling.
 */
#include "settingsui/settings_scroll_view.h"

#include "kit/layer.h"

#include <algorithm>

// Grows point for point with the distance scrolled: an offset of 10 with no inset gives 10, an
// offset of 300 gives the cap of 24, and a negative offset gives 0.
double SettingsScrollView::topFeatherHeight(double offset, double topInset) {
  return std::min(std::max(offset + topInset, 0.0), maximumTopFeather);
}

// What still lies below the visible part, capped: content 1000 high, 100 visible and offset 880
// leave 20, cut to 10; offset 895 leaves 5. Content shorter than the view comes out negative and
// gives 0.
double SettingsScrollView::bottomFeatherHeight(double contentHeight, double bottomInset, double offset, double visibleHeight) {
  return std::min(std::max(contentHeight + bottomInset - offset - visibleHeight, 0.0), bottomFeatherShare * visibleHeight);
}

SettingsScrollView::SettingsScrollView()
    : scroll_(kit::View::make<kit::ScrollView>(kit::ScrollView::Axis::vertical)), stack_(kit::View::make<SettingsStack>()) {
  addSubview(scroll_);
  scroll_->setDocumentView(stack_);
  scroll_->onScroll = [this] { geometryChanged(); };
}

void SettingsScrollView::setDocumentView(kit::ViewPtr document) {
  custom_ = document;
  scroll_->setDocumentView(std::move(document));
  setNeedsLayout();
}

// Takes effect at once and is kept for later layouts. While the stack is the document, the next
// layout replaces it by the measured height.
void SettingsScrollView::setDocumentHeight(double height) {
  customHeight_ = height;
  scroll_->setDocumentHeight(height + bottomPadding_);
  geometryChanged();
}

void SettingsScrollView::setBottomPadding(double padding) {
  bottomPadding_ = padding;
  setNeedsLayout();
}

void SettingsScrollView::setFeathersEnabled(bool enabled) {
  feathers_ = enabled;
  applyMask();
}

// Returns the height the view already has, so the owner must set the frame's height itself.
QSizeF SettingsScrollView::sizeThatFits(double width) const { return QSizeF(width, frame().height()); }

void SettingsScrollView::layout() {
  scroll_->setFrame(bounds());
  if (!custom_) {
    const double height = stack_->sizeThatFits(bounds().width()).height();
    scroll_->setDocumentHeight(height + bottomPadding_);
  } else {
    scroll_->setDocumentHeight(customHeight_ + bottomPadding_);
  }
  scroll_->layoutSubtreeIfNeeded();
  geometryChanged();
}

void SettingsScrollView::geometryChanged() {
  const double visible = bounds().height();
  topFeather_ = topFeatherHeight(scroll_->offsetY(), 0);
  bottomFeather_ = bottomFeatherHeight(scroll_->documentHeight(), 0, scroll_->offsetY(), visible);
  applyMask();
  if (onGeometryChange) onGeometryChange();
}

void SettingsScrollView::applyMask() {
  const double h = bounds().height();
  // Without a feather the mask is removed altogether. The height test also protects the divisions
  // by h below.
  if (!feathers_ || h <= 0 || (topFeather_ <= 0 && bottomFeather_ <= 0)) {
    scroll_->layer()->setMask(nullptr);
    return;
  }
  // Clear to black over the top feather, black, black to clear over the bottom feather.
  kit::LayerGradient gradient;
  const QColor clear(0, 0, 0, 0), black(0, 0, 0, 255);
  // A feather of 0 makes two stops coincide, so its outer colour must be black too, or the edge
  // would start clear. With h 400, top 24 and bottom 40 the stops are 0, 0.06, 0.9 and 1.
  gradient.colors = {topFeather_ > 0 ? clear : black, black, black, bottomFeather_ > 0 ? clear : black};
  gradient.locations = {0, topFeather_ / h, 1 - bottomFeather_ / h, 1};
  // An existing gradient mask is updated in place, since this runs at every scroll step.
  kit::LayerPtr mask = scroll_->layer()->mask();
  if (!mask || !mask->isGradientLayer()) {
    mask = kit::makeGradientLayer(gradient, QStringLiteral("feathers"));
    scroll_->layer()->setMask(mask);
  } else {
    mask->setGradient(gradient);
  }
  mask->setBounds(QRectF(0, 0, bounds().width(), h));
  mask->setPosition(QPointF(bounds().width() / 2, h / 2));
}

bool SettingsScrollView::scrollToIdentity(const QString& identity, Anchor anchor, bool animated) {
  // Frames are looked up below, so pending layout has to be done first.
  layoutSubtreeIfNeeded();
  std::optional<QRectF> rect = locateIdentity ? locateIdentity(identity) : std::nullopt;
  // The locator is asked first even for the stack; the stack's own frames serve only when no
  // custom document has replaced it.
  if (!rect && !custom_) rect = stack_->frameOfIdentity(identity);
  if (!rect) return false;
  const double visible = bounds().height();
  constexpr double kDuration = 0.5;
  const kit::TimingFunction timing = kit::TimingFunction::easeInEaseOut();
  switch (anchor) {
    case Anchor::nearest: scroll_->scrollRectToVisible(rect->top(), rect->height(), animated, kDuration, timing); break;
    case Anchor::top: scroll_->scrollToY(rect->top(), animated, kDuration, timing); break;
    // A child from 500 to 540 in a view 300 high scrolls to 520 - 150 = 370.
    case Anchor::center: scroll_->scrollToY(rect->center().y() - visible / 2, animated, kDuration, timing); break;
    case Anchor::bottom: scroll_->scrollToY(rect->bottom() - visible, animated, kDuration, timing); break;
  }
  geometryChanged();
  return true;
}
