/*
 * Joins the favourites row and the folders bar to the catalogue, the drags, the input hub and the
 * main grid by filling their hook structures with small closures. A drag or wheel event calls a
 * hook, which passes the question to a shared drop target, the favourites store or a registered
 * region view. The grid's services receive factories that build the two bars later, and building
 * them registers the views the wheel hooks look up. The closures refer to the settings and the
 * catalogue without owning them, so both must outlive the hooks. The keyboard hooks that need a
 * living grid are connected last, once it exists.
 */
#include "app/bars_wiring.h"

#include "window/poof_effect.h"
#include "bars/add_to_favorites_action.h"
#include "bars/bookmarks_section_view.h"
#include "bars/favorite_apps_store.h"
#include "dock/favorites_row_drop_target.h"
#include "bars/folder_bar_drop_targets.h"
#include "bars/folder_bar_reorder.h"
#include "bars/launcher_favorites_row.h"
#include "catalogue/app_manager.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "dragdrop/spring_folder_drag.h"
#include "dragdrop/spring_folder_state_look.h"
#include "folders/folder_tile_drag.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_press_tracking.h"
#include "grid/tile_menu_services.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "triggers/global_event_manager.h"
#include "window/main_window_lookup.h"

namespace {

// Whether a registered region view is shown in the event's window and holds its location.
bool regionHolds(const std::weak_ptr<kit::View>& region, const kit::Event& event, kit::Window& window) {
  // The region is held weakly, so a bar that is gone, hidden or shown in another window simply
  // does not hold the event. The location is converted to the view's own coordinates before the
  // test against its bounds.
  const auto view = region.lock();
  if (!view || view->window() != &window || view->isHiddenOrHasHiddenAncestor()) return false;
  return view->bounds().contains(view->locationOf(event));
}

}  // namespace

std::shared_ptr<AddToFavoritesAction> makeAddToFavoritesAction(SettingsManager& settings, AppManager& catalogue,
                                                               FavoriteAppsStore& store) {
  AddToFavoritesAction::Environment add;
  // The three settings are read each time the action is asked, so a change takes effect without
  // making a new action.
  add.isAvailable = [&settings] {
    return settings.compactMode() && settings.macOSLauncherStyle() && settings.showFavoriteAppsRow();
  };
  add.allAvailableApps = [&catalogue] { return catalogue.allAvailableApps(); };
  add.store = &store;
  return AddToFavoritesAction::make(std::move(add));
}

