#pragma once
// Help tags of a window's views: a view's tool tip shows near the pointer once the pointer has rested
// on the view for the hover delay, and goes when the pointer leaves the view or the window, on a
// press, a key or a scroll, and when the window stops being key, goes off screen or loses the view.
// After a press the view shows its tag again only once the pointer has left it. The window server
// shows the tag (the desktop's tool tip, or a record in tests). One tracker per window; main thread
// only.

#include "kit/main_queue.h"

#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

namespace kit {

class View;
class Window;

class ToolTipTracker {
 public:
  // The rest before a tag shows: the desktop's usual hover delay.
  static constexpr double hoverDelay = 0.7;

  explicit ToolTipTracker(Window& window);
  ~ToolTipTracker();
  ToolTipTracker(const ToolTipTracker&) = delete;
  ToolTipTracker& operator=(const ToolTipTracker&) = delete;

  // The pointer moved to `point` (window coordinates) without a button held.
  void pointerMoved(QPointF point);
  // A press, a key or a scroll: the tag goes and the view under the pointer waits for the pointer
  // to leave it.
  void dismiss();
  // The pointer left the window, or the window resigned key or went away.
  void reset();
  // `view` is about to leave the window: its tag (or one of its subviews') goes.
  void viewWillLeave(const View* view);

  // The view whose tag shows now, if any.
  const View* shownView() const { return shown_ ? candidate_.lock().get() : nullptr; }

 private:
  // The deepest visible view with a tool tip that contains `point` (window coordinates).
  View* viewAt(QPointF point) const;
  void startTimer();
  void cancelTimer();
  void show();
  void hide();

  Window& window_;
  std::weak_ptr<View> candidate_;
  QPointF pointer_;
  bool shown_ = false;
  bool dismissed_ = false;
  std::optional<TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kit
