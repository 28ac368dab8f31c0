/*
 * Draws one folder page and handles the empty area behind the page strip. A page view fetches its
 * cells on every update, from the drag preview's service when that supplies them and else from the
 * folder's committed page, and passes them to its grid. Its layout places the grid and the frame
 * reporter, and the current page also carries the launch slide as a transform. The background
 * turns two simultaneous drag gestures into rubber-band calls and page changes. Both views listen
 * for their notification only while in a window and stop when they leave it or are destroyed.
 */
#include "folders/folder_page_view.h"

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_geometry.h"
#include "grid/grid_notifications.h"
#include "grid/launchpad_pager.h"
#include "kit/animation.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// The rubber band starts after 4 points; the page-switch drag after 20.
constexpr double kBandMinimumDistance = 4;
constexpr double kPageDragMinimumDistance = 20;

}  // namespace

// Recomputes the tile places from the same layout figures the pages are drawn with, so a change to
// the insets or centring in folderPageSlotGridFrame has to be made here too.
FolderTileFrameList folderBandTileFrames(const FolderDetailView& owner, const QSizeF& size) {
  FolderTileFrameList frames;
  if (owner.currentPage < 0 || owner.currentPage >= owner.cachedPages.size()) return frames;
  const SettingsManager& settings = owner.settings();
  const FolderGeometrySettings geometry = FolderGeometrySettings::from(settings);
  const FolderLayoutInfo l = folderPageLayout(size.width(), geometry);
  const bool launcherSize = launchpadStyleFolderSizeActive(geometry);
  // In launchpad style the frames count from the start of the whole strip: page 2 at width 600
  // begins at x = 1200.
  const double pageOffset =
      settings.pageSwitchingStyle() == PageSwitchingStyle::launchpad ? size.width() * owner.currentPage : 0;
  const double side = launcherSize ? 25 : 45;
  const double gridWidth = (kFolderColumns - 1) * l.columnSpacing + kFolderColumns * l.cellWidth;
  // With width 600, side 45 and a grid of 450, the spare 60 is halved and the tiles start at 75
  // within the page.
  const double left = pageOffset + side + std::max(0.0, (size.width() - 2 * side - gridWidth) / 2);
  const int rows = owner.pageRowCount(false);
  const double contentHeight = std::max(0, rows - 1) * l.spacing + rows * l.rowHeight;
  const double top = std::max(0.0, (size.height() - contentHeight) / 2 - (launcherSize ? 5.0 : 0.0));
  const bool showEmpty = settings.showEmptyIcons();
  const QList<AppInfo>& page = owner.cachedPages[owner.currentPage];
  for (int k = 0; k < page.size(); ++k) {
    const AppInfo& app = page[k];
    if (app.isEmptyIcon && !showEmpty) continue;  // skipped, keeping its slot
    const double x = left + (k % kFolderColumns) * (l.cellWidth + l.columnSpacing) + (l.cellWidth - l.iconSize) / 2;
    const double y = top + (k / kFolderColumns) * (l.rowHeight + l.spacing);
    frames.append({app.id, QRectF(x, y, l.iconSize, l.rowHeight)});
  }
  return frames;
}

int folderDragTargetPage(double translationX, double width, int base, int pageCount, int current) {
  // At width 600 the threshold is 20: a drag of -30 from page 4 of 5 wraps to 0, +30 from page 0
  // gives 4, and exactly 20 keeps `current`. The count is tested before the modulo, which would
  // otherwise divide by zero.
  const double threshold = width / 30;
  if (pageCount <= 0) return current;
  if (translationX < -threshold) return (base + 1) % pageCount;
  if (translationX > threshold) return (base + pageCount - 1) % pageCount;
  return current;
}

// --- FolderPageView ------------------------------------------------------------------------------

FolderPageView::FolderPageView(FolderDetailView& owner, int pageIndex)
    : owner_(owner),
      ownerAlive_(owner.boxViewsLifetime()),
      notifications_(owner.notificationCenter()),
      pageIndex_(pageIndex),
      grid_(std::make_shared<FolderPageGrid>(owner)),
      reporter_(std::make_shared<FolderOverlayHostFrameReporter>(
          pageIndex,
          [&owner](int page, const QRectF& frame, const FolderLayoutInfo& layout) {
            owner.publishOverlayHost(page, frame, layout);
          },
          [token = owner.pageServices().overlayHostRefreshToken] { return token ? token() : 0; })) {
  addSubview(reporter_);
  addSubview(grid_);
  // The effects belong to the folder view, which may go first; the destructor asks ownerAlive_
  // before removing this observer.
  effectsToken_ = owner_.contentEffects.observe([this] { applyLaunchSlide(); });
  // A drag preview's reflow of this page re-derives its cells, inside the reflow's animation.
  if (const FolderPageServices& services = owner_.pageServices(); services.observeDragPreview) {
    const int token = services.observeDragPreview([this](std::optional<int> page) {
      if (page == pageIndex_ && !ownerAlive_.expired()) update();
    });
    // The removal function is copied along with the token, so the destructor can unregister
    // without going through the folder view.
    stopObservingDragPreview_ = [remove = services.removeDragPreviewObserver, token] {
      if (remove) remove(token);
    };
  }
}

