/*
 * Stretches its click-through child over its own bounds at each layout, so the registered view's
 * frame follows the region.
 */
#include "grid/scroll_region_marker.h"

ScrollRegionMarker::ScrollRegionMarker(const std::function<void(const std::shared_ptr<kit::View>&)>& registerView)
    : marker_(std::make_shared<MarkerView>()) {
  addSubview(marker_);
  if (registerView) registerView(marker_);
}

void ScrollRegionMarker::layout() { marker_->setFrame(bounds()); }
