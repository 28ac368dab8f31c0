/*
 * Delays queued appearance actions until frames arrive steadily and the catalogue is loaded, or a
 * deadline passes. The first held request starts a display link and a fallback timer; requests
 * made meanwhile join the same queue. Each tick updates a count of on-time frames, and whichever
 * of tick or timer ends the wait calls release(), which records the window as opened and runs the
 * queue. Closures handed to the link and the main queue check a weak token before they touch the
 * gate.
 */
#include "app/launch_presentation_gate.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
constexpr double kDeadline = 1.0;
// The timer fires at 1.1 s, so a working display link gets to apply the deadline first.
constexpr double kFallbackExtra = 0.1;
// A gap of up to 2.5 frames counts as on time: at 60 Hz that is about 41.7 ms.
constexpr double kOnTimeFactor = 2.5;
constexpr double kShortestFrame = 1.0 / 240.0;
constexpr int kOnTimeTicksNeeded = 3;
}  // namespace

LaunchPresentationGate& LaunchPresentationGate::shared() {
  // Created on first use and not deleted, so queued closures can still reach it while the program
  // exits.
  static LaunchPresentationGate* gate = new LaunchPresentationGate(
      {[] { return AppManager::shared().hasCompletedInitialAppLoad(); },
       [](const QString& line) { LogManager::shared().log(line); }});
  return *gate;
}

LaunchPresentationGate::LaunchPresentationGate(Dependencies dependencies) : deps_(std::move(dependencies)) {}

LaunchPresentationGate::~LaunchPresentationGate() = default;

// Weak references keep a new window at a reused address from being taken for a destroyed one that
// had opened there.
bool LaunchPresentationGate::hasOpened(const kit::Window* window) const {
  return std::any_of(openedWindows_.begin(), openedWindows_.end(),
                     [window](const std::weak_ptr<kit::Window>& w) { return w.lock().get() == window; });
}

void LaunchPresentationGate::holdFirstAppearance(kit::Window* window, std::function<void()> action) {
  Q_ASSERT(kit::mainQueue().isMainThread());
  if (!window || hasOpened(window)) {
    action();
    return;
  }
  pending_.push_back(std::move(action));
  if (waiting_) return;  // the running wait releases it

  waiting_ = true;
  waitingWindow_ = window->weak_from_this();
  requestTime_ = kit::clock().mediaTime();
  deadline_ = requestTime_ + kDeadline;
  lastCallbackTime_.reset();
  onTimeCallbacks_ = 0;

  // A window without a screen delivers no ticks; the fallback below releases it.
  if (const auto screen = window->screen()) {
    std::weak_ptr<bool> alive = alive_;
    displayLink_ = kit::DisplayLink::forScreen(*screen, [this, alive](const kit::DisplayLink::Frame& frame) {
      if (!alive.expired()) displayLinkDidFire(frame.duration());
    });
    displayLink_->start();
  }

  std::weak_ptr<bool> alive = alive_;
  // The start time identifies the wait, so a timer left over from a wait that has ended does not
  // release a later one.
  const double thisWait = requestTime_;
  kit::mainQueue().after(kDeadline + kFallbackExtra, [this, alive, thisWait] {
    if (alive.expired()) return;
    if (waiting_ && requestTime_ == thisWait) release(QStringLiteral("deadline timer"));
  });
}

void LaunchPresentationGate::afterFirstAppearance(std::function<void()> action) {
  if (hasReleased_) {
    action();
  } else {
    afterFirstAppearance_.push_back(std::move(action));
  }
}

void LaunchPresentationGate::displayLinkDidFire(double frameDuration) {
  if (!waiting_) return;
  const double now = kit::clock().mediaTime();
  // The first tick has no predecessor to measure from, so three on-time gaps take at least four
  // ticks. One late tick starts the count again.
  if (!lastCallbackTime_) {
    onTimeCallbacks_ = 0;
  } else if (now - *lastCallbackTime_ <= kOnTimeFactor * std::max(frameDuration, kShortestFrame)) {
    ++onTimeCallbacks_;
  } else {
    onTimeCallbacks_ = 0;
  }
  lastCallbackTime_ = now;
  if (now >= deadline_) {
    release(QStringLiteral("deadline"));
    return;
  }
  if (onTimeCallbacks_ >= kOnTimeTicksNeeded && deps_.catalogueHasLoaded && deps_.catalogueHasLoaded()) {
    release(QStringLiteral("ready"));
  }
}

void LaunchPresentationGate::release(const QString& reason) {
  if (displayLink_) {
    displayLink_->stop();
    // Releasing may happen inside the link's own callback: let it go on a later turn.
    std::shared_ptr<kit::DisplayLink> finished(std::move(displayLink_));
    kit::mainQueue().async([finished] {});
  }
  // Cleared before the actions run, so an action may hold another window and begin a new wait.
  waiting_ = false;
  std::erase_if(openedWindows_, [](const std::weak_ptr<kit::Window>& w) { return w.expired(); });
  if (!waitingWindow_.expired()) openedWindows_.push_back(waitingWindow_);
  waitingWindow_.reset();
  const auto held = static_cast<qint64>((kit::clock().mediaTime() - requestTime_) * 1000.0);
  if (deps_.log) {
    deps_.log(QStringLiteral("LaunchPresentationGate: first appearance starts (%1, held %2 ms)").arg(reason).arg(held));
  }
  // Moved out first: an action that calls holdFirstAppearance() adds to the emptied queue, not to
  // the list being run.
  auto actions = std::move(pending_);
  pending_.clear();
  if (!hasReleased_) {
    hasReleased_ = true;
    std::move(afterFirstAppearance_.begin(), afterFirstAppearance_.end(), std::back_inserter(actions));
    afterFirstAppearance_.clear();
  }
  for (auto& action : actions) action();
}
