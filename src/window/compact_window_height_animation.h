#pragma once
// The compact window's height changes as the views inside the window see them: the content
// height frozen while the window changes height, the grid or the favourites row hidden during
// such a change, the content height the window last settled on, and the windows the height
// controller and the height freeze last recorded. The windows are kept by identity only, to be
// compared with the main window, never dereferenced. One shared instance, empty at launch; the
// code that changes it asks the views that read it to update. Main thread only.

#include <functional>
#include <optional>
#include <vector>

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
  // Back to the empty state of a launch; the observers stay.
  void resetState();

  // Freezes the content at `frozen` while the window changes height towards `settled` (none when
  // nothing is frozen). Observers hear of it only when something changed.
  void setContentHeights(std::optional<double> frozen, std::optional<double> settled);
  // Shows what a folder hid: the favourites row at once, the main grid with a 0.18 s ease-out.
  void revealAll();
  // Called after every change made through the two operations above.
  void observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }
  void notify() const;

 private:
  std::vector<std::function<void()>> observers_;
};
