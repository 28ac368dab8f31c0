#pragma once
// The one curve every page slide of the program follows: a cubic Bezier with control points
// (0, 0.08) and (0.39, 1.0) over 0.5 s. It exists as a layer timing function, as the duration
// views animate their own page changes with, and as a per-frame evaluator for frame-driven slides
// and surfaces that step their pages themselves.

#include "kit/animation.h"

namespace PageSlideCurve {

inline constexpr double kDuration = 0.5;
inline constexpr double kX1 = 0.0, kY1 = 0.08, kX2 = 0.39, kY2 = 1.0;

// The curve as a layer timing function (shared, made once).
const kit::TimingFunction& timingFunction();

// Eased value at `progress`: 0 at or below 0, 1 at or above 1; in between the curve parameter is
// found by Newton's method (at most 8 steps, accepted within 1e-7, abandoned on a slope below
// 1e-6) and otherwise by bisection down to an interval of 1e-7.
double evaluate(double progress);

}  // namespace PageSlideCurve
