/*
 * Builds input events from plain arguments. Each factory starts from a default Event, sets the
 * type, stamps the time and fills the fields its kind uses, leaving the others at their defaults.
 * The mouse factory also derives the button, click count and pressure from the type.
 */
#include "kit/event.h"

#include "kit/backend.h"

namespace kit {
namespace {

// Events can be made before a backend is installed; their timestamp is then 0.
double nowOrZero() { return hasBackend() ? clock().mediaTime() : 0.0; }

// Left-button types and types without a button both give 0, so the number alone does not tell that
// a button is involved.
int buttonOf(EventType type) {
  switch (type) {
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::rightMouseDragged:
      return 1;
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

bool Event::isMouseDown() const {
  return type == EventType::leftMouseDown || type == EventType::rightMouseDown || type == EventType::otherMouseDown;
}

bool Event::isMouseUp() const {
  return type == EventType::leftMouseUp || type == EventType::rightMouseUp || type == EventType::otherMouseUp;
}

bool Event::isMouseDragged() const {
  return type == EventType::leftMouseDragged || type == EventType::rightMouseDragged ||
         type == EventType::otherMouseDragged;
}

Event Event::mouse(EventType type, QPointF locationInWindow, ModifierFlags flags, int clickCount) {
  Event e;
  e.type = type;
  e.timestamp = nowOrZero();
  e.modifierFlags = flags;
  e.locationInWindow = locationInWindow;
  // No window is known here, so the screen position is simply the same point.
  e.locationOnScreen = locationInWindow;
  e.buttonNumber = buttonOf(type);
  // The predicates read e.type, which must be set before this line.
  const bool pressing = e.isMouseDown() || e.isMouseDragged();
  e.clickCount = (pressing || e.isMouseUp()) ? clickCount : 0;
  // Full pressure goes to the left button while it is down. A rightMouseDown with clickCount 2
  // keeps its 2 clicks but has button 1 and pressure 0; a leftMouseUp also has 0.
  e.pressure = (pressing && e.buttonNumber == 0) ? 1.0f : 0.0f;
  return e;
}

Event Event::key(EventType type, quint16 keyCode, ModifierFlags flags, const QString& characters) {
  Event e;
  e.type = type;
  e.timestamp = nowOrZero();
  e.keyCode = keyCode;
  e.modifierFlags = flags | implicitFlagsForKeyCode(keyCode);
  e.charactersIgnoringModifiers = charactersForKeyCode(keyCode);
  // A null string asks for derived characters, while an empty one that is not null is kept as
  // given. Shift is looked up in the caller's flags, without those the key code implies, and just
  // uppercases: "a" becomes "A", but "1" stays "1".
  e.characters = characters.isNull() ? ((flags & ModifierFlag::shift) ? e.charactersIgnoringModifiers.toUpper()
                                                                       : e.charactersIgnoringModifiers)
                                     : characters;
  return e;
}

Event Event::flagsChangedEvent(ModifierFlags flags, quint16 keyCode) {
  Event e;
  e.type = EventType::flagsChanged;
  e.timestamp = nowOrZero();
  // Unlike key(), this adds no flags implied by the key code, so the caller passes the complete
  // modifier state.
  e.modifierFlags = flags;
  e.keyCode = keyCode;
  return e;
}

Event Event::scroll(QPointF locationInWindow, double dx, double dy, bool precise, int phase, int momentumPhase) {
  Event e;
  e.type = EventType::scrollWheel;
  e.timestamp = nowOrZero();
  e.locationInWindow = locationInWindow;
  e.locationOnScreen = locationInWindow;
  e.scrollingDeltaX = dx;
  e.scrollingDeltaY = dy;
  e.hasPreciseScrollingDeltas = precise;
  e.phase = phase;
  e.momentumPhase = momentumPhase;
  return e;
}

Event Event::magnifyEvent(QPointF locationInWindow, double magnification, int phase) {
  Event e;
  e.type = EventType::magnify;
  e.timestamp = nowOrZero();
  e.locationInWindow = locationInWindow;
  e.locationOnScreen = locationInWindow;
  e.magnification = magnification;
  e.phase = phase;
  return e;
}

Event Event::pressureEvent(QPointF locationInWindow, float pressure, int stage) {
  Event e;
  e.type = EventType::pressure;
  e.timestamp = nowOrZero();
  e.locationInWindow = locationInWindow;
  e.locationOnScreen = locationInWindow;
  // Taken as given, with no clamping and no link to a button, unlike the pressure mouse() derives.
  e.pressure = pressure;
  e.stage = stage;
  return e;
}

}  // namespace kit
