/*
 * Turns the average distance of the fingers from their common centre into open and close requests.
 * The reader's handler passes frames to the processing queue, where handleTouchFrame filters the
 * touches, starts a candidate and gives later frames to the discrete or the interactive tracker.
 * The candidate and the time of the last gesture belong to that queue and have no lock, so stop()
 * clears the candidate through the queue as well. Calls to the presenter and the window go back
 * through onMain.
 */
#include "window/pinch_gesture_manager.h"

#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The three tables are indexed by sensitivity(), and a higher index never needs more movement.
// Interactive full travel is 0.5 times this entry: 0.7 of the starting radius at index 0, 0.3 at
// index 4.
constexpr std::array<double, 5> kTravelMultipliers{1.4, 1.2, 1.0, 0.8, 0.6};
constexpr std::array<double, 5> kDeltaMultipliers{2.0, 1.5, 1.0, 0.375, 0.25};
constexpr std::array<double, 5> kFactorMultipliers{1.0, 1.0, 1.0, 0.5, 0.5};

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Not-a-number becomes 0.
double clamp01(double value) { return value >= 0 ? std::min(value, 1.0) : 0.0; }

// Calling an empty std::function throws, so a hook that was not supplied gives the fallback
// instead.
template <typename R>
R ask(const std::function<R()>& hook, R fallback) {
  return hook ? hook() : fallback;
}

}  // namespace

PinchGestureManager::PinchGestureManager(kit::MultitouchReader& reader, Services services)
    : reader_(reader), services_(std::move(services)) {}

PinchGestureManager::~PinchGestureManager() {
  *alive_ = false;
  if (isListening_) {
    reader_.removeFrameHandler();
    reader_.stopListening();
  }
}

void PinchGestureManager::log(const QString& line) const {
  if (services_.log) services_.log(line);
}

// The queued work holds only a weak reference to alive_, so it is dropped if the manager has gone
// by the time the main queue reaches it.
void PinchGestureManager::onMain(std::function<void()> work) {
  kit::mainQueue().async([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void PinchGestureManager::refreshInputs() {
  inputs_.enableTrackpadGestures = ask(services_.enableTrackpadGestures, false);
  inputs_.dynamicGestureAnimation = ask(services_.dynamicGestureAnimation, false);
  inputs_.requireFiveFingerGestures = ask(services_.requireFiveFingerGestures, false);
  inputs_.enablePinchOpenGesture = ask(services_.enablePinchOpenGesture, true);
  inputs_.enableSpreadCloseGesture = ask(services_.enableSpreadCloseGesture, true);
  inputs_.gestureSensitivityIndex = ask(services_.gestureSensitivityIndex, 2);
  inputs_.hasApplicationDelegate = ask(services_.hasApplicationDelegate, false);
  inputs_.hasVisibleWindow = ask(services_.hasVisibleWindow, false);
  inputs_.isLandingOpen = ask(services_.isLandingOpen, false);
}

// The clamp keeps the index inside the five-entry tables: a stored 7 reads entry 4, a stored -1
// entry 0.
int PinchGestureManager::sensitivity() const { return std::clamp(inputs_.gestureSensitivityIndex.load(), 0, 4); }

void PinchGestureManager::setEnabled(bool enabled) {
  // Set before startIfNeeded(), which returns at once while this is false.
  isEnabled_ = enabled;
  if (enabled) {
    startIfNeeded();
  } else {
    stop();
  }
}

void PinchGestureManager::startIfNeeded() {
  if (isListening_ || !isEnabled_) return;
  isListening_ = true;
  // Read before the handler is installed, so the first frame is judged by the current settings
  // rather than the defaults.
  refreshInputs();
  reader_.setMinimumActiveTouchCount(4);
  reader_.setFrameHandler([this, alive = std::weak_ptr<bool>(alive_)](const kit::TouchFrame& frame) {
    if (!alive.lock()) return;
    // The hooks may be called on the main thread only; a frame delivered on another thread uses
    // the values stored last.
    if (kit::mainQueue().isMainThread()) refreshInputs();
    processingQueue_.async([this, alive, frame] {
      if (alive.lock()) handleTouchFrame(frame);
    });
  });
  const bool registered = reader_.startListening();
  log(QStringLiteral("PinchGestureManager: startIfNeeded (enable listening=%1, isListening=%2)")
          .arg(boolText(registered), boolText(reader_.isListening())));
}

void PinchGestureManager::stop() {
  if (!isListening_ && !reader_.isListening()) return;
  log(QStringLiteral("PinchGestureManager: stop (cancelling listening)"));
  isListening_ = false;
  // The handler goes before the reset is queued. The queue is serial, so frames already waiting
  // are handled first and the reset then clears what they left.
  reader_.removeFrameHandler();
  processingQueue_.async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) resetAfterStop();
  });
  reader_.stopListening();
}

