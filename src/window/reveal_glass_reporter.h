#pragma once
// An empty view behind the glass of the compact window that lets every click through: while the
// favourites row's reveal runs, each change of its size tells the reveal's shadow how much of the
// window lies below the visible glass (the window's height less its own), so the shadow follows
// the glass frame by frame. Main thread only.

#include "kit/view.h"

#include <QSizeF>

class FavoritesRowReveal;

class RevealGlassReporter : public kit::View {
 public:
  explicit RevealGlassReporter(FavoritesRowReveal& reveal);
  kit::View* hitTest(QPointF) override { return nullptr; }
  void layout() override;

 private:
  FavoritesRowReveal& reveal_;
  QSizeF reported_;
};
