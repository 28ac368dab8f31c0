#pragma once
// Translation of Qt's input events into kit events (types, key codes, modifier flags, click
// counts, scroll phases); used by the qt backend's windows and native controls.

#include "kit/event.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QNativeGestureEvent;
class QPointerEvent;

namespace kit {

// A key press or release; modifier keys become flags-changed events.
Event eventFromQt(const QKeyEvent& event);
// `clickCount` is the caller's count of quick successive presses.
Event eventFromQt(const QMouseEvent& event, int clickCount);
Event eventFromQt(const QWheelEvent& event);
// Pinch gestures become magnify events; none for other gestures.
std::optional<Event> eventFromQt(const QNativeGestureEvent& event);

// The pressure stage of a pointer pressed at `pressure` (0...1): 0 when not pressed, 2 (the deep
// press) from kDeepPressPressure on, and while already deep down to kDeepReleasePressure, so that
// a firm press hovering at the threshold does not flicker; 1 (the click) otherwise.
inline constexpr double kDeepPressPressure = 0.8;
inline constexpr double kDeepReleasePressure = 0.65;
int pressureStage(double pressure, bool pressed, int previousStage);
// A pressure event for a pointer whose device reports pressure (a pen, a pressure-sensing
// touchpad), when its stage or level changed since `stage`, which it updates; none for devices
// without pressure and for unchanged pressure.
std::optional<Event> pressureEventFromQt(const QPointerEvent& event, int& stage, float& level);

}  // namespace kit
