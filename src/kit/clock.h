#pragma once
// Time as the system sees it: a monotonic media time for animations and delays, and the wall clock.

#include <QDateTime>

namespace kit {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic clock; only differences are meaningful.
  virtual double mediaTime() const = 0;
  // The current moment, in local time.
  virtual QDateTime now() const = 0;
  // Blocks the calling thread until `seconds` have passed on this clock. Meant for work off the
  // main thread that must give the main thread time; on the main thread nothing that falls due
  // meanwhile runs before the wait is over, as with any blocked run loop.
  virtual void sleep(double seconds) = 0;
};

}  // namespace kit
