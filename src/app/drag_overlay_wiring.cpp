// The drag overlays and the folder drag-out geometry, connected to the tiles, the page switching,
// the main grid view, the folder view and the global input hub.

#include "app/subsystem_wiring.h"

#include "catalogue/app_manager.h"
#include "dragdrop/app_group_drag.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_overlay_view.h"
#include "dragdrop/group_drag_flights.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "dragdrop/spring_folder_state_look.h"
#include "folders/folder_page_view.h"
#include "folders/folder_view_services.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_press_tracking.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_state.h"
#include "grid/paged_grid_view.h"
#include "kit/transaction.h"
#include "layout/grid_page_layout.h"
#include "triggers/global_event_manager.h"

#include <algorithm>

namespace {

// The layout of the main grid's pages as last laid out, for the flights of a group drag.
std::optional<LayoutInfo>& lastMainGridLayout() {
  // Empty until makeMainGridDragOverlay has run once; a group drag that starts before then runs
  // without flights.
  static std::optional<LayoutInfo> layout;
  return layout;
}

// Where a tile lies in the main grid: its page and slot.
std::optional<std::pair<int, int>> placeOf(const QList<QList<AppInfo>>& pages, const QUuid& id) {
  // Scans in page order and stops at the first match, so an id that occurs twice resolves to its
  // earlier place. Page and slot both count from 0.
  for (int page = 0; page < pages.size(); ++page) {
    for (int slot = 0; slot < pages[page].size(); ++slot) {
      if (pages[page][slot].id == id) return std::pair(page, slot);
    }
  }
  return std::nullopt;
}

}  // namespace

// Gathers every dragged member except the anchor, in page order rather than in the order of
// selection. The session begins before any early return, so a grid without measurements or a drag
// without other members still opens a new session, only with no gather in it.
void startGroupDragFlights(const AppMultiSelection::GroupDrag& drag, const LayoutInfo& layout, int columns,
                           GroupDragFlights& flights, const AppManager& catalogue) {
  flights.beginSession();
  // The negated comparisons also catch NaN, which a plain test for zero or less would let through.
  if (!(layout.iconSize > 0) || !(layout.cellWidth + layout.columnSpacing > 0) || !(layout.rowHeight + layout.spacing > 0)) {
    return;  // a grid not measured flies nothing
  }
  // These four values have to be set before the loop below: cellOffset is given nothing but two
  // slots, so the grid's measurements must already be in the flights.
  flights.columns = std::max(columns, 1);
  // Strides run from the start of one cell to the start of the next, gap included: cells 100 wide
  // with a spacing of 20 give a stride of 120.
  flights.columnStride = layout.cellWidth + layout.columnSpacing;
  flights.rowStride = layout.rowHeight + layout.spacing;
  flights.iconSize = layout.iconSize;
  const QList<QList<AppInfo>>& pages = catalogue.pages();
  const auto anchor = placeOf(pages, drag.anchorId);
  QList<AppInfo> all;  // the keys count duplicates in this order
  for (const QList<AppInfo>& page : pages) all += page;
  QList<GroupDragFlights::Flight> list;
  for (const QList<AppInfo>& page : pages) {
    for (const AppInfo& app : page) {
      // The anchor gets no flight because the drag overlay already draws it as the lifted icon.
      if (!drag.memberIds.contains(app.id) || app.id == drag.anchorId) continue;
      GroupDragFlights::Flight f;
      f.id = app.id;
      f.key = gridLayoutKey(app, all);
      f.icon = app.icon;
      f.name = app.displayName();
      if (app.isFolderTile()) {
        // A folder tile is tied to its folder only through its path, `folder_` followed by the
        // folder's id. If no folder matches, the tile keeps its own icon and gets no preview apps.
        for (const Folder& folder : catalogue.folders()) {
          if (app.path == QStringLiteral("folder_") + uuidString(folder.id)) {
            f.icon = folder.icon;
            f.folderPreview = folder.apps;
          }
        }
      }
      // The size is read before the append, so the first two followers get the indices 0 and 1,
      // and later ones keep the default of Flight. Moving the append above this line would shift
      // the numbers.
      if (list.size() < 2) f.stackIndex = int(list.size());
      // A member on the anchor's page flies from its cell; one elsewhere starts in the stack.
      const auto place = placeOf(pages, app.id);
      if (anchor && place && place->first == anchor->first) f.gatherFrom = flights.cellOffset(anchor->second, place->second);
      list << f;
    }
  }
  // Reached when the pages hold no member besides the anchor.
  if (list.isEmpty()) return;
  flights.startGather(list, drag.anchorId,
                      GroupDragFlights::LabelStyle{layout.fontSize, layout.cellWidth, layout.spacing, 1});
}

