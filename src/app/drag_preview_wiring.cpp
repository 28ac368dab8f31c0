/*
 * Connects tiles, pagers and the tile drag to two shared drag previews, one for the main grid and
 * one for folders, and to the shared blink state of spring-loaded folders. The main grid's tile
 * drag seeds its preview, feeds it hovers and finally lands or resets it, while the views read
 * cells and page counts back and learn of changes through observers. In the other direction the
 * pagers install hooks by which a preview asks for the viewed page and for paging in flight. The
 * full folder view and the compact window share the folder preview, so the hooks installed last
 * are in force.
 */
#include "app/drag_preview_wiring.h"

#include "catalogue/app_manager.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "dragdrop/spring_folder_state.h"
#include "folders/folder_page_view.h"
#include "folders/folder_view_services.h"
#include "grid/draggable_app_button.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_view.h"

#include <QHash>
#include <algorithm>

namespace {

// The views follow a preview's changes: a page's cells, or (none) its page count.
int observePageChanges(GridDragPreview& preview, std::function<void(std::optional<int>)> observer) {
  // Narrows the preview's changes to what a grid view needs: a change of keys on page 2 arrives as
  // 2, a change of the page count as nullopt, and changed figures are not passed on. The returned
  // token is needed to remove the observer.
  return preview.observe([observer = std::move(observer)](const GridDragPreviewChange& change) {
    switch (change.kind) {
      case GridDragPreviewChange::Kind::pageKeys:
        observer(change.page);
        break;
      case GridDragPreviewChange::Kind::pageCount:
        observer(std::nullopt);
        break;
      case GridDragPreviewChange::Kind::shownFigures:
        break;
    }
  });
}

// The blink observer that goes with each grid view's preview observer.
QHash<int, int>& blinkObservers() {
  // The view holds just the preview's token, so the blink token has to be found through it when
  // the view stops observing.
  static QHash<int, int> tokens;
  return tokens;
}

void installMainGridPreview(MainGridTileServices& tiles) {
  GridDragPreview& preview = GridDragPreview::mainGrid();
  tiles.viewedPageProvider = [&preview]() -> std::optional<int> {
    // The hook is empty until a pager installs it, and calling an empty std::function throws;
    // nullopt covers that time.
    return preview.viewedPage ? std::optional(preview.viewedPage()) : std::nullopt;
  };
}

// The main-grid tile drag drives the main grid's preview and enlarges folder tiles.
void installTileDragPreview() {
  GridDragPreview& preview = GridDragPreview::mainGrid();
  MainGridDragPeers& drag = MainGridTileDrag::shared().peers();
  // The seed is carried over field by field, so a field added to DragPreviewSeed reaches the
  // preview only when it is copied here too.
  drag.seedPreview = [&preview](const DragPreviewSeed& seed) {
    GridDragPreview::Seed s;
    s.original = seed.original;
    s.keys = seed.keys;
    s.anchorKey = seed.anchorKey;
    s.sourcePage = seed.sourcePage;
    s.itemsByKey = seed.itemsByKey;
    s.rehover = seed.rehover;
    preview.seed(s);
  };
  drag.samplePointer = [&preview] { preview.samplePointer(); };
  // The drag's dwell takes a target only once the pointer has slowed below this.
  drag.pointerIsFast = [&preview] { return preview.isPointerFaster(250); };
  drag.updatePreviewHover = [&preview](int page, int slot, int side) {
    // The drag passes the side as a number: 0 is before, 1 after, 2 either. Clamping keeps the
    // index inside the array, so -1 acts as 0 and 5 as 2.
    const GridHoverSide sides[] = {GridHoverSide::before, GridHoverSide::after, GridHoverSide::either};
    preview.updateHover(page, slot, sides[std::clamp(side, 0, 2)]);
  };
  drag.cancelReorderTimer = [&preview] { preview.cancelReorderTimer(); };
  drag.commitPendingReorder = [&preview] { preview.commitPendingReorder(); };
  // The preview has priority and the layout from before it is the fallback. The result is empty
  // when neither exists.
  drag.shownLayout = [&preview] { return preview.preview() ? preview.preview() : preview.original(); };
  drag.showOriginalLayout = [&preview] { preview.showOriginal(); };
  drag.shownItems = [&preview](int page, const QList<AppInfo>& tiles) { return preview.shownItems(page, tiles); };
  drag.landPreview = [&preview] { preview.land(); };
  drag.resetPreview = [&preview] { preview.reset(); };
  drag.setExpandedFolder = [](std::optional<QUuid> folderId) { FolderSpringBlink::shared().setExpanded(folderId); };
  drag.expandedFolderId = [] { return FolderSpringBlink::shared().expandedFolderId(); };
}

}  // namespace

