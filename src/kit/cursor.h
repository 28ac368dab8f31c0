#pragma once
// The pointer's shape. Views name a cursor for their area (View::setCursor); code that needs one
// now sets it here.

namespace kit {

enum class CursorShape {
  arrow,
  pointingHand,
  openHand,
  closedHand,
  iBeam,
  crosshair,
  resizeLeftRight,
  resizeUpDown,
  operationNotAllowed,
  dragCopy,
};

class Cursor {
 public:
  static void set(CursorShape shape);
  // Hides the pointer until unhide; calls nest as the platform's do.
  static void hide();
  static void unhide();
};

}  // namespace kit
