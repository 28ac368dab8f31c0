#include "window/compact_window_height_animation.h"

CompactWindowHeightAnimation& CompactWindowHeightAnimation::shared() {
  static CompactWindowHeightAnimation instance;
  return instance;
}
