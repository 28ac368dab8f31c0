#pragma once
// A bar the main grid stacks in its column between the search band and the content area (the
// folders bar, the favourites row). The bars are built in their own subsystem; the grid asks each
// for its height and tells it when its state changed.

#include "kit/view.h"

class PagedGridView;

class GridColumnBar : public kit::View {
 public:
  // The height the bar takes at this width under the grid's current state.
  virtual double barHeight(const PagedGridView& grid, double width) const = 0;
  // Re-reads what the bar shows of the grid's state and settings.
  virtual void gridDidUpdate(PagedGridView& grid) = 0;
};
