#include "kit/progress_animation.h"

#include "kit/backend.h"

#include <algorithm>

namespace kit {

ProgressAnimation::~ProgressAnimation() { stop(); }

void ProgressAnimation::start(double duration, TimingFunction timing, std::function<void(double)> step) {
  stop();
  const double begin = clock().mediaTime();
  auto tick = [this, begin, duration, timing, step] {
    const double elapsed = clock().mediaTime() - begin;
    const double fraction = duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
    // The last step may start another animation: the timer is gone first, and what the step
    // needs is taken out of this closure before it goes.
    const std::function<void(double)> run = step;
    const double value = fraction >= 1 ? 1.0 : timing.value(fraction);
    if (fraction >= 1) stop();
    run(value);
  };
  timer_ = mainQueue().every(kStepInterval, tick);
}

void ProgressAnimation::stop() {
  if (timer_ && hasBackend()) mainQueue().cancel(*timer_);
  timer_.reset();
}

}  // namespace kit
