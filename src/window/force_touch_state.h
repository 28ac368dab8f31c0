#pragma once
// The input hub's Force Touch fields (media times): the tiles' pressure views write them, the
// tiles' tap and click-and-hold read them through the hub. Main thread only.

#include <optional>

struct ForceTouchState {
  // A deep press on a tile is under way.
  bool isForceTouchIconPressActive = false;
  // Until then the next tap on a tile is the click that ended a Force Touch.
  std::optional<double> suppressIconTapAfterForceTouchUntil;
  // Until then a press does not become a click-and-hold drag.
  std::optional<double> suppressMouseDragDropAfterForceTouchUntil;
};
