/*
 * Delivers refresh callbacks by arming one single-shot timer at a time on the queue, each aimed at
 * a numbered point of a media-time grid. Starting, unpausing or changing a rate arms the timer;
 * when it fires, the state picks the grid index, records the frame, arms the next timer and then
 * runs the callback. Timers hold the shared state weakly, so a pending one does nothing once the
 * link is gone.
 */
#include "kit/display_link.h"

#include "kit/backend.h"

#include <algorithm>
#include <cmath>

namespace kit {

struct DisplayLink::State {
  State(Clock& c, MainQueue& q, double rate, Callback cb)
      : clock(c), queue(q), refreshRate(rate > 0 ? rate : 60.0), callback(std::move(cb)) {}

  Clock& clock;
  MainQueue& queue;
  double refreshRate;
  double preferredFps = 0;
  Callback callback;
  bool running = false;
  bool paused = false;
  TimerId timer = 0;
  // Index of the last delivered refresh; the minimum means none on the current grid, and adding 1
  // to it cannot overflow.
  qint64 lastIndex = std::numeric_limits<qint64>::min();
  Frame last{0, 0};

  double interval() const {
    const double screenPeriod = 1.0 / refreshRate;
    if (preferredFps <= 0 || preferredFps >= refreshRate) return screenPeriod;
    // Rounds to whole refreshes: 144 Hz with 50 preferred gives 2.88, so 3 periods, or 48 ticks a
    // second.
    return screenPeriod * std::max(1.0, std::round(refreshRate / preferredFps));
  }

  bool ticking() const { return running && !paused; }

  void disarm() {
    if (timer) queue.cancel(timer);
    timer = 0;
  }

  // Aims the timer at the first refresh after now that has not been delivered yet.
  void arm(const std::shared_ptr<State>& self) {
    disarm();
    const double now = clock.mediaTime();
    const double step = interval();
    // At 60 Hz and time 1.0 this gives index 61, due at about 1.0167. The lastIndex term prevents
    // a second delivery when a timer fired slightly early.
    const qint64 next = std::max(lastIndex + 1, static_cast<qint64>(std::floor(now / step + 1e-6)) + 1);
    const double due = static_cast<double>(next) * step;
    timer = queue.after(std::max(0.0, due - now), [weak = std::weak_ptr<State>(self), next] {
      if (const auto state = weak.lock()) state->fire(state, next);
    });
  }

  void fire(const std::shared_ptr<State>& self, qint64 index) {
    timer = 0;
    if (!ticking()) return;
    const double now = clock.mediaTime();
    const double step = interval();
    // A timer of the real clock may come early (re-aim) or late (deliver the latest refresh).
    if (now < static_cast<double>(index) * step - 5e-4) {
      arm(self);
      return;
    }
    // A timer for index 61 that fires at 1.06 delivers 63; the missed refreshes are dropped, not
    // replayed.
    index = std::max(index, static_cast<qint64>(std::floor(now / step + 1e-6)));
    lastIndex = index;
    last = Frame{static_cast<double>(index) * step, static_cast<double>(index + 1) * step};
    // Armed before the callback so that stop() or a rate change inside it acts on the new timer.
    arm(self);
    const Frame frame = last;
    callback(frame);  // `self` keeps the state alive even if the callback destroys the link
  }
};

DisplayLink::DisplayLink(Clock& clock, MainQueue& queue, double refreshRate, Callback callback)
    : state_(std::make_shared<State>(clock, queue, refreshRate, std::move(callback))) {}

std::unique_ptr<DisplayLink> DisplayLink::forScreen(const ScreenInfo& screen, Callback callback) {
  return std::make_unique<DisplayLink>(backend().clock(), backend().mainQueue(), screen.refreshRate,
                                       std::move(callback));
}

DisplayLink::~DisplayLink() {
  state_->running = false;
  state_->disarm();
}

void DisplayLink::start() {
  if (state_->running) return;
  state_->running = true;
  if (state_->ticking()) state_->arm(state_);
}

void DisplayLink::stop() {
  state_->running = false;
  state_->disarm();
}

bool DisplayLink::isRunning() const { return state_->running; }

void DisplayLink::setPaused(bool paused) {
  if (state_->paused == paused) return;
  state_->paused = paused;
  if (state_->ticking()) {
    state_->arm(state_);
  } else {
    state_->disarm();
  }
}

bool DisplayLink::isPaused() const { return state_->paused; }

void DisplayLink::setRefreshRate(double rate) {
  if (rate <= 0 || rate == state_->refreshRate) return;
  state_->refreshRate = rate;
  state_->lastIndex = std::numeric_limits<qint64>::min();  // indices of the old grid mean nothing now
  if (state_->ticking()) state_->arm(state_);
}

double DisplayLink::refreshRate() const { return state_->refreshRate; }

void DisplayLink::setPreferredFramesPerSecond(double fps) {
  if (fps == state_->preferredFps) return;
  state_->preferredFps = std::max(0.0, fps);
  // A different step renumbers the grid, so the old index cannot be compared.
  state_->lastIndex = std::numeric_limits<qint64>::min();
  if (state_->ticking()) state_->arm(state_);
}

double DisplayLink::frameInterval() const { return state_->interval(); }

DisplayLink::Frame DisplayLink::lastFrame() const { return state_->last; }

}  // namespace kit
