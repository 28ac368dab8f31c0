#pragma once
// Remembers when the program last saw a scroll-wheel event, through a local event monitor that
// passes every event on unchanged, so a view under a resting pointer can tell that it is being
// scrolled past rather than hovered. The monitor holds the watcher weakly; releasing the watcher
// removes a monitor that is still installed. Main thread only.

#include "kit/event_monitor.h"

#include <memory>
#include <optional>

namespace kit {

class ScrollWatcher : public std::enable_shared_from_this<ScrollWatcher> {
 public:
  // Scrolling counts as recent for this long after the last scroll-wheel event.
  static constexpr double recentScrollInterval = 0.3;

  static std::shared_ptr<ScrollWatcher> make() { return std::make_shared<ScrollWatcher>(); }
  ~ScrollWatcher();

  // Installs the monitor when none is installed.
  void start();
  // Removes the monitor when one is installed.
  void stop();
  bool isStarted() const { return monitor_.has_value(); }

  // Seconds on the backend clock's media time since the last scroll-wheel event is below
  // `recentScrollInterval`.
  bool isScrollingRecent() const;

  double lastScrollTime = 0;  // media time of the last scroll-wheel event seen
  // Bookkeeping of the view that owns the watcher.
  bool isPointerInside = false;
  bool isWaitingForScrollEnd = false;
  bool isHoverEnabled = true;

 private:
  std::optional<MonitorToken> monitor_;
};

}  // namespace kit
