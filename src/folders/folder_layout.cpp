/*
 * Works out how many rows an open folder shows, how tall its box is for them and which page it
 * stands on, and hands the resulting geometry to the drag services. Page changes start with
 * refreshPages, which re-derives the pages and, outside a drag, pulls currentPage back into range.
 * When the page has to move, currentPage, settledFolderPage and the catalogue's page are set
 * together. Heights run from pageRowCount through boxHeight to folderBoxHeight, and
 * dragOverlayPlacement builds on the layout that publishOverlayHost stores.
 */
#include "folders/folder_layout.h"

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_geometry.h"
#include "folders/folder_zoom_geometry.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <array>
#include <cmath>

// Compact mode returns before the delta is looked at, and row counts outside 1 to 7 take the
// five-row height. With normalModeRows 5 and a delta of -40, five standard rows give 655 while
// four stay at 570.
double folderBoxHeight(int rows, const FolderBoxHeightSettings& s) {
  static constexpr std::array<double, 7> launcherSize{210, 352, 493, 635, 765, 918, 960};
  static constexpr std::array<double, 7> standardSize{210, 325, 445, 570, 695, 820, 880};
  if (s.compactMode) return 695;
  double height = 0;
  if (rows >= 1 && rows <= 7) {
    height = (s.launchpadStyleFolderSizeActive ? launcherSize : standardSize)[static_cast<size_t>(rows - 1)];
  } else {
    height = s.launchpadStyleFolderSizeActive ? 765 : 695;
  }
  if (rows == s.normalModeRows) height = std::max(0.0, height + s.normalModeFolderBoxHeightDelta);
  return height;
}

namespace {

int clampRows(int rows) { return std::clamp(rows, 1, 7); }

}  // namespace

void FolderDetailView::refreshPages() {
  cachedFolderApps = appManager().visibleAppsInFolder(folder.id);
  // An unchanged folder keeps its pages, so nothing that shows them re-derives.
  if (auto pages = pagesFor(cachedFolderApps); pages != cachedPages) cachedPages = std::move(pages);
  const int n = static_cast<int>(cachedPages.size());
  // With currentPage 2, three pages change nothing, but two pages fail 2 < 2 and the folder falls
  // back to page 1.
  if (n > 0 && currentPage < n) return;
  if (n > 0) {
    // A drag keeps the page it is over even while that page is gone from the folder's tiles.
    const bool previewHoldsLayout =
        services().folderDragPreviewHoldsOriginalLayout && services().folderDragPreviewHoldsOriginalLayout();
    // currentPage can therefore stay at or past n during a drag; settlePageAfterDrag clamps it
    // later.
    if (previewHoldsLayout || folderDragManager.isDragging()) return;
    currentPage = settledFolderPage = n - 1;
    setCatalogueFolderPage(n - 1);
    return;
  }
  if (currentPage != 0) {
    currentPage = settledFolderPage = 0;
    setCatalogueFolderPage(0);
  }
}

void FolderDetailView::setPageWithoutAnimation(int page) {
  refreshPages();
  const int n = static_cast<int>(cachedPages.size());
  // Clamped against the refreshed pages; the inner max keeps the bounds in order when the folder
  // has no pages, which gives page 0.
  const int target = std::clamp(page, 0, std::max(n - 1, 0));
  if (target == currentPage) return;
  stopFolderPagerMotion();
  kit::Transaction::withoutActions([&] {
    currentPage = settledFolderPage = target;
    setCatalogueFolderPage(target);
    update();
  });
}

void FolderDetailView::settlePageAfterDrag() {
  refreshPages();
  const int n = static_cast<int>(cachedPages.size());
  if (currentPage < n) {
    settledFolderPage = currentPage;
    return;
  }
  // Reached when the drag held a page that no longer exists, or when the folder is empty; the
  // pager stops first so that its motion does not compete with the jump.
  stopFolderPagerMotion();
  kit::Transaction::withoutActions([&] {
    currentPage = settledFolderPage = std::max(n - 1, 0);
    setCatalogueFolderPage(currentPage);
    update();
  });
}

