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
};

}  // namespace kit
