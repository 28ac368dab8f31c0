/*
 * Picks the dot colours and draws a row of page dots in two ways; in both, a dot is an inactive
 * circle with a current-coloured circle on top, lit by opacity. The setters of the plain row and
 * of the wrapper store a changed value and call update(), which matches the child views to the
 * count, while layout() places them from the bounds. When enabled, the wrapper feeds a
 * LaunchpadDotsLayer into a LaunchpadDotsView and registers that view with the pager, whose
 * observer also calls update(). When disabled, it passes its values to a PageIndicatorDots. Both
 * rows share one geometry, so dots and tap areas line up.
 */
#include "grid/page_dots.h"

#include "grid/launchpad_pager.h"
#include "grid/page_slide_curve.h"
#include "kit/backend.h"
#include "kit/gesture.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDotSize = 8.0;
constexpr double kDotSpacing = 12.0;
// Distance between the left edges of neighbouring dots: 8 + 12 = 20, so dot 3 starts at x = 60.
constexpr double kDotPitch = kDotSize + kDotSpacing;

QColor withAlpha(const QColor& color, double alpha) {
  QColor c = color;
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

const QColor& whiteAt20() {
  static const QColor color = withAlpha(Qt::white, 0.2);
  return color;
}

const QColor& blackAt50() {
  static const QColor color = withAlpha(Qt::black, 0.5);
  return color;
}

// One plain dot: the inactive circle with the current circle above it.
class PageIndicatorDot : public kit::View {
 public:
  PageIndicatorDot() : kit::View(QRectF(0, 0, kDotSize, kDotSize)), overlay_(kit::Layer::create()) {
    layer()->setCornerRadius(kDotSize / 2);
    overlay_->setFrame(QRectF(0, 0, kDotSize, kDotSize));
    overlay_->setCornerRadius(kDotSize / 2);
    overlay_->setOpacity(0);
    layer()->addSublayer(overlay_);
  }

  // Colours change without actions, so a new fill appears at once and just the overlay's opacity
  // can animate. If the overlay already has the target opacity the call ends there, which leaves a
  // fade that is still running toward it undisturbed.
  void set(bool isCurrent, const PageDotFills& fills, bool animated) {
    kit::Transaction::withoutActions([&] {
      layer()->setBackgroundColor(fills.inactive);
      overlay_->setBackgroundColor(fills.current);
    });
    const double target = isCurrent ? 1.0 : 0.0;
    if (overlay_->opacity() == target) return;
    kit::Transaction::Scope scope;
    if (animated) {
      // The dot that becomes current fades in over 0.25 s while the one left behind takes 0.4 s to
      // fade out, so both are partly lit for a moment.
      kit::Transaction::setAnimationDuration(isCurrent ? 0.25 : 0.4);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    } else {
      kit::Transaction::setDisableActions(true);
    }
    overlay_->setOpacity(target);
  }

  const kit::LayerPtr& overlay() const { return overlay_; }

 private:
  kit::LayerPtr overlay_;
};

// Captures the address of the callback, not a copy, so an onSelect assigned after the dots were
// built is still used. The function object must therefore outlive the gesture; callers pass the
// onSelect member of the view that owns the dots. Whether it is empty is checked at tap time.
std::shared_ptr<kit::TapGesture> tapReporting(int index, const std::function<void(int)>* onSelect) {
  auto tap = std::make_shared<kit::TapGesture>(1);
  tap->onEnded = [index, onSelect](QPointF) {
    if (*onSelect) (*onSelect)(index);
  };
  return tap;
}

}  // namespace

// --- Colours

PageDotFills pageDotFills(const PageDotColorInputs& in) {
  // The launcher style needs both flags and then ignores darkerPageIndicatorDots; its dark case
  // ignores launcherChrome too. With just one of the two flags set, the choice falls through to
  // the white current dot below.
  if (in.compactMode && in.macOSLauncherStyle) {
    if (in.isSystemAppearanceDark) return {withAlpha(Qt::white, 0.25), withAlpha(Qt::white, 0.9)};
    return {withAlpha(Qt::black, 0.12), in.launcherChrome};
  }
  if (in.darkerPageIndicatorDots) return {blackAt50(), Qt::white};
  return {whiteAt20(), Qt::white};
}