FolderPageView::~FolderPageView() {
  if (stopObservingDragPreview_) stopObservingDragPreview_();
  if (!ownerAlive_.expired()) owner_.contentEffects.removeObserver(effectsToken_);
  if (launchToken_) notifications_.removeObserver(*launchToken_);
}

void FolderPageView::apply(const FolderLayoutInfo& layout, int rows) {
  layout_ = layout;
  rows_ = rows;
  reporter_->setLayout(layout);
  setNeedsLayout();
  update();
}

void FolderPageView::update() {
  // A page past the end of the cached pages shows as empty; only the upper bound is tested, so
  // pageIndex_ must not be negative.
  const QList<AppInfo> committed =
      pageIndex_ < owner_.cachedPages.size() ? owner_.cachedPages[pageIndex_] : QList<AppInfo>();
  std::optional<QList<GridPageCell>> cells;
  if (const FolderPageServices& services = owner_.pageServices(); services.pageCells) {
    cells = services.pageCells(pageIndex_, committed);
  }
  // Only a missing answer falls back to the committed apps; an empty list from the preview is kept
  // and shows an empty page.
  if (!cells) {
    cells.emplace();
    for (const AppInfo& app : committed) cells->append(GridPageCell{app, {}});
  }
  grid_->apply(*cells, layout_, pageIndex_);
  reporter_->setCurrentPage(owner_.currentPage);
  applyLaunchSlide();
}

void FolderPageView::layout() {
  kit::Transaction::withoutActions([this] {
    // The reporter measures the grid's columns themselves: a drag out and the zoom's preview
    // cells count cells from its origin.
    const double gridWidth = kFolderColumns * layout_.cellWidth + (kFolderColumns - 1) * layout_.columnSpacing;
    const double height = folderGridHeight(rows_, layout_);
    reporter_->setFrame(QRectF((bounds().width() - gridWidth) / 2, 0, gridWidth, height));
    grid_->setFrame(QRectF(0, 0, bounds().width(), height));
  });
  applyLaunchSlide();
  // Reports last, once the new frame is in place.
  reporter_->reportIfChanged();
}

kit::View* FolderPageView::hitTest(QPointF point) {
  kit::View* hit = kit::View::hitTest(point);
  return hit == this ? nullptr : hit;
}

void FolderPageView::applyLaunchSlide() {
  // Only the current page follows the slide, so its content rises into place.
  const double y = pageIndex_ == owner_.currentPage ? owner_.contentEffects.launchSlideYOffset() : 0.0;
  QTransform t;
  t.translate(0, y);
  // An equal transform is not set again, so repeated updates do not disturb a slide that is under
  // way.
  if (grid_->layer()->transform() != t) grid_->layer()->setTransform(t);
}