// A single page is as tall as its tiles need at seven per row: 14 tiles give 2 rows, and a preview
// showing 15 on the first page gives 3. Several pages take the configured count, so the box keeps
// its height while paging.
int FolderDetailView::pageRowCount(bool includesDragPreview) const {
  if (settings().compactMode()) return 3;
  if (cachedPages.isEmpty()) return 1;
  const int rowsSetting = clampRows(settings().normalModeRows());
  if (cachedPages.size() > 1) return rowsSetting;
  const int firstCount = static_cast<int>(cachedPages.first().size());
  if (includesDragPreview && services().springFolderDragPreview) {
    if (const auto preview = services().springFolderDragPreview(); preview && preview->folderId == folder.id) {
      if (preview->shownIsMultiPage) return rowsSetting;
      return clampRows(static_cast<int>(std::ceil(std::max(firstCount, preview->shownFirstPageCount) / 7.0)));
    }
  }
  return clampRows(static_cast<int>(std::ceil(firstCount / 7.0)));
}

double FolderDetailView::boxHeight(int rows) const {
  FolderBoxHeightSettings s;
  s.compactMode = settings().compactMode();
  s.launchpadStyleFolderSizeActive = launchpadStyleFolderSizeActive(FolderGeometrySettings::from(settings()));
  s.normalModeRows = settings().normalModeRows();
  s.normalModeFolderBoxHeightDelta = settings().normalModeFolderBoxHeightDelta();
  return folderBoxHeight(rows, s);
}

// Nonzero only when the drag preview adds rows. Growing from 2 to 3 standard rows without a delta
// adds 445 - 325 = 120; in bounds 560 high with no offset the room is 560 - 445 - 32 = 83, so the
// inset is 83.
double FolderDetailView::boxTopInset() const {
  if (settings().compactMode()) return 0;
  const int withPreview = pageRowCount(true);
  const int plain = pageRowCount(false);
  if (plain >= withPreview) return 0;
  if (!(overlayBounds.height() > 1)) return 0;
  const double growth = boxHeight(withPreview) - boxHeight(plain);
  const double room = overlayBounds.height() - boxHeight(withPreview) - 32 -
                      2 * std::max(0.0, settings().normalModeFolderBoxOffset());
  return std::max(0.0, std::min(room, growth));
}

void FolderDetailView::publishOverlayHost(int page, const QRectF& frame, const FolderLayoutInfo& layout) {
  const std::optional<int> liftedPage = services().folderDragOverlayPage ? services().folderDragOverlayPage() : std::nullopt;
  // Every page reports here, so all but the lifted page, or the current one when none is lifted,
  // are dropped.
  if (page != liftedPage.value_or(currentPage)) return;
  if (latestFolderLayout != layout) latestFolderLayout = layout;
  if (!services().publishDragOutHost) return;
  FolderDragOutHost host;
  host.overlayHostGlobal = frame.translated(0, launchSlideOffset(page));
  host.cellWidth = layout.cellWidth;
  host.columnStride = layout.cellWidth + layout.columnSpacing;
  host.rowStride = layout.spacing + layout.rowHeight;
  host.folderLayout = layout;
  services().publishDragOutHost(host);
}

void FolderDetailView::publishKeepZone(const QRectF& rect) {
  // Kept before zoom and offset, so passing it in again does not apply them twice.
  lastFolderKeepZoneLayout = rect;
  QRectF zone = rect;
  if (!settings().compactMode()) {
    if (const auto m = folderBoxMaxWidth(FolderGeometrySettings::from(settings()))) zone = folderZoomBoxRect(rect, m);
  }
  zone.translate(0, settings().normalModeFolderBoxOffset());
  if (services().publishKeepZone) services().publishKeepZone(zone);
}

double FolderDetailView::launchSlideOffset(int page) const {
  return page == currentPage ? contentEffects.launchSlideYOffset() : 0.0;
}

// Empty until a layout is stored and the viewport measured. Three rows of 100 with spacing 20 are
// 340 high; a viewport of 500 leaves a top inset of 80, or 75 at launcher size.
std::optional<FolderDetailView::DragOverlayPlacement> FolderDetailView::dragOverlayPlacement() const {
  if (!latestFolderLayout || !(folderViewportSize.height() > 1)) return std::nullopt;
  const FolderLayoutInfo& f = *latestFolderLayout;
  const bool launcherSize = launchpadStyleFolderSizeActive(FolderGeometrySettings::from(settings()));
  const int rows = pageRowCount(true);
  const double gridHeight = std::max(rows - 1, 0) * f.spacing + rows * f.rowHeight;
  DragOverlayPlacement p;
  p.cellWidth = f.cellWidth;
  p.columnStride = f.cellWidth + f.columnSpacing;
  p.rowStride = f.rowHeight + f.spacing;
  p.topInset = std::max(0.0, (folderViewportSize.height() - gridHeight) / 2 - (launcherSize ? 5.0 : 0.0));
  p.sideInset = launcherSize ? 25 : 45;
  p.yOffset = launchSlideOffset(currentPage);
  return p;
}
