/*
 * Turns one mouse press into drag, long-press and tap callbacks and settles which of the competing
 * recognisers may act. The arena hands each event to the recognisers still in play; these don't
 * start by themselves but leave a request, which the arena grants by rank once the event has gone
 * round. Timers and cancellations lead to the same resolution between events. An ended, cancelled
 * or failed state is final until the next arena resets it.
 */
#include "kit/gesture.h"

#include "kit/backend.h"
#include "kit/press_hand_over.h"
#include "kit/view.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

bool isTerminal(GestureState s) {
  return s == GestureState::ended || s == GestureState::cancelled || s == GestureState::failed;
}
bool isRunning(GestureState s) { return s == GestureState::began || s == GestureState::changed; }

}  // namespace

// --- GestureRecognizer

GestureRecognizer::~GestureRecognizer() = default;

QPointF GestureRecognizer::locationOf(const Event& event, CoordinateSpace space) const {
  if (space == CoordinateSpace::global || !view_) return event.locationOnScreen;
  return view_->locationOf(event);
}

// While an event goes round, the arena only notes the call and decides afterwards. A request not
// granted stays pending for a later resolution.
void GestureRecognizer::request(Want want) {
  if (state_ != GestureState::possible) return;
  want_ = want;
  if (arena_) arena_->resolve();
}

// The state turns final before didStop runs, so a callback that cancels again returns at once.
// Resolving last lets a lower-ranked recogniser that waited for this one go ahead.
void GestureRecognizer::fail() {
  if (isTerminal(state_)) return;
  const bool wasRunning = isRunning(state_);
  state_ = GestureState::failed;
  want_ = Want::nothing;
  didStop(wasRunning);
  if (arena_) arena_->resolve();
}

void GestureRecognizer::cancel() {
  if (isTerminal(state_)) return;
  const bool wasRunning = isRunning(state_);
  state_ = GestureState::cancelled;
  want_ = Want::nothing;
  didStop(wasRunning);
  if (arena_) arena_->resolve();
}

void GestureRecognizer::changed() {
  if (isRunning(state_)) state_ = GestureState::changed;
}

void GestureRecognizer::ended() {
  if (isRunning(state_)) state_ = GestureState::ended;
}

// --- GestureArena

GestureArena::GestureArena(View* hitView) {
  struct Ranked {
    std::shared_ptr<GestureRecognizer> recognizer;
    int depth;
    int order;
  };
  std::vector<Ranked> high, normal, simultaneous;
  int depth = 0;
  for (View* v = hitView; v; v = v->superview(), ++depth) {
    int order = 0;
    for (const auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled()) continue;
      Ranked entry{r, depth, order++};
      switch (r->priority()) {
        case GesturePriority::high: high.push_back(entry); break;
        case GesturePriority::normal: normal.push_back(entry); break;
        case GesturePriority::simultaneous: simultaneous.push_back(entry); break;
      }
    }
  }
  // Depth grows from the hit view outwards, so this puts the outermost view first, and the stable
  // sort keeps the order of adding. With A and B on the hit view (depth 0) and P on its parent
  // (depth 1), the rank is P, A, B. The normal list is innermost first already.
  std::stable_sort(high.begin(), high.end(), [](const Ranked& a, const Ranked& b) { return a.depth > b.depth; });
  for (auto* list : {&high, &normal, &simultaneous}) {
    for (const Ranked& r : *list) members_.push_back(r.recognizer);
  }
  for (const auto& m : members_) {
    m->arena_ = this;
    m->state_ = GestureState::possible;
    m->want_ = GestureRecognizer::Want::nothing;
    m->resetForNextPress();
  }
}

GestureArena::~GestureArena() {
  cancelAll();
  for (const auto& m : members_) {
    // A newer arena may have taken the recogniser over; its link must stay.
    if (m->arena_ == this) m->arena_ = nullptr;
  }
}

// Without the flag, cancelling a high-ranked recogniser would let a waiting one below it win
// halfway through.
void GestureArena::cancelAll() {
  resolving_ = true;  // no resolution while everything stops
  for (const auto& m : members_) m->cancel();
  resolving_ = false;
}

bool GestureArena::isSettled() const {
  return std::all_of(members_.begin(), members_.end(), [](const auto& m) { return isTerminal(m->state()); });
}

void GestureArena::handle(const Event& event) {
  const auto members = members_;
  // Everyone sees the event before anything is decided, so a winner reports the event's values.
  resolving_ = true;
  for (const auto& m : members) {
    if (isTerminal(m->state())) continue;
    if (event.type == EventType::leftMouseDown) {
      m->pointerDown(event);
    } else if (event.type == EventType::leftMouseDragged) {
      m->pointerDragged(event);
    } else if (event.type == EventType::leftMouseUp) {
      m->pointerUp(event);
    }
  }
  resolving_ = false;
  resolve();
  if (event.type == EventType::leftMouseUp) {
    // Whatever is still undecided when the button goes up did not happen.
    for (const auto& m : members) {
      // Each failure resolves again, so a lower-ranked recogniser with a pending request can still
      // win before the loop reaches it.
      if (m->state() == GestureState::possible) m->fail();
    }
  }
}

