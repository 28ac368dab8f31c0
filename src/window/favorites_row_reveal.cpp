/*
 * Shows or hides a row by changing the window's frame in one step and moving an inset over time,
 * which observers and the shadow panel follow. Starting a change first ends the running one, then
 * either applies everything at once or freezes the grid height, sets the starting inset and queues
 * the animation. Every way of stopping goes through the same ending, which sets the target frame,
 * clears the inset and runs the completion. The token, raised for each animated change, lets
 * callbacks queued for an older one recognise that they are stale.
 */
#include "window/favorites_row_reveal.h"

#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"
#include "window/compact_window_frame.h"

#include <algorithm>
#include <cmath>

namespace {

// The window's own frame changes of the reveal are the height code's, not the user's.
void setFrameAdjusting(kit::Window& window, const QRectF& frame) {
  // The old value is put back rather than false, because during a reveal the flag is already true
  // and has to stay so until end.
  bool& adjusting = compactAdjustmentState().isApplyingAutomaticCompactHeight;
  const bool was = std::exchange(adjusting, true);
  window.setFrame(frame, false);
  adjusting = was;
}

}  // namespace

FavoritesRowReveal& FavoritesRowReveal::shared() {
  // The instance is not deleted, so its destructor does not run at program exit.
  static FavoritesRowReveal* instance = new FavoritesRowReveal;
  return *instance;
}

FavoritesRowReveal::FavoritesRowReveal() = default;

FavoritesRowReveal::~FavoritesRowReveal() {
  *alive_ = false;
  if (closeWatch_ && kit::hasBackend()) kit::mainQueue().cancel(*closeWatch_);
}

double FavoritesRowReveal::roundedChange(double requested) { return std::round(requested); }

// A frame at y 100, 500 high, growing by 60 would end at 660; with the visible bottom at 640 it
// keeps its height of 560 and moves up to y 80. A height above the visible one is cut to it, even
// below the minimum.
QRectF FavoritesRowReveal::targetFrameFor(const QRectF& frame, bool showing, double delta, double minimumHeight,
                                          const std::optional<QRectF>& visibleFrame) {
  double height = std::max(showing ? frame.height() + delta : frame.height() - delta, minimumHeight);
  double y = frame.y();  // the top edge stays
  if (visibleFrame && y + height > visibleFrame->bottom()) {
    height = std::min(visibleFrame->height(), height);
    y = visibleFrame->bottom() - height;
  }
  return QRectF(frame.x(), y, frame.width(), height);
}

void FavoritesRowReveal::set(bool active, double inset) {
  if (active == isActive && inset == bottomInset) return;
  isActive = active;
  bottomInset = inset;
  notify();
}

void FavoritesRowReveal::notify() {
  // Iterating over a copy lets an observer register another one without invalidating the loop.
  const auto observers = observers_;
  for (const auto& observer : observers) observer();
}

void FavoritesRowReveal::resize(kit::Window& window, bool showing, bool animated, std::function<void()> apply,
                                double requestedHeight, std::function<void()> completion) {
  // Ending first puts the window at the earlier target, so the frame read below is a resting one,
  // and the earlier completion runs before the new apply.
  end();
  const double delta = roundedChange(requestedHeight);
  const std::optional<kit::ScreenInfo> screen = window.screen();
  const QRectF target = targetFrameFor(window.frame(), showing, delta, window.minSize().height(),
                                       screen ? std::optional(screen->visibleFrame) : std::nullopt);
  // The real change, which the minimum height or the screen can make different from the rounded
  // request.
  const double d = target.height() - window.frame().height();
  const bool animates = animated && window.isVisible() && window.alphaValue() > 0.01 && gridHeight > 1 && std::abs(d) >= 1;
  if (!animates) {
    if (apply) apply();
    setFrameAdjusting(window, target);
    if (completion) completion();
    return;
  }
  const int current = ++token;
  window_ = window.weak_from_this();
  targetFrame = target;
  completion_ = std::move(completion);
  // The grid takes what the row leaves over. With a grid of 400, a request of 59.6 and a real
  // change of 60 it becomes 400.4; if the screen allows only 40 for a row of 60, it becomes 380.
  frozenGridHeight = showing ? std::max(1.0, gridHeight + d - requestedHeight) : gridHeight;
  isShowing = showing;
  // Stays set for the whole reveal and is cleared in end.
  compactAdjustmentState().isApplyingAutomaticCompactHeight = true;
  startClosingWatch();
  // Inset, frame and shadow change in one transaction. A growth by 60 starts with an inset of 60
  // that hides the added height, so the visible glass looks unchanged. The frame comes before the
  // shadow, which is sized from it.
  kit::Transaction::withoutActions([&] {
    if (apply) apply();
    if (d > 0) {
      set(true, d);
      setFrameAdjusting(window, target);
      shadow_.attach(window, std::nullopt, false, 0, d, kCornerRadius);
    } else {
      set(true, 0);
      shadow_.attach(window, std::nullopt, false, 0, 0, kCornerRadius);
    }
  });
  if (window.contentView()) window.contentView()->layoutSubtreeIfNeeded();
  // A growth by 60 runs the inset from 60 to 0, a shrink by 60 from 0 to 60.
  const double from = d > 0 ? d : 0;
  const double to = d > 0 ? 0 : -d;
  std::weak_ptr<bool> alive = alive_;
  // Starting on a later turn of the queue lets the layout of the starting state finish first.
  kit::mainQueue().async([this, alive, current, from, to] {
    if (!alive.lock() || token != current || !isActive) return;
    insetAnimation_.start(kDuration, kit::TimingFunction::easeInEaseOut(), [this, current, from, to](double p) {
      if (token != current || !isActive) return;
      set(true, from + (to - from) * p);
      shadow_.setBottomInset(bottomInset);  // the shadow follows the visible glass
      if (p >= 1) end();
    });
    // A fallback that ends the reveal 0.6 s after the animation starts if its last step has not
    // done so.
    kit::mainQueue().after(kDuration + kEndSlack, [this, alive, current] {
      if (alive.lock() && token == current) end();
    });
  });
}

