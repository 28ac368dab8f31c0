// Trackpad swipes, wheel bursts and mouse drags turned into motion of a LaunchpadPager: the row
// follows the input with a rubber band at the ends, and the release velocity alone (or, for a
// wheel, the burst's sign) decides between the neighbour page and a spring back.

#include "grid/launchpad_layer_paging_view.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSampleWindow = 0.1;
// Samples are kept a little longer than they are measured, so velocity can reach one sample
// further back when its span is too short.
constexpr double kSampleKeep = kSampleWindow + 0.05;
constexpr double kMinimumSpan = 0.012;
constexpr double kWheelIdle = 0.09;
// Applies to trackpad and wheel only: 100 points of scrolling move the row 20 points. Mouse drags
// move it one to one.
constexpr double kInputScale = 0.2;
// Points per second of row travel, after scaling, so the finger itself has to move faster than
// this.
constexpr double kTrackpadFling = 300.0;
constexpr double kDragFling = 225.0;
}  // namespace

// In compact mode scrolling is reduced by the ratio of page to screen width: a 600-point page on a
// 1500-point screen gives 0.4. The result is never above 1.
double LaunchpadPager::followScale() const {
  if (!compactMode_() || !(pageWidth_ > 0)) return 1.0;
  std::optional<kit::ScreenInfo> screen;
  if (const auto view = layerView(); view && view->window()) screen = view->window()->screen();
  if (!screen) screen = (screens_ ? *screens_ : kit::backend().screens()).mainScreen();
  if (!screen) return 1.0;
  const double width = screen->frame.width();
  return width > pageWidth_ ? pageWidth_ / width : 1.0;
}

void LaunchpadPager::cancelWheelIdleWork() {
  if (wheelIdleWorkItem_) queue_.cancel(*wheelIdleWorkItem_);
  wheelIdleWorkItem_.reset();
}

void LaunchpadPager::removeDragMonitor() {
  if (!dragEventMonitor_) return;
  (application_ ? *application_ : kit::application()).removeMonitor(*dragEventMonitor_);
  dragEventMonitor_.reset();
}

void LaunchpadPager::beginInteraction(InteractionKind kind) {
  interactionFollowScale_ = followScale();
  if (kind != InteractionKind::wheel) cancelWheelIdleWork();
  interactionKind_ = kind;
  interactionActive_ = true;
  interactionConsumed_ = false;
  interactionPageCount_ = host_ ? host_->pageCount() : 0;
  // Page and count must be set before the phase switch, because catchReturn uses them through
  // rubberBandFactor. During a slide the target counts as the current page, so a new fling
  // continues from there.
  interactionPage_ = activeSlide_ ? activeSlide_->target : host_ ? host_->currentPage() : 0;
  movementSamples_.clear();
  travel_ = 0;
  switch (phase_) {
    case Phase::tracking:
    case Phase::settling:
      break;
    case Phase::returning:
      catchReturn();
      break;
    case Phase::idle:
      input_ = 0;
      break;
  }
}

void LaunchpadPager::recordMovement(double delta, double time) {
  travel_ += delta;
  movementSamples_.push_back({time, travel_});
  // The search stops before the last element, so the sample just added always survives, even after
  // a long pause.
  const auto firstKept = std::find_if(movementSamples_.begin(), movementSamples_.end() - 1,
                                      [time](const MovementSample& s) { return time - s.time <= kSampleKeep; });
  movementSamples_.erase(movementSamples_.begin(), firstKept);
}

double LaunchpadPager::rubberBandFactor(double raw) const {
  if (raw == 0) return 1.0;
  // Negative travel heads for the next page. On page 0 of 3, a raw value of 80 looks for page -1,
  // so the row follows at a quarter, 20 points.
  const int neighbour = interactionPage_ + (raw < 0 ? 1 : -1);
  const bool beyondEnd = interactionPageCount_ < 2 || neighbour < 0 || neighbour >= interactionPageCount_;
  return beyondEnd ? 0.25 : 1.0;
}

void LaunchpadPager::freezeRowAt(double x) {
  if (const auto view = layerView()) view->setOffset(x);
}

void LaunchpadPager::trackMovement(double delta, double time) {
  if (!interactionActive_ || interactionConsumed_ || delta == 0 || interactionPageCount_ <= 0 || !(pageWidth_ > 0)) {
    return;
  }
  recordMovement(delta, time);
  // While a slide settles the samples are still recorded, so that a fling can be recognised at
  // release, but the row is left to the slide.
  if (phase_ == Phase::settling) return;
  // Must come before the sum below, because it sets input_ from the row's current position.
  if (phase_ == Phase::returning) catchReturn();
  phase_ = Phase::tracking;
  const double raw = input_ + delta;
  const double factor = rubberBandFactor(raw);
  const double offset = std::clamp(raw * factor, -pageWidth_, pageWidth_);
  // The clamped offset is converted back to input, so excess is not stored and a reversal moves
  // the row at once. With width 800 beyond an end, a raw 4000 would give 1000, is clamped to 800
  // and is stored as 3200.
  input_ = offset / factor;
  freezeRowAt(offset);
}

