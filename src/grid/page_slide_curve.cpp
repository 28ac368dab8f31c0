/*
 * Turns slide progress into eased progress: it solves the Bezier's x polynomial for the curve
 * parameter and feeds that to the y polynomial, with both axes built once from the shared control
 * points.
 */
#include "grid/page_slide_curve.h"

#include <cmath>

namespace PageSlideCurve {
namespace {

// Bezier polynomial coefficients of one axis with end points 0 and 1.
struct Axis {
  double a, b, c;
  Axis(double p1, double p2) : a(1.0 + 3.0 * p1 - 3.0 * p2), b(3.0 * p2 - 6.0 * p1), c(3.0 * p1) {}
  double at(double t) const { return ((a * t + b) * t + c) * t; }
  double slope(double t) const { return (3.0 * a * t + 2.0 * b) * t + c; }
};

const Axis& xAxis() {
  static const Axis axis(kX1, kX2);
  return axis;
}
const Axis& yAxis() {
  static const Axis axis(kY1, kY2);
  return axis;
}

double parameterFor(double x) {
  const Axis& ax = xAxis();
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = ax.at(t) - x;
    if (std::fabs(error) < 1e-7) return t;
    const double slope = ax.slope(t);
    // With kX1 at 0 the x slope is 0 at t = 0, so dividing by it near there would throw t far
    // outside the curve.
    if (std::fabs(slope) < 1e-6) break;
    t -= error / slope;
  }
  double lo = 0.0, hi = 1.0;
  t = x;
  while (hi - lo >= 1e-7) {
    t = (lo + hi) / 2.0;
    if (ax.at(t) < x) {
      lo = t;
    } else {
      hi = t;
    }
  }
  return (lo + hi) / 2.0;
}

}  // namespace

const kit::TimingFunction& timingFunction() {
  static const kit::TimingFunction function(kX1, kY1, kX2, kY2);
  return function;
}

double evaluate(double progress) {
  // Written as a negated test so that NaN also gives 0 and does not reach the solver.
  if (!(progress > 0.0)) return 0.0;
  if (progress >= 1.0) return 1.0;
  return yAxis().at(parameterFor(progress));
}

}  // namespace PageSlideCurve
