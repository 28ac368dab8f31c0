#pragma once
// Event monitors. A local monitor sees the program's own events before any window or view does,
// and may pass the event on, replace it or consume it. A global monitor sees events that go to
// other programs; the platform may be unable to watch some kinds of them, in which case adding
// such a monitor answers none, as the platform would.

#include "kit/event.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

using MonitorToken = quint64;

// Returns the event to pass on (the same or another), or none to consume it.
using LocalEventHandler = std::function<std::optional<Event>(const Event&)>;
using GlobalEventHandler = std::function<void(const Event&)>;

class EventMonitors {
 public:
  // Called whenever the union of the global monitors' masks changes, so the platform watches
  // only what someone asked for.
  using GlobalMaskChanged = std::function<void(EventMask)>;

  EventMonitors() = default;
  EventMonitors(const EventMonitors&) = delete;
  EventMonitors& operator=(const EventMonitors&) = delete;

  MonitorToken addLocal(EventMask mask, LocalEventHandler handler);
  // `available` is the set of event kinds the platform can watch outside the program; a mask
  // with nothing in common with it gets no monitor.
  std::optional<MonitorToken> addGlobal(EventMask mask, EventMask available, GlobalEventHandler handler);
  // Removing an unknown token, or removing twice, does nothing. Safe inside a handler.
  void remove(MonitorToken token);

  // Runs the local monitors that match, in the order they were added; each sees what the one
  // before passed on. None when one of them consumed the event.
  std::optional<Event> runLocal(const Event& event);
  void deliverGlobal(const Event& event);

  EventMask globalMask() const;
  void setGlobalMaskChanged(GlobalMaskChanged callback) { globalMaskChanged_ = std::move(callback); }
  int localCount() const;
  int globalCount() const;

 private:
  struct Entry {
    MonitorToken token;
    EventMask mask;
    bool global;
    std::shared_ptr<LocalEventHandler> local;
    std::shared_ptr<GlobalEventHandler> globalHandler;
  };
  bool contains(MonitorToken token) const;

  std::vector<Entry> entries_;
  MonitorToken next_ = 1;
  GlobalMaskChanged globalMaskChanged_;
};

}  // namespace kit