void FolderPageView::runLaunchSlide() {
  const SettingsManager& settings = owner_.settings();
  if (settings.launchAnimationStyle() != LaunchAnimationStyle::buildUp) return;
  if (settings.isInteractiveGestureSessionActive) return;
  PageContentEffects& effects = owner_.contentEffects;
  // The jump to the start is not animated, only the way back to 0. An offset of 50 stays 50 while
  // one of 10 is raised to 36, so a slide already further out does not snap inwards. The value
  // reaches the grid through the observer added in the constructor.
  kit::Transaction::withoutActions(
      [&] { effects.setLaunchSlideYOffset(std::max(kLaunchSlideStart, effects.launchSlideYOffset())); });
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(kLaunchSlideDuration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
  effects.setLaunchSlideYOffset(0);
}

void FolderPageView::viewDidMoveToWindow() {
  // The token test keeps a move from one window to another from registering twice.
  if (window() && !launchToken_) {
    launchToken_ = notifications_.addObserver(GridNotification::triggerLaunchAnimation,
                                                           [this](const kit::Notification&) { runLaunchSlide(); });
  } else if (!window() && launchToken_) {
    notifications_.removeObserver(*launchToken_);
    launchToken_.reset();
  }
}

// --- FolderStripBackground -----------------------------------------------------------------------

FolderStripBackground::FolderStripBackground(FolderDetailView& owner)
    : owner_(owner), notifications_(owner.notificationCenter()) {
  auto band = std::make_shared<kit::DragGesture>(kBandMinimumDistance, kit::CoordinateSpace::local);
  // Both gestures follow the same pointer at once; the settings checked in the handlers decide
  // whether the page drag has any effect.
  band->setPriority(kit::GesturePriority::simultaneous);
  band->onChanged = [this](const kit::DragValue& value) { bandChanged(value); };
  band->onEnded = [this](const kit::DragValue&) { bandEnded(); };
  addGestureRecognizer(band);
  auto pageDrag = std::make_shared<kit::DragGesture>(kPageDragMinimumDistance, kit::CoordinateSpace::local);
  pageDrag->setPriority(kit::GesturePriority::simultaneous);
  pageDrag->onChanged = [this](const kit::DragValue& value) { pageDragChanged(value); };
  pageDrag->onEnded = [this](const kit::DragValue& value) { pageDragEnded(value); };
  addGestureRecognizer(pageDrag);
}

FolderStripBackground::~FolderStripBackground() {
  if (pageSwitchToken_) notifications_.removeObserver(*pageSwitchToken_);
}

FolderBandScope FolderStripBackground::bandScope() const {
  const FolderPageServices& services = owner_.pageServices();
  const bool provisional = services.dragPreviewHoldsProvisionalPage && services.dragPreviewHoldsProvisionalPage();
  // Asked again for each band change, so a band under way loses its scope once the folder closes.
  if (owner_.isClosing || provisional) return {};
  return {owner_.folder.id};
}

void FolderStripBackground::bandChanged(const kit::DragValue& value) {
  const FolderPageServices& services = owner_.pageServices();
  if (!services.updateBandSelection) return;
  services.updateBandSelection(QStringLiteral("folder"), bandScope(), folderBandTileFrames(owner_, bounds().size()), value);
}

void FolderStripBackground::bandEnded() {
  const FolderPageServices& services = owner_.pageServices();
  if (services.endBandSelection) services.endBandSelection();
}

void FolderStripBackground::pageDragChanged(const kit::DragValue& value) {
  const SettingsManager& settings = owner_.settings();
  if (settings.mouseDragAction() != MouseDragAction::switchPages) return;
  if (settings.pageSwitchingStyle() != PageSwitchingStyle::launchpad) return;
  // beginDrag runs once, with the translation already covered before the gesture was recognised;
  // each change then calls updateDrag.
  if (!owner_.launchpadMouseDragActive) {
    owner_.launchpadMouseDragActive = true;
    owner_.folderPager().beginDrag(value.translation.x());
  }
  owner_.folderPager().updateDrag();
}

void FolderStripBackground::pageDragEnded(const kit::DragValue& value) {
  // The flag is tested before the settings, so a drag the pager has begun is also ended when they
  // change meanwhile.
  if (owner_.launchpadMouseDragActive) {
    owner_.launchpadMouseDragActive = false;
    owner_.folderPager().endDrag();
    return;
  }
  if (owner_.settings().mouseDragAction() != MouseDragAction::switchPages) return;
  const auto slide = owner_.folderPager().activeSlide();
  // Counting from the target of a running slide lets quick drags add up: during a slide from 2 to
  // 3, another leftward drag asks for 4.
  const int base = slide ? slide->target : owner_.displayedPage();
  const int target = folderDragTargetPage(value.translation.x(), bounds().width(), base, owner_.boxPageCount(),
                                          owner_.currentPage);
  owner_.goToPage(target, false);
}

void FolderStripBackground::handlePageSwitch(const kit::Notification& notification) {
  FolderDetailView::withUserInfoInt(notification, QStringLiteral("page"),
                                    [this](int page) { owner_.handlePageSwitchRequest(page); });
}

void FolderStripBackground::viewDidMoveToWindow() {
  if (window() && !pageSwitchToken_) {
    pageSwitchToken_ = notifications_.addObserver(
        GridNotification::folderPageSwitch, [this](const kit::Notification& n) { handlePageSwitch(n); });
  } else if (!window() && pageSwitchToken_) {
    notifications_.removeObserver(*pageSwitchToken_);
    pageSwitchToken_.reset();
  }
}
