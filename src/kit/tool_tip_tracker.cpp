#include "kit/tool_tip_tracker.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/view.h"
#include "kit/window.h"

namespace kit {

ToolTipTracker::ToolTipTracker(Window& window) : window_(window) {}

ToolTipTracker::~ToolTipTracker() {
  *alive_ = false;
  if (!hasBackend()) return;
  cancelTimer();
  if (shown_) application().windowServer().hideToolTip();
}

namespace {

// The deepest view with a tag under `point` (in the superview's coordinates) in `view`'s tree, the
// topmost first. A view that lets clicks through (a text, a symbol, a drop zone waiting for a drag)
// still shows its own tag but hides nothing beneath it; one that takes the click hides its lower
// siblings, as it does for the hit test.
View* taggedViewAt(View& view, QPointF point) {
  const QPointF local = point - view.frame().topLeft();
  const auto& children = view.subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    View& child = **it;
    if (child.isHidden() || !child.frame().contains(local)) continue;
    if (View* found = taggedViewAt(child, local)) return found;
    if (child.hitTest(local)) break;
  }
  return view.toolTip().isEmpty() ? nullptr : &view;
}

}  // namespace

View* ToolTipTracker::viewAt(QPointF point) const {
  View* content = window_.contentView();
  if (!content || content->isHidden() || !content->frame().contains(point)) return nullptr;
  return taggedViewAt(*content, point);
}

void ToolTipTracker::pointerMoved(QPointF point) {
  pointer_ = point;
  View* view = viewAt(point);
  const auto current = candidate_.lock();
  if (view && view == current.get()) {
    // Resting is what counts: a move on the same view starts the wait again, a shown tag stays.
    if (!shown_ && !dismissed_) startTimer();
    return;
  }
  hide();
  cancelTimer();
  dismissed_ = false;
  candidate_ = view ? view->weak_from_this() : std::weak_ptr<View>();
  if (view) startTimer();
}

void ToolTipTracker::dismiss() {
  cancelTimer();
  hide();
  if (!candidate_.expired()) dismissed_ = true;
}

void ToolTipTracker::reset() {
  cancelTimer();
  hide();
  candidate_.reset();
  dismissed_ = false;
}

void ToolTipTracker::viewWillLeave(const View* view) {
  const auto current = candidate_.lock();
  if (current && current->isDescendantOf(view)) reset();
}

void ToolTipTracker::startTimer() {
  cancelTimer();
  timer_ = backend().mainQueue().after(hoverDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock()) return;
    timer_.reset();
    show();
  });
}

void ToolTipTracker::cancelTimer() {
  if (!timer_) return;
  backend().mainQueue().cancel(*timer_);
  timer_.reset();
}

void ToolTipTracker::show() {
  const auto view = candidate_.lock();
  if (!view || view->window() != &window_ || view->isHiddenOrHasHiddenAncestor() || !window_.isVisible()) return;
  const QString text = view->toolTip();
  if (text.isEmpty()) return;
  shown_ = true;
  const QRectF area = view->convertRectTo(view->bounds(), nullptr);
  application().windowServer().showToolTip(text, window_.convertPointToScreen(pointer_), area, window_);
}

void ToolTipTracker::hide() {
  if (!shown_) return;
  shown_ = false;
  application().windowServer().hideToolTip();
}

}  // namespace kit
