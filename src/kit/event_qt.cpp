/*
 * Turns Qt's key, mouse, wheel, gesture and pointer events into kit events. Each translation works
 * out the type or phase, lets an Event builder fill the common fields, then overwrites what Qt's
 * event knows better, such as the screen position. Nothing is remembered here: the click count and
 * the last pressure stage and level belong to the caller, who passes the same two variables again
 * for the pointer's next event.
 */
#include "kit/event_qt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <algorithm>

namespace kit {
namespace {

// Control maps to command, and Meta or Super to control. The answer 0 means the key is no
// modifier, which is how the key translation tells the two kinds apart.
ModifierFlags flagOfModifierKey(int key) {
  switch (key) {
    case Qt::Key_Control: return ModifierFlag::command;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return ModifierFlag::option;
    case Qt::Key_Shift: return ModifierFlag::shift;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return ModifierFlag::control;
    case Qt::Key_CapsLock: return ModifierFlag::capsLock;
    default: return 0;
  }
}

// Momentum ends up as none here, because the wheel translation reports it in a field of its own.
int phaseFromQt(Qt::ScrollPhase phase) {
  switch (phase) {
    case Qt::ScrollBegin: return EventPhase::began;
    case Qt::ScrollUpdate: return EventPhase::changed;
    case Qt::ScrollEnd: return EventPhase::ended;
    default: return EventPhase::none;
  }
}

}  // namespace

Event eventFromQt(const QKeyEvent& qe) {
  const int key = qe.key();
  // 0xFFFF marks a key without a known code; the native key below may still replace it.
  quint16 code = keyCodeFromQtKey(key).value_or(0xFFFF);
  // The right-hand modifier keys have codes of their own; on X11 the native key is the keysym.
  switch (qe.nativeVirtualKey()) {
    case 0xffe2: code = KeyCode::rightShift; break;
    case 0xffe4: code = KeyCode::rightCommand; break;
    case 0xffea: case 0xfe03: code = KeyCode::rightOption; break;
    case 0xffec: code = KeyCode::rightControl; break;
    default: break;
  }
  ModifierFlags flags = modifierFlagsFromQt(qe.modifiers());
  if (const ModifierFlags own = flagOfModifierKey(key)) {
    // The key's own flag is set or cleared by hand, so the result does not depend on whether Qt's
    // modifiers already count this key: pressing Shift gives shift, releasing it takes shift away.
    flags = qe.type() == QEvent::KeyPress ? (flags | own) : (flags & ~own);
    Event e = Event::flagsChangedEvent(flags, code);
    // A throwaway key event supplies the timestamp that the builders take from the backend clock.
    e.timestamp = Event::key(EventType::keyDown, 0).timestamp;
    return e;
  }
  const EventType type = qe.type() == QEvent::KeyRelease ? EventType::keyUp : EventType::keyDown;
  Event e = Event::key(type, code, flags & ~ModifierFlag::numericPad);
  // Text that starts with a control character, such as the carriage return of the Return key, is
  // passed over and the builder's characters stay.
  if (!qe.text().isEmpty() && qe.text().at(0).isPrint()) e.characters = qe.text();
  // In this range Qt's key numbers equal the ASCII characters, with letters in upper case: Key_A
  // is 0x41 and becomes "a".
  if (key >= 0x20 && key <= 0x7E && e.charactersIgnoringModifiers.isEmpty()) {
    e.charactersIgnoringModifiers = QString(QChar(key)).toLower();
  }
  e.isARepeat = qe.isAutoRepeat();
  return e;
}

Event eventFromQt(const QMouseEvent& qe, int clickCount) {
  EventType type = EventType::mouseMoved;
  const Qt::MouseButton button = qe.button();
  const Qt::MouseButtons held = qe.buttons();
  switch (qe.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The second press of a double click is an ordinary button-down; the caller's click count
      // tells it apart.
      type = button == Qt::LeftButton ? EventType::leftMouseDown
             : button == Qt::RightButton ? EventType::rightMouseDown : EventType::otherMouseDown;
      break;
    case QEvent::MouseButtonRelease:
      type = button == Qt::LeftButton ? EventType::leftMouseUp
             : button == Qt::RightButton ? EventType::rightMouseUp : EventType::otherMouseUp;
      break;
    default:
      // A move has no button of its own, so the held ones decide: left before right, right before
      // the others.
      type = (held & Qt::LeftButton) ? EventType::leftMouseDragged
             : (held & Qt::RightButton) ? EventType::rightMouseDragged
             : held ? EventType::otherMouseDragged : EventType::mouseMoved;
      break;
  }
  Event e = Event::mouse(type, qe.position(), modifierFlagsFromQt(qe.modifiers()), clickCount);
  e.locationOnScreen = qe.globalPosition();
  return e;
}

Event eventFromQt(const QWheelEvent& qe) {
  const bool precise = !qe.pixelDelta().isNull();
  // Precise deltas are points; wheel notches (120 per step) become lines as the platform's are.
  const QPointF delta = precise ? QPointF(qe.pixelDelta()) : QPointF(qe.angleDelta()) / 120.0;
  int phase = phaseFromQt(qe.phase());
  int momentum = EventPhase::none;
  if (qe.phase() == Qt::ScrollMomentum) {
    phase = EventPhase::none;
    momentum = EventPhase::changed;
  }
  Event e = Event::scroll(qe.position(), delta.x(), delta.y(), precise, phase, momentum);
  e.modifierFlags = modifierFlagsFromQt(qe.modifiers());
  e.locationOnScreen = qe.globalPosition();
  e.isDirectionInvertedFromDevice = qe.inverted();
  return e;
}

std::optional<Event> eventFromQt(const QNativeGestureEvent& qe) {
  int phase = EventPhase::changed;
  switch (qe.gestureType()) {
    case Qt::BeginNativeGesture: phase = EventPhase::began; break;
    case Qt::EndNativeGesture: phase = EventPhase::ended; break;
    case Qt::ZoomNativeGesture: break;
    default: return std::nullopt;
  }
  // The begin and end of a gesture change no scale, so they carry a magnification of 0.
  Event e = Event::magnifyEvent(qe.position(), qe.gestureType() == Qt::ZoomNativeGesture ? qe.value() : 0.0, phase);
  e.locationOnScreen = qe.globalPosition();
  return e;
}

int pressureStage(double pressure, bool pressed, int previousStage) {
  // Written as a negation so that a NaN pressure also counts as released.
  if (!pressed || !(pressure > 0)) return 0;
  // With 0.7 the answer depends on the past: coming from stage 1 it stays 1, coming from stage 2
  // it stays 2 until the pressure drops below 0.65.
  if (pressure >= kDeepPressPressure || (previousStage >= 2 && pressure >= kDeepReleasePressure)) return 2;
  return 1;
}

std::optional<Event> pressureEventFromQt(const QPointerEvent& qe, int& stage, float& level) {
  const QPointingDevice* device = qe.pointingDevice();
  if (!device || !device->capabilities().testFlag(QInputDevice::Capability::Pressure) || qe.points().isEmpty()) {
    return std::nullopt;
  }
  const QEventPoint& point = qe.points().first();
  bool pressed = false;
  switch (qe.type()) {
    case QEvent::TabletPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      pressed = true;
      break;
    case QEvent::TabletMove:
    case QEvent::MouseMove:
      // The type test has to come before the cast, since the base class has no buttons(). A move
      // with no button held is hovering and counts as not pressed.
      pressed = qe.isSinglePointEvent() && static_cast<const QSinglePointEvent&>(qe).buttons() != Qt::NoButton;
      break;
    // Releases land here, which gives pressure 0 and stage 0 and so reports the end of a press.
    default:
      break;
  }
  const float pressure = pressed ? static_cast<float>(std::clamp(point.pressure(), 0.0, 1.0)) : 0.0f;
  const int next = pressureStage(pressure, pressed, stage);
  // A new level within the same stage still makes an event; repeated hovering at stage 0 and level
  // 0 makes none.
  if (next == stage && pressure == level) return std::nullopt;
  stage = next;
  level = pressure;
  Event e = Event::pressureEvent(point.position(), pressure, next);
  e.locationOnScreen = point.globalPosition();
  e.modifierFlags = modifierFlagsFromQt(qe.modifiers());
  return e;
}

}  // namespace kit