// The window argument only limits the age of the newest sample; the speed is measured over
// kSampleWindow. With samples at 0.08, 0.16 and 0.20 s and travel 10, 40 and 60, the first is too
// old, and 20 points in 0.04 s give 500.
double LaunchpadPager::velocity(double window, bool ignoreAge, double at) const {
  if (movementSamples_.empty()) return 0;
  const MovementSample& last = movementSamples_.back();
  if (!ignoreAge && at - last.time > window) return 0;
  size_t i = movementSamples_.size() - 1;
  for (size_t k = 0; k < movementSamples_.size(); ++k) {
    if (last.time - movementSamples_[k].time <= kSampleWindow) {
      i = k;
      break;
    }
  }
  // A span under 12 ms would inflate the speed, so one older sample is used; if the span is still
  // too short, the result is 0.
  if (i > 0 && last.time - movementSamples_[i].time < kMinimumSpan) --i;
  const double dt = last.time - movementSamples_[i].time;
  return dt >= kMinimumSpan ? (last.travel - movementSamples_[i].travel) / dt : 0.0;
}

void LaunchpadPager::endInteraction(double velocity, double threshold) {
  if (!interactionActive_) return;
  interactionActive_ = false;
  cancelWheelIdleWork();
  if (interactionConsumed_) return;
  // Distance plays no part: a slow drag across most of a page springs back. Zero velocity yields
  // -1 here but fails the positive thresholds in use.
  const int direction = velocity < 0 ? 1 : -1;
  const int neighbour = interactionPage_ + direction;
  const bool fling = std::fabs(velocity) >= threshold && interactionPageCount_ > 1 && neighbour >= 0 &&
                     neighbour < interactionPageCount_;
  if (phase_ == Phase::tracking) {
    if (fling) {
      commit(direction);
    } else {
      returnToRest();
    }
  } else if (phase_ == Phase::settling && fling) {
    interactionConsumed_ = true;
    // The interaction began or went on during a slide, so step extends that slide instead of
    // committing the tracked row.
    step(direction);
  }
}

void LaunchpadPager::commit(int direction) {
  interactionConsumed_ = true;
  if (interactionKind_ == InteractionKind::wheel) {
    interactionActive_ = false;
    cancelWheelIdleWork();
  }
  phase_ = Phase::settling;
  // The token is taken before the host is asked, so an accepting beginSlide or a refusing
  // returnToRest raises it and disarms the timer below.
  const int token = ++animationToken_;
  // Safety net: a host that neither accepts nor refuses leaves the row where the input left it.
  later(0.3, [token](LaunchpadPager& pager) {
    if (pager.animationToken_ == token && pager.phase_ == Phase::settling && !pager.activeSlide_) pager.returnToRest();
  });
  step(direction);
}

void LaunchpadPager::catchReturn() {
  if (phase_ != Phase::returning) return;
  const auto view = layerView();
  const double x = view ? view->currentOffset() : 0.0;
  // Cancels both the spring that may still wait for its next frame and the timer that would set
  // the phase to idle during tracking.
  ++animationToken_;
  phase_ = Phase::tracking;
  // Undoes the rubber band, so the next movement continues from the row's position: caught at 20
  // beyond an end, the input becomes 80.
  input_ = x / rubberBandFactor(x);
  freezeRowAt(x);
}

// --- Scroll events

std::optional<double> LaunchpadPager::axisDelta(const kit::Event& event) {
  if (trackpadAxis_) return *trackpadAxis_ == Axis::horizontal ? event.scrollingDeltaX : event.scrollingDeltaY;
  // The axis is fixed once per gesture, when either sum reaches 4 points, and a tie goes to
  // horizontal. The whole sum is then returned, so nothing is lost: (3, 1) followed by (2, 1)
  // locks horizontal and yields 5.
  trackpadAxisProbe_ += QSizeF(event.scrollingDeltaX, event.scrollingDeltaY);
  const double w = trackpadAxisProbe_.width(), h = trackpadAxisProbe_.height();
  if (std::fabs(w) < 4 && std::fabs(h) < 4) return std::nullopt;
  trackpadAxis_ = std::fabs(h) > std::fabs(w) ? Axis::vertical : Axis::horizontal;
  return *trackpadAxis_ == Axis::horizontal ? w : h;
}

