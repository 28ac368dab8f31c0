#pragma once
// Dragging text and files out of a view to another program (or another place in this one). The
// session is modal: it returns when the user drops or cancels, with the operation the
// destination performed. Main thread only.

#include <QImage>
#include <QList>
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

class DragSession {
 public:
  // Starts a drag of `item` from `source` for the mouse-down or drag `event`; `allowed` is the
  // set of operations offered. Returns the operation performed (DragOperation::none: cancelled).
  static int run(View& source, const DragItem& item, const Event& event, int allowed = DragOperation::copy);
};

}  // namespace kit
