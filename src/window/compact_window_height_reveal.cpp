/*
 * Animates a height change with a single resize up front: the window takes the union of its start
 * and target frames, and a mask on the content layer shows only the moving part. animate records
 * the geometry and a pending finish, installMask enlarges the window behind the mask, awaitFrame
 * waits until the platform shows that frame, and animateMask moves the mask, the content and the
 * shadow together. finish then gives the window its target frame and removes the mask. A token
 * drops callbacks of an interrupted change, whose pending finish must run before the next one
 * begins.
 */
#include "window/compact_window_height_reveal.h"

#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"
#include "window/compact_window_frame.h"
#include "window/compact_window_height_animation.h"

#include <algorithm>
#include <cmath>

// The numbers of one change: S the start frame, T the target, U their union (what the window is
// while the change runs), G and Gt how far below U's top S and T begin.
struct CompactWindowHeightReveal::Geometry {
  QRectF start, target, united;
  double g = 0, gt = 0;
  bool topMoves = false;
  double radius = 16;
  double duration = 0.3;
  bool shadowFirst = false;
};

// Waits, on the window's display link, until the platform shows `expected` or the deadline passes.
struct CompactWindowHeightReveal::FrameWatch {
  std::unique_ptr<kit::DisplayLink> link;
  std::weak_ptr<kit::Window> window;
  QRectF expected;
  double deadline = 0;
  std::function<void()> completion;

  // Only the vertical position and the height are compared, within a point. A window without a
  // confirmed frame counts as not settled, which leaves the deadline to end the wait.
  bool settled() const {
    const auto held = window.lock();
    if (!held || !held->confirmedFrame()) return false;
    const QRectF shown = *held->confirmedFrame();
    return std::abs(shown.y() - expected.y()) <= 1 && std::abs(shown.height() - expected.height()) <= 1;
  }
};

namespace {

QRectF rounded(const QRectF& r) {
  return QRectF(std::round(r.x()), std::round(r.y()), std::round(r.width()), std::round(r.height()));
}

// The mask's rectangle: `height` of the union's width, `offset` below its top, anchored at its
// top left so that its frame is its position and bounds.
void placeMask(kit::Layer& mask, double width, double offset, double height) {
  mask.setAnchorPoint(QPointF(0, 0));
  mask.setBounds(QRectF(0, 0, width, height));
  mask.setPosition(QPointF(0, offset));
}

}  // namespace

CompactWindowHeightReveal& CompactWindowHeightReveal::shared() {
  static CompactWindowHeightReveal* reveal = new CompactWindowHeightReveal;
  return *reveal;
}

CompactWindowHeightReveal::CompactWindowHeightReveal() : mask_(kit::Layer::create(QStringLiteral("reveal mask"))) {
  mask_->setBackgroundColor(Qt::black);
}

CompactWindowHeightReveal::~CompactWindowHeightReveal() { alive_.reset(); }

std::optional<QRectF> CompactWindowHeightReveal::visibleFrame(const kit::Window& window) const {
  if (!pendingFinish_) return std::nullopt;
  const auto masked = maskedLayer_.lock();
  if (!masked || masked->mask() != mask_) return std::nullopt;
  // The presentation values are those on screen in mid-animation; the layer's own values already
  // stand at the end of the change.
  const kit::LayerValues shown = mask_->presentation();
  const double height = shown.bounds.height();
  if (height <= 1) return std::nullopt;
  const double top = shown.position.y() - shown.anchorPoint.y() * height;
  const QRectF f = window.frame();
  return rounded(QRectF(f.x(), f.y() + top, f.width(), height));
}

void CompactWindowHeightReveal::runPendingFinish() {
  if (!pendingFinish_) return;
  // The callback is taken out before it is called, so it runs once, and a new change started from
  // inside it can store its own finish.
  auto finish = std::exchange(pendingFinish_, nullptr);
  finish();
}

