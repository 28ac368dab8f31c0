/*
 * Turns a new size of this view into the shadow's bottom inset: 600 points of window content less
 * a 420-point view give 180.
 */
#include "window/reveal_glass_reporter.h"

#include "kit/window.h"
#include "window/favorites_row_reveal.h"

RevealGlassReporter::RevealGlassReporter(FavoritesRowReveal& reveal) : reveal_(reveal) {}

void RevealGlassReporter::layout() {
  const QSizeF size = bounds().size();
  if (size == reported_) return;
  reported_ = size;
  kit::Window* w = window();
  if (!reveal_.isActive || !w || !w->contentView()) return;
  reveal_.revealShadow().setBottomInset(w->contentView()->bounds().height() - size.height());
}
