/*
 * Starts drags by handing them to the window server, holding a shared reference to the source view
 * so it outlives the call.
 */
#include "kit/pasteboard_drag.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/event.h"
#include "kit/view.h"

namespace kit {

int DragSession::run(View& source, const DragItem& item, const Event& event, int allowed) {
  std::shared_ptr<View> keep = source.shared_from_this();
  return application().windowServer().runDragSession(source, item, event, allowed);
}

bool DragSession::begin(View& source, const QList<DraggingItem>& items, const Event& event, DraggingSource& owner) {
  if (items.isEmpty() || !source.window()) return false;
  // Throws std::bad_weak_ptr unless a shared_ptr already owns the view.
  std::shared_ptr<View> keep = source.shared_from_this();
  return application().windowServer().beginDraggingSession(source, items, event, owner);
}

}  // namespace kit