// Clearing the active state makes a second call return at once, also one made by an observer
// during the ending.
void FavoritesRowReveal::end() {
  if (!isActive) return;
  insetAnimation_.stop();
  if (closeWatch_) kit::mainQueue().cancel(*closeWatch_);
  closeWatch_.reset();
  if (isShowing) gridHeight = frozenGridHeight;
  const std::shared_ptr<kit::Window> window = window_.lock();
  if (window) {
    bool changed = false;
    kit::Transaction::withoutActions([&] {
      set(false, 0);
      // A shrink gets its smaller frame here, in the same transaction that drops the inset to 0,
      // so the visible glass does not jump.
      if (window->frame() != targetFrame) {
        setFrameAdjusting(*window, targetFrame);
        changed = true;
      }
      shadow_.detach(window.get());
    });
    if (changed && window->contentView()) window->contentView()->layoutSubtreeIfNeeded();
    const int current = token;
    std::weak_ptr<bool> alive = alive_;
    kit::mainQueue().async([this, alive, current] {
      if (alive.lock()) settle(current);
    });
  } else {
    shadow_.detach(nullptr);
    kit::Transaction::withoutActions([&] { set(false, 0); });
  }
  compactAdjustmentState().isApplyingAutomaticCompactHeight = false;
  // The completion is taken out before it is called, so it runs once and can itself start another
  // resize.
  if (auto done = std::exchange(completion_, nullptr)) done();
}

void FavoritesRowReveal::reset() {
  // Ending comes first so that a running reveal still reaches its target and runs its completion;
  // the assignments after it notify nobody.
  end();
  isActive = false;
  bottomInset = 0;
  layoutNudge = 0;
  frozenGridHeight = 0;
  gridHeight = 0;
  isShowing = false;
  targetFrame = QRectF();
}

// The nudge and its return take separate turns of the queue, so observers see two distinct values.
// A newer or running reveal cancels the step.
void FavoritesRowReveal::settle(int current) {
  if (token != current || isActive) return;
  // A half-point nudge and back makes the views that froze their layout measure again.
  layoutNudge = 0.5;
  notify();
  std::weak_ptr<bool> alive = alive_;
  kit::mainQueue().async([this, alive, current] {
    if (!alive.lock() || token != current || isActive) return;
    layoutNudge = 0;
    notify();
  });
}

void FavoritesRowReveal::startClosingWatch() {
  if (closeWatch_) kit::mainQueue().cancel(*closeWatch_);
  std::weak_ptr<bool> alive = alive_;
  closeWatch_ = kit::mainQueue().every(1.0 / 60, [this, alive] {
    if (alive.lock()) checkWindowClosing();
  });
}

// Runs 60 times a second during a reveal. A destroyed or hidden window or an active gesture ends
// it; an unset gesture callback counts as no gesture.
void FavoritesRowReveal::checkWindowClosing() {
  const std::shared_ptr<kit::Window> window = window_.lock();
  const bool gesture = isGestureActive && isGestureActive();
  if (window && window->isVisible() && !gesture) return;
  end();
}