PageDotFills pageDotFills(const SettingsManager& settings, const QColor& launcherChrome) {
  PageDotColorInputs in;
  in.compactMode = settings.compactMode();
  in.macOSLauncherStyle = settings.macOSLauncherStyle();
  in.isSystemAppearanceDark = settings.isSystemAppearanceDark();
  in.darkerPageIndicatorDots = settings.darkerPageIndicatorDots();
  // The default argument is an invalid colour, which becomes (60, 60, 67) at alpha 217 of 255,
  // about 85 % opaque.
  in.launcherChrome = launcherChrome.isValid() ? launcherChrome : QColor(60, 60, 67, 217);
  return pageDotFills(in);
}

// --- Layer dots

LaunchpadDotsView::LaunchpadDotsView() = default;

// Rebuilds the layers when the count differs and otherwise keeps them, so a re-render with the
// same count does not cut off a running highlight animation.
void LaunchpadDotsView::configure(int count, const QColor& inactive, const QColor& current) {
  count = std::max(0, count);
  kit::Transaction::withoutActions([&] {
    if (count != static_cast<int>(dots_.size())) {
      for (const Dot& dot : dots_) dot.base->removeFromSuperlayer();
      dots_.clear();
      for (int i = 0; i < count; ++i) {
        Dot dot{kit::Layer::create(QStringLiteral("dot")), kit::Layer::create(QStringLiteral("dotHighlight"))};
        dot.base->addSublayer(dot.highlight);
        layer()->addSublayer(dot.base);
        dots_.push_back(dot);
      }
      // Keeps the old index if it still fits. Index 4 with 3 dots becomes 2; with no dots, min
      // gives -1 and max brings it back to 0.
      currentIndex_ = std::max(0, std::min(currentIndex_, count - 1));
      for (int i = 0; i < count; ++i) dots_[i].highlight->setOpacity(i == currentIndex_ ? 1.0 : 0.0);
      layoutDots();
    }
    // Matching colours alone are not enough to skip the painting: after a rebuild the stored
    // colours still match while the new layers may have no background yet, hence the look at the
    // first dot.
    if (inactiveColor_ == inactive && currentColor_ == current && !dots_.empty() &&
        dots_.front().base->backgroundColor().isValid()) {
      return;
    }
    inactiveColor_ = inactive;
    currentColor_ = current;
    for (const Dot& dot : dots_) {
      dot.base->setBackgroundColor(inactive);
      dot.highlight->setBackgroundColor(current);
    }
  });
}

// Frames are relative to this view's own origin, so the row is centred by whoever places the view.
// configure() calls this after a rebuild because new layers have no frames yet.
void LaunchpadDotsView::layoutDots() {
  kit::Transaction::withoutActions([&] {
    for (size_t i = 0; i < dots_.size(); ++i) {
      dots_[i].base->setFrame(QRectF(kDotPitch * i, 0, kDotSize, kDotSize));
      dots_[i].base->setCornerRadius(kDotSize / 2);
      dots_[i].highlight->setFrame(QRectF(0, 0, kDotSize, kDotSize));
      dots_[i].highlight->setCornerRadius(kDotSize / 2);
    }
  });
}

void LaunchpadDotsView::setCurrentIndex(int index) {
  const QString key = QString::fromLatin1(kHighlightKey);
  // A running highlight animation forces the snap even for an unchanged index, since the opacity
  // on screen may still be somewhere between 0 and 1.
  const bool animating = std::any_of(dots_.begin(), dots_.end(), [&](const Dot& d) { return d.highlight->animation(key); });
  if (index == currentIndex_ && !animating) return;
  currentIndex_ = index;
  kit::Transaction::withoutActions([&] {
    for (size_t i = 0; i < dots_.size(); ++i) {
      dots_[i].highlight->removeAnimation(key);
      dots_[i].highlight->setOpacity(static_cast<int>(i) == index ? 1.0 : 0.0);
    }
  });
}

// Gives each highlight its final opacity at once and lays an animation over it for the way there.
// When the animation ends or is removed, the layer is already in the right state.
void LaunchpadDotsView::animateHighlight(int index, double beginTime, bool immediately) {
  currentIndex_ = index;
  const QString key = QString::fromLatin1(kHighlightKey);
  kit::Transaction::withoutActions([&] {
    for (size_t i = 0; i < dots_.size(); ++i) {
      const kit::LayerPtr& highlight = dots_[i].highlight;
      const double target = static_cast<int>(i) == index ? 1.0 : 0.0;
      // Read before the old animation is removed, because the opacity on screen is lost with it. A
      // highlight caught at 0.6 on its way to 1 and now sent to 0 starts from 0.6 instead of
      // jumping.
      const double from = highlight->presentation().opacity;
      highlight->removeAnimation(key);
      highlight->setOpacity(target);
      // Dots that already show their target need no animation: moving from page 1 to page 2 at
      // rest animates just those two.
      if (std::fabs(from - target) <= 0.001) continue;
      kit::BasicAnimation animation(QStringLiteral("opacity"));
      animation.from = from;
      animation.to = target;
      animation.duration = PageSlideCurve::kDuration;
      animation.timingFunction = PageSlideCurve::timingFunction();
      if (!immediately) {
        animation.beginTime = beginTime;
        // Until beginTime the layer would otherwise show the opacity set above, which is already
        // the target, and then jump back to the start value.
        animation.fillMode = kit::FillMode::Backwards;
      }
      highlight->addAnimation(animation, key);
    }
  });
}

