#pragma once
// The open folder's box as it stands over the main grid: at the back a clear layer over the whole
// window that catches clicks outside the box, in front the box grown out of its tile by the box's
// own zoom. The box is a clipped, rounded pane (tint or glass) holding the page area, with the page
// dots under the pages and the title above the box; the page area shows the folder's pages as one
// strip, one page per area width. FolderDetailView's actions of these parts live in
// folder_box_view.cpp. Main thread only.

#include "folders/folder_box_zoom_effect.h"
#include "folders/folder_page_layers.h"
#include "folders/folder_page_view.h"
#include "grid/launchpad_layer_paging_row.h"
#include "kit/view.h"

#include <QHash>
#include <QSizeF>
#include <memory>
#include <optional>

class FolderDetailView;
class GridDragOverlayView;
class FolderTitleRow;
class LaunchpadPageIndicatorDots;
class RealLiquidGlassEffectView;

// The box's corner radius: 20 in compact mode, 34 otherwise.
double folderBoxCornerRadius(bool compactMode);

// The animations of the box's zoom and fade for a presentation; `hasZoomSource`: the tile frame
// is a valid zoom source.
struct FolderBoxAnimations {
  std::optional<FolderBoxAnimation> appearance;
  FolderBoxAnimation closing;
  std::optional<FolderBoxAnimation> openOpacity;
  FolderBoxAnimation closeOpacity;
};
FolderBoxAnimations folderBoxAnimations(bool skipInitialOpenAnimation, bool hasZoomSource, bool appleSilicon);

// The modifier the box gets from the folder's state.
FolderBoxZoomModifier folderBoxZoomModifier(const FolderDetailView& owner);

// Which pages of the strip are built: within the reach of the current page (1 at least while a
// tile is dragged), the drag's source page, and pages built ahead unless the folder closes without
// the layered zoom.
bool folderStripBuildsPage(const FolderDetailView& owner, int page, int reach, std::optional<int> dragSourcePage);
// The reach of the strip: 0 at rest or while closing without the layered zoom, else the reach
// that paging asks for.
int folderStripReach(const FolderDetailView& owner);

// The measured page area of the box.
class FolderPageArea : public kit::View {
 public:
  explicit FolderPageArea(FolderDetailView& owner);
  ~FolderPageArea() override;

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;

  // The built page views by index (placeholders are not listed).
  const QHash<int, std::shared_ptr<FolderPageView>>& pages() const { return pages_; }
  const kit::ViewPtr& strip() const { return strip_; }
  // The layer pager's row that slides the strip in the "LaunchpadStyle" style, or null.
  const std::shared_ptr<LaunchpadLayerPagingView>& layerRow() const { return layerRow_; }
  // The Standard transition layers while they show, else null.
  const std::shared_ptr<FolderWrapFadeLayer>& wrapFadeLayer() const { return wrapFadeLayer_; }
  const std::shared_ptr<FolderJumpSlideLayer>& jumpSlideLayer() const { return jumpSlideLayer_; }
  const std::shared_ptr<FolderStripBackground>& stripBackground() const { return background_; }
  // The tap end on the strip: a short drag ends a running rename of an application's name.
  void tapEnded(const kit::DragValue& value);

 private:
  void rebuild();
  void placeStrip();
  void dismantleLayerRow();
  // The folder's key and scroll monitors live while the strip is placed in a window.
  void setStripShown(bool shown);
  // Shows the Standard wrap-fade or jump-slide layer in the strip's place while one runs.
  void placeTransitionLayers(const FolderPageSlotGeometry& geometry);

  FolderDetailView& owner_;
  std::shared_ptr<FolderStripBackground> background_;
  kit::ViewPtr paneClip_;
  kit::ViewPtr strip_;
  std::shared_ptr<LaunchpadLayerPagingView> layerRow_;
  std::shared_ptr<FolderWrapFadeLayer> wrapFadeLayer_;
  std::shared_ptr<FolderJumpSlideLayer> jumpSlideLayer_;
  LaunchpadLayerPagingRow::Coordinator layerRowCoordinator_;
  QHash<int, std::shared_ptr<FolderPageView>> pages_;
  QSizeF measured_;
  std::optional<PageSwitchingStyle> lastStyle_;
  std::optional<bool> lastDragDropMode_;
  std::optional<double> lastOpacity_;
  bool stripShown_ = false;
};

// The box: background, page area, dots and title, clipped to its rounded shape; it takes clicks
// only on its rounded shape (narrowed to the widest box) and on the title.
class FolderBoxView : public kit::View {
 public:
  explicit FolderBoxView(FolderDetailView& owner);

  void update() override;
  void layout() override;
  View* hitTest(QPointF point) override;

  void setAllowsHitTesting(bool allows) { allowsHitTesting_ = allows; }
  const std::shared_ptr<FolderPageArea>& pageArea() const { return pageArea_; }
  const kit::ViewPtr& tintBackground() const { return tint_; }
  const std::shared_ptr<RealLiquidGlassEffectView>& glassBackground() const { return glass_; }
  const std::shared_ptr<LaunchpadPageIndicatorDots>& dots() const { return dots_; }
  const std::shared_ptr<FolderTitleRow>& title() const { return title_; }
  // The width of the box's visible pane in its bounds (the widest box, or the whole width).
  QRectF paneRect() const;

 private:
  void updateBackground();
  void updateDots();
  void updateTitle();

  FolderDetailView& owner_;
  kit::ViewPtr clip_;
  kit::ViewPtr tint_;
  std::shared_ptr<RealLiquidGlassEffectView> glass_;
  std::shared_ptr<FolderPageArea> pageArea_;
  std::shared_ptr<LaunchpadPageIndicatorDots> dots_;
  std::shared_ptr<FolderTitleRow> title_;
  bool allowsHitTesting_ = true;
  QRectF publishedKeepZone_;
};

class FolderBoxPresentation : public kit::View {
 public:
  explicit FolderBoxPresentation(FolderDetailView& owner);

  void update() override;
  void layout() override;
  View* hitTest(QPointF point) override;

  const kit::ViewPtr& outsideLayer() const { return outside_; }
  const std::shared_ptr<FolderBoxView>& box() const { return box_; }
  const FolderBoxZoom& zoom() const { return zoom_; }
  // Where the box stands in the presentation before the position offset.
  QRectF boxLayoutFrame() const;
  // The layer that draws the lifted icon of a drag inside the folder, over the current page.
  const std::shared_ptr<GridDragOverlayView>& dragOverlay() const { return dragOverlay_; }

 private:
  void placeBox();
  void placeDragOverlay();

  FolderDetailView& owner_;
  kit::ViewPtr outside_;
  std::shared_ptr<FolderBoxView> box_;
  std::shared_ptr<GridDragOverlayView> dragOverlay_;
  FolderBoxZoom zoom_;
  std::optional<int> lastCurrentPage_;
  std::optional<double> lastTopInset_;
};