void CompactWindowHeightReveal::animate(kit::Window& window, const QRectF& target, double duration,
                                        std::function<void()> completion) {
  // Must be read before the pending finish runs, because that removes the mask from which the
  // visible frame is worked out.
  const std::optional<QRectF> shown = visibleFrame(window);
  runPendingFinish();
  // A change that interrupts another starts from what that one visibly reached.
  if (shown && (std::abs(shown->height() - window.frame().height()) > 0.5 ||
                std::abs(shown->y() - window.frame().y()) > 0.5)) {
    window.setFrame(*shown, false);
  }
  const QRectF s = window.frame();
  kit::View* content = window.contentView();
  if (!content || !content->layer()) {
    // Without a layer there is nothing to mask, so the window goes straight to the target and the
    // completion still runs.
    window.setFrame(target, true);
    if (completion) completion();
    return;
  }
  const int token = ++token_;
  Geometry g;
  g.start = s;
  g.target = target;
  const double top = std::min(s.top(), target.top());
  const double bottom = std::max(s.bottom(), target.bottom());
  // A start from y 300 to 500 and a target from 200 to 600 give a union from 200 to 600, with the
  // start 100 below its top and the target 0.
  g.united = QRectF(target.x(), top, target.width(), bottom - top);
  g.g = s.top() - top;
  g.gt = target.top() - top;
  g.topMoves = g.g > 0.5 || g.gt > 0.5;
  g.radius = cornerRadius ? cornerRadius() : 16;
  g.duration = duration;
  // What the window's frame has beyond its content. A window of 632 with content of 604 has 28, so
  // a change to 400 freezes the content at 604 and settles it at 372.
  const double chrome = s.height() - content->bounds().height();
  CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  heights.freezeWindow = &window;
  heights.setContentHeights(std::max(s.height(), target.height()) - chrome, target.height() - chrome);
  shadow_.isTitled = window.styleMask() & kit::WindowStyle::titled;
  g.shadowFirst = target.height() > s.height() && &window == compactAdjustmentState().collapsedCompactWindow;

  const std::weak_ptr<kit::Window> weak = window.weak_from_this();
  // The completion runs even when the window is gone, so the caller can close its step; finish
  // itself copes with a missing window.
  pendingFinish_ = [this, alive = std::weak_ptr<bool>(alive_), weak, target, completion = std::move(completion)] {
    if (!alive.expired()) finish(weak, target);
    if (completion) completion();
  };
  const auto step = [this, alive = std::weak_ptr<bool>(alive_), weak, token, g] {
    // The step may run a turn later, when another change has taken over or this one has been
    // finished.
    if (alive.expired() || token != token_ || !pendingFinish_) return;
    const auto held = weak.lock();
    if (!held) {
      runPendingFinish();
      return;
    }
    // Read before installMask, which sets the union frame itself. A window that already had that
    // frame needs no wait.
    const bool alreadyUnited = held->frame() == g.united;
    installMask(*held, g);
    if (alreadyUnited) animateMask(weak, token, g);
    else awaitFrame(*held, g.united, [this, weak, token, g] { animateMask(weak, token, g); });
  };
  if (g.shadowFirst) {
    shadow_.attach(window, g.united, true, g.g, g.united.bottom() - s.bottom(), g.radius);
    kit::mainQueue().async(step);
  } else {
    step();
  }
}

void CompactWindowHeightReveal::installMask(kit::Window& window, const Geometry& g) {
  kit::Transaction::withoutActions([&] {
    // Resizing, layout and mask belong to one transaction without implicit animations, so the
    // larger window does not show before its mask covers the added area.
    if (window.frame() != g.united) {
      window.setFrame(g.united, true);
      if (kit::View* content = window.contentView()) content->layoutSubtreeIfNeeded();
    }
    kit::View* content = window.contentView();
    if (!content || !content->layer()) return;
    kit::Layer& root = *content->layer();
    // The content stays where it was on screen while the window's top moved up.
    if (g.topMoves) root.setSublayerTransform(QTransform::fromTranslate(0, g.g));
    mask_->removeAllAnimations();
    // The mask begins exactly over the start frame, so the visible part stays the same when the
    // window grows to the union.
    placeMask(*mask_, g.united.width(), g.g, std::clamp(g.start.height(), 1.0, g.united.height()));
    mask_->setCornerRadius(g.radius);
    root.setMask(mask_);
    maskedLayer_ = content->layer();
    if (g.shadowFirst) {
      shadow_.setShadowVisible(window);
    } else {
      window.setHasShadow(false);
      shadow_.attach(window, std::nullopt, false, g.g, g.united.bottom() - g.start.bottom(), g.radius);
    }
  });
}

