#pragma once
// One input event as the platform describes it: mouse, key, scroll, magnify and pressure events
// with the platform's type numbers, masks, phases and modifier flags. Locations are in points,
// y growing downwards: `locationInWindow` in the window's content coordinates, `locationOnScreen`
// in the screens' global coordinates.

#include "kit/key_codes.h"

#include <QPointF>
#include <QString>
#include <QtGlobal>

namespace kit {

class Window;

enum class EventType : int {
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  rightMouseDragged = 7,
  mouseEntered = 8,
  mouseExited = 9,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
  applicationDefined = 15,
  cursorUpdate = 17,
  scrollWheel = 22,
  otherMouseDown = 25,
  otherMouseUp = 26,
  otherMouseDragged = 27,
  magnify = 30,
  smartMagnify = 32,
  pressure = 34,
};

using EventMask = quint64;
constexpr EventMask eventMask(EventType type) { return EventMask{1} << static_cast<int>(type); }
namespace EventMasks {
inline constexpr EventMask leftMouseDown = eventMask(EventType::leftMouseDown);
inline constexpr EventMask leftMouseUp = eventMask(EventType::leftMouseUp);
inline constexpr EventMask rightMouseDown = eventMask(EventType::rightMouseDown);
inline constexpr EventMask rightMouseUp = eventMask(EventType::rightMouseUp);
inline constexpr EventMask mouseMoved = eventMask(EventType::mouseMoved);
inline constexpr EventMask leftMouseDragged = eventMask(EventType::leftMouseDragged);
inline constexpr EventMask rightMouseDragged = eventMask(EventType::rightMouseDragged);
inline constexpr EventMask keyDown = eventMask(EventType::keyDown);
inline constexpr EventMask keyUp = eventMask(EventType::keyUp);
inline constexpr EventMask flagsChanged = eventMask(EventType::flagsChanged);
inline constexpr EventMask scrollWheel = eventMask(EventType::scrollWheel);
inline constexpr EventMask otherMouseDown = eventMask(EventType::otherMouseDown);
inline constexpr EventMask otherMouseUp = eventMask(EventType::otherMouseUp);
inline constexpr EventMask otherMouseDragged = eventMask(EventType::otherMouseDragged);
inline constexpr EventMask magnify = eventMask(EventType::magnify);
inline constexpr EventMask pressure = eventMask(EventType::pressure);
inline constexpr EventMask any = ~EventMask{0};
}  // namespace EventMasks

// Phases of a scroll or gesture sequence; the values are the platform's bits.
namespace EventPhase {
inline constexpr int none = 0, began = 1, stationary = 2, changed = 4, ended = 8, cancelled = 16, mayBegin = 32;
}

struct Event {
  EventType type = EventType::applicationDefined;
  double timestamp = 0;  // seconds on the backend clock's media time
  ModifierFlags modifierFlags = 0;
  Window* window = nullptr;  // the window the event belongs to; null for events outside the program
  int windowNumber = 0;
  QPointF locationInWindow;
  QPointF locationOnScreen;

  // Mouse.
  int clickCount = 0;
  int buttonNumber = 0;  // 0 left, 1 right, 2 and up other buttons
  float pressure = 0;    // 1 while the left button is down, 0 otherwise; pressure events carry the level
  int stage = 0;         // pressure events: 0 released, 1 click, 2 deep press
  qint64 eventNumber = 0;

  // Keys.
  quint16 keyCode = 0;
  QString characters;
  QString charactersIgnoringModifiers;
  bool isARepeat = false;

  // Scrolling.
  double scrollingDeltaX = 0;
  double scrollingDeltaY = 0;
  bool hasPreciseScrollingDeltas = false;
  int phase = EventPhase::none;
  int momentumPhase = EventPhase::none;
  bool isDirectionInvertedFromDevice = false;

  // Magnify.
  double magnification = 0;

  bool isMouseDown() const;
  bool isMouseUp() const;
  bool isMouseDragged() const;
  bool isKey() const { return type == EventType::keyDown || type == EventType::keyUp; }
  EventMask mask() const { return eventMask(type); }

  // Builders that fill the fields the backends and tests need; the timestamp is the backend
  // clock's media time when a backend is installed.
  static Event mouse(EventType type, QPointF locationInWindow, ModifierFlags flags = 0, int clickCount = 1);
  // A key event: characters default to those of the key, shifted for letters when Shift is held.
  static Event key(EventType type, quint16 keyCode, ModifierFlags flags = 0, const QString& characters = {});
  static Event flagsChangedEvent(ModifierFlags flags, quint16 keyCode = 0);
  static Event scroll(QPointF locationInWindow, double dx, double dy, bool precise, int phase = EventPhase::none,
                      int momentumPhase = EventPhase::none);
  static Event magnifyEvent(QPointF locationInWindow, double magnification, int phase);
  static Event pressureEvent(QPointF locationInWindow, float pressure, int stage);
};

}  // namespace kit