// Lets the selection decide whether a group forms around the tile, then starts the flights from
// the layout stored by the last overlay. If no layout is stored, the group drag still goes on and
// its followers are still hidden; just the flights are left out.
void beginMainGridGroupDrag(const AppInfo& tile, AppManager& catalogue) {
  AppMultiSelection& selection = AppMultiSelection::shared();
  selection.beginGroupDrag(AppMultiSelection::Scope::mainGrid(), tile);
  const auto formed = selection.groupDrag();
  // The selection may have formed no group, or may hold one with another anchor. In both cases the
  // flights and the hiding animation stay as they are.
  if (!formed || formed->anchorId != tile.id) return;
  const std::optional<LayoutInfo>& layout = lastMainGridLayout();
  const auto& host = DragOverlayModel::mainGrid().hostGeometry();
  // The column count comes from the overlay's host geometry, not from the stored layout; 7 stands
  // in while there is no host geometry.
  const int columns = host ? host->columns : 7;
  if (layout) startGroupDragFlights(*formed, *layout, columns, GroupDragFlights::shared(), catalogue);
  // The followers vanish at once.
  selection.groupHidingAnimation.reset();
}

// Builds the overlay for one page request. As a side effect it records the layout that
// beginMainGridGroupDrag reads later, and it is the single place that writes it.
kit::ViewPtr makeMainGridDragOverlay(const PageDragOverlayRequest& request,
                                     std::shared_ptr<const MainGridTileServices> tiles) {
  // Copied out of the request because the content closure below keeps it and can be called after
  // the request is gone.
  const LayoutInfo layout = request.layout;
  lastMainGridLayout() = layout;
  // The lifted copy is the main-grid tile in its overlay look.
  auto content = [layout, tiles](const AppInfo& app, int slot, const DragOverlayModel& model,
                          const kit::ViewPtr& previous) -> kit::ViewPtr {
    // The model's looks are copied into the config at the time of the call, so a later change
    // reaches the tile through a new config. springLook and services are pointers and give access
    // to the current state.
    DraggableAppButton::Config config;
    config.app = app;
    config.layout = layout;
    config.pageIndex = model.pageIndex();
    config.appIndex = slot;
    config.isOverlay = true;
    config.overlayShrunk = model.isIconShrunk();
    config.overlayBadgeHidden = model.isDeleteBadgeHidden();
    config.overlayFolderMoveIn = model.isFolderMoveInAnimating();
    config.overlayPressed = IconPressMouseState::shared().isDown();
    config.springLook = &SpringFolderStateLook::shared();
    config.services = tiles;
    // An existing tile is reconfigured and returned, so the same view stays in place during the
    // drag. A null pointer or a view of another type makes the cast give null and leads to a new
    // tile, and that is the one case in which a frame is set here.
    if (auto* tile = dynamic_cast<DraggableAppButton*>(previous.get())) {
      tile->setConfig(config);
      return previous;
    }
    auto tile = kit::View::make<DraggableAppButton>(config);
    tile->setFrame(QRectF(QPointF(), DraggableAppButton::cellSize(layout)));
    return tile;
  };
  // The layer lies over the pager, not in a page: it draws the icon whatever page the drag is on.
  const GridDragOverlayView::Grid grid{request.page, layout.cellWidth, layout.cellWidth + layout.columnSpacing,
                                       layout.rowHeight + layout.spacing, request.columns, true};
  auto overlay = std::make_shared<GridDragOverlayView>(DragOverlayModel::mainGrid(), grid, std::move(content),
                                                       [] { return FavoritesRowReveal::shared().isActive; });
  // A group drag's anchor carries the flying icons of the others and the count of the group.
  GridDragOverlayView::GroupDecoration decoration;
  decoration.flights = &GroupDragFlights::shared();
  // Answers only for the anchor of the running group, so a single dragged icon gets nullopt and
  // not a count of 0. The whole member set is counted: three ids with the anchor among them give
  // 3, although just two icons fly.
  decoration.memberCount = [](const QUuid& anchor) -> std::optional<int> {
    const auto& drag = AppMultiSelection::shared().groupDrag();
    if (!drag || drag->anchorId != anchor) return std::nullopt;
    return int(drag->memberIds.size());
  };
  // A view that is not a tile has no icon frame, so its whole bounds take that place.
  decoration.iconFrame = [](const kit::View& view) {
    const auto* tile = dynamic_cast<const DraggableAppButton*>(&view);
    return tile ? tile->iconFrame() : view.bounds();
  };
  decoration.stackIcons = [](const QUuid& anchor) {
    const auto& drag = AppMultiSelection::shared().groupDrag();
    return drag && drag->anchorId == anchor ? drag->stackIcons : QList<QImage>{};
  };
  overlay->setGroupDecoration(std::move(decoration));
  return overlay;
}

