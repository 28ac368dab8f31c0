#pragma once
// The closed forms a presentation landing follows: a critically damped spring from the current
// progress and speed, or the ease-out curve of the close that follows launching an application.
// The main thread and the window alpha animator's thread evaluate the same curve, so the window's
// alpha and the tiles' entrance agree without exchanging values. Plain values, any thread.

struct GestureLandingCurve {
  double start = 0;  // media time, seconds
  double from = 0;
  double to = 0;
  double end = 0;  // media time at which the curve has arrived
  double omega = 0;
  double c1 = 0;
  double c2 = 0;
  double easeOutExponent = 0;  // 0: the spring form
  bool hasEaseOut() const { return easeOutExponent > 0; }

  // The exit curve from `from` to `to` starting at `start`: 0.23 s per unit of distance (at most
  // one unit), 0.046 s for a distance below 0.2; eased out with an exponent of 1.5.
  static GestureLandingCurve exit(double start, double from, double to);
  // The exact solution of the spring the main thread integrates: response `response` seconds,
  // starting at `from` with `velocity` progress per second.
  static GestureLandingCurve spring(double start, double from, double to, double response, double velocity);

  // The progress at media `time`, clamped to 0...1; `to` from `end` on.
  double value(double time) const;
};

// How long a spring with these constants takes to reach its target or come to rest there
// (0 when it starts at rest on it), searched in 1/240 s steps up to 3 s.
double gestureSpringSettleTime(double c1, double c2, double omega);

// The spring response of a landing whose speed towards its target is `speed` with `distance`
// of the way left: a flick shortens it to 1.5 times the remaining time, never below 0.12 s and
// never above `response`.
double gestureFlickResponse(double response, double distance, double speed);

// One display frame of the main thread's spring towards `to`: substeps of at most 1/240 s over
// `frameStep` seconds, velocity first and then position. Returns the new position and velocity.
struct GestureSpringState {
  double position = 0;
  double velocity = 0;
};
GestureSpringState stepGestureSpring(GestureSpringState state, double to, double response, double frameStep);

// A progress that came from outside (a finger, a stored alpha), clamped to 0...1; NaN is 0.
double clampGestureProgress(double value);