std::shared_ptr<LaunchpadDotsView> LaunchpadDotsLayer::makeView() const {
  auto view = std::make_shared<LaunchpadDotsView>();
  update(view);
  return view;
}

void LaunchpadDotsLayer::update(const std::shared_ptr<LaunchpadDotsView>& view) const {
  view->configure(count, inactive, current);
  // Compares with the index last given, not with the one shown. A re-render that repeats the same
  // index thus leaves alone a highlight that animateHighlight() has moved elsewhere in the
  // meantime.
  if (view->lastGivenIndex() != index) {
    view->setLastGivenIndex(index);
    view->setCurrentIndex(index);
  }
  if (pager) pager->registerDotsView(view);
}

// --- Plain dots

PageIndicatorDots::PageIndicatorDots() = default;

// Three dots need 3 * 8 + 2 * 12 = 48 and one dot needs 8. Zero or a negative count gives 0, as
// both terms are clamped.
double PageIndicatorDots::rowWidth(int count) {
  return kDotSize * std::max(0, count) + kDotSpacing * std::max(count - 1, 0);
}

void PageIndicatorDots::setCount(int count) {
  count = std::max(0, count);
  if (count == count_) return;
  count_ = count;
  update();
}

void PageIndicatorDots::setCurrentIndex(int index) {
  if (index == currentIndex_) return;
  currentIndex_ = index;
  update();
}

void PageIndicatorDots::setFills(const PageDotFills& fills) {
  if (fills == fills_) return;
  fills_ = fills;
  update();
}

// Adds and removes views at the end of the row, so view i keeps standing for index i and the index
// captured by its tap gesture stays right.
void PageIndicatorDots::update() {
  while (static_cast<int>(dotViews_.size()) > count_) {
    dotViews_.back()->removeFromSuperview();
    dotViews_.pop_back();
  }
  while (static_cast<int>(dotViews_.size()) < count_) {
    auto dot = std::make_shared<PageIndicatorDot>();
    // The size before the push is the index of the new dot.
    dot->addGestureRecognizer(tapReporting(static_cast<int>(dotViews_.size()), &onSelect));
    addSubview(dot);
    dotViews_.push_back(dot);
  }
  // A dot that appears takes its state at once; only changes of the current dot animate.
  const bool animated = shownIndex_.has_value();
  for (size_t i = 0; i < dotViews_.size(); ++i) {
    static_cast<PageIndicatorDot&>(*dotViews_[i]).set(static_cast<int>(i) == currentIndex_, fills_, animated);
  }
  shownIndex_ = currentIndex_;
  setNeedsLayout();
}

void PageIndicatorDots::layout() {
  // With bounds 100 wide and 3 dots, x0 is (100 - 48) / 2 = 26 and the dots start at 26, 46 and
  // 66.
  const double x0 = (bounds().width() - rowWidth(count_)) / 2.0;
  const double y = (bounds().height() - kDotSize) / 2.0;
  for (size_t i = 0; i < dotViews_.size(); ++i) dotViews_[i]->setFrame(QRectF(x0 + kDotPitch * i, y, kDotSize, kDotSize));
}

// --- The wrapper

LaunchpadPageIndicatorDots::LaunchpadPageIndicatorDots(LaunchpadPager& pager) : pager_(pager) {
  // The callback captures `this`, so the destructor has to remove it. The pager is held by
  // reference and must outlive this view.
  observer_ = pager_.observe([this] { update(); });
}

LaunchpadPageIndicatorDots::~LaunchpadPageIndicatorDots() { pager_.removeObserver(observer_); }

void LaunchpadPageIndicatorDots::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  update();
}

void LaunchpadPageIndicatorDots::setCount(int count) {
  count = std::max(0, count);
  if (count == count_) return;
  count_ = count;
  update();
}

void LaunchpadPageIndicatorDots::setCurrentIndex(int index) {
  if (index == currentIndex_) return;
  currentIndex_ = index;
  update();
}

