#pragma once
// What one pager asks of subsystems that sit above it (global event handling, search, the folder
// zoom). The composition root fills the record of each pager it hands out; empty members answer
// as an idle program: no icon drag, nothing to resynchronise, nothing to keep rendering.

#include <functional>

namespace kit {
class View;
}

struct PagingHooks {
  // True while an icon is dragged in the main grid or a folder.
  std::function<bool()> isIconDragSessionActive;
  // Re-applies the search caret's visibility under a window's content view.
  std::function<void(kit::View* contentView)> syncSearchCaretInSubviews;
  // Keeps the folder zoom container laying out for the given seconds.
  std::function<void(double seconds)> keepFolderZoomRendering;

  bool iconDragActive() const { return isIconDragSessionActive && isIconDragSessionActive(); }
};