void installDragOverlayWiring(MainGridTileServices& tiles) { installDragOverlayWiring(AppManager::shared(), tiles); }

void fillMainGridPagingOverlay(MainGridPagingServices& paging) {
  DragOverlayModel& grid = DragOverlayModel::mainGrid();
  // Capturing the local reference binds to the shared model itself, so the closure remains usable
  // after this function returns. The other closures here that capture a model this way rely on the
  // same rule.
  paging.dragOverlayHasDraggedApp = [&grid] { return grid.draggedApp().has_value(); };
}

// Fills the callbacks that tiles read from and those through which the shared tile drag acts on
// the overlay, the selection and the flights. A second call overwrites the callbacks, so the last
// catalogue given is the one in use, while the signal connections are made just once.
void installDragOverlayWiring(AppManager& catalogue, MainGridTileServices& tiles) {
  DragOverlayModel& grid = DragOverlayModel::mainGrid();
  DragOverlayModel& folder = DragOverlayModel::folder();
  // The input hub keeps the flag that an icon drag runs; the shared overlays are connected once.
  static const bool sessionFlagConnected = [&grid, &folder] {
    for (DragOverlayModel* model : {&grid, &folder, &DragOverlayModel::springDrag()}) {
      QObject::connect(model, &DragOverlayModel::iconDragSessionChanged, model,
                       [](bool active) { GlobalEventManager::shared().isIconDragSessionActive = active; });
    }
    return true;
  }();
  (void)sessionFlagConnected;

  tiles.overlayIsIconShrunk = [&grid] { return grid.isIconShrunk(); };
  tiles.overlayIsDeleteBadgeHidden = [&grid] { return grid.isDeleteBadgeHidden(); };
  tiles.overlayIsFolderMoveInAnimating = [&grid] { return grid.isFolderMoveInAnimating(); };
  tiles.overlayDraggedAppId = [&grid] { return grid.draggedAppId(); };
  tiles.overlayBaseIndexInPage = [&grid] { return grid.baseIndexInPage(); };
  tiles.overlayEndDrag = [&grid](const AppInfo& app) { grid.endDrag(app.id); };

  // The main-grid tile drag moves the lifted icon, changes its look and lets it depart.
  MainGridDragPeers& drag = MainGridTileDrag::shared().peers();
  drag.overlayBeginDrag = [&grid](const AppInfo& app, int page, int slot, QPointF offset) {
    grid.beginDrag(app, page, slot, offset);
  };
  // Applies a change inside its own transaction, whose settings must be in place before change()
  // runs. A duration of 0.2 eases over 0.2; 0 or a negative value disables the actions, and the
  // negative value is passed on as 0. The closure captures nothing, so the callbacks below can
  // hold copies of it.
  const auto animated = [](double duration, const std::function<void()>& change) {
    kit::Transaction::Scope scope;
    kit::Transaction::setDisableActions(duration <= 0);
    kit::Transaction::setAnimationDuration(std::max(duration, 0.0));
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    change();
  };
  // Both setters run in one transaction, so the lift and the movement share their duration and
  // curve.
  drag.overlayMove = [&grid, animated](bool lifted, QPointF offset, double duration) {
    animated(duration, [&] {
      grid.setLifted(lifted);
      grid.setDragOffset(offset);
    });
  };
  drag.overlayLook = [&grid, animated](bool shrunk, bool badgeHidden, double duration) {
    animated(duration, [&] {
      grid.setIconShrunk(shrunk);
      grid.setDeleteBadgeHidden(badgeHidden);
    });
  };
  drag.overlayEndDrag = [&grid](const QUuid& id) { grid.endDrag(id); };
  drag.overlayShowOnPage = [&grid](int page) { grid.setPageIndex(page); };
  drag.overlayDepartIntoFolder = [&grid] { grid.departIntoFolder(); };

  // The group drag of the multi-selection: its start with the flights, the paths it carries and
  // its end.
  AppMultiSelection& selection = AppMultiSelection::shared();
  AppGroupDrag& group = AppGroupDrag::shared();
  selection.environment().resetGroupDragFlights = [] { GroupDragFlights::shared().beginSession(); };
  drag.isGroupDragCandidate = [&selection](const AppInfo& tile) {
    return selection.isGroupDragCandidate(tile, AppMultiSelection::Scope::mainGrid());
  };
  // The catalogue is held by reference in the shared peers, so it has to outlive them or be
  // replaced by another install.
  drag.beginGroupDrag = [&catalogue](const AppInfo& tile) { beginMainGridGroupDrag(tile, catalogue); };
  // Hands over a copy in the tile drag's own type. Later changes to the group do not show in it,
  // so the caller has to ask again.
  drag.groupDrag = [&selection]() -> std::optional<TileGroupDrag> {
    const auto& running = selection.groupDrag();
    if (!running) return std::nullopt;
    return TileGroupDrag{running->anchorId, running->memberIds, running->memberPaths};
  };
  drag.endGroupDragSoon = [&group] { group.endGroupDragSoon(); };
  drag.dropFolderTilesFromGroupDrag = [&group](const AppInfo& anchor) { group.dragPaths(anchor); };
  drag.finishGroupDrop = [&group] { group.settleGroupDrag(); };
  drag.releaseGroupFlights = [](const QUuid& anchor,
                                const std::function<std::optional<QPointF>(const QString&)>& landingOffset,
                                QPointF displacement) {
    GroupDragFlights& flights = GroupDragFlights::shared();
    // False tells the caller that the flights belong to another anchor, or to none, and that no
    // release was started.
    if (!flights.isAnchor(anchor)) return false;
    flights.startRelease(landingOffset, displacement, GroupDragFlights::CopyGlide::grid);
    return true;
  };
  // The reorder itself placed the members: the drag ends without moving anything.
  drag.endGroupDragAfterDrop = [&selection] {
    // Without this check a call outside a group drag would clear a selection that is not being
    // dragged.
    if (!selection.groupDrag()) return;
    // Set before the drag is cleared: the start of the group removed this animation, and in the
    // opposite order the clearing would happen while it is still missing.
    selection.groupHidingAnimation = AppMultiSelection::kDefaultGroupHidingAnimation;
    selection.setGroupDrag(std::nullopt);
    selection.clearSelection();
  };
}

