#pragma once
// How long the main thread goes without turning its queue: a repeating main-queue timer notes
// the time between its runs, and every gap of at least `threshold` (a task, a frame, a burst of
// events that kept the queue waiting) is reported. For measurements with the frame trace on
// (bench/startup_timing.sh reads the longest gap over a hide or a show); the timer keeps the main
// thread from sleeping longer than its interval, so it is off otherwise.

#include "kit/main_queue.h"

#include <functional>

namespace kit {

class Clock;

class MainThreadStallWatch {
 public:
  // `report` runs on the main thread with the gap, in seconds, between two turns of the timer
  // that were meant to be `interval` apart, whenever it is at least `threshold`.
  MainThreadStallWatch(Clock& clock, MainQueue& queue, double interval, double threshold,
                       std::function<void(double gap)> report);
  // Stops the timer; nothing is reported afterwards.
  ~MainThreadStallWatch();

  MainThreadStallWatch(const MainThreadStallWatch&) = delete;
  MainThreadStallWatch& operator=(const MainThreadStallWatch&) = delete;

 private:
  void turn();

  Clock& clock_;
  MainQueue& queue_;
  double threshold_;
  std::function<void(double)> report_;
  double lastTurn_;
  TimerId timer_;
};

}  // namespace kit
