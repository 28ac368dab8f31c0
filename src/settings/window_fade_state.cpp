/*
 * Keeps the observable fade request and runs the window's deferred steps, with the animated fade
 * and the plain wait both ending in completeWindowFadeOut.
 */
#include "settings/window_fade_state.h"

#include "kit/backend.h"

#include <QDebug>

WindowFadeState& WindowFadeState::shared() {
  static WindowFadeState* instance = new WindowFadeState;
  return *instance;
}

WindowFadeState::WindowFadeState(QObject* parent) : QObject(parent) {}

void WindowFadeState::setShouldFadeOut(bool value) {
  if (shouldFadeOut_ == value) return;
  shouldFadeOut_ = value;
  emit shouldFadeOutChanged(value);
}

void completeWindowFadeOut(const std::function<void()>& finishWindowHide) {
  // The platform's general log, not the session log.
  qInfo().noquote() << "SettingsManager - Window hide animation completed";
  // Calling an empty std::function throws, so a missing callback is skipped.
  if (finishWindowHide) finishWindowHide();
}

void fadeOutWindowThenFinish(double duration, const WindowFadeOutAnimation& animate,
                             std::function<void()> finishWindowHide) {
  // The callback is moved into the closure because it may run after this function has returned.
  auto completion = [finish = std::move(finishWindowHide)] { completeWindowFadeOut(finish); };
  if (animate) {
    animate(duration, std::move(completion));
  } else {
    kit::mainQueue().after(duration, std::move(completion));
  }
}

void beginExternalAppLaunchOnMainThread(std::function<void()> markLaunching) {
  if (!markLaunching) return;
  kit::MainQueue& queue = kit::mainQueue();
  if (queue.isMainThread()) {
    markLaunching();
  } else {
    // Only queued here: the mark may not be set yet when the caller continues.
    queue.async(std::move(markLaunching));
  }
}
