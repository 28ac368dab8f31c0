/*
 * Changes the launcher style behind a fade: the window goes transparent, the setting is stored, a
 * waiter watches display frames until they come regularly, and the window fades back in. Each
 * stage starts the next through a completion, and windows are held weakly between stages. If the
 * window disappears, the remaining steps still run without it, so the callback is called and the
 * in-progress flag is cleared. That flag is set before the fade-out and stays set until the
 * fade-in has ended, which keeps a second switch from starting in between.
 */
#include "listview/launcher_window_fade.h"

#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/gesture_landing_curve.h"
#include "window/window_alpha_animator.h"

#include <algorithm>
#include <cmath>

// --- MainThreadSettleWaiter

MainThreadSettleWaiter::MainThreadSettleWaiter() : start(kit::clock().mediaTime()) {}
MainThreadSettleWaiter::~MainThreadSettleWaiter() = default;

std::shared_ptr<MainThreadSettleWaiter>& MainThreadSettleWaiter::current() {
  static std::shared_ptr<MainThreadSettleWaiter> waiter;
  return waiter;
}

// A frame is on time when the gap since the last one is within 1.5 frame intervals, but never less
// than 20 ms: 25 ms at 60 Hz, and 20 ms at 120 Hz, where 1.5 intervals would be 12.5 ms.
void MainThreadSettleWaiter::frame(double now, const kit::DisplayLink::Frame& f) {
  if (isFinished()) return;
  const double tolerance = std::max(1.5 * (f.targetTimestamp - f.timestamp), kSmallestTolerance);
  if (lastFrame > 0 && now - lastFrame <= tolerance) {
    ++onTime;
    lastFrame = now;
    if (onTime >= kOnTimeFrames) {
      finish();
      return;
    }
  } else {
    // The first frame has no predecessor and also lands here. A late frame starts the count again
    // and serves as the reference for the next, so the on-time frames must be consecutive.
    onTime = 0;
    lastFrame = now;
  }
  if (now - start > kLongestWait) finish();
}

void MainThreadSettleWaiter::finish() {
  // Keeps itself alive through its completion.
  const auto keep = shared_from_this();
  if (link) {
    link->stop();
    link.reset();
  }
  // The completion is moved out before it is called, so a second finish(), such as the one from
  // the safety net, finds nothing to run.
  std::function<void()> done = std::move(completion);
  completion = nullptr;
  if (done) done();
  // The completion may have begun another wait, so the slot is cleared only if it still holds this
  // waiter.
  if (current().get() == this) current().reset();
}

// --- LauncherWindowFade

