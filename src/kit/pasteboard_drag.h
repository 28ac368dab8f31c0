#pragma once
// Dragging text and files out of a view to another program (or another place in this one).
// `DragSession::run` is the simple form: one item, and the call returns when the user drops or
// cancels, with the operation the destination performed. `DragSession::begin` is the full form:
// several items, each with its own picture and starting frame, stacked under the pointer, and a
// source that hears of every pointer move and of the end with its point and operation. On the
// desktop the drag runs a loop of its own, so the end may come before `begin` returns; callers
// set up their session state before they call it. Main thread only.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>

namespace kit {

class View;
struct Event;

// The platform's drag operations; the values are its bits.
namespace DragOperation {
inline constexpr int none = 0, copy = 1, link = 2, generic = 4, move = 16, deleteOperation = 32;
}

struct DragItem {
  QString text;
  QList<QUrl> fileURLs;
  QImage image;  // what follows the pointer; none: the desktop's default
};

// One item of a session: the file it carries, and its picture with the frame it starts from, in
// the source view's coordinates.
struct DraggingItem {
  QUrl fileURL;
  QRectF frame;
  QImage contents;
};

// What a session tells the code that began it. Points are on screen.
class DraggingSource {
 public:
  virtual ~DraggingSource() = default;
  // The operations offered to destinations.
  virtual int draggingSourceOperationMask() const { return DragOperation::copy; }
  virtual void draggingSessionMoved(QPointF screenPoint) { (void)screenPoint; }
  // `operation`: what the destination did; DragOperation::none when nothing took the drop.
  virtual void draggingSessionEnded(QPointF screenPoint, int operation) = 0;
};

class DragSession {
 public:
  // Starts a drag of `item` from `source` for the mouse-down or drag `event`; `allowed` is the
  // set of operations offered. Returns the operation performed (DragOperation::none: cancelled).
  static int run(View& source, const DragItem& item, const Event& event, int allowed = DragOperation::copy);
  // Begins a session of `items` (the first is the one under the pointer, the others stack
  // behind it) from `source`, which must be in a window, for the mouse `event`. `owner` must
  // outlive the session. False when no session began (no item, no window, a session running).
  static bool begin(View& source, const QList<DraggingItem>& items, const Event& event, DraggingSource& owner);
};

}  // namespace kit
