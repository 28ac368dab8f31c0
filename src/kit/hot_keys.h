#pragma once
// Hot keys: a key with its modifiers taken from the whole desktop, whichever program has the
// keyboard focus; a press calls the handler of the registration. The platform grabs the
// combination (caps lock and num lock states alike); another program that holds it already
// makes the registration fail, and the caller can learn that this was the reason. One registry for the process (kit::hotKeys()); the qt backend
// grabs on X11 while it lives, and otherwise a simulated desktop answers (every grab succeeds
// unless a test says another program holds the combination). Main thread only.

#include "kit/key_codes.h"

#include <QList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kit {

using HotKeyToken = quint64;

// What came of asking the platform for a combination.
enum class HotKeyGrab {
  granted,
  heldElsewhere,  // another program holds the combination already
  unavailable,    // no global grabs here (no X connection), or no such key on the keyboard
};

// The platform's side: grabs and releases one combination (kit flags).
class HotKeyGrabber {
 public:
  virtual ~HotKeyGrabber() = default;
  virtual HotKeyGrab grab(quint16 keyCode, ModifierFlags modifiers) = 0;
  virtual void ungrab(quint16 keyCode, ModifierFlags modifiers) = 0;
};

// The desktop of the test backend: grabs held now, and combinations another program holds.
class SimulatedHotKeyGrabs final : public HotKeyGrabber {
 public:
  HotKeyGrab grab(quint16 keyCode, ModifierFlags modifiers) override;
  void ungrab(quint16 keyCode, ModifierFlags modifiers) override;
  // Another program holds the combination.
  void refuse(quint16 keyCode, ModifierFlags modifiers) { refused_.push_back({keyCode, modifiers}); }
  const QList<std::pair<quint16, ModifierFlags>>& grabbed() const { return grabbed_; }
  void reset();

 private:
  QList<std::pair<quint16, ModifierFlags>> grabbed_;
  QList<std::pair<quint16, ModifierFlags>> refused_;
};

class HotKeys {
 public:
  HotKeys() = default;
  HotKeys(const HotKeys&) = delete;
  HotKeys& operator=(const HotKeys&) = delete;

  // None when the platform refused the grab (`refusal`, when given, then says why); only Command,
  // Option, Shift and Control count.
  std::optional<HotKeyToken> registerHotKey(quint16 keyCode, ModifierFlags modifiers, std::function<void()> pressed,
                                            HotKeyGrab* refusal = nullptr);
  // Unknown tokens and second removals do nothing.
  void unregisterHotKey(HotKeyToken token);
  // Called by the platform for a press of a grabbed combination.
  void deliverPress(quint16 keyCode, ModifierFlags modifiers);
  int count() const { return static_cast<int>(entries_.size()); }

  // The platform's grabber (null: the simulated desktop); the registrations are dropped.
  void setGrabber(HotKeyGrabber* grabber);
  SimulatedHotKeyGrabs& simulated() { return simulated_; }

  static constexpr ModifierFlags kModifierMask =
      ModifierFlag::command | ModifierFlag::option | ModifierFlag::shift | ModifierFlag::control;

 private:
  struct Entry {
    HotKeyToken token;
    quint16 keyCode;
    ModifierFlags modifiers;
    std::function<void()> pressed;
  };
  HotKeyGrabber& grabber() { return grabber_ ? *grabber_ : simulated_; }

  HotKeyGrabber* grabber_ = nullptr;
  SimulatedHotKeyGrabs simulated_;
  std::vector<Entry> entries_;
  HotKeyToken next_ = 1;
};

// The process's registry.
HotKeys& hotKeys();

}  // namespace kit
