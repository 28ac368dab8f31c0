/*
 * Passes touch frames from whatever produces them to a single handler, and builds frames that
 * imitate a pinch. PinchFrameSource keeps one gesture's scale between begin and end, has
 * pinchFrame turn it into touches, and delivers them through the shared reader, which drops frames
 * unless listening has been started. One mutex guards the reader's handler, touch count and
 * listening flag.
 */
#include "kit/multitouch_reader.h"

#include <cmath>

namespace kit {

// Never destroyed: recognizers that live to the end of the process still reach it.
MultitouchReader& MultitouchReader::shared() {
  static auto* reader = new MultitouchReader;
  return *reader;
}

void MultitouchReader::setMinimumActiveTouchCount(int count) {
  std::lock_guard lock(mutex_);
  minimumActiveTouchCount_ = count;
}

int MultitouchReader::minimumActiveTouchCount() const {
  std::lock_guard lock(mutex_);
  return minimumActiveTouchCount_;
}

void MultitouchReader::setFrameHandler(std::function<void(const TouchFrame&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void MultitouchReader::removeFrameHandler() {
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
}

bool MultitouchReader::startListening() {
  std::lock_guard lock(mutex_);
  if (listening_) return false;
  listening_ = true;
  return true;
}

void MultitouchReader::stopListening() {
  std::lock_guard lock(mutex_);
  listening_ = false;
}

bool MultitouchReader::isListening() const {
  std::lock_guard lock(mutex_);
  return listening_;
}

void MultitouchReader::deliver(const TouchFrame& frame) {
  std::function<void(const TouchFrame&)> handler;
  {
    std::lock_guard lock(mutex_);
    if (!listening_) return;
    // Copied under the lock but called after its release, so the handler can call back into the
    // reader without deadlocking on the non-recursive mutex.
    handler = handler_;
  }
  if (handler) handler(frame);
}

TouchFrame MultitouchReader::pinchFrame(int fingers, double scale, double timestamp) {
  TouchFrame frame;
  // At scale 1.5 the radius is 0.3, so two fingers land at x 0.8 and 0.2, both at y 0.5.
  const double radius = 0.2 * scale;
  for (int i = 0; i < fingers; ++i) {
    const double angle = 2 * M_PI * i / fingers;
    Touch t;
    t.identifier = i + 1;
    t.x = static_cast<float>(0.5 + radius * std::cos(angle));
    t.y = static_cast<float>(0.5 + radius * std::sin(angle));
    t.state = TouchState::touching;
    t.timestamp = timestamp;
    frame.push_back(t);
  }
  return frame;
}

void PinchFrameSource::begin(int fingers) {
  fingers_ = fingers;
  sum_ = 0;
  active_ = true;
}

void PinchFrameSource::zoom(double step, double timestamp) {
  if (!active_) return;
  sum_ += step;
  MultitouchReader::shared().deliver(MultitouchReader::pinchFrame(fingers_, 1 + sum_, timestamp));
}

void PinchFrameSource::scaleTo(double scale, double timestamp) {
  if (!active_) return;
  // Kept as an offset from 1 so that a later zoom continues from here: scaleTo(1.5), then
  // zoom(0.25), gives 1.75.
  sum_ = scale - 1;
  MultitouchReader::shared().deliver(MultitouchReader::pinchFrame(fingers_, scale, timestamp));
}

void PinchFrameSource::end(double timestamp) {
  if (!active_) return;
  active_ = false;
  (void)timestamp;
  MultitouchReader::shared().deliver({});
}

}  // namespace kit
