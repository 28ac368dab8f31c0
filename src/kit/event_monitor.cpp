/*
 * Keeps local and global monitors in one list, in the order they were added, and walks it for each
 * event. Adding takes a token from a rising counter, and that token is how an entry is removed or
 * looked up again during a delivery. Handlers sit behind shared pointers, so the snapshot a
 * delivery walks keeps a handler alive even if it removes itself while it runs. The callback hears
 * of a change when the combined mask of the global entries differs from before.
 */
#include "kit/event_monitor.h"

#include <algorithm>

namespace kit {

MonitorToken EventMonitors::addLocal(EventMask mask, LocalEventHandler handler) {
  const MonitorToken token = next_++;
  entries_.push_back(Entry{token, mask, false, std::make_shared<LocalEventHandler>(std::move(handler)), nullptr});
  return token;
}

std::optional<MonitorToken> EventMonitors::addGlobal(EventMask mask, EventMask available, GlobalEventHandler handler) {
  if ((mask & available) == 0) return std::nullopt;
  const EventMask before = globalMask();
  const MonitorToken token = next_++;
  // The mask is stored already narrowed to `available`, so globalMask() never asks for a kind
  // outside it.
  entries_.push_back(Entry{token, mask & available, true, nullptr, std::make_shared<GlobalEventHandler>(std::move(handler))});
  if (globalMaskChanged_ && globalMask() != before) globalMaskChanged_(globalMask());
  return token;
}

void EventMonitors::remove(MonitorToken token) {
  // Comparing the union before and after keeps the callback quiet when a local monitor goes, or a
  // global one whose kinds another still covers.
  const EventMask before = globalMask();
  std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
  if (globalMaskChanged_ && globalMask() != before) globalMaskChanged_(globalMask());
}

bool EventMonitors::contains(MonitorToken token) const {
  return std::any_of(entries_.begin(), entries_.end(), [token](const Entry& e) { return e.token == token; });
}

std::optional<Event> EventMonitors::runLocal(const Event& event) {
  // A snapshot: handlers may add or remove monitors while they run.
  const std::vector<Entry> snapshot = entries_;
  std::optional<Event> current = event;
  for (const Entry& e : snapshot) {
    // The mask is tested against the current event, so a replacement of another type is matched by
    // its new type. contains() skips a monitor that an earlier handler removed during this run.
    if (e.global || !(e.mask & current->mask()) || !contains(e.token)) continue;
    current = (*e.local)(*current);
    if (!current) return std::nullopt;
  }
  return current;
}

void EventMonitors::deliverGlobal(const Event& event) {
  const std::vector<Entry> snapshot = entries_;
  for (const Entry& e : snapshot) {
    if (e.global && (e.mask & event.mask()) && contains(e.token)) (*e.globalHandler)(event);
  }
}

EventMask EventMonitors::globalMask() const {
  EventMask mask = 0;
  for (const Entry& e : entries_) {
    if (e.global) mask |= e.mask;
  }
  return mask;
}

int EventMonitors::localCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.global; }));
}

int EventMonitors::globalCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.global; }));
}

}  // namespace kit
