#include "kit/scroll_watcher.h"

#include "kit/application.h"
#include "kit/backend.h"

namespace kit {

ScrollWatcher::~ScrollWatcher() { stop(); }

void ScrollWatcher::start() {
  if (monitor_) return;
  std::weak_ptr<ScrollWatcher> weak = weak_from_this();
  // Every scroll of the program passes here: the handler only notes the time.
  monitor_ = application().addLocalMonitor(EventMasks::scrollWheel, [weak](const Event& event) -> std::optional<Event> {
    if (auto watcher = weak.lock()) watcher->lastScrollTime = event.timestamp;
    return event;
  });
}

void ScrollWatcher::stop() {
  if (!monitor_) return;
  if (hasBackend()) application().removeMonitor(*monitor_);
  monitor_.reset();
}

bool ScrollWatcher::isScrollingRecent() const { return clock().mediaTime() - lastScrollTime < recentScrollInterval; }

}  // namespace kit
