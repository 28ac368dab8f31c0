/*
 * Wires a real folder tile drag to a real catalogue, page store and selection, while the screen,
 * pointer, clock and defaults come from the test backend. A test opens a folder first, then sends
 * presses and moves through the window to the tiles and advances the virtual clock by hand so that
 * delayed steps fall due. What the drag reports through hooks, seams and notifications ends up in
 * plain counters and lists for the tests to compare. The viewed page is shared: the edge switch
 * observer writes it and the drag preview reads it.
 */
#pragma once
// An open folder of one or two pages on the test backend: the catalogue with the folder, its page
// store, the tiles of the shown page placed in their cells in a window titled as the launcher's,
// and a folder tile drag of its own (fresh preview, overlay, drag-out geometry, selection and
// flights) behind the folder tiles' drag seams. Gestures go through the window; the window lies
// at the screen's origin, so screen and window points are the same.

#include "catalogue/app_manager.h"
#include "dragdrop/app_group_drag.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/group_drag_flights.h"
#include "folders/folder_tile_drag.h"
#include "grid/draggable_app_button.h"
#include "grid/folder_app_button.h"
#include "grid/folder_drag_manager.h"
#include "grid/grid_notifications.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "layout/app_grid_page_store.h"
#include "layout/layout_test_support.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>
#include <memory>

