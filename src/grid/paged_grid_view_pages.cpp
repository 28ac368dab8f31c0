// The pages of the main grid: what one page shows, which pages draw rasterised shadows, and the
// entrance effects when the launcher is shown.

#include "catalogue/app_manager.h"
#include "grid/grid_orders.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <cstdlib>

// Assembles the main grid's pages and drives their entrance. A page takes its cells from a drag
// preview if there is one, otherwise from the committed apps, and a cell with an app gets a
// request that bundles layout, selection, effects and services for its tile. The entrance changes
// shared values in mainGridEffects_: the slide is applied to the page views, while the zoom
// reaches tiles through the pointer in their request.
kit::ViewPtr PagedGridView::pageTiles(int page, const QList<AppInfo>& apps, const LayoutInfo& layout, double top) {
  auto view = std::make_shared<GridPageTilesView>(*this, page);
  const double width = mainGridGeometry().width();
  view->apply(pageCells(page, apps), layout, top, width);
  if (page == currentPage()) view->applyLaunchSlide(mainGridEffects_.launchSlideYOffset());
  return view;
}

QList<GridPageCell> PagedGridView::pageCells(int page, const QList<AppInfo>& committed) const {
  // A drag preview reflows the page's cells; without one the committed tiles show.
  if (const MainGridPagingServices& seams = pagingServices(); seams.dragPreviewPageCells) {
    if (std::optional<QList<GridPageCell>> cells = seams.dragPreviewPageCells(page, committed)) return *cells;
  }
  QList<GridPageCell> cells;
  cells.reserve(committed.size());
  for (const AppInfo& app : committed) cells.append(GridPageCell{app, {}});
  return cells;
}

PagedGridView::TileRequest PagedGridView::pageCellRequest(int indexInPage, const AppInfo& app, int page,
                                                          const LayoutInfo& layout) const {
  TileRequest r;
  r.app = app;
  r.layout = layout;
  r.pageIndex = page;
  r.appIndex = indexInPage;
  // Selection and animation are stored as one index across all pages, so the position in the page
  // is converted first.
  const int g = GridOrders::flatAppIndex(page, indexInPage, appManager_.pages());
  r.isSelected = state_.selectedAppIndex == g && !state_.selectionBelongsToSearch;
  r.shouldAnimate = state_.animatingAppIndex == g;
  const bool isCurrent = page == currentPage();
  // Tiles on other pages get no zoom source, so the entrance zoom is limited to the page in view.
  r.launchZoom = isCurrent ? &mainGridEffects_ : nullptr;
  r.followsGestureEntrance = isCurrent && settings_.launchAnimationStyle() == LaunchAnimationStyle::growing &&
                             state_.searchText.isEmpty();
  r.rasterizesShadows = rasterizesShadows(page);
  r.catalogue = &appManager_;
  r.settings = &settings_;
  r.springLook = services_.springFolderLook.get();
  r.services = services_.tiles;
  r.launch = services_.tileLaunch.get();
  return r;
}

bool PagedGridView::rasterizesShadows(int page) const {
  switch (settings_.pageSwitchingStyle()) {
    case PageSwitchingStyle::standard:
    case PageSwitchingStyle::launchpad:
      return true;
    default:
      break;
  }
  const int n = std::max(pageCount(), 1);
  const int c = paging_->state().shadowRasterizationCenterPage.value_or(currentPage());
  const int d = std::abs(page - c);
  // Pages sit on a ring, so the distance is the shorter way round: with 6 pages and centre 0, page
  // 5 is min(5, 1) = 1 away and qualifies, while page 3 is 3 away and does not.
  return std::min(d, n - d) < 2;
}

void PagedGridView::applyLaunchEffects() {
  const int current = currentPage();
  for (auto& [page, view] : pageViews_) {
    auto* tiles = pageTilesView(page);
    if (!tiles) continue;
    // Other pages are set back to 0, so a page that was current before does not keep its offset.
    tiles->applyLaunchSlide(page == current ? mainGridEffects_.launchSlideYOffset() : 0.0);
  }
}

void PagedGridView::runLaunchAnimation() {
  if (!state_.searchText.isEmpty() || settings_.isInteractiveGestureSessionActive) return;
  switch (settings_.launchAnimationStyle()) {
    case LaunchAnimationStyle::disabled:
    case LaunchAnimationStyle::launchpadEntrance:
      return;
    case LaunchAnimationStyle::buildUp: {
      if (appManager_.currentlyOpenFolder()) return;
      ++state_.launchAnimationActiveToken;
      // The start offset is set without animation, so that the change to 0 below is what animates.
      // An offset already beyond 36 is kept, which avoids a jump back.
      kit::Transaction::withoutActions(
          [this] { mainGridEffects_.setLaunchSlideYOffset(std::max(mainGridEffects_.launchSlideYOffset(), 36.0)); });
      kit::Transaction::Scope scope;
      kit::Transaction::setAnimationDuration(0.18);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
      mainGridEffects_.setLaunchSlideYOffset(0);
      return;
    }
    case LaunchAnimationStyle::growing: {
      // The jump to 0.9 is unanimated; the scope opened after it animates the growth to full size.
      kit::Transaction::withoutActions([this] { mainGridEffects_.setLaunchZoomScale(0.9); });
      kit::Transaction::Scope scope;
      kit::Transaction::setAnimationDuration(0.16);
      kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
      mainGridEffects_.setLaunchZoomScale(1.0);
      return;
    }
  }
}
