#include "kit/main_thread_stall_watch.h"

#include "kit/clock.h"

namespace kit {

MainThreadStallWatch::MainThreadStallWatch(Clock& clock, MainQueue& queue, double interval, double threshold,
                                           std::function<void(double gap)> report)
    : clock_(clock), queue_(queue), threshold_(threshold), report_(std::move(report)), lastTurn_(clock.mediaTime()) {
  // The timer belongs to this object, which cancels it before going: the work may hold `this`.
  timer_ = queue_.every(interval, [this] { turn(); });
}

MainThreadStallWatch::~MainThreadStallWatch() { queue_.cancel(timer_); }

void MainThreadStallWatch::turn() {
  const double now = clock_.mediaTime();
  const double gap = now - lastTurn_;
  lastTurn_ = now;
  // A late turn is followed by ones that catch up at once: only the late one says anything.
  if (gap >= threshold_) report_(gap);
}

}  // namespace kit