// An interactive session already begun is ended as a cancel with no velocity, so the presenter is
// not left waiting for a release.
void PinchGestureManager::resetAfterStop() {
  if (candidate_ && candidate_->interactiveDirection) {
    const double progress = candidate_->lastProgress;
    onMain([this, progress] {
      if (services_.endInteractive) services_.endInteractive(false, progress, 0);
    });
  }
  candidate_.reset();
}

bool PinchGestureManager::isActive(kit::TouchState state) {
  using S = kit::TouchState;
  return state == S::starting || state == S::hovering || state == S::making || state == S::touching ||
         state == S::lingering;
}

// The mean distance from the centroid does not change when the whole hand slides, only when the
// fingers draw together or apart. Four touches on the corners of a 0.2 square give about 0.141.
double PinchGestureManager::averageRadius(const kit::TouchFrame& touches) {
  if (touches.empty()) return 0;
  double cx = 0, cy = 0;
  for (const kit::Touch& t : touches) {
    cx += static_cast<double>(t.x);
    cy += static_cast<double>(t.y);
  }
  const double n = static_cast<double>(touches.size());
  cx /= n;
  cy /= n;
  double sum = 0;
  for (const kit::Touch& t : touches) sum += std::hypot(static_cast<double>(t.x) - cx, static_cast<double>(t.y) - cy);
  return sum / n;
}

void PinchGestureManager::handleTouchFrame(const kit::TouchFrame& frame) {
  const double now = kit::clock().mediaTime();
  if (!inputs_.enableTrackpadGestures) {
    candidate_.reset();
    return;
  }
  const bool dynamic = inputs_.dynamicGestureAnimation;
  const double cooldown = dynamic ? interactiveGestureCooldown : minGestureCooldown;
  // Frames inside the cooldown also drop the candidate, so fingers still resting after a gesture
  // are measured afresh once it is over.
  if (now - lastGestureTime_ < cooldown) {
    candidate_.reset();
    return;
  }
  kit::TouchFrame active;
  active.reserve(frame.size());
  for (const kit::Touch& t : frame) {
    if (isActive(t.state)) active.push_back(t);
  }
  const int n = static_cast<int>(active.size());
  // In the ordinary mode four to six fingers count; with the five-finger setting, a fourth or
  // sixth finger ends the gesture just as a release does.
  const bool acceptable = inputs_.requireFiveFingerGestures ? n == 5 : (n >= 4 && n <= 6);
  if (n == 0 || !acceptable) {
    // endInteractive() reads the candidate to decide between commit and cancel, so it must run
    // before the reset.
    endInteractive(now);
    candidate_.reset();
    return;
  }
  const double r = averageRadius(active);
  if (!candidate_) {
    startCandidate(n, r, now);
    return;
  }
  // A change of one finger is left to the trackers; a jump of two, such as 4 to 6, ends the
  // gesture.
  if (std::abs(n - candidate_->fingerCount) >= 2) {
    endInteractive(now);
    candidate_.reset();
    return;
  }
  if (dynamic) {
    trackInteractive(*candidate_, n, r, now);
  } else {
    trackDiscrete(*candidate_, r, now);
  }
}