std::optional<kit::Event> LaunchpadPager::handleScroll(const kit::Event& event) {
  // Devices without phases (wheels, and trackpads as X11 often reports them) take the wheel path.
  if (!event.hasPreciseScrollingDeltas) return handleWheel(event);
  if (event.phase == kit::EventPhase::none && event.momentumPhase == kit::EventPhase::none) return handleWheel(event);
  // The page is decided by the velocity at release; momentum events after it would push the row a
  // second time.
  if (event.momentumPhase != kit::EventPhase::none) return std::nullopt;

  if (event.phase & kit::EventPhase::began) {
    trackpadGestureActive_ = true;
    trackpadAxis_.reset();
    trackpadAxisProbe_ = QSizeF(0, 0);
    beginInteraction(InteractionKind::trackpad);
    // A zero sample marks the start time, giving the first real movement something to be measured
    // against. It goes in directly because trackMovement ignores zero deltas.
    recordMovement(0, event.timestamp);
  }
  if (!trackpadGestureActive_) return std::nullopt;
  if (event.phase & kit::EventPhase::changed) {
    if (const std::optional<double> delta = axisDelta(event)) {
      trackMovement(*delta * kInputScale * interactionFollowScale_, event.timestamp);
    }
  }
  if ((event.phase & (kit::EventPhase::ended | kit::EventPhase::cancelled)) && trackpadGestureActive_) {
    trackpadGestureActive_ = false;
    // A wheel burst or mouse drag may have taken over since the gesture began, and it must not be
    // ended by the trackpad.
    if (interactionKind_ == InteractionKind::trackpad) {
      endInteraction(velocity(0.08, false, event.timestamp), interactionFollowScale_ * kTrackpadFling);
    }
  }
  return std::nullopt;
}

std::optional<kit::Event> LaunchpadPager::handleWheel(const kit::Event& event) {
  const double dx = event.scrollingDeltaX, dy = event.scrollingDeltaY;
  double d = std::fabs(dy) <= std::fabs(dx) ? dx : dy;
  // Events too small to count are handed back to the caller and do not prolong a burst.
  if (d == 0 || (!event.hasPreciseScrollingDeltas && std::fabs(d) < 0.5)) return event;
  if (phase_ == Phase::settling) return std::nullopt;
  double sum = 0;
  if (interactionActive_ && interactionKind_ == InteractionKind::wheel) {
    sum = wheelBurstAmount_;
  } else {
    pacer().pace(0.8);
    beginInteraction(InteractionKind::wheel);
  }
  // Coarse wheels report small steps: a delta of 1 becomes 10 and moves the row 2 points at follow
  // scale 1.
  if (!event.hasPreciseScrollingDeltas) d *= 10;
  wheelBurstAmount_ = sum + d;
  trackMovement(d * kInputScale * interactionFollowScale_, event.timestamp);
  cancelWheelIdleWork();
  // Each event restarts the wait, so the burst ends 90 ms after its last one. The id is cleared
  // first when the timer fires, so no later cancel uses a spent one.
  wheelIdleWorkItem_ = later(kWheelIdle, [](LaunchpadPager& pager) {
    pager.wheelIdleWorkItem_.reset();
    if (pager.interactionActive_ && pager.interactionKind_ == InteractionKind::wheel) pager.endWheelBurst();
  });
  return std::nullopt;
}

void LaunchpadPager::endWheelBurst() {
  interactionActive_ = false;
  cancelWheelIdleWork();
  if (interactionConsumed_ || phase_ != Phase::tracking) return;
  // Only the sign of the sum matters, so any net movement turns the page if there is a neighbour.
  if (wheelBurstAmount_ != 0) {
    const int direction = wheelBurstAmount_ < 0 ? 1 : -1;
    const int neighbour = interactionPage_ + direction;
    if (interactionPageCount_ >= 2 && neighbour >= 0 && neighbour < interactionPageCount_) {
      commit(direction);
      return;
    }
  }
  returnToRest();
}

// --- Mouse drags

double LaunchpadPager::mouseScreenX() const {
  return (application_ ? *application_ : kit::application()).mouseLocation().x();
}

void LaunchpadPager::beginDrag(double translationX) {
  // Distance covered before the drag was recognised is kept: with the mouse at 510 and a
  // translation of 10, the start is 500 and the first update moves the row by 10.
  dragStartMouseX_ = mouseScreenX() - translationX;
  dragTranslation_ = 0;
  beginInteraction(InteractionKind::drag);
  // An earlier monitor goes first, since overwriting its token would leave it installed for good.
  removeDragMonitor();
  kit::Application& app = application_ ? *application_ : kit::application();
  dragEventMonitor_ = app.addLocalMonitor(kit::EventMasks::leftMouseDragged,
                                          [weak = weak_from_this()](const kit::Event& event) -> std::optional<kit::Event> {
    if (const auto pager = weak.lock()) pager->updateDrag();
    return event;
  });
}

void LaunchpadPager::updateDrag() {
  if (!interactionActive_ || interactionKind_ != InteractionKind::drag) return;
  const double x = mouseScreenX() - dragStartMouseX_;
  // Deltas come from the absolute mouse position, so skipped events lose no distance and a
  // repeated call adds nothing.
  const double delta = x - dragTranslation_;
  dragTranslation_ = x;
  trackMovement(delta, now());
}

void LaunchpadPager::endDrag() {
  removeDragMonitor();
  if (!interactionActive_ || interactionKind_ != InteractionKind::drag) return;
  // Takes in movement since the last event before the speed is measured. With ignoreAge set, the
  // window of 0 has no effect.
  updateDrag();
  endInteraction(velocity(0, true, now()), kDragFling);
}

void LaunchpadPager::cancelDrag() {
  removeDragMonitor();
  if (!interactionActive_ || interactionKind_ != InteractionKind::drag) return;
  // Zero velocity is below the threshold, so a tracked row springs back, while a slide already
  // settling runs on.
  endInteraction(0, kDragFling);
}
