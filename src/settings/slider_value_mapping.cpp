/*
 * Converts stored whole numbers to slider positions and back for four kinds of slider, and
 * interpolates between table stops. A commit drops a position that lies within the threshold of
 * the one derived from the stored value; otherwise it limits the position, rounds it to a tick
 * unless Option is held, and writes through the binding. The percent kinds write even an unchanged
 * number, while the stepped and stop-table kinds skip it and report a real change to `onChange`.
 */
#include "settings/slider_value_mapping.h"

#include <algorithm>
#include <cmath>

namespace {

// A slider that writes back about the position it just read is not a user's change.
constexpr double changeThreshold = 0.02;

// The limit itself counts as unchanged. NaN compares false and so passes as a change, which leaves
// each commit path to deal with it.
bool withinThreshold(double newPosition, double currentPosition) {
  return std::abs(newPosition - currentPosition) <= changeThreshold;
}

// Halves away from zero, as std::round does; callers keep the argument within int range.
int roundToInt(double value) {
  return static_cast<int>(std::round(value));
}

}  // namespace

// --- Centred percent -----------------------------------------------------------------------------

double centeredPercentPosition(const IntSettingBinding& percent, double lowerSpan, double upperSpan) {
  const double d = percent.get() - 100.0;
  // Each side of 100 has its own scale: with a lower span of 50, 75 percent sits at -25 / 50 =
  // -0.5. Neither span may be zero.
  return d < 0 ? d / lowerSpan : d / upperSpan;
}

void commitCenteredPercentPosition(double newPosition, const IntSettingBinding& percent, double lowerSpan,
                                   double upperSpan, double positionLimit, int minimum, int maximum,
                                   bool optionKeyHeld) {
  // std::clamp lets NaN through, and converting NaN to int is undefined, so it has to stop here.
  if (std::isnan(newPosition)) return;
  if (withinThreshold(newPosition, centeredPercentPosition(percent, lowerSpan, upperSpan))) return;
  double q = std::clamp(newPosition, -positionLimit, positionLimit);
  if (!optionKeyHeld) q = std::round(q);
  // The offset is rounded before 100 is added, so halves move away from 100: position -0.5 with a
  // span of 25 gives -12.5, then -13 and 87 percent, where rounding 87.5 would give 88.
  const double offset = std::round(q < 0 ? q * lowerSpan : q * upperSpan);
  percent.set(roundToInt(std::clamp(100.0 + offset, static_cast<double>(minimum), static_cast<double>(maximum))));
}

// --- Percent step --------------------------------------------------------------------------------

namespace {

// Steps below 2, zero and negatives included, count as 1, which keeps the divisions by the step
// valid.
int effectiveStep(int step) {
  return step >= 2 ? step : 1;
}

double plainPercentStepPosition(int percent, int step, int lowestPosition, int highestPosition) {
  const double position = (percent - 100.0) / effectiveStep(step);
  return std::clamp(position, static_cast<double>(lowestPosition), static_cast<double>(highestPosition));
}

}  // namespace

double percentStepPosition(const IntSettingBinding& percent, int step, int lowestPosition, int highestPosition,
                           int maximum) {
  const int value = percent.get();
  // With step 10, highest position 3 and maximum 125, a stored 125 shows at 3 instead of 2.5.
  if (value >= maximum) return highestPosition;
  return plainPercentStepPosition(value, step, lowestPosition, highestPosition);
}

void commitPercentStepPosition(double newPosition, const IntSettingBinding& percent, int step, int lowestPosition,
                               int highestPosition, int minimum, int maximum, bool optionKeyHeld) {
  if (std::isnan(newPosition)) return;
  if (withinThreshold(newPosition, plainPercentStepPosition(percent.get(), step, lowestPosition, highestPosition)))
    return;
  const int s = effectiveStep(step);
  const double q =
      std::clamp(newPosition, static_cast<double>(lowestPosition), static_cast<double>(highestPosition));
  int value = 0;
  if (optionKeyHeld) {
    value = roundToInt(100.0 + s * q);
  } else {
    // Snaps to a multiple of the step itself: with step 5, position 2.4 rounds to 2, and 110 / 5 =
    // 22 gives back 110.
    value = s * roundToInt((100.0 + s * roundToInt(q)) / s);
  }
  // Clamping after the snap lets an end that is no multiple of the step be reached: 130 becomes a
  // maximum of 125.
  percent.set(std::clamp(value, minimum, maximum));
}

double fivePercentStepPosition(const IntSettingBinding& percent, int lowestPosition, int highestPosition) {
  // The maximum passed is the percent at the highest position, 150 for position 10, so the
  // shortcut for the maximum agrees with the plain formula.
  return percentStepPosition(percent, 5, lowestPosition, highestPosition, 100 + 5 * highestPosition);
}

void commitFivePercentStepPosition(double newPosition, const IntSettingBinding& percent, int lowestPosition,
                                   int highestPosition, int minimum, int maximum, bool optionKeyHeld) {
  commitPercentStepPosition(newPosition, percent, 5, lowestPosition, highestPosition, minimum, maximum,
                            optionKeyHeld);
}