void PinchGestureManager::startCandidate(int fingers, double radius, double now) {
  // A spread starts with the fingers close together, so the lower starting radius applies, but
  // only in interactive mode and while there is something open to close.
  const bool spreadCanClose = inputs_.dynamicGestureAnimation && inputs_.enableSpreadCloseGesture &&
                              (inputs_.hasApplicationDelegate ? inputs_.hasVisibleWindow.load()
                                                              : inputs_.isLandingOpen.load());
  const double threshold = spreadCanClose ? minStartRadiusForSpread : minStartRadius;
  // A radius that is not a number (a touch without a position) starts nothing.
  if (!(radius >= threshold)) return;
  Candidate c;
  c.startTime = now;
  c.initialRadius = c.lastRadius = c.minRadius = c.maxRadius = radius;
  c.fingerCount = fingers;
  candidate_ = c;
  log(QStringLiteral("PinchGestureManager: pinch candidate started – fingers=%1, initialRadius=%2")
          .arg(fingers)
          .arg(fixed(radius, 4)));
}

void PinchGestureManager::trackDiscrete(Candidate& c, double r, double now) {
  if (now - c.startTime > maxGestureDuration) {
    // The parameter c refers to the contents of candidate_, so nothing may use it after this
    // reset. If the fingers stay down, the next frame can start a new candidate from their current
    // radius.
    candidate_.reset();
    return;
  }
  const double minimum = std::min(r, c.minRadius);
  const double maximum = std::max(r, c.maxRadius);
  c.lastRadius = r;
  c.minRadius = minimum;
  c.maxRadius = maximum;
  if (c.hasTriggered) return;
  const int s = sensitivity();
  // Both a proportion and an absolute change must be reached. From a radius of 0.2, index 2 fires
  // at about 0.15; index 0 also allows 0.15 by proportion, but its delta of 0.1 demands 0.1.
  const double delta = 0.05 * kDeltaMultipliers[s];
  const double pinchFactor = 1 - 0.25 * kFactorMultipliers[s];
  const double spreadFactor = 1 + 0.25 * kFactorMultipliers[s];
  const QString duration = fixed(now - c.startTime, 3);
  if (minimum <= pinchFactor * c.initialRadius && inputs_.enablePinchOpenGesture && c.initialRadius - minimum >= delta) {
    c.hasTriggered = true;
    // The cooldown starts here, on the processing queue, even if the main thread then finds that
    // the window should not open.
    lastGestureTime_ = now;
    log(QStringLiteral("PinchGestureManager: pinch detected – fingers=%1, initialRadius=%2, minRadius=%3, delta=%4, duration=%5s")
            .arg(c.fingerCount)
            .arg(fixed(c.initialRadius, 4), fixed(minimum, 4), fixed(c.initialRadius - minimum, 4), duration));
    onMain([this] {
      if (!ask(services_.presenterIsIdle, true) || ask(services_.isMainWindowVisible, false)) return;
      if (services_.openWindow) services_.openWindow();
      log(QStringLiteral("Tilefold window opened via 5-finger pinch gesture"));
    });
  } else if (maximum >= spreadFactor * c.initialRadius && inputs_.enableSpreadCloseGesture &&
             maximum - c.initialRadius >= delta) {
    c.hasTriggered = true;
    lastGestureTime_ = now;
    log(QStringLiteral("PinchGestureManager: spread detected – fingers=%1, initialRadius=%2, maxRadius=%3, delta=%4, duration=%5s")
            .arg(c.fingerCount)
            .arg(fixed(c.initialRadius, 4), fixed(maximum, 4), fixed(maximum - c.initialRadius, 4), duration));
    onMain([this] {
      if (!ask(services_.presenterIsIdle, true) || !ask(services_.isMainWindowVisible, false)) return;
      log(QStringLiteral("Tilefold window closing via 5-finger spread gesture"));
      if (services_.closeWindow) services_.closeWindow();
    });
  }
}

