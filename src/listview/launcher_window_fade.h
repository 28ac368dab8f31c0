#pragma once
// Switching the launcher style while its window is on screen: the window fades out, the style
// changes while it is transparent, the program waits until display frames arrive on time again
// (the main thread has settled after rebuilding the window), and the window fades back in. The
// flag of the running switch is WindowFadeState::launcherStyleSwitchInProgress. Main thread only.

#include "kit/display_link.h"

#include <functional>
#include <memory>

class SettingsManager;
class WindowAlphaAnimating;
class WindowFadeState;

namespace kit {
class Window;
}

// The target of one display link: finishes at the sixth consecutive on-time frame after a first
// one, at the first frame more than 1 s after its start, or by the 1.1 s safety net.
class MainThreadSettleWaiter : public std::enable_shared_from_this<MainThreadSettleWaiter> {
 public:
  static constexpr int kOnTimeFrames = 6;
  static constexpr double kLongestWait = 1.0;
  static constexpr double kSafetyNet = 1.1;
  static constexpr double kSmallestTolerance = 0.02;

  MainThreadSettleWaiter();
  ~MainThreadSettleWaiter();

  // The latest waiter; a newer wait replaces it while the older one runs on to its own end.
  static std::shared_ptr<MainThreadSettleWaiter>& current();

  double start = 0;
  double lastFrame = 0;
  int onTime = 0;
  std::function<void()> completion;
  std::unique_ptr<kit::DisplayLink> link;

  // One display-link callback at media time `now`.
  void frame(double now, const kit::DisplayLink::Frame& frame);
  // Ends the link and runs the completion, at most once.
  void finish();
  bool isFinished() const { return !link && !completion; }
};

namespace LauncherWindowFade {

// What a switch works with: the flag of a switch in progress and the animator that moves the
// alpha off the main thread (the shared ones unless a test gives its own).
struct Fader {
  WindowFadeState& state;
  WindowAlphaAnimating& animator;
  static Fader shared();
};

// The fade's duration: 0.23 s per unit of alpha, 0.046 s below a change of 0.2.
double fadeDuration(double from, double to);
// Moves the window's alpha from `from` to `to` and then calls `completion`.
void animateAlpha(kit::Window& window, double from, double to, std::function<void()> completion,
                  Fader fader = Fader::shared());
// The fade-out's end: stores the new style, waits for the main thread to settle, then reveals.
void applyStyleChange(SettingsManager& settings, bool newValue, kit::Window& window,
                      std::function<void()> switchCallback, std::weak_ptr<kit::Window> previousKey,
                      Fader fader = Fader::shared());
void revealAfterStyleChange(std::function<void()> switchCallback, kit::Window& window,
                            std::weak_ptr<kit::Window> previousKey, Fader fader = Fader::shared());
// Calls `done` once when display frames arrive on time again (at the latest after 1.1 s).
// `refreshRate` 0 takes the window's screen.
void waitForMainThreadToSettle(kit::Window& window, std::function<void()> done);

// The whole switch as the launcher-style option starts it: ignored while one runs; without a
// fully shown window the setting changes at once. Returns whether a fade started.
bool switchLauncherStyle(SettingsManager& settings, bool newValue, kit::Window* launcherWindow,
                         kit::Window* keyWindow, std::function<void()> switchCallback, Fader fader = Fader::shared());



}  // namespace LauncherWindowFade