// Calls from callbacks during a pass only set again_, which adds another pass instead of
// recursing.
void GestureArena::resolve() {
  if (resolving_) {
    again_ = true;
    return;
  }
  resolving_ = true;
  using Want = GestureRecognizer::Want;
  auto grant = [](GestureRecognizer& m) {
    const Want want = m.want_;
    m.want_ = Want::nothing;
    if (want == Want::begin) {
      m.state_ = GestureState::began;
      m.didBegin();
    } else {
      m.state_ = GestureState::ended;
      m.didRecognize();
    }
  };
  do {
    again_ = false;
    const auto members = members_;
    for (const auto& m : members) {
      if (m->priority() == GesturePriority::simultaneous && m->state() == GestureState::possible &&
          m->want_ != Want::nothing) {
        grant(*m);
      }
    }
    // The first recogniser not yet finished decides; while it is running or undecided, nothing
    // below it moves. With a normal drag on the inner view and a long press on its parent, the
    // long press waits even when its time is up: it wins if the drag fails and is cancelled if the
    // drag begins.
    for (const auto& m : members) {
      if (m->priority() == GesturePriority::simultaneous || isTerminal(m->state())) continue;
      if (isRunning(m->state())) break;
      if (m->want_ == Want::nothing) break;  // undecided: those ranked below wait
      grant(*m);
      for (const auto& other : members) {
        if (other != m && other->priority() != GesturePriority::simultaneous) other->cancel();
      }
      break;
    }
  } while (again_);
  resolving_ = false;
}

// --- DragGesture

DragGesture::DragGesture(double minimumDistance, CoordinateSpace space)
    : minimumDistance_(minimumDistance), space_(space) {}

DragValue DragGesture::valueAt(const Event& event) const {
  DragValue v;
  v.startLocation = start_;
  v.location = locationOf(event, space_);
  v.translation = v.location - start_;
  v.time = event.timestamp;
  return v;
}

void DragGesture::pointerDown(const Event& event) {
  start_ = locationOf(event, space_);
  last_ = valueAt(event);
  if (minimumDistance_ <= 0) request(Want::begin);
}

void DragGesture::pointerDragged(const Event& event) {
  last_ = valueAt(event);
  if (state() == GestureState::possible) {
    // With a minimum of 10, a move by (6, 8) measures exactly 10 and asks to begin. This event
    // isn't reported here, since didBegin passes last_ to onChanged once granted.
    if (std::hypot(last_.translation.x(), last_.translation.y()) >= minimumDistance_) request(Want::begin);
    return;
  }
  if (state() == GestureState::began || state() == GestureState::changed) {
    changed();
    if (onChanged) onChanged(last_);
  }
}

void DragGesture::pointerUp(const Event& event) {
  last_ = valueAt(event);
  if (state() == GestureState::began || state() == GestureState::changed) {
    ended();
    if (onEnded) onEnded(last_);
  } else {
    // A drag still waiting for its grant ends here without any callback.
    fail();
  }
}

void DragGesture::didBegin() {
  if (onChanged) onChanged(last_);
}

void DragGesture::didStop(bool cancelledAfterBegin) {
  if (cancelledAfterBegin && onCancelled) onCancelled();
}

// --- LongPressGesture

LongPressGesture::LongPressGesture(double minimumDuration, double maximumDistance)
    : minimumDuration_(minimumDuration), maximumDistance_(maximumDistance) {}

void LongPressGesture::setPressing(bool pressing) {
  if (pressing_ == pressing) return;
  pressing_ = pressing;
  if (onPressingChanged) onPressingChanged(pressing);
}

void LongPressGesture::stopTimer() {
  if (timer_ && hasBackend()) mainQueue().cancel(timer_);
  timer_ = 0;
}

void LongPressGesture::resetForNextPress() {
  stopTimer();
  pressing_ = false;
}

void LongPressGesture::pointerDown(const Event& event) {
  start_ = event.locationOnScreen;
  setPressing(true);
  // Zero asks at once. An infinite duration sets no timer, so the press shows in onPressingChanged
  // but never completes.
  if (minimumDuration_ <= 0) {
    request(Want::recognize);
  } else if (std::isfinite(minimumDuration_)) {
    // Weak, so a pending timer neither keeps the recogniser alive nor touches one that is gone.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = mainQueue().after(minimumDuration_, [weak] {
      if (auto self = std::static_pointer_cast<LongPressGesture>(weak.lock())) {
        self->timer_ = 0;
        self->request(Want::recognize);
      }
    });
  }
}

// Straying also fails a press whose time is up but which still waits for its grant.
void LongPressGesture::pointerDragged(const Event& event) {
  if (state() != GestureState::possible) return;
  const QPointF d = event.locationOnScreen - start_;
  if (std::hypot(d.x(), d.y()) > maximumDistance_) fail();
}

// A pending request survives the release, because the same release may make a higher-ranked
// recogniser fail and so let this one win.
void LongPressGesture::pointerUp(const Event&) {
  if (state() == GestureState::possible && pendingRequest() == Want::nothing) fail();
}

void LongPressGesture::didRecognize() {
  stopTimer();
  setPressing(false);
  if (onEnded) onEnded();
}

void LongPressGesture::didStop(bool) {
  stopTimer();
  setPressing(false);
}

// --- TapGesture

TapGesture::TapGesture(int count) : count_(std::max(1, count)) {}

void TapGesture::pointerDown(const Event& event) { location_ = locationOf(event, CoordinateSpace::local); }

// With count_ at 2, a clickCount of 1 fails while 2 or 3 is accepted. Movement between press and
// release doesn't matter.
void TapGesture::pointerUp(const Event& event) {
  if (event.clickCount >= count_ && !isEndingHandedOverPress()) {
    location_ = locationOf(event, CoordinateSpace::local);
    request(Want::recognize);
  } else {
    fail();
  }
}

void TapGesture::didRecognize() {
  if (onEnded) onEnded(location_);
}

}  // namespace kit