void LaunchpadPageIndicatorDots::setFills(const PageDotFills& fills) {
  if (fills == fills_) return;
  fills_ = fills;
  update();
}

int LaunchpadPageIndicatorDots::shownIndex() const { return pager_.slideTarget().value_or(currentIndex_); }

QRectF LaunchpadPageIndicatorDots::stackFrame() const {
  const double width = PageIndicatorDots::rowWidth(count_);
  return QRectF((bounds().width() - width) / 2.0, (bounds().height() - kDotSize) / 2.0, width, kDotSize);
}

// Leaves one presentation in place: each branch detaches and drops the views of the other before
// it builds or updates its own. Toggling therefore creates new views.
void LaunchpadPageIndicatorDots::update() {
  if (!enabled_) {
    if (layerDots_) layerDots_->removeFromSuperview();
    layerDots_.reset();
    for (const auto& area : tapAreas_) area->removeFromSuperview();
    tapAreas_.clear();
    if (!plainDots_) {
      plainDots_ = std::make_shared<PageIndicatorDots>();
      // Looks up the wrapper's onSelect at tap time, so one assigned after the plain row was built
      // is still called.
      plainDots_->onSelect = [this](int i) {
        if (onSelect) onSelect(i);
      };
      addSubview(plainDots_);
    }
    plainDots_->setFills(fills_);
    plainDots_->setCount(count_);
    plainDots_->setCurrentIndex(currentIndex_);
    setNeedsLayout();
    return;
  }
  if (plainDots_) plainDots_->removeFromSuperview();
  plainDots_.reset();
  const LaunchpadDotsLayer binding{&pager_, count_, shownIndex(), fills_.inactive, fills_.current};
  if (!layerDots_) {
    layerDots_ = binding.makeView();
    addSubview(layerDots_);
  } else {
    binding.update(layerDots_);
  }
  // The layer dots answer no hit test, so these views take the taps. They too grow and shrink at
  // the end, which keeps area i reporting i.
  while (static_cast<int>(tapAreas_.size()) > count_) {
    tapAreas_.back()->removeFromSuperview();
    tapAreas_.pop_back();
  }
  while (static_cast<int>(tapAreas_.size()) < count_) {
    auto area = std::make_shared<kit::View>(QRectF(0, 0, kDotSize, kDotSize));
    area->addGestureRecognizer(tapReporting(static_cast<int>(tapAreas_.size()), &onSelect));
    addSubview(area);
    tapAreas_.push_back(area);
  }
  setNeedsLayout();
}

void LaunchpadPageIndicatorDots::layout() {
  const QRectF stack = stackFrame();
  if (layerDots_) layerDots_->setFrame(stack);
  // The frame is exactly as wide as the row, so the centring inside PageIndicatorDots adds no
  // offset of its own.
  if (plainDots_) plainDots_->setFrame(stack);
  for (size_t i = 0; i < tapAreas_.size(); ++i) {
    tapAreas_[i]->setFrame(QRectF(stack.x() + kDotPitch * i, stack.y(), kDotSize, kDotSize));
  }
}

// --- Fade host

PageDotsFadeView::PageDotsFadeView(kit::ViewPtr content) : content_(std::move(content)) {
  if (content_) addSubview(content_);
}

void PageDotsFadeView::layout() {
  if (content_ && content_->frame() != bounds()) content_->setFrame(bounds());
}

void PageDotsFadeView::setHidden(bool hidden) {
  const double target = hidden ? 0.0 : 1.0;
  // During a fade the layer's own opacity is already 1. setHidden(false) then returns and lets the
  // fade finish, while setHidden(true) goes on to remove the animation and hide the row at once.
  if (layer()->opacity() == target) return;
  kit::Transaction::withoutActions([&] {
    layer()->removeAnimation(QString::fromLatin1(kFadeKey));
    layer()->setOpacity(target);
  });
}

void PageDotsFadeView::fadeIn() {
  // Starts from the fully hidden state alone, so a second call during or after a fade does not
  // restart it.
  if (layer()->opacity() != 0.0) return;
  kit::Transaction::withoutActions([&] {
    kit::BasicAnimation animation(QStringLiteral("opacity"));
    animation.from = 0.0;
    animation.to = 1.0;
    animation.duration = 0.2;
    animation.timingFunction = kit::TimingFunction(0, 0, 0.58, 1);
    // The animation merely covers this value for 0.2 s; without it the row would vanish again when
    // the fade ends.
    layer()->setOpacity(1.0);
    layer()->addAnimation(animation, QString::fromLatin1(kFadeKey));
  });
}
