#pragma once
// A background view that marks where a horizontally scrolling row lies (the folders bar, the
// favourites row), so that the wheel paging of the grid can leave events inside it to the row.
// It hands its marker view to `registerView` once, when it is made; the marker never takes the
// mouse. Main thread only.

#include "kit/view.h"

#include <functional>
#include <memory>

class ScrollRegionMarker : public kit::View {
 public:
  // The view that is registered: it covers the marker and takes no clicks.
  class MarkerView : public kit::View {
   public:
    kit::View* hitTest(QPointF) override { return nullptr; }
  };

  explicit ScrollRegionMarker(const std::function<void(const std::shared_ptr<kit::View>&)>& registerView);

  const std::shared_ptr<MarkerView>& markerView() const { return marker_; }
  kit::View* hitTest(QPointF) override { return nullptr; }
  void layout() override;

 private:
  std::shared_ptr<MarkerView> marker_;
};