void PinchGestureManager::trackInteractive(Candidate& c, int n, double r, double now) {
  // The change of radius that counts as full progress, as a fraction of the starting radius.
  const double f = fullTravelFraction * kTravelMultipliers[sensitivity()];
  if (n == c.fingerCount) {
    const double h = c.initialRadius;
    // The floor keeps a small starting radius from making the travel tiny: from 0.06 with f = 0.5,
    // full travel is 0.07 rather than 0.03.
    const double m = std::max(h, minStartRadius);
    const double openProgress = (h - r) / (f * m);
    const double closeProgress = (r - h) / (f * m);
    if (!c.interactiveDirection) {
      // The time limit applies only until a direction is armed; after that the fingers may take as
      // long as they like.
      if (now - c.startTime > maxGestureDuration) {
        candidate_.reset();
        return;
      }
      c.lastRadius = r;
      std::optional<Direction> armed;
      double p0 = 0;
      // Progress alone would arm on jitter: from 0.2 with f = 0.5, a progress of 0.05 is a change
      // of just 0.005, so the 0.01 minimum decides.
      if (inputs_.enablePinchOpenGesture && openProgress >= interactiveArmProgress &&
          std::abs(r - h) >= interactiveArmRadiusDelta) {
        armed = Direction::open;
        p0 = std::min(openProgress, 1.0);
      } else if (inputs_.enableSpreadCloseGesture && closeProgress >= interactiveArmProgress &&
                 std::abs(r - h) >= interactiveArmRadiusDelta) {
        armed = Direction::close;
        p0 = std::min(closeProgress, 1.0);
      }
      if (!armed) return;
      c.interactiveDirection = armed;
      c.lastProgress = c.motionExtremum = c.decisionProgress = p0;
      c.motionIsForward = true;
      c.decisionVelocity = 0;
      c.decisionFrozen = false;
      c.lastSampleTime = now;
      log(QStringLiteral("PinchGestureManager: interactive %1 started – fingers=%2, initialRadius=%3")
              .arg(*armed == Direction::open ? QStringLiteral("open") : QStringLiteral("close"))
              .arg(n)
              .arg(fixed(h, 4)));
      const Direction direction = *armed;
      // Begin and the first progress share one block to keep their order. Tracking is asked after
      // begin, so no progress is sent unless a session is running.
      onMain([this, direction, p0] {
        if (services_.beginInteractive) services_.beginInteractive(direction);
        if (ask(services_.presenterIsTracking, false) && services_.setTargetProgress) {
          services_.setTargetProgress(clamp01(p0));
        }
      });
      return;
    }
    c.lastRadius = r;
    // The direction stays fixed once armed; moving back past the starting radius holds the
    // progress at 0 instead of turning an open into a close.
    const double p = clamp01(*c.interactiveDirection == Direction::open ? openProgress : closeProgress);
    const double q = c.lastProgress;
    c.lastProgress = p;
    if (!c.decisionFrozen) {
      // Samples a millisecond or less apart keep the old velocity, since dividing by so short a
      // time would make it jump. Otherwise it is smoothed: 0.30 to 0.34 in 0.01 s is 4 per second,
      // and with an old value of 2 gives 0.4 * 4 + 0.6 * 2 = 2.8.
      if (now - c.lastSampleTime > 0.001) {
        c.decisionVelocity = 0.4 * (p - q) / (now - c.lastSampleTime) + 0.6 * c.decisionVelocity;
      }
      c.decisionProgress = p;
      // The extremum is the furthest point in the current direction, and only a retreat of more
      // than 0.1 from it turns the motion. After a peak of 0.6, 0.55 still counts as forward and
      // 0.49 as backward; from a low of 0.45 it must then pass 0.55.
      if (c.motionIsForward) {
        if (p > c.motionExtremum) {
          c.motionExtremum = p;
        } else if (p < c.motionExtremum - interactiveReversalHysteresis) {
          c.motionIsForward = false;
          c.motionExtremum = p;
        }
      } else if (p < c.motionExtremum) {
        c.motionExtremum = p;
      } else if (p > c.motionExtremum + interactiveReversalHysteresis) {
        c.motionIsForward = true;
        c.motionExtremum = p;
      }
    }
    c.lastSampleTime = now;
    publishProgress(p);
    return;
  }
  // One finger added or lifted.
  if (!c.interactiveDirection) {
    c.fingerCount = n;
    c.lastRadius = r;
    c.lastSampleTime = now;
    // The spread jumps when a finger joins or leaves, so it is measured from here again. The start
    // time stays, and with it the 0.9 s limit.
    c.initialRadius = r;
    return;
  }
  // Fingers rarely lift together. After one leaves, the window still follows the rest, but the
  // commit is judged by the values from before; a finger added again lifts the freeze.
  c.decisionFrozen = n < c.fingerCount;
  c.fingerCount = n;
  c.lastRadius = r;
  c.lastSampleTime = now;
  // The progress stays where it was with the new spread of the fingers.
  const double p = clamp01(c.lastProgress);
  // Solves the progress formula for the starting radius. With p = 0.4, f = 0.5 and r = 0.16, base
  // is 0.188, above the floor, so the new start is 0.16 / 0.8 = 0.2, and (0.2 - 0.16) / 0.1 is 0.4
  // again. Below the floor the travel is fixed and base is already the answer.
  if (*c.interactiveDirection == Direction::open) {
    const double base = r + p * minStartRadius * f;
    c.initialRadius = base < minStartRadius ? base : (1 - f * p > 0.01 ? r / (1 - f * p) : r);
  } else {
    const double base = r - p * minStartRadius * f;
    c.initialRadius = base < minStartRadius ? base : r / (1 + f * p);
  }
}

