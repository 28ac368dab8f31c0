/*
 * Holds the state of the icon flights and turns elapsed time into poses. `elapsedTime` gives the
 * seconds that `pose` takes for a gather and `releasePose` for a release. `startGather` leaves the
 * icons at their first pose until `syncClock` starts the clock, and `startRelease` stores the
 * poses of that moment as its starting point. Delayed steps compare their number with `session`,
 * so raising it cancels those still queued.
 */
#include "dragdrop/group_drag_flights.h"

#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double now() { return kit::hasBackend() ? kit::clock().mediaTime() : 0; }

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

}  // namespace

GroupDragFlights::StackSlot GroupDragFlights::stackSlot(int index) {
  return index == 0 ? StackSlot{10, QPointF(0.13, 0.04), 0.6} : StackSlot{-9, QPointF(-0.11, 0.08), 1.0};
}

// Step response of an underdamped spring: 0 at t = 0 with slope `v`, then settling around 1.
// `zeta` must stay below 1, or `damped` becomes zero or NaN and the division breaks down.
double GroupDragFlights::springValue(double t, double response, double zeta, double v) {
  const double omega = 2 * M_PI / response;
  const double damped = omega * std::sqrt(1 - zeta * zeta);
  return 1 - std::exp(-zeta * omega * t) *
                 (std::cos(damped * t) + (zeta * omega - v) / damped * std::sin(damped * t));
}

GroupDragFlights::GroupDragFlights() : phaseStart_(now()) {}

GroupDragFlights& GroupDragFlights::shared() {
  static GroupDragFlights* model = new GroupDragFlights;
  return *model;
}

void GroupDragFlights::setFlights(const QList<Flight>& flights) {
  if (flights_ == flights) return;
  flights_ = flights;
  emit changed();
}

void GroupDragFlights::setLabelStyle(const std::optional<LabelStyle>& style) {
  if (labelStyle_ == style) return;
  labelStyle_ = style;
  emit changed();
}

void GroupDragFlights::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  emit changed();
}

void GroupDragFlights::setPhaseStart(double mediaTime) {
  if (phaseStart_ == mediaTime) return;
  phaseStart_ = mediaTime;
  emit changed();
}

void GroupDragFlights::setRunning(bool running) {
  if (isRunning_ == running) return;
  isRunning_ = running;
  emit changed();
}

void GroupDragFlights::setStackFollows(bool follows) {
  if (stackFollows_ == follows) return;
  stackFollows_ = follows;
  emit changed();
}

// Raising the session drops the steps still queued for an earlier gather or release.
void GroupDragFlights::beginSession() {
  ++session;
  anchorId.reset();
  setFlights({});
  setPhase(Phase::start);
  setRunning(false);
}

void GroupDragFlights::keepFlights(const QSet<QUuid>& ids) {
  QList<Flight> kept;
  for (const Flight& flight : flights_) {
    if (ids.contains(flight.id)) kept.append(flight);
  }
  if (kept.size() == flights_.size()) return;
  // With no flight left the session ends; otherwise phase and clock carry on for the rest.
  if (kept.isEmpty()) {
    beginSession();
    return;
  }
  setFlights(kept);
}

bool GroupDragFlights::isAnchor(const QUuid& id) const { return anchorId && *anchorId == id && !flights_.isEmpty(); }

// With 7 columns, going from index 5 to 9 gives minus three column strides and plus one row
// stride.
QPointF GroupDragFlights::cellOffset(int from, int to) const {
  const int c = std::max(columns, 1);
  return QPointF((to % c - from % c) * columnStride, (to / c - from / c) * rowStride);
}

void GroupDragFlights::schedule(int number, double delay, std::function<void()> step) {
  QPointer<GroupDragFlights> self(this);
  kit::mainQueue().after(delay, [self, number, step = std::move(step)] {
    if (self && self->session == number) step();
  });
}

// Stopping makes `elapsedTime` infinite, which puts the icons in their end pose.
void GroupDragFlights::markClockSynced() {
  if (!isClockSynced) setRunning(false);
}

// Only the first call in a gather counts, so a later one can't restart the clock midway.
void GroupDragFlights::syncClock() {
  if (phase_ != Phase::gather || isClockSynced || flights_.isEmpty()) return;
  isClockSynced = true;
  setPhaseStart(now());
  schedule(session, 0.3, [this] {
    if (phase_ != Phase::gather) return;
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.2);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
    setStackFollows(true);
  });
  // `pose` pins the spring to 1 from 0.55 s on, so the jump to infinite time leaves the poses
  // unchanged.
  schedule(session, 0.55, [this] {
    if (phase_ == Phase::gather) setRunning(false);
  });
}

