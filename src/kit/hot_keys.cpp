/*
 * Lets several registrations of one key and modifier combination share a single platform grab. The
 * first registration takes the grab, the removal of the last one releases it, and a press runs the
 * handlers of all matching entries in the order they registered. The entry list is the only record
 * of what is held, so it has to change in step with the grabber.
 */
#include "kit/hot_keys.h"

#include <algorithm>

namespace kit {

HotKeyGrab SimulatedHotKeyGrabs::grab(quint16 keyCode, ModifierFlags modifiers) {
  if (refused_.contains(std::pair{keyCode, modifiers})) return HotKeyGrab::heldElsewhere;
  grabbed_.push_back({keyCode, modifiers});
  return HotKeyGrab::granted;
}

void SimulatedHotKeyGrabs::ungrab(quint16 keyCode, ModifierFlags modifiers) {
  grabbed_.removeOne(std::pair{keyCode, modifiers});
}

void SimulatedHotKeyGrabs::reset() {
  grabbed_.clear();
  refused_.clear();
}

// Never destroyed: a window server torn down at the end of the process still reaches it.
HotKeys& hotKeys() {
  static auto* keys = new HotKeys;
  return *keys;
}

// The token counter is not reset, so a token from before the switch can't remove a registration
// made after it.
void HotKeys::setGrabber(HotKeyGrabber* grabber) {
  entries_.clear();
  simulated_.reset();
  grabber_ = grabber;
}

std::optional<HotKeyToken> HotKeys::registerHotKey(quint16 keyCode, ModifierFlags modifiers,
                                                   std::function<void()> pressed, HotKeyGrab* refusal) {
  // Masked as in deliverPress, or the two sides would not compare equal.
  modifiers &= kModifierMask;
  const bool held = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.keyCode == keyCode && e.modifiers == modifiers;
  });
  // A second registration of a combination already grabbed shares the grab.
  if (!held) {
    const HotKeyGrab outcome = grabber().grab(keyCode, modifiers);
    if (outcome != HotKeyGrab::granted) {
      if (refusal) *refusal = outcome;
      return std::nullopt;
    }
  }
  const HotKeyToken token = next_++;
  entries_.push_back({token, keyCode, modifiers, std::move(pressed)});
  return token;
}

void HotKeys::unregisterHotKey(HotKeyToken token) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [token](const Entry& e) { return e.token == token; });
  if (it == entries_.end()) return;
  // Copied first, because the erase invalidates the iterator.
  const quint16 keyCode = it->keyCode;
  const ModifierFlags modifiers = it->modifiers;
  entries_.erase(it);
  const bool stillHeld = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.keyCode == keyCode && e.modifiers == modifiers;
  });
  if (!stillHeld) grabber().ungrab(keyCode, modifiers);
}

void HotKeys::deliverPress(quint16 keyCode, ModifierFlags modifiers) {
  modifiers &= kModifierMask;
  // Copies, since a handler that changes entries_ would break a loop over it; one removed by an
  // earlier handler still runs for this press.
  std::vector<std::function<void()>> handlers;
  for (const Entry& e : entries_) {
    if (e.keyCode == keyCode && e.modifiers == modifiers) handlers.push_back(e.pressed);
  }
  // A handler may unregister itself.
  for (const auto& handler : handlers) {
    if (handler) handler();
  }
}

}  // namespace kit