void PinchGestureManager::publishProgress(double progress) {
  bool wasAbsent = false;
  {
    std::lock_guard lock(pendingProgressLock_);
    wasAbsent = !pendingProgress_.has_value();
    pendingProgress_ = progress;
  }
  // A value was still waiting, so a block to deliver it is already queued. Frames giving 0.1, 0.2
  // and 0.3 before the main queue runs lead to one call with 0.3.
  if (!wasAbsent) return;
  onMain([this] {
    std::optional<double> value;
    {
      // The slot is emptied under the lock and the services are called outside it, so the
      // processing queue never waits for the presenter.
      std::lock_guard lock(pendingProgressLock_);
      value = pendingProgress_;
      pendingProgress_.reset();
    }
    if (value && ask(services_.presenterIsTracking, false) && services_.setTargetProgress) {
      services_.setTargetProgress(clamp01(*value));
    }
  });
}

void PinchGestureManager::endInteractive(double now) {
  if (!candidate_ || !candidate_->interactiveDirection || candidate_->hasTriggered) return;
  const Candidate& c = *candidate_;
  // A release commits only while moving forward: at 0.4 or more, or from 0.2 with a velocity of at
  // least 2. Thus 0.25 at 2.5 per second commits, 0.25 at 1 cancels, and 0.6 moving back cancels.
  const bool commit = c.motionIsForward && (c.decisionProgress >= interactiveCommitProgress ||
                                            (c.decisionProgress >= interactiveFlickProgress &&
                                             c.decisionVelocity >= interactiveFlickVelocity));
  // Only a commit starts the cooldown; a cancelled gesture can be tried again at once.
  if (commit) lastGestureTime_ = now;
  log(QStringLiteral("PinchGestureManager: interactive %1 ended – progress=%2, velocity=%3/s, movingForward=%4, commit=%5, duration=%6s")
          .arg(*c.interactiveDirection == Direction::open ? QStringLiteral("open") : QStringLiteral("close"),
               fixed(c.decisionProgress, 2), fixed(c.decisionVelocity, 2), boolText(c.motionIsForward),
               boolText(commit), fixed(now - c.startTime, 3)));
  // Copied because the caller resets the candidate before the main queue runs the block. The
  // presenter gets the last progress shown, which can differ from the frozen one used for the
  // decision.
  const double progress = c.lastProgress;
  const double velocity = c.decisionVelocity;
  onMain([this, commit, progress, velocity] {
    if (services_.endInteractive) services_.endInteractive(commit, progress, velocity);
  });
}