void GroupDragFlights::startGather(const QList<Flight>& flights, const QUuid& anchor,
                                   const std::optional<LabelStyle>& style) {
  anchorId = anchor;
  isClockSynced = false;
  setStackFollows(false);
  setLabelStyle(style);
  setFlights(flights);
  setPhaseStart(now());
  setPhase(Phase::gather);
  setRunning(true);
  // Raised before scheduling, so the watchdog carries the new number while steps of an earlier
  // phase lapse.
  ++session;
  schedule(session, 1.0, [this] { markClockSynced(); });
}

void GroupDragFlights::startRelease(const std::function<std::optional<QPointF>(const QString&)>& landingOffset,
                                    QPointF displacement, CopyGlide glide) {
  copyGlide = glide;
  // Where the icons are now: a gather that has ended shows its end poses.
  double elapsed = std::numeric_limits<double>::infinity();
  // Must run before the phase and its start are overwritten below. A gather still waiting for its
  // clock counts as 0, as in `elapsedTime`.
  if (phase_ == Phase::start) {
    elapsed = 0;
  } else if (phase_ == Phase::gather && isRunning_) {
    elapsed = isClockSynced ? std::max(0.0, now() - phaseStart_) : 0;
  }
  {
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.15);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
    setStackFollows(false);
  }
  QList<Flight> released = flights_;
  for (Flight& f : released) {
    f.releaseTo = landingOffset ? landingOffset(f.key) : std::nullopt;
    // The copy offset is left at zero because `releasePose` adds the displacement itself.
    f.releaseFrom = pose(f, elapsed, QPointF(), iconSize);
  }
  setFlights(released);
  releaseCopyDisplacement = displacement;
  ++session;
  setPhaseStart(now());
  setPhase(Phase::release);
  setRunning(true);
  // The last curve in `releasePose` ends at 0.34 s, so pausing at 0.39 s doesn't move an icon.
  schedule(session, 0.39, [this] { setRunning(false); });
}

double GroupDragFlights::elapsedTime(double mediaTime) const {
  if (phase_ == Phase::start) return 0;
  if (phase_ == Phase::gather && isRunning_ && !isClockSynced) return 0;
  if (!isRunning_) return std::numeric_limits<double>::infinity();
  return std::max(0.0, mediaTime - phaseStart_);
}

GroupDragFlights::Pose GroupDragFlights::stackPose(const Flight& flight, double size) {
  if (flight.stackIndex) {
    const StackSlot slot = stackSlot(*flight.stackIndex);
    return Pose{slot.offset * size, 1, slot.angle, 1, 0};
  }
  return Pose{QPointF(), 0.9, 0, 0, 0};
}

GroupDragFlights::Pose GroupDragFlights::pose(const Flight& flight, double t, QPointF a, double size) const {
  const Pose target = stackPose(flight, size);
  if (!flight.gatherFrom) return Pose{target.offset + a, target.scale, target.angle, target.opacity, 0};
  const QPointF g = *flight.gatherFrom;
  if (!(t > 0)) return Pose{g, 1, 0, 1, 1};
  const double r = t >= 0.55 ? 1 : gatherSpring(t, 4);
  // Icons outside the stack fade between 0.18 and 0.30 s: at 0.24 s `u` is 0.5 and the opacity
  // 0.75.
  const double u = clamp01((t - 0.18) / 0.12);
  const double s = std::min(t / 0.14, 1.0);
  const double easedLabel = 1 - (1 - s) * (1 - s);
  return Pose{g + (target.offset - g) * r + a * r, 1 + (target.scale - 1) * r, target.angle * r,
              flight.stackIndex ? 1.0 : 1 - u * u, 1 - easedLabel};
}

GroupDragFlights::Pose GroupDragFlights::releasePose(const Flight& flight, double t, QPointF d, double size) const {
  const Pose from = flight.releaseFrom ? *flight.releaseFrom : stackPose(flight, size);
  const double p = clamp01(4 * t);
  const double e = copyGlide == CopyGlide::springCopy ? 1 - (1 - p) * (1 - p) : kit::TimingFunction::easeOut().value(p);
  const double r = t >= 0.34 ? 1 : releaseSpring(std::max(0.0, t), 0);
  // The spring can overshoot 1; the cap keeps the opacity from going negative.
  if (!flight.releaseTo) return Pose{from.offset, from.scale, from.angle, from.opacity * (1 - std::min(r, 1.0)), 0};
  const QPointF target = *flight.releaseTo;
  const QPointF start = from.offset + d;
  const double q = clamp01((t - 0.17) / 0.15);
  // At t = 0 the two `d` terms cancel, so the icon starts where it was: an offset of (5, 5) with
  // `d` (100, 0) gives (105, 5) - (100, 0) = (5, 5). Once `e` reaches 1 at 0.25 s, the spring
  // alone leads to `target`.
  return Pose{start + (target - start) * r - (1 - e) * d, from.scale + (1 - from.scale) * r, from.angle * (1 - r),
              std::max(from.opacity, clamp01(t / 0.08)), q * q};
}