void CompactWindowHeightReveal::awaitFrame(kit::Window& window, const QRectF& frame, std::function<void()> then) {
  auto watch = std::make_shared<FrameWatch>();
  watch->window = window.weak_from_this();
  watch->expected = frame;
  // The limit keeps a platform that does not confirm the frame from holding up the animation and,
  // with it, the finish.
  watch->deadline = kit::clock().mediaTime() + kFrameWaitLimit;
  watch->completion = std::move(then);
  const auto screen = window.screen();
  if (watch->settled() || !screen) {
    watch->completion();
    return;
  }
  watches_.push_back(watch);
  // The watch owns the link and the link owns this callback, so a strong reference here would keep
  // both alive in a cycle.
  const std::weak_ptr<FrameWatch> weakWatch = watch;
  watch->link = kit::DisplayLink::forScreen(*screen, [this, alive = std::weak_ptr<bool>(alive_), weakWatch](
                                                         const kit::DisplayLink::Frame&) {
    const auto w = weakWatch.lock();
    if (alive.expired() || !w) return;
    // A closed window also ends the wait; animateMask then finds it gone and runs the pending
    // finish.
    if (!w->settled() && !w->window.expired() && kit::clock().mediaTime() < w->deadline) return;
    w->link->stop();
    std::erase(watches_, w);
    // The link goes when the last reference does, after this callback has returned.
    kit::mainQueue().async([w] {});
    w->completion();
  });
  watch->link->start();
}

void CompactWindowHeightReveal::animateMask(const std::weak_ptr<kit::Window>& window, int token, const Geometry& g) {
  if (token != token_ || !pendingFinish_) return;
  const auto held = window.lock();
  if (!held) {
    runPendingFinish();
    return;
  }
  const kit::TimingFunction timing = kit::TimingFunction::easeInEaseOut();
  const auto animation = [&](const QString& keyPath, kit::AnimationValue from, kit::AnimationValue to) {
    kit::BasicAnimation a(keyPath);
    a.from = std::move(from);
    a.to = std::move(to);
    a.duration = g.duration;
    a.timingFunction = timing;
    return a;
  };
  kit::Transaction::begin();
  kit::Transaction::setDisableActions(true);
  kit::Transaction::setCompletionBlock([this, alive = std::weak_ptr<bool>(alive_), token] {
    if (!alive.expired() && token == token_) runPendingFinish();
  });
  const double ht = std::clamp(g.target.height(), 1.0, g.united.height());
  // Taken before placeMask below overwrites the mask's values, so the animation starts from what
  // is on screen.
  const kit::LayerValues now = mask_->presentation();
  mask_->addAnimation(animation(QStringLiteral("bounds"), now.bounds, QRectF(0, 0, g.united.width(), ht)),
                      kAnimationKey + QStringLiteral(".bounds"));
  mask_->addAnimation(animation(QStringLiteral("position"), now.position, QPointF(0, g.gt)),
                      kAnimationKey + QStringLiteral(".position"));
  // The layer gets its end values now; the animations only cover them while they run, and the mask
  // does not jump back when they are removed.
  placeMask(*mask_, g.united.width(), g.gt, ht);
  if (g.topMoves) {
    if (kit::View* content = held->contentView(); content && content->layer()) {
      kit::Layer& root = *content->layer();
      root.addAnimation(animation(QStringLiteral("sublayerTransform"), QTransform::fromTranslate(0, g.g),
                                  QTransform::fromTranslate(0, g.gt)),
                        kAnimationKey);
      // The content shift follows the mask's top from the start offset to the target offset, with
      // the same duration and timing, so the two stay aligned.
      root.setSublayerTransform(QTransform::fromTranslate(0, g.gt));
    }
  }
  shadow_.animate(g.gt, g.united.bottom() - g.target.bottom(), g.duration, timing);
  kit::Transaction::commit();
}

void CompactWindowHeightReveal::finish(const std::weak_ptr<kit::Window>& window, const QRectF& target) {
  const auto held = window.lock();
  kit::Transaction::withoutActions([&] {
    // The window leaves the union for the target in the same transaction that removes the mask, so
    // the larger frame is not seen uncovered.
    if (held && held->frame() != target) held->setFrame(target, false);
    mask_->removeAllAnimations();
    if (const auto masked = maskedLayer_.lock()) {
      masked->removeAnimation(kAnimationKey);
      masked->setSublayerTransform(QTransform());
      // Another mask may have been put on the layer meanwhile; only this object's own is removed.
      if (masked->mask() == mask_) masked->setMask(nullptr);
    }
    maskedLayer_.reset();
    // The content is released before the layout below, so the views are laid out for the final
    // height.
    CompactWindowHeightAnimation::shared().setContentHeights(std::nullopt, std::nullopt);
    if (held && held->contentView()) held->contentView()->layoutSubtreeIfNeeded();
  });
  if (held) held->setHasShadow(true);
  shadow_.detach(held.get());
  // Waits still open belong to the change that ends here; stopping their links keeps them from
  // calling back.
  for (const auto& watch : std::exchange(watches_, {})) {
    if (watch->link) watch->link->stop();
  }
}
