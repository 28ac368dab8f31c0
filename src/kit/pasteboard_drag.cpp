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

}  // namespace kit
