#pragma once
// The press of a control the program draws itself (the settings window's buttons, the layout
// recovery window's): held from the press to the release, shown pressed while the pointer is in
// the control's active area, and a click when the release lands there. Main thread only.

#include "kit/event.h"

#include <QRectF>
#include <functional>

namespace kit {

class View;

class PressTracking {
 public:
  enum class Look { redrawn, unchanged };

  // `control` owns this tracking and is asked to redraw when its pressed look changes, unless
  // its look does not follow the press. `activeArea` is the part of the control that takes the
  // click, in its coordinates; its bounds when unset.
  explicit PressTracking(View& control, Look look = Look::redrawn, std::function<QRectF()> activeArea = {});

  // Whether the event's location lies in the active area.
  bool contains(const Event& event) const;

  void press(const Event& event);
  // The pointer moved while the button is held.
  void drag(const Event& event);
  // Ends the press; answers whether it was a click (pressed, released in the active area).
  bool release(const Event& event);
  // Ends the press without a click (the control was disabled).
  void cancel();

  bool isPressed() const { return pressed_; }
  // Pressed with the pointer in the active area: the look of a pressed control.
  bool isHighlighted() const { return pressed_ && inside_; }

 private:
  void lookChanged();

  View& control_;
  Look look_;
  std::function<QRectF()> activeArea_;
  bool pressed_ = false;
  bool inside_ = false;
};

}  // namespace kit
