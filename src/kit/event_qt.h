#pragma once
// Translation of Qt's input events into kit events (types, key codes, modifier flags, click
// counts, scroll phases); used by the qt backend's windows and native controls.

#include "kit/event.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QNativeGestureEvent;

namespace kit {

// A key press or release; modifier keys become flags-changed events.
Event eventFromQt(const QKeyEvent& event);
// `clickCount` is the caller's count of quick successive presses.
Event eventFromQt(const QMouseEvent& event, int clickCount);
Event eventFromQt(const QWheelEvent& event);
// Pinch gestures become magnify events; none for other gestures.
std::optional<Event> eventFromQt(const QNativeGestureEvent& event);

}  // namespace kit
