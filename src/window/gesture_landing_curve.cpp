/*
 * Computes landing curves in closed form, finds when a spring has settled, and steps the same
 * spring numerically for frame-driven landings. The factories fill the constants and the end time
 * once; value() then depends only on the time passed in, so separate callers get matching results.
 */
#include "window/gesture_landing_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kSubstep = 1.0 / 240.0;
constexpr double kSettleDistance = 0.004;
constexpr double kSettleSpeed = 0.1;
constexpr double kSettleSearchLimit = 3.0;
}  // namespace

double clampGestureProgress(double value) {
  // std::clamp would hand a NaN straight back.
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}

GestureLandingCurve GestureLandingCurve::exit(double start, double from, double to) {
  const double distance = std::abs(to - from);
  // A distance of 0.5 takes 0.115 s. Both branches give 0.046 s at 0.2, so the duration has no
  // jump there.
  const double duration = distance >= 0.2 ? std::min(distance, 1.0) * 0.23 : 0.046;
  GestureLandingCurve curve;
  curve.start = start;
  curve.from = from;
  curve.to = to;
  curve.end = start + duration;
  curve.omega = 1.0 / duration;
  curve.c1 = from - to;
  curve.c2 = 0;
  curve.easeOutExponent = 1.5;
  return curve;
}

GestureLandingCurve GestureLandingCurve::spring(double start, double from, double to, double response,
                                                double velocity) {
  GestureLandingCurve curve;
  curve.start = start;
  curve.from = from;
  curve.to = to;
  curve.omega = 2 * std::numbers::pi / response;
  curve.c1 = from - to;
  // The curve's slope at the start is c2 - omega * c1, so this choice makes it equal `velocity`.
  // `response` must not be zero.
  curve.c2 = curve.omega * curve.c1 + velocity;
  curve.end = start + gestureSpringSettleTime(curve.c1, curve.c2, curve.omega);
  return curve;
}

double GestureLandingCurve::value(double time) const {
  if (time >= end) return clampGestureProgress(to);
  const double tau = std::max(time - start, 0.0);
  double x;
  if (hasEaseOut()) {
    // omega is 1 / duration, so the base falls from 1 to 0. Halfway from 0 to 1 the value is 1 -
    // 0.5^1.5, about 0.65.
    x = to + c1 * std::pow(std::max(1 - omega * tau, 0.0), easeOutExponent);
  } else {
    x = to + std::exp(-omega * tau) * (c1 + c2 * tau);
  }
  return clampGestureProgress(x);
}

double gestureSpringSettleTime(double c1, double c2, double omega) {
  const double startVelocity = c2 - omega * c1;
  if (std::abs(c1) < kSettleDistance && std::abs(startVelocity) < kSettleSpeed) return 0;
  double t = 0;
  const int steps = static_cast<int>(std::lround(kSettleSearchLimit / kSubstep));
  for (int i = 1; i <= steps; ++i) {
    t = i * kSubstep;
    const double decay = std::exp(-omega * t);
    const double x = (c1 + c2 * t) * decay;
    const double v = decay * (c2 - omega * (c1 + c2 * t));
    // The sign test ends the search when the spring crosses its target, before any overshoot.
    if (c1 * x <= 0 || (std::abs(x) < kSettleDistance && std::abs(v) < kSettleSpeed)) return t;
  }
  return t;
}

double gestureFlickResponse(double response, double distance, double speed) {
  // Written as a negation so that a NaN speed also keeps the normal response.
  if (!(speed > 0.01)) return response;
  // A distance of 0.5 at speed 5 gives 0.15 s.
  return std::min(response, std::max(0.12, distance / speed * 1.5));
}

GestureSpringState stepGestureSpring(GestureSpringState state, double to, double response, double frameStep) {
  // A 1/60 s frame gives 4 substeps; the small subtraction keeps rounding error from making it 5.
  const int n = std::max(1, static_cast<int>(std::ceil(240 * frameStep - 1e-9)));
  const double delta = frameStep / n;
  const double omega = 2 * std::numbers::pi / response;
  for (int i = 0; i < n; ++i) {
    state.velocity += (-omega * omega * (state.position - to) - 2 * omega * state.velocity) * delta;
    state.position += state.velocity * delta;
  }
  return state;
}
