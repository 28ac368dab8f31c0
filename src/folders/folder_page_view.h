#pragma once
// How an open folder draws one page, and the clear layer behind its page strip. The page view
// wraps the page grid with what every page needs: the cells a drag preview reflows, the frame
// reporter for drag-out, and the launch slide of the current page. The strip's background layer
// catches what happens on empty space: the "FolderPageSwitch" request, the rubber band and the
// mouse drag that switches pages. Main thread only.

#include "folders/folder_overlay_host_frame_reporter.h"
#include "folders/folder_page_grid.h"
#include "kit/gesture.h"
#include "kit/notification_center.h"
#include "kit/view.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FolderDetailView;

// The multi-selection scope a rubber band in the folder may start in: the open folder, or none
// while no band may start (the folder closing, a drag previewed on a provisional page).
struct FolderBandScope {
  std::optional<QUuid> folderId;  // none: no band
  friend bool operator==(const FolderBandScope&, const FolderBandScope&) = default;
};
using FolderTileFrameList = QList<QPair<QUuid, QRectF>>;

// What the box's views reach in subsystems built later (the drag preview, the drag-out geometry,
// the multi-selection). Each folder view is given its own record by whoever makes it; empty
// members answer as an idle program: no preview, no band, nothing to refresh.
struct FolderPageServices {
  // GridDragPreview of the folder: the cells it shows for a page (none: the committed apps), the
  // page count it publishes, and whether it holds a provisional page.
  std::function<std::optional<QList<GridPageCell>>(int page, const QList<AppInfo>& committed)> pageCells;
  std::function<std::optional<int>()> dragPreviewPageCount;
  std::function<bool()> dragPreviewHoldsProvisionalPage;
  // Its changes as the pages follow them: a page whose cells changed, or none for the page count.
  std::function<int(std::function<void(std::optional<int> page)>)> observeDragPreview;
  std::function<void(int token)> removeDragPreviewObserver;
  // FolderDragOutGeometry: a bump asks every mounted reporter to report again; the overlay's
  // frame is the window's bounds for a drag out.
  std::function<int()> overlayHostRefreshToken;
  std::function<void(const QRectF&)> setWindowBoundsGlobal;
  // AppMultiSelection: the band's changes and end, and clearing the selection.
  std::function<void(const QString& owner, const FolderBandScope& scope, const FolderTileFrameList& frames,
                     const kit::DragValue& value)>
      updateBandSelection;
  std::function<void()> endBandSelection;
  std::function<void()> clearSelection;
  // GlobalEventManager: uptime of the last keyboard navigation (none: never).
  std::function<std::optional<double>()> lastKeyboardNavigationUptime;
};

// The frames the rubber band tests against, in the strip layer's coordinates (`size` is the
// layer's), paired with the apps of the current page.
FolderTileFrameList folderBandTileFrames(const FolderDetailView& owner, const QSizeF& size);
// The page a page-switch drag of `translationX` asks for, from `base` of `pageCount` pages; a drag
// not beyond `width` / 30 keeps `current`.
int folderDragTargetPage(double translationX, double width, int base, int pageCount, int current);

class FolderPageView : public kit::View {
 public:
  static constexpr double kLaunchSlideStart = 36;
  static constexpr double kLaunchSlideDuration = 0.18;

  FolderPageView(FolderDetailView& owner, int pageIndex);
  ~FolderPageView() override;

  int pageIndex() const { return pageIndex_; }
  // Takes the layout and the rows the page is laid out for, and re-derives the cells.
  void apply(const FolderLayoutInfo& layout, int rows);
  const std::shared_ptr<FolderPageGrid>& grid() const { return grid_; }
  const std::shared_ptr<FolderOverlayHostFrameReporter>& reporter() const { return reporter_; }

  void update() override;
  void layout() override;
  void viewDidMoveToWindow() override;
  // Only the tiles take clicks: empty space reaches the strip's layer behind the page.
  View* hitTest(QPointF point) override;

 private:
  void applyLaunchSlide();
  void runLaunchSlide();

  FolderDetailView& owner_;
  std::weak_ptr<int> ownerAlive_;
  kit::NotificationCenter& notifications_;
  int pageIndex_;
  FolderLayoutInfo layout_;
  int rows_ = 1;
  std::shared_ptr<FolderPageGrid> grid_;
  std::shared_ptr<FolderOverlayHostFrameReporter> reporter_;
  int effectsToken_ = 0;
  std::function<void()> stopObservingDragPreview_;  // removes the observer where it was added
  std::optional<kit::ObserverToken> launchToken_;
};

// The clear layer behind the page strip.
class FolderStripBackground : public kit::View {
 public:
  explicit FolderStripBackground(FolderDetailView& owner);
  ~FolderStripBackground() override;

  // The gestures' actions, as the recognisers run them.
  void bandChanged(const kit::DragValue& value);
  void bandEnded();
  void pageDragChanged(const kit::DragValue& value);
  void pageDragEnded(const kit::DragValue& value);
  void handlePageSwitch(const kit::Notification& notification);

  FolderBandScope bandScope() const;
  void viewDidMoveToWindow() override;

 private:
  FolderDetailView& owner_;
  kit::NotificationCenter& notifications_;
  std::optional<kit::ObserverToken> pageSwitchToken_;
};
