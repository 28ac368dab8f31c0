#pragma once
// The compact window's height changes as the views inside the window see them: the content
// height frozen while the window changes height, the grid or the favourites row hidden during
// such a change, the content height the window last settled on, and the windows the height
// controller and the height freeze last recorded. The windows are kept by identity only, to be
// compared with the main window, never dereferenced. One shared instance, empty at launch; the
// code that changes it asks the views that read it to update. Main thread only.

#include <optional>

namespace kit {
class Window;
}

struct CompactWindowHeightAnimation {
  std::optional<double> frozenContentHeight;
  bool hidesMainGrid = false;
  std::optional<double> settledContentHeight;
  bool hidesFavoritesRow = false;
  const kit::Window* controllerWindow = nullptr;
  const kit::Window* freezeWindow = nullptr;

  static CompactWindowHeightAnimation& shared();
};