namespace LauncherWindowFade {

Fader Fader::shared() { return {WindowFadeState::shared(), WindowAlphaAnimator::shared()}; }

double fadeDuration(double from, double to) {
  const GestureLandingCurve curve = GestureLandingCurve::exit(0, from, to);
  return curve.end - curve.start;
}

// The completion runs after the fade even if the window has gone by then, because callers clear
// their in-progress flag in it. The fader's references are captured, so its state and animator
// must outlive the fade.
void animateAlpha(kit::Window& window, double from, double to, std::function<void()> completion, Fader fader) {
  const double now = kit::clock().mediaTime();
  const GestureLandingCurve curve = GestureLandingCurve::exit(now, from, to);
  const double duration = curve.end - curve.start;
  std::weak_ptr<kit::Window> weak = window.weak_from_this();
  if (fader.animator.start(window, curve, false)) {
    // The extra 0.02 s lets the animator reach the end of its curve before the end value is set.
    kit::mainQueue().after(duration + 0.02, [weak, to, completion = std::move(completion), fader] {
      // Ends the job at the end value whether or not its window still exists.
      fader.animator.set(to, false);
      if (const auto w = weak.lock()) w->setAlphaValue(to);
      if (completion) completion();
    });
    return;
  }
  // The animator refused: the main thread moves the alpha evenly over the same duration.
  auto timer = std::make_shared<kit::TimerId>(0);
  *timer = kit::mainQueue().every(1.0 / 60, [weak, from, to, now, duration, timer] {
    const auto w = weak.lock();
    // A duration of 0 counts as finished, which avoids dividing by it. Halfway through a fade from
    // 1 to 0, t is 0.5 and so is the alpha.
    const double t = duration > 0 ? std::clamp((kit::clock().mediaTime() - now) / duration, 0.0, 1.0) : 1.0;
    if (w && t < 1) w->setAlphaValue(from + (to - from) * t);
    if (!w || t >= 1) kit::mainQueue().cancel(*timer);
  });
  // Sets the exact end value, which the ticks leave out, and stops a timer that has not yet seen t
  // reach 1.
  kit::mainQueue().after(duration, [weak, to, timer, completion = std::move(completion)] {
    kit::mainQueue().cancel(*timer);
    if (const auto w = weak.lock()) w->setAlphaValue(to);
    if (completion) completion();
  });
}

void applyStyleChange(SettingsManager& settings, bool newValue, kit::Window& window,
                      std::function<void()> switchCallback, std::weak_ptr<kit::Window> previousKey, Fader fader) {
  settings.setMacOSLauncherStyle(newValue);
  std::weak_ptr<kit::Window> weak = window.weak_from_this();
  waitForMainThreadToSettle(window, [weak, switchCallback = std::move(switchCallback), previousKey, fader]() mutable {
    if (const auto w = weak.lock()) {
      revealAfterStyleChange(std::move(switchCallback), *w, previousKey, fader);
    } else {
      // With no window left to reveal, the callback still runs and the flag is cleared here;
      // otherwise every later switch would be refused.
      if (switchCallback) switchCallback();
      fader.state.launcherStyleSwitchInProgress = false;
    }
  });
}

void revealAfterStyleChange(std::function<void()> switchCallback, kit::Window& window,
                            std::weak_ptr<kit::Window> previousKey, Fader fader) {
  // Runs while the window is still transparent, so what the callback changes is not seen until the
  // fade-in.
  if (switchCallback) switchCallback();
  // A switch made from the settings window gives that window the focus back.
  if (const auto key = previousKey.lock(); key && key.get() != &window && key->isVisible()) {
    key->makeKeyAndOrderFront();
  }
  animateAlpha(window, 0, 1, [fader] { fader.state.launcherStyleSwitchInProgress = false; }, fader);
}

void waitForMainThreadToSettle(kit::Window& window, std::function<void()> done) {
  auto waiter = std::make_shared<MainThreadSettleWaiter>();
  // Set before the link starts, since a waiter with neither link nor completion counts as
  // finished.
  waiter->completion = std::move(done);
  MainThreadSettleWaiter::current() = waiter;
  std::weak_ptr<MainThreadSettleWaiter> weak = waiter;
  if (const auto screen = window.screen()) {
    // The waiter owns the link, so the link's callback holds the waiter weakly to avoid a cycle.
    // Without a screen there is no link, and the wait lasts until the safety net.
    waiter->link = kit::DisplayLink::forScreen(*screen, [weak](const kit::DisplayLink::Frame& frame) {
      if (const auto w = weak.lock()) w->frame(kit::clock().mediaTime(), frame);
    });
    if (waiter->link) waiter->link->start();
  }
  // The safety net for a link that never fires; the waiter lives until it has finished.
  kit::mainQueue().after(MainThreadSettleWaiter::kSafetyNet, [waiter] { waiter->finish(); });
}

bool switchLauncherStyle(SettingsManager& settings, bool newValue, kit::Window* launcherWindow, kit::Window* keyWindow,
                         std::function<void()> switchCallback, Fader fader) {
  WindowFadeState& state = fader.state;
  // False has two meanings for the caller: here nothing was changed and the callback was not run,
  // while below the setting was stored and the callback called at once.
  if (state.launcherStyleSwitchInProgress) return false;
  if (!launcherWindow || !launcherWindow->isVisible() || launcherWindow->alphaValue() <= 0.99) {
    settings.setMacOSLauncherStyle(newValue);
    if (switchCallback) switchCallback();
    return false;
  }
  state.launcherStyleSwitchInProgress = true;
  std::weak_ptr<kit::Window> previousKey = keyWindow ? keyWindow->weak_from_this() : std::weak_ptr<kit::Window>();
  std::weak_ptr<kit::Window> weak = launcherWindow->weak_from_this();
  // Captured as a bare pointer and used after the fade-out, so the settings object must outlive
  // the fade.
  SettingsManager* s = &settings;
  animateAlpha(*launcherWindow, 1, 0,
               [s, newValue, weak, previousKey, switchCallback = std::move(switchCallback), fader]() mutable {
                 if (const auto w = weak.lock()) {
                   applyStyleChange(*s, newValue, *w, std::move(switchCallback), previousKey, fader);
                 } else {
                   s->setMacOSLauncherStyle(newValue);
                   if (switchCallback) switchCallback();
                   fader.state.launcherStyleSwitchInProgress = false;
                 }
               },
               fader);
  return true;
}

}  // namespace LauncherWindowFade
