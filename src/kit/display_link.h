#pragma once
// A display link: a callback at every refresh of a screen, for work that must follow the
// display (frame-stepped animations, pacing, resynchronisation). Refreshes fall on a grid of
// media time shared by every link of the same rate (multiples of the frame period), as vsync
// does. On the test backend the link ticks exactly on that grid of the virtual clock; on the qt
// backend it is driven by a precise timer aimed at the next refresh.
// Used on the thread of the queue that drives it (the main queue, or a RunLoopThread).

#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/screens.h"

#include <functional>
#include <memory>

namespace kit {

class DisplayLink {
 public:
  struct Frame {
    double timestamp;        // media time of the refresh that started this frame
    double targetTimestamp;  // media time of the next refresh, when this frame will show
    double duration() const { return targetTimestamp - timestamp; }
  };
  using Callback = std::function<void(const Frame&)>;

  // A link for a screen refreshing `refreshRate` times a second, driven by `clock` and `queue`.
  DisplayLink(Clock& clock, MainQueue& queue, double refreshRate, Callback callback);
  // A link for `screen` on the backend in force.
  static std::unique_ptr<DisplayLink> forScreen(const ScreenInfo& screen, Callback callback);
  ~DisplayLink();
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  // Starts ticking at the next refresh; does nothing while running. A paused link starts
  // ticking when unpaused.
  void start();
  // Stops ticking; the callback does not run again until the next start. Safe in the callback.
  void stop();
  bool isRunning() const;
  void setPaused(bool paused);
  bool isPaused() const;

  // The screen's rate (e.g. after the window moved to another screen).
  void setRefreshRate(double rate);
  double refreshRate() const;
  // Ticks at most this often (0: the screen's rate). A rate above the screen's gives the
  // screen's; a lower one ticks on every n-th refresh, n = screen rate / preferred, rounded.
  void setPreferredFramesPerSecond(double fps);
  // The period between ticks.
  double frameInterval() const;

  // The last frame handed to the callback (zeros before the first).
  Frame lastFrame() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
