#pragma once
// Moving a window by a press in it, as a title bar does: the window manager's own move where the
// desktop offers one; otherwise the window follows the pointer itself until the button is
// released. Main thread only.

#include "kit/event.h"

#include <optional>

namespace kit {

class Window;

class WindowDrag {
 public:
  // Lets the user move `window` with the press under way: `mouseDown` is the press, `current`
  // the event being handled (the press itself or one of its drags). Where the window manager
  // takes the move, the press ends for the views as if released where it is. Otherwise the
  // window follows the pointer from `current` on: the drags go to no view, the release does.
  static void perform(Window& window, const Event& mouseDown, const Event& current);
  // The window follows the pointer for a press now.
  static bool isFollowingPointer(const Window& window);

  // For tests: whether the window manager takes moves (none: ask the platform), and how many
  // moves were handed to it since the simulation began.
  static void simulateSystemMove(std::optional<bool> available);
  static int simulatedSystemMoves();
};

}  // namespace kit
