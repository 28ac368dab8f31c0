#pragma once
// Gesture recognisers on views, with the declarative framework's rules: a drag that begins
// after a minimum distance, a long press that completes after a minimum duration unless the
// pointer strays too far, a tap of a number of clicks, and priorities between them.
//
// Arbitration, per mouse-down: the recognisers of the view under the pointer and of its
// ancestors take part. Exclusive ones are ranked: high-priority ones first (outermost view
// first, as a parent's high-priority gesture overrides its children), then normal ones
// (innermost view first); on one view, in the order they were added. A recogniser that is ready
// (a drag past its distance, a long press whose time is up, a tap released) waits while one
// ranked above it is still undecided; when it wins, every other exclusive one is cancelled.
// Simultaneous recognisers see every event and never block or get blocked. Time comes from the
// backend's main queue, so the virtual clock drives long presses in tests. Main thread only.

#include "kit/event.h"

#include <QPointF>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace kit {

class View;
class GestureArena;

enum class GestureState { possible, began, changed, ended, cancelled, failed };
enum class GesturePriority { normal, high, simultaneous };
enum class CoordinateSpace { local, global };

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  virtual ~GestureRecognizer();

  GestureState state() const { return state_; }
  View* view() const { return view_; }
  GesturePriority priority() const { return priority_; }
  void setPriority(GesturePriority priority) { priority_ = priority; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Ends a running or pending recognition as cancelled.
  void cancel();

 protected:
  enum class Want { nothing, begin, recognize };

  // The event's location in the recogniser's view (local) or on screen (global).
  QPointF locationOf(const Event& event, CoordinateSpace space) const;
  // Called by subclasses: ready to begin (continuous) or to end at once (discrete); the arena
  // decides when.
  void request(Want want);
  Want pendingRequest() const { return want_; }
  void fail();
  // A continuous recogniser that has begun reports a change or its end.
  void changed();
  void ended();

  virtual void pointerDown(const Event& event) = 0;
  virtual void pointerDragged(const Event& event) = 0;
  virtual void pointerUp(const Event& event) = 0;
  // The arena granted the request.
  virtual void didBegin() {}
  virtual void didRecognize() {}
  // The recognition was cancelled or failed after having started something (e.g. pressing).
  virtual void didStop(bool cancelledAfterBegin) { (void)cancelledAfterBegin; }
  virtual void resetForNextPress() {}

 private:
  friend class GestureArena;
  friend class View;
  View* view_ = nullptr;
  GestureArena* arena_ = nullptr;
  GesturePriority priority_ = GesturePriority::normal;
  GestureState state_ = GestureState::possible;
  Want want_ = Want::nothing;
  bool enabled_ = true;
};

// The value a drag reports.
struct DragValue {
  QPointF startLocation;
  QPointF location;
  QPointF translation;
  double time = 0;  // media time of the event
};

class DragGesture final : public GestureRecognizer {
 public:
  explicit DragGesture(double minimumDistance = 10, CoordinateSpace space = CoordinateSpace::local);
  std::function<void(const DragValue&)> onChanged;  // first call when the drag begins
  std::function<void(const DragValue&)> onEnded;
  std::function<void()> onCancelled;
  double minimumDistance() const { return minimumDistance_; }

 private:
  void pointerDown(const Event& event) override;
  void pointerDragged(const Event& event) override;
  void pointerUp(const Event& event) override;
  void didBegin() override;
  void didStop(bool cancelledAfterBegin) override;
  DragValue valueAt(const Event& event) const;

  double minimumDistance_;
  CoordinateSpace space_;
  QPointF start_;
  DragValue last_;
};

class LongPressGesture final : public GestureRecognizer {
 public:
  static constexpr double infinite = std::numeric_limits<double>::infinity();
  explicit LongPressGesture(double minimumDuration = 0.5, double maximumDistance = 10);
  // True from the mouse-down until the press completes, fails or ends.
  std::function<void(bool)> onPressingChanged;
  std::function<void()> onEnded;

 private:
  void pointerDown(const Event& event) override;
  void pointerDragged(const Event& event) override;
  void pointerUp(const Event& event) override;
  void didRecognize() override;
  void didStop(bool cancelledAfterBegin) override;
  void resetForNextPress() override;
  void setPressing(bool pressing);
  void stopTimer();

  double minimumDuration_;
  double maximumDistance_;
  QPointF start_;
  bool pressing_ = false;
  quint64 timer_ = 0;
};

class TapGesture final : public GestureRecognizer {
 public:
  explicit TapGesture(int count = 1);
  std::function<void(QPointF location)> onEnded;  // in the view's coordinates

 private:
  void pointerDown(const Event& event) override;
  void pointerDragged(const Event&) override {}
  void pointerUp(const Event& event) override;
  void didRecognize() override;

  int count_;
  QPointF location_;
};

// One mouse-down's contest between recognisers; the window runs it.
class GestureArena {
 public:
  // Collects the enabled recognisers of `hitView` and its ancestors.
  explicit GestureArena(View* hitView);
  ~GestureArena();
  GestureArena(const GestureArena&) = delete;
  GestureArena& operator=(const GestureArena&) = delete;

  void handle(const Event& event);
  bool isEmpty() const { return members_.empty(); }
  // Every recogniser reached an end.
  bool isSettled() const;
  void cancelAll();
  void resolve();

 private:
  std::vector<std::shared_ptr<GestureRecognizer>> members_;  // exclusive ones in rank order, then simultaneous
  bool resolving_ = false;
  bool again_ = false;
};

}  // namespace kit
