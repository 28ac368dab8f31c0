#pragma once
// The two transient layers of the open folder's Standard page changes, each showing exactly two
// pages: the wrap-around fade (old and new page stacked in place, their opacities animated by the
// page navigation) and the jump slide (the two pages side by side, slid by one page width with a
// spring whatever their distance). Both place a page with the same slot as the page strip. They
// only read the folder view's state, except that the jump layer starts the jump's spring.

#include "folders/folder_page_view.h"
#include "grid/grid_layout_metrics.h"
#include "kit/view.h"

#include <QSizeF>
#include <memory>

class FolderDetailView;

// Where a page's grid stands in a slot of `size`: centred vertically (lifted by 5 points in the
// launcher-sized box, never above the top) with 25 or 45 points of inset on both sides.
QRectF folderPageSlotGridFrame(const QSizeF& size, const FolderLayoutInfo& layout, int rows, bool launcherSize);

// What the layers need of the page area to place a page.
struct FolderPageSlotGeometry {
  QSizeF size;
  FolderLayoutInfo layout;
  int rows = 1;
  bool launcherSize = false;
};

// One page placed in the page area.
class FolderPageSlot : public kit::View {
 public:
  FolderPageSlot(FolderDetailView& owner, int pageIndex);
  int pageIndex() const { return page_->pageIndex(); }
  const std::shared_ptr<FolderPageView>& page() const { return page_; }
  void apply(const FolderPageSlotGeometry& geometry);
  // Only the tiles take clicks.
  View* hitTest(QPointF point) override;

 private:
  std::shared_ptr<FolderPageView> page_;
};

class FolderWrapFadeLayer : public kit::View {
 public:
  explicit FolderWrapFadeLayer(FolderDetailView& owner) : owner_(owner) {}
  void apply(const FolderPageSlotGeometry& geometry);
  // Bottom to top: the old and the new page, or the current page alone.
  const std::vector<std::shared_ptr<FolderPageSlot>>& pageSlots() const { return slots_; }
  View* hitTest(QPointF point) override;

 private:
  FolderDetailView& owner_;
  std::vector<std::shared_ptr<FolderPageSlot>> slots_;
};

class FolderJumpSlideLayer : public kit::View {
 public:
  explicit FolderJumpSlideLayer(FolderDetailView& owner) : owner_(owner) {}
  void apply(const FolderPageSlotGeometry& geometry);
  // The from page and the to page, or the current page alone.
  const std::vector<std::shared_ptr<FolderPageSlot>>& pageSlots() const { return slots_; }
  // Where each slot stands horizontally now (frame and slide together).
  double slotOffset(std::size_t index) const;
  void viewDidMoveToWindow() override;
  View* hitTest(QPointF point) override;

 private:
  void placePages();
  void slideIfShown();

  FolderDetailView& owner_;
  std::vector<std::shared_ptr<FolderPageSlot>> slots_;
  QSizeF size_;
  bool slideAsked_ = false;
};