void fillMainGridPagingPreview(MainGridPagingServices& paging) {
  GridDragPreview& preview = GridDragPreview::mainGrid();
  paging.dragPreviewPageCount = [&preview] { return preview.pageCount(); };
  paging.dragPreviewHoldsOriginalLayout = [&preview] { return preview.original().has_value(); };
  paging.dragPreviewEnsurePage = [&preview](int page) { return preview.ensurePage(page); };
  paging.extendDragPreviewPageSwitchEnd = [&preview](double end) { preview.extendPageSwitchEnd(end); };
  paging.resetDragPreview = [&preview] { preview.reset(); };
  // The hooks stay in the shared preview until others replace them, so whatever they capture must
  // live that long.
  paging.installDragPreviewHooks = [&preview](std::function<int()> viewedPage, std::function<bool()> inFlight) {
    preview.viewedPage = std::move(viewedPage);
    preview.isPagingInFlight = std::move(inFlight);
  };
  paging.dragPreviewPageCells = [&preview](int page, const QList<AppInfo>& committed) {
    return std::optional(preview.buildPreviewPages(page, committed));
  };
  // The folder tile enlarged under a hovering icon is drawn by the tiles: a change of it
  // re-derives the strip as a change of the page count does.
  paging.observeDragPreview = [&preview](std::function<void(std::optional<int>)> observer) {
    // The observer is passed as a copy because the blink closure below needs it as well.
    const int token = observePageChanges(preview, observer);
    FolderSpringBlink& blink = FolderSpringBlink::shared();
    // Each observer remembers the expanded folder it was last told about. Blinks that leave folder
    // A expanded are dropped, and a switch from A to B is reported once. The lambda is mutable
    // because it updates its own copy of this value.
    std::optional<QUuid> shownExpanded = blink.expandedFolderId();
    const int blinkToken = blink.observe([&blink, observer, shownExpanded]() mutable {
      if (blink.expandedFolderId() == shownExpanded) return;
      // Stored before the observer is called, so a notification that arrives during that call
      // finds no difference and returns.
      shownExpanded = blink.expandedFolderId();
      observer(std::nullopt);
    });
    blinkObservers().insert(token, blinkToken);
    return token;
  };
  paging.removeDragPreviewObserver = [&preview](int token) {
    preview.removeObserver(token);
    // QHash::take removes the entry and returns 0 for an unknown token, so removing twice skips
    // the blink observer. This takes 0 to mean that there is none, hence a real blink token must
    // not be 0.
    if (const auto blinkToken = blinkObservers().take(token)) FolderSpringBlink::shared().removeObserver(blinkToken);
  };
}

void fillFolderPagePreview(FolderPageServices& pages) {
  GridDragPreview& preview = GridDragPreview::folder();
  pages.pageCells = [&preview](int page, const QList<AppInfo>& committed) {
    return std::optional(preview.buildPreviewPages(page, committed));
  };
  pages.dragPreviewPageCount = [&preview] { return preview.pageCount(); };
  pages.dragPreviewHoldsProvisionalPage = [&preview] { return preview.provisionalPage().has_value(); };
  // Unlike the main grid, a folder's pages do not follow the blink state, so a single token is
  // enough and nothing goes into blinkObservers.
  pages.observeDragPreview = [&preview](std::function<void(std::optional<int>)> observer) {
    return observePageChanges(preview, std::move(observer));
  };
  pages.removeDragPreviewObserver = [&preview](int token) { preview.removeObserver(token); };
}

void fillFolderDragPreviewServices(FolderViewServices& folder) {
  GridDragPreview& preview = GridDragPreview::folder();
  folder.folderDragPreviewHoldsOriginalLayout = [&preview] { return preview.original().has_value(); };
  folder.folderDragPreviewPageCount = [&preview] { return preview.pageCount(); };
  folder.ensureFolderDragPreviewPage = [&preview](int page) { return preview.ensurePage(page); };
  folder.installFolderDragPreviewHooks = [&preview](std::function<int()> viewedPage, std::function<bool()> inFlight,
                                                    std::function<bool()> openWorkPending) {
    preview.viewedPage = std::move(viewedPage);
    preview.isPagingInFlight = std::move(inFlight);
    // Only the full folder view supplies this third hook; connectCompactFolderDragPreview clears
    // it.
    preview.isOpenWorkPending = std::move(openWorkPending);
  };
}

void installDragPreviewWiring(MainGridTileServices& tiles) {
  installMainGridPreview(tiles);
  installTileDragPreview();
  tiles.expandedFolderId = [] { return FolderSpringBlink::shared().expandedFolderId(); };
}

void connectCompactFolderDragPreview(PagedGridView& grid) {
  GridDragPreview& preview = GridDragPreview::folder();
  grid.folderDragPreviewPageCount = [&preview] { return preview.pageCount(); };
  grid.folderDragPreviewHoldsOriginalLayout = [&preview] { return preview.original().has_value(); };
  grid.folderDragPreviewEnsurePage = [&preview](int page) { return preview.ensurePage(page); };
  grid.extendFolderDragPreviewPageSwitchEnd = [&preview](double end) { preview.extendPageSwitchEnd(end); };
  grid.folderDragPreviewHasProvisionalPage = [&preview] { return preview.provisionalPage().has_value(); };
  grid.installFolderDragPreviewHooks = [&preview](std::function<int()> viewedPage, std::function<bool()> inFlight) {
    preview.viewedPage = std::move(viewedPage);
    preview.isPagingInFlight = std::move(inFlight);
    // The compact window has no such hook. Since the preview is shared, one left behind by the
    // full folder view would otherwise still be asked.
    preview.isOpenWorkPending = nullptr;
  };
}