// The hooks are assigned rather than added, so a second call replaces them. The closures run long
// after this returns and keep references to both arguments.
std::shared_ptr<AddToFavoritesAction> installBarsWiring(SettingsManager& settings, AppManager& catalogue) {
  FavoriteAppsStore& store = FavoriteAppsStore::shared();

  // Hiding or trashing apps takes them out of the row.
  catalogue.hooks().removeFavoriteSlots = [&store](const QSet<QString>& paths) { store.removeSlots(paths); };

  // "Add to Favorites" in the tile and selection menus.
  const std::shared_ptr<AddToFavoritesAction> add = makeAddToFavoritesAction(settings, catalogue, store);
  // The closure holds its own share of the action, which keeps it alive even if the caller drops
  // the returned pointer.
  AppMultiSelection::shared().environment().favoritesMenuItem = [add](const QList<AppInfo>& apps,
                                                                       const QString& title) {
    return add->menuItems(apps, title);
  };

  // The drags: the favourites row's gaps and the folder-bar buttons under the pointer.
  FavoritesRowDropTarget& row = FavoritesRowDropTarget::shared();
  FolderBarDropTargets& bar = FolderBarDropTargets::shared();
  MainGridDragPeers& drag = MainGridTileDrag::shared().peers();
  // Without a row frame no row is on screen, and the point is refused before the hover state is
  // touched.
  drag.favoritesUpdateHover = [&row](QPointF point) { return row.rowFrame && row.updateHover(point); };
  drag.favoritesInsertionIndex = [&row](QPointF point) { return row.insertionIndex(point); };
  drag.favoritesClearHover = [&row] { row.setHoverIndex(std::nullopt); };
  // The hover index is cleared before the store changes, so that a row redrawn by the addition has
  // no drag gap left open.
  drag.addFavorites = [&store, &row](const QList<AppInfo>& apps, int index) {
    row.setHoverIndex(std::nullopt);
    store.add(apps, index);
  };
  drag.folderBarFolderId = [&bar](QPointF point) { return bar.folderId(point.x(), point.y()); };
  drag.setTargetedFolder = [&bar](std::optional<QUuid> id) { bar.setTargetedFolder(id); };
  // The drop target answers with a pair. The main grid's drag takes it whole, while a dragged
  // folder tile needs only its first part.
  FolderTileDrag::shared().peers().folderBarFolderId = [&bar](QPointF point) {
    return bar.folderId(point.x(), point.y()).first;
  };
  SpringFolderDragPeers& spring = SpringFolderDrag::shared().peers();
  spring.favoritesRowShown = [&row] { return row.rowFrame.has_value(); };
  // A missing point is passed on as it is; whether the row is shown is a separate question here,
  // answered by the hook above.
  spring.favoritesUpdateHover = [&row](std::optional<QPointF> point) { return row.updateHover(point); };
  // These are copies of the closures set above, so the main grid's and the folder tile's hooks
  // must be filled first; copied earlier, they would be empty. Replacing one of the originals
  // later does not change the copy.
  spring.favoritesInsertionIndex = drag.favoritesInsertionIndex;
  spring.favoritesClearHover = drag.favoritesClearHover;
  spring.addFavorites = drag.addFavorites;
  spring.folderBarFolderId = FolderTileDrag::shared().peers().folderBarFolderId;
  spring.setTargetedFolder = drag.setTargetedFolder;

  // Press-and-drag reordering of the folder buttons; the layout's undo waits while it runs.
  FolderBarReorder& reorder = FolderBarReorder::shared();
  FolderBarReorder::Environment& r = reorder.environment();
  r.compactMode = [&settings] { return settings.compactMode(); };
  // The list is built afresh in the catalogue's folder order on each call, so it reflects moves
  // and deletions made since the last one.
  r.folderIds = [&catalogue] {
    QList<QUuid> ids;
    for (const Folder& folder : catalogue.folders()) ids.append(folder.id);
    return ids;
  };
  // Reordering gives way to an item drag, a rename in progress and the rearranging mode; one of
  // them is enough to block it.
  r.isBlocked = [&catalogue] {
    return catalogue.isDragging || catalogue.renamingAppId.has_value() || GlobalEventManager::shared().isDragDropModeActive;
  };
  r.isMainWindow = [](const kit::Window& window) { return isMainWindow(window); };
  r.moveFolder = [&catalogue](const QUuid& id, int index) { catalogue.moveFolder(id, index); };
  // The press state is ended first; the selection then gets the release only if it has a mouse
  // monitor of its own installed.
  r.releaseEnded = [](const kit::Event& event) {
    IconPressMouseState::endPress();
    AppMultiSelection& selection = AppMultiSelection::shared();
    if (selection.hasMouseMonitor()) selection.handleMonitoredMouse(event);
  };

  // Wheel events over the bars of the compact window stay with the bars.
  GlobalEventHooks& hub = GlobalEventManager::shared().hooks();
  // The region view is looked up when the event arrives, so the hook can be installed before the
  // bar exists and answers false until then.
  hub.isOverFoldersBar = [](const kit::Event& event, kit::Window& window) {
    return regionHolds(PagedGridView::foldersBarScrollRegionView, event, window);
  };
  hub.isOverFavoritesRow = [](const kit::Event& event, kit::Window& window) {
    return regionHolds(PagedGridView::favoritesRowScrollRegionView, event, window);
  };
  // Every horizontally scrolling view of the program (the kit's scroll view) turns wheels sideways
  // by itself, so the hub never moves one: the event goes on to the view under the pointer.
  hub.scrollHorizontallyUnderPointer = [](const kit::Event&, kit::Window&, double) { return false; };
  return add;
}

