#pragma once
// A progress from 0 to 1 over a duration along a timing curve, stepped at the display's rhythm
// on the main queue, for values that are laid out rather than drawn by layers (the width of a
// visible band, an inset that moves views). Each step hands the eased progress to `step`; the
// last step hands exactly 1. Stopping, or destroying the animation, ends the steps at once.
// Main thread only.

#include "kit/animation.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {

class ProgressAnimation {
 public:
  static constexpr double kStepInterval = 1.0 / 60;

  ProgressAnimation() = default;
  ~ProgressAnimation();
  ProgressAnimation(const ProgressAnimation&) = delete;
  ProgressAnimation& operator=(const ProgressAnimation&) = delete;

  void start(double duration, TimingFunction timing, std::function<void(double)> step);
  void stop();
  bool isRunning() const { return timer_.has_value(); }

 private:
  std::optional<quint64> timer_;
};

}  // namespace kit