class FolderTileDragTest : public ::testing::Test {
 protected:
  // Builds from the bottom up, because later objects take raw pointers or references to earlier
  // ones: the store needs the catalogue, the group drag needs the selection, and the tile drag
  // needs nearly all of them.
  FolderTileDragTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1400, 900), QRectF(0, 0, 1400, 900), 1.0, 1,
                                                           120.0, QStringLiteral("Main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    // Two rows of seven columns give the 14 tiles a page that openFolder uses when it cuts the
    // stored layout, so the two numbers must change together.
    settings->setNormalModeRows(2);
    settings->setDraggingIconsToDock(true);
    settings->setMouseDragAction(MouseDragAction::multipleAppsSelection);
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->hooks().undoBeginChange = [this] { ++undoSteps; };
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    AppManagerTestAccess::completeInitialLoad(*catalogue);
    store->start();

    GridDragPreview::Environment previewEnvironment;
    previewEnvironment.pointerLocation = [] { return QPointF(); };
    preview = std::make_unique<GridDragPreview>(previewEnvironment);
    preview->viewedPage = [this] { return viewedPage; };
    geometry = std::make_unique<FolderDragOutGeometry>([this] { return settings->compactMode(); });
    AppMultiSelectionEnvironment selectionEnvironment;
    selectionEnvironment.catalogue = catalogue.get();
    selectionEnvironment.pageStore = store.get();
    selectionEnvironment.settings = settings.get();
    // Points into the optional itself, so the event is valid only while select holds it; at other
    // times the selection is told there is no current event.
    selectionEnvironment.currentEvent = [this]() -> const kit::Event* { return commandEvent ? &*commandEvent : nullptr; };
    selection = std::make_unique<AppMultiSelection>(selectionEnvironment);
    group = std::make_unique<AppGroupDrag>(AppGroupDrag::Environment{selection.get(), catalogue.get(), &flights, nullptr});

    // A missing mode counts as drop mode being off: nullopt and false allow the Dock, and only
    // true refuses it.
    seams.canDragToDock = [this](std::optional<bool> mode) { return !mode.value_or(false); };
    seams.beginDockDragSession = [this](FolderAppButton&, const AppInfo& app, std::optional<bool>) {
      dockDrags << app.name;
      return true;
    };
    FolderTileDrag::Environment e;
    e.catalogue = catalogue.get();
    e.settings = settings.get();
    e.pageStore = store.get();
    e.preview = preview.get();
    e.overlay = &overlay;
    e.geometry = geometry.get();
    e.selection = selection.get();
    e.groupDrag = group.get();
    e.flights = &flights;
    e.isFolderPagerIdle = [] { return true; };
    drag = std::make_unique<FolderTileDrag>(seams, e);
    tileServices->isDragDropModeActive = [this] { return dropMode; };
    drag->installTileServices(tileServices->folder);

    window = kit::Window::create(QRectF(0, 0, 1000, 700), kit::WindowStyle::titled);
    window->setTitle(QStringLiteral("Tilefold"));
    window->makeKeyAndOrderFront();
    // The box: two rows of tiles under a margin, inside the window.
    geometry->keepZoneGlobal = QRectF(0, 0, 980, 300);
    geometry->windowBoundsGlobal = QRectF(0, 0, 1000, 700);
    // Takes the folder view's part, but only the page number changes: the old page's tiles stay
    // placed, so the tile that owns the gesture survives the turn. The preview then gets the new
    // page the next time it asks.
    edgeSwitch = kit::notificationCenter().addObserver(GridNotification::folderDragEdgeSwitch,
                                                       [this](const kit::Notification& n) {
                                                         const int target = n.userInfo.value(QStringLiteral("targetPage")).toInt();
                                                         edgeTargets << target;
                                                         viewedPage = target;  // the folder view turns the page
                                                       });
    landed = kit::notificationCenter().addObserver(GridNotification::folderDragLanded, [this](const kit::Notification& n) {
      landedPages << n.userInfo.value(QStringLiteral("page")).toInt();
    });
  }
  // The observers go first because their lambdas write to this fixture. The tiles go before the
  // drag that serves them, and the rest in reverse order of dependence: the group drag before the
  // selection it points to, the store before its catalogue, and the settings last because the
  // catalogue's callbacks read them.
  ~FolderTileDragTest() override {
    kit::notificationCenter().removeObserver(edgeSwitch);
    kit::notificationCenter().removeObserver(landed);
    window->contentView()->removeAllSubviews();
    tiles.clear();
    window->close();
    drag.reset();
    group.reset();
    selection.reset();
    store.reset();
    catalogue.reset();
    settings.reset();
  }

  // Cells of 120 with gaps of 20 give a pitch of 140 in both directions, the number behind the
  // offsets the tests expect. A quarter of the cell width, 30 points, is the band at the box's
  // sides.
  static FolderTileLayout layout() {
    FolderTileLayout l;
    l.iconSize = 80;
    l.cellWidth = 120;
    l.rowHeight = 120;
    l.fontSize = 12;
    l.iconTextSpacing = 6;
    l.spacing = 20;
    l.columnSpacing = 20;
    return l;
  }

  // A folder of `paths` on the grid, open on `page` with that page's tiles placed.
  void openFolder(const QString& paths, int page = 0) {
    // A test may call this once per case: the folders of the case before are dropped here, and
    // running the clock until idle lets queued catalogue work finish before the next step builds
    // on it.
    catalogue->setApps(layout_test::tiles(QStringLiteral("G1 G2")));
    backend.virtualClock().runUntilIdle();
    catalogue->setFolders({});
    folder = catalogue->createFolder(QStringLiteral("Work"), layout_test::tiles(paths), false);
    backend.virtualClock().runUntilIdle();
    catalogue->setCurrentlyOpenFolder(catalogue->folders().constFirst());
    // The member is a copy, so it is taken again once the folder is open; later catalogue changes
    // don't show in it, and helpers use it only for its id.
    folder = catalogue->folders().constFirst();
    // Pages of two rows, as the settings ask.
    const QStringList keys = tileKeys(catalogue->visibleAppsInFolder(folder.id));
    QList<QStringList> pages;
    // With 17 tiles the first pass takes keys 0 to 13 and the second takes the remaining 3, which
    // leaves two pages.
    for (qsizetype i = 0; i < keys.size(); i += 14) pages << keys.mid(i, 14);
    store->commitFolderLayout(folder.id, pages, 14);
    backend.virtualClock().runUntilIdle();
    viewedPage = page;
    placeTiles(page);
  }
  // Ctrl-clicks the tiles of the `picked` slots into the folder's selection.
  void select(const QList<int>& picked) {
    commandEvent = kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(), kit::ModifierFlag::command);
    for (int slot : picked) ASSERT_TRUE(selection->handleCommandClick(tileAt(slot).app(), AppMultiSelection::Scope::folder(folder.id)));
    commandEvent.reset();
  }
  QList<QList<AppInfo>> folderPages() const {
    return store->pagedApps(catalogue->visibleAppsInFolder(folder.id), store->currentFolderLayout(folder.id));
  }
  void placeTiles(int page) {
    window->contentView()->removeAllSubviews();
    tiles.clear();
    // A page past the end yields an empty list here, so no tiles are placed rather than an index
    // failing.
    const QList<AppInfo> onPage = folderPages().value(page);
    for (int i = 0; i < onPage.size(); ++i) {
      FolderAppButton::Config config;
      config.app = onPage[i];
      config.layout = layout();
      config.pageIndex = page;
      config.slotIndex = i;
      config.dragManager = &manager;
      // Records the name before the catalogue changes, then really takes the app out, so a removal
      // shows both in the list and as an undo step. The placed tiles aren't rebuilt, so tileAt
      // keeps its old slots.
      config.onAppRemove = [this](const AppInfo& app) {
        removed << app.name;
        catalogue->removeAppFromFolder(app, folder.id, true);
      };
      TileEnvironment environment;
      environment.catalogue = catalogue.get();
      environment.settings = settings.get();
      environment.tiles = tileServices;
      auto tile = kit::View::make<FolderAppButton>(config, environment);
      tile->setFrame(QRectF(cellOrigin(i), FolderAppButton::cellSize(config.layout)));
      window->contentView()->addSubview(tile);
      tiles.push_back(tile);
    }
  }
  // Slots run along rows of seven: slot 3 starts at (420, 0), and slot 8 at (140, 140). The first
  // cell sits at the window's origin, so these are window points too.
  static QPointF cellOrigin(int slot) {
    const FolderTileLayout l = layout();
    return {(l.cellWidth + l.columnSpacing) * (slot % 7), (l.rowHeight + l.spacing) * (slot / 7)};
  }
  // Asks the drag's own geometry for the centre, so the presses land where the drag itself
  // believes the slot to be.
  static QPointF centre(int slot) { return FolderTileDrag::slotCenter(layout(), slot); }
  FolderAppButton& tileAt(int slot) { return *tiles.at(slot); }
  QString folderLayoutText() {
    const auto stored = store->currentFolderLayout(folder.id);
    return stored ? layout_test::textOf(*stored) : QString();
  }

  void mouse(kit::EventType type, QPointF at) { backend.testWindowServer().mouse(type, at, window.get()); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  // Presses at slot `from`'s icon and moves the pointer through `path` (window points), 0.1 s apart.
  void pressAndMove(int from, const QList<QPointF>& path) {
    // The clock moves before each point and not after the last one, so a timer started by the
    // final move still has its whole delay to run when this returns. The simulated pointer is set
    // before the event, because the event alone doesn't move it.
    mouse(kit::EventType::leftMouseDown, centre(from));
    for (const QPointF& p : path) {
      advance(0.1);
      backend.simulatedScreens().setPointerLocation(p);
      mouse(kit::EventType::leftMouseDragged, p);
    }
  }
  void release(QPointF at) { mouse(kit::EventType::leftMouseUp, at); }

  // Declared first so that it is destroyed last, after the members that were built on its clock,
  // defaults and windows.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  std::unique_ptr<GridDragPreview> preview;
  DragOverlayModel overlay;
  std::unique_ptr<FolderDragOutGeometry> geometry;
  std::unique_ptr<AppMultiSelection> selection;
  GroupDragFlights flights;
  std::unique_ptr<AppGroupDrag> group;
  FolderTileDragPeers seams;
  FolderDragManager manager;
  std::unique_ptr<FolderTileDrag> drag;
  std::shared_ptr<MainGridTileServices> tileServices = std::make_shared<MainGridTileServices>();
  std::shared_ptr<kit::Window> window;
  // Shared ownership keeps a tile alive after it leaves the window, so a test can still question
  // it.
  std::vector<std::shared_ptr<FolderAppButton>> tiles;
  Folder folder;
  int viewedPage = 0;
  bool dropMode = false;
  std::optional<kit::Event> commandEvent;
  int undoSteps = 0;
  QStringList removed;
  QStringList dockDrags;
  QList<int> edgeTargets;
  QList<int> landedPages;
  kit::ObserverToken edgeSwitch{};
  kit::ObserverToken landed{};
};
