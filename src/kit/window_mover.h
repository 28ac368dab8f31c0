#pragma once
// Moves one window of the program from a thread other than the main one, and reads the pointer
// there, without waiting for the main thread: on X11 with a compositing manager through an X
// connection of the mover's own (the compositor shows the moved window at once, drawn as it
// was); elsewhere no mover is made. Where a test simulates such a desktop on the test backend,
// each move is reported back on the main queue, as the X server does. The window's own frame
// catches up when the platform reports the move.

#include <QPointF>
#include <memory>
#include <optional>

namespace kit {

class Window;

class WindowMover {
 public:
  // Whether windows can be moved off the main thread here: the window server's answer, unless a
  // test simulates a desktop (none: ask the window server again). Main thread.
  static bool available();
  static void simulateAvailability(std::optional<bool> available);

  // Lets `window` be placed by the program alone, without the window manager's frame or
  // placement; before it is first ordered in. Main thread.
  static void prepare(Window& window);
  // For `window`, which must have been ordered in; null where the platform cannot move it off
  // the main thread. Main thread.
  static std::unique_ptr<WindowMover> create(Window& window);
  virtual ~WindowMover() = default;

  // Moves the window's top-left to `topLeft` (global top-left coordinates, points). Any one
  // thread at a time.
  virtual void moveTo(QPointF topLeft) = 0;
  // The pointer in global top-left coordinates, read on the mover's connection; none when it
  // cannot be read. Same thread rule.
  virtual std::optional<QPointF> pointer() = 0;
};

}  // namespace kit