void fillFolderPageDragOut(FolderPageServices& pages) {
  FolderDragOutGeometry& out = FolderDragOutGeometry::shared();
  pages.overlayHostRefreshToken = [&out] { return out.overlayHostRefreshToken(); };
  // publishWindowBounds of the folder view writes the same field, so the last one to report sets
  // the bounds.
  pages.setWindowBoundsGlobal = [&out](const QRectF& bounds) { out.windowBoundsGlobal = bounds; };
}

void fillFolderDragOverlayServices(FolderViewServices& view) {
  DragOverlayModel& folder = DragOverlayModel::folder();
  FolderDragOutGeometry& out = FolderDragOutGeometry::shared();
  // The page counts only while an app is dragged; the index alone could not tell an idle overlay
  // from a drag on page 0.
  view.folderDragOverlayPage = [&folder] {
    return folder.draggedApp() ? std::optional<int>(folder.pageIndex()) : std::nullopt;
  };
  // These fields describe one layout and are replaced together. The compact window publishes into
  // the same shared geometry, so the drag reads whichever presentation reported last.
  view.publishDragOutHost = [&out](const FolderDragOutHost& host) {
    out.overlayHostGlobal = host.overlayHostGlobal;
    out.cellWidth = host.cellWidth;
    out.columnStride = host.columnStride;
    out.rowStride = host.rowStride;
    out.folderLayout = host.folderLayout;
  };
  view.publishKeepZone = [&out](const QRectF& zone) { out.keepZoneGlobal = zone; };
  view.overlayHostGlobal = [&out] { return out.overlayHostGlobal; };
  view.publishWindowBounds = [&out](const QRectF& bounds) { out.windowBoundsGlobal = bounds; };
  view.resetDragOutGeometry = [&out] { out.resetFolder(); };
  view.endFolderOverlayDrag = [&folder] {
    // The id is copied first, so endDrag can clear the model's own id without changing its
    // argument. When nothing is dragged, the call does nothing.
    if (const auto id = folder.draggedAppId()) folder.endDrag(*id);
  };
}
