#pragma once
// The shared request to fade the launcher window's content out before the window goes away. The
// window-hiding operations raise it; the window presentation clears it when the window comes back;
// the scene and the root view redraw when it changes. Main thread only.
//
// Also the two deferred steps of the window control: the end of the window's fade-out and the
// marking of an external application launch.

#include <QObject>
#include <functional>

class WindowFadeState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shouldFadeOut READ shouldFadeOut WRITE setShouldFadeOut NOTIFY shouldFadeOutChanged)

 public:
  // The one instance of the program, created on first use and never released.
  static WindowFadeState& shared();

  // A separate instance, for tests.
  explicit WindowFadeState(QObject* parent = nullptr);

  bool shouldFadeOut() const { return shouldFadeOut_; }

  // A switch of the launcher style runs: the window fades out, the style changes while it is
  // transparent, and the fade back in clears it. Set by the launcher-style option; while it is
  // set the window is not brought to the front or faded in by anyone else.
  bool launcherStyleSwitchInProgress = false;
  // Writes only a different value, so observers see no change for a repeated request.
  void setShouldFadeOut(bool value);

 signals:
  void shouldFadeOutChanged(bool shouldFadeOut);

 private:
  bool shouldFadeOut_ = false;
};

// Animates the launcher window's alpha to 0 over `duration` seconds (ease-out) and calls
// `completion` when the animation has finished. The window layer supplies it, bound to its window.
using WindowFadeOutAnimation = std::function<void(double duration, std::function<void()> completion)>;

// Fades the window out through `animate` and then completes the hide: writes "SettingsManager -
// Window hide animation completed" to the system log and runs `finishWindowHide`. Without an
// animation (no window layer yet) the fade is a plain wait of `duration` on the main queue.
// Returns at once.
void fadeOutWindowThenFinish(double duration, const WindowFadeOutAnimation& animate,
                             std::function<void()> finishWindowHide);

// The end of a finished fade-out: the system-log line, then `finishWindowHide`.
void completeWindowFadeOut(const std::function<void()>& finishWindowHide);

// Runs `markLaunching` (which sets the settings object's isLaunchingExternalApp) at once on the
// main thread, or from any other thread in a block on the main queue.
void beginExternalAppLaunchOnMainThread(std::function<void()> markLaunching);
