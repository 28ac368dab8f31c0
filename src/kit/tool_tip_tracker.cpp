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

View* ToolTipTracker::viewAt(QPointF point) const {
  View* found = nullptr;
  View* view = window_.contentView();
  if (!view) return nullptr;
  QPointF local = point - view->frame().topLeft();
  // Down the tree along the views under the point, the topmost sibling first; the deepest one
  // with a tag wins. Views that let clicks through (texts, symbols) still show theirs.
  while (view && !view->isHidden() && view->bounds().contains(local)) {
    if (!view->toolTip().isEmpty()) found = view;
    View* next = nullptr;
    const auto& children = view->subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (!(*it)->isHidden() && (*it)->frame().contains(local)) {
        next = it->get();
        break;
      }
    }
    if (next) local -= next->frame().topLeft();
    view = next;
  }
  return found;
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