// Fills in factories and queries but builds no bar itself. The shared pointers are captured by
// value, so the menus, transfers and tile services live as long as the factories that use them.
void fillGridBarServices(PagedGridView::Services& services, SettingsManager& settings, AppManager& catalogue,
                         std::shared_ptr<TileMenuServices> tileMenus,
                         std::shared_ptr<LauncherListTransfers> listTransfers,
                         std::shared_ptr<const MainGridTileServices> tiles) {
  services.keyboard.favoritesRowApps = [](const QList<AppInfo>& apps) {
    return FavoriteAppsStore::shared().rowApps(apps);
  };
  services.makeFavoritesRow = [&settings, &catalogue, tileMenus,
                               tiles](PagedGridView& grid) -> std::shared_ptr<GridColumnBar> {
    LauncherFavoritesRow::Environment env;
    env.allAvailableApps = [&catalogue] { return catalogue.allAvailableApps(); };
    // The connections have no context object, so they last until the catalogue goes or the
    // receiver disconnects them; returning them is what lets it do so.
    env.observeCatalogue = [&catalogue](std::function<void()> appsChanged, std::function<void()> renameEnded) {
      std::vector<QMetaObject::Connection> connections;
      connections.push_back(QObject::connect(&catalogue, &AppManager::appsChanged, appsChanged));
      // The rename id has no signal of its own: its end is seen after the catalogue's next change.
      auto wasRenaming = std::make_shared<bool>(catalogue.renamingAppId.has_value());
      connections.push_back(QObject::connect(&catalogue, &AppManager::objectWillChange, [&catalogue, renameEnded, wasRenaming] {
        // The check is queued so that it reads the rename id after the change being announced.
        // With the flag true and the id now gone, renameEnded runs once and the flag turns false,
        // so the next change does not repeat it. A check already queued still runs after a
        // disconnect, so renameEnded must bear a late call.
        kit::mainQueue().async([&catalogue, renameEnded, wasRenaming] {
          const bool renaming = catalogue.renamingAppId.has_value();
          if (*wasRenaming && !renaming) renameEnded();
          *wasRenaming = renaming;
        });
      }));
      return connections;
    };
    // The tile services are shared, so a hook set on them later is still found; an unset one means
    // the mode is off.
    env.isJiggleModeActive = [tiles] { return tiles->isJiggleModeActive && tiles->isJiggleModeActive(); };
    env.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
    env.clickAndHoldToEnterDragDropMode = [&settings] { return settings.clickAndHoldToEnterDragDropMode(); };
    env.setMouseDragDropMode = [tiles](bool on) {
      if (tiles->setMouseDragDropMode) tiles->setMouseDragDropMode(on);
    };
    env.playPoof = [](kit::Window& window, QPointF point, double size) { playPoofEffect(&window, point, size); };
    env.findMainWindow = [] { return PagedGridView::findMainWindow(); };
    // Hands the row's view to the static that the wheel hook reads; a newly built row takes the
    // place of the earlier one.
    env.registerScrollRegion = [](const std::shared_ptr<kit::View>& view) {
      PagedGridView::favoritesRowScrollRegionView = view;
    };
    env.tiles.catalogue = &catalogue;
    env.tiles.settings = &settings;
    env.tiles.undoHistory = &GridUndoHistory::shared();
    env.tiles.menus = tileMenus;
    env.tiles.tiles = tiles;
    // A plain pointer taken when the row is made: the grid's tile launch must be set before that
    // and must stay alive as long as the row uses it.
    env.tiles.launch = grid.services().tileLaunch.get();
    return std::make_shared<LauncherFavoritesRow>(LauncherFavoritesRow::Config{}, std::move(env),
                                                  FavoriteAppsStore::shared(), FavoritesRowDropTarget::shared());
  };
  // The folders bar needs nothing from the grid that asks for it, only the shared objects and the
  // captured arguments.
  services.makeFoldersBar = [&settings, &catalogue, listTransfers](PagedGridView&) -> std::shared_ptr<GridColumnBar> {
    BookmarksSectionView::Environment env;
    env.buttons.catalogue = &catalogue;
    env.buttons.settings = &settings;
    env.buttons.targets = &FolderBarDropTargets::shared();
    env.buttons.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
    env.buttons.prefersDark = [&settings] { return settings.isSystemAppearanceDark(); };
    env.buttons.resetUndo = [] { GridUndoHistory::shared().reset(); };
    env.buttons.springLook = &SpringFolderStateLook::shared();
    env.buttons.listTransfers = listTransfers;
    env.registerScrollRegion = [](const std::shared_ptr<kit::View>& view) {
      PagedGridView::foldersBarScrollRegionView = view;
    };
    return std::make_shared<BookmarksSectionView>(std::move(env));
  };
}

// The grid must already be owned by a shared pointer, or the weak reference is empty and both
// hooks do nothing. Weak is needed because the closures are stored in the grid's own services,
// where a strong reference would keep the grid alive for ever.
void connectGridBars(PagedGridView& grid) {
  std::weak_ptr<kit::View> weak = grid.weak_from_this();
  grid.services().keyboard.isFavoritesRowVisible = [weak] {
    const auto shown = std::static_pointer_cast<PagedGridView>(weak.lock());
    return shown && shown->isFavoritesRowVisible();
  };
  grid.services().keyboard.revealFolderInBar = [weak](const QUuid& folderId) {
    const auto shown = std::static_pointer_cast<PagedGridView>(weak.lock());
    // A grid that is gone, one without a folders bar and a bar of another type all end here
    // quietly, with nothing revealed.
    if (auto* bar = shown ? dynamic_cast<BookmarksSectionView*>(shown->foldersBar()) : nullptr) bar->revealFolder(folderId);
  };
}