// --- Stepped -------------------------------------------------------------------------------------

double steppedSliderPosition(const IntSettingBinding& value, int lower, int step) {
  // The result is not limited: a value below `lower` gives a negative position.
  return static_cast<double>(value.get() - lower) / effectiveStep(step);
}

int steppedSliderValue(int lower, int upper, int step, bool fine, double position) {
  const int s = effectiveStep(step);
  // Only whole steps count: 0 to 10 in steps of 4 has three ticks, so the last one stands for 8.
  const int count = (upper - lower) / s + 1;
  const int last = count - 1;
  double q = 0;
  // Negative and NaN positions fail this test and, with two or more ticks, leave q at 0, the first
  // tick.
  if (position >= 0) {
    q = std::min(position, static_cast<double>(last));
  } else if (count < 2) {
    q = last;
  }
  int value = 0;
  if (fine) {
    value = roundToInt(lower + step * q);
  } else {
    // Snaps to multiples of the step, not to whole steps counted from `lower`: lower 12, step 5
    // and position 1 give 17, then 15.
    value = roundToInt(std::round((lower + step * std::round(q)) / s) * s);
  }
  value = std::min(value, upper);
  // Applied last, so `lower` wins if the range is reversed.
  return std::max(value, lower);
}

void commitSteppedSliderPosition(double newPosition, const IntSettingBinding& value, int lower, int upper,
                                 int step, bool optionKeyHeld, const std::function<void(int)>& onChange) {
  if (withinThreshold(newPosition, steppedSliderPosition(value, lower, step))) return;
  const int newValue = steppedSliderValue(lower, upper, step, optionKeyHeld, newPosition);
  if (newValue == value.get()) return;
  value.set(newValue);
  if (onChange) onChange(newValue);
}

// --- Stop table ----------------------------------------------------------------------------------

double stopTablePosition(int value, std::span<const int> stops) {
  if (stops.empty() || value <= stops.front()) return 0;
  const double lastIndex = static_cast<double>(stops.size() - 1);
  if (value >= stops.back()) return lastIndex;
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    if (stops[i] <= value && value <= stops[i + 1]) {
      // For stops 10, 20 and 40, the value 25 lies in the second interval at 1 + 5 / 20 = 1.25.
      return i + static_cast<double>(value - stops[i]) / std::max(stops[i + 1] - stops[i], 1);
    }
  }
  return lastIndex;  // stops out of order
}

int stopTableValue(std::span<const int> stops, int minimum, int maximum, bool fine, double position) {
  if (stops.empty()) return minimum;
  const int lastIndex = static_cast<int>(stops.size()) - 1;
  const double q = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, static_cast<double>(lastIndex));
  if (fine) {
    const int i = static_cast<int>(std::floor(q));
    const int j = std::min(i + 1, lastIndex);
    if (i == j) return stops[i];
    // Inverts stopTablePosition: for stops 10, 20 and 40, position 1.25 gives 20 + 20 * 0.25 = 25.
    const int value = roundToInt(stops[i] + (stops[j] - stops[i]) * (q - i));
    return std::clamp(value, minimum, maximum);
  }
  const int k = std::clamp(roundToInt(q), 0, lastIndex);
  // The stop comes back as listed, without the clamp that interpolated values get.
  return stops[k];
}

double stopTableSliderPosition(const IntSettingBinding& value, std::span<const int> stops) {
  return stopTablePosition(value.get(), stops);
}

void commitStopTableSliderPosition(double newPosition, const IntSettingBinding& value, std::span<const int> stops,
                                   int minimum, int maximum, bool optionKeyHeld,
                                   const std::function<void(int)>& onChange) {
  if (withinThreshold(newPosition, stopTableSliderPosition(value, stops))) return;
  const int newValue = stopTableValue(stops, minimum, maximum, optionKeyHeld, newPosition);
  if (newValue == value.get()) return;
  value.set(newValue);
  if (onChange) onChange(newValue);
}

int stopTableFineTickCount(int stopCount) {
  // Since 0.05 has no exact binary form, the quotient is rounded, not truncated; 3 stops give 40 +
  // 1 = 41 ticks.
  return roundToInt((stopCount - 1) / 0.05) + 1;
}

// --- Piecewise-linear interpolation ----------------------------------------------------------------

double piecewiseLinearValue(int x, std::span<const InterpolationStop> stops) {
  if (stops.empty()) return 0;
  if (x <= stops.front().first) return stops.front().second;
  if (stops.size() == 1 || x >= stops.back().first) return stops.back().second;
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    const InterpolationStop& lo = stops[i];
    const InterpolationStop& hi = stops[i + 1];
    if (lo.first <= x && x <= hi.first) {
      // Stops (50, 0.125) and (70, 0.3125) give 0.125 + 0.1875 * 10 / 20 = 0.21875 at 60. The
      // double difference comes first, so nothing is cut off by integer division.
      return lo.second + (hi.second - lo.second) * (x - lo.first) / std::max(hi.first - lo.first, 1);
    }
  }
  return stops.back().second;  // keys out of order
}
