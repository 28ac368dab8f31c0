// The grid view as the program puts it in the compact window: built by the wiring's factory when
// the delegate shows the main window, with its page dots under the rows, its rest height tracked,
// and the spring-loaded folder notifications opening and switching folders in place; and a
// tile's right-click menu with the file actions the wiring connects to the settings and the
// window control.

#include "shell_fixture.h"

#include "app/grid_keyboard_wiring.h"
#include "app/drag_preview_wiring.h"
#include "app/bars_wiring.h"
#include "app/program_tile_menus.h"
#include "app/subsystem_wiring.h"
#include "app/undo_history_wiring.h"
#include "bars/bookmark_button.h"
#include "bars/bookmarks_section_view.h"
#include "bars/favorite_apps_store.h"
#include "bars/folder_bar_reorder.h"
#include "catalogue/app_manager.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/grid_drag_overlay_view.h"
#include "folders/classic_grid_fade.h"
#include "folders/folder_hover_prepare.h"
#include "folders/folder_page_view.h"
#include "folders/folder_first_click.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_name_field.h"
#include "folders/folder_zoom_container_view.h"
#include "folders/folder_zoom_transition.h"
#include "grid/app_file_actions.h"
#include "grid/app_info_window.h"
#include "grid/compact_folder_pager_view.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_keyboard_layer.h"
#include "grid/grid_notifications.h"
#include "grid/main_grid_paging.h"
#include "grid/main_grid_tile_menu_bridge.h"
#include "grid/page_dots.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "grid/presented_cadence_monitor.h"
#include "kit/compositor.h"
#include "kit/menu.h"
#include "layout/grid_undo_history.h"
#include "kit/notification_center.h"
#include "kit/window_server_testing.h"
#include "dragdrop/app_multi_selection.h"
#include "dragdrop/group_drag_count_badge.h"
#include "dragdrop/group_drag_flights.h"
#include "dragdrop/group_drag_flights_view.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "app/selection_wiring.h"
#include "grid/tile_badges.h"
#include "layout/app_grid_page_store.h"
#include "layout/layout_test_support.h"
#include "support/grid_paging_parts.h"
#include "triggers/global_event_manager.h"

#include <QDir>
#include <QFile>

namespace {

class MainGridWiringTest : public ShellTest {
 protected:
  MainGridWiringTest() {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    const GridPagingParts paging([this] { return settings->compactMode(); });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~MainGridWiringTest() override {
    if (installedFileActions) closeAppInfoWindows();
    for (kit::Window* w : mainWindows()) w->close();
    delegate.reset();
    catalogue.reset();
  }

  static PagedGridView* findGrid(kit::View* view) {
    if (auto* grid = dynamic_cast<PagedGridView*>(view)) return grid;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (PagedGridView* grid = findGrid(child.get())) return grid;
    }
    return nullptr;
  }

  static DraggableAppButton* findTile(kit::View* view, const QString& path) {
    if (auto* tile = dynamic_cast<DraggableAppButton*>(view); tile && tile->app().path == path) return tile;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (DraggableAppButton* tile = findTile(child.get(), path)) return tile;
    }
    return nullptr;
  }

  // The program's tiles and file actions over this fixture's settings, window control and log,
  // one application bundle of 5000 bytes on the only page, and the compact window showing it.
  kit::Window& showGridWithFileActions() {
    installedFileActions = true;
    bundle = backend.root() + QStringLiteral("/Applications/Sample.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QFile binary(bundle + QStringLiteral("/Contents/MacOS/Sample"));
    if (binary.open(QIODevice::WriteOnly)) binary.write(QByteArray(5000, 'x'));
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("Sample");
    app.path = bundle;
    settings->setCompactMode(true);
    settings->setMacOSLauncherStyle(false);
    advance(0);
    catalogue->setPages({{app}});
    shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
    tileFileActions = makeAppFileActions(*settings, *control, logger());
    installMainGridTileMenus(std::make_shared<ProgramTileMenuServices>(
                                 AppMultiSelection::shared(), FavoriteAppsStore::shared(),
                                 makeAddToFavoritesAction(*settings, *catalogue, FavoriteAppsStore::shared()),
                                 tileFileActions),
                             *tileServices);
    makeDelegate().showMainWindow();
    advance(1.2);
    kit::Window& window = *mainWindows().front();
    window.displayIfNeeded();
    return window;
  }

  // Right-clicks the tile and chooses `choice` (none: dismisses); the titles the menu showed.
  QStringList rightClickTile(kit::Window& window, const QString& choice = {}) {
    DraggableAppButton* tile = findTile(window.contentView(), bundle);
    if (!tile) return {QStringLiteral("no tile")};
    QStringList titles;
    kit::TestWindowServer& server = backend.testWindowServer();
    server.setMenuChooser([&](kit::Menu& menu) -> kit::MenuItem* {
      for (const auto& item : menu.items()) {
        if (!item->isSeparatorItem() && !item->isHidden()) titles << item->title();
      }
      return choice.isEmpty() ? nullptr : menu.itemWithTitle(choice);
    });
    const QPointF centre = tile->convertPointTo(tile->bounds().center(), nullptr);
    server.mouse(kit::EventType::rightMouseDown, window.convertPointToScreen(centre));
    server.mouse(kit::EventType::rightMouseUp, window.convertPointToScreen(centre));
    server.setMenuChooser({});
    return titles;
  }

  std::unique_ptr<AppManager> catalogue;
  bool installedFileActions = false;
  std::shared_ptr<AppFileActions> tileFileActions;
  QString bundle;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(MainGridWiringTest, TheCompactWindowsGridShowsItsPageDotsUnderTheRowsAndSwitchesFolders) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  settings->setCompactFoldersAnimation(true);
  QList<QList<AppInfo>> pages;
  for (int size : {21, 21, 5}) {
    QList<AppInfo> page;
    for (int i = 0; i < size; ++i) {
      AppInfo app;
      app.id = QUuid::createUuid();
      app.name = QStringLiteral("App %1").arg(pages.size() * 21 + i);
      app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
      page << app;
    }
    pages << page;
  }
  QList<Folder> folders;
  for (const char* name : {"Work", "Games"}) {
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = QString::fromLatin1(name);
    folders << folder;
  }
  advance(0);
  catalogue->setPages(pages);
  catalogue->setFolders(folders);

  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  // The first frame lays the window out; the rest height is taken once the height has held.
  window.displayIfNeeded();
  advance(0.5);
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);

  // The dots ride on the page area, under the third row.
  ASSERT_TRUE(grid->pageDots());
  EXPECT_TRUE(grid->pageDots()->isDescendantOf(grid->pageArea()));
  const QSizeF area = grid->pageArea()->bounds().size();
  const LayoutInfo L = grid->layoutInfo(true, area.width(), area.height());
  EXPECT_GT(grid->pageDots()->frame().top(), grid->gridTopOffset(area.height(), L) + 3 * L.rowHeight + 2 * L.spacing - 1);
  EXPECT_LT(grid->pageDots()->frame().bottom(), area.height());
  // The grid area's height has held long enough to be the rest height.
  EXPECT_GT(grid->state().mainGridRestHeight, 0);
  EXPECT_DOUBLE_EQ(grid->state().mainGridRestHeight, grid->gridArea()->bounds().height());

  // A spring-loaded folder opens in place; another one opened over it slides from the first.
  kit::notificationCenter().post(GridNotification::springOpenFolder, {},
                                 {{GridUserInfoKey::folderId, folders[0].id}});
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folders[0].id);
  EXPECT_FALSE(grid->pageDots()) << "no dots while a folder is open";
  kit::notificationCenter().post(GridNotification::springOpenFolder, {},
                                 {{GridUserInfoKey::folderId, folders[1].id}});
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folders[1].id);
  EXPECT_EQ(grid->state().compactFolderSwitchOutgoingFolderId, folders[0].id);
  window.displayIfNeeded();
  advance(1.0);
  EXPECT_FALSE(grid->state().compactFolderSwitchOutgoingFolderId);
  kit::notificationCenter().post(GridNotification::springCloseFolder);
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_TRUE(grid->pageDots());
}

// The full-screen grid opens a clicked folder in the folder view the wiring builds, which closes
// on a click beside its box.
TEST_F(MainGridWiringTest, AClickedFolderOpensInItsViewOverTheFullScreenGridAndClosesFromOutside) {
  settings->setCompactMode(false);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  for (int i = 0; i < 3; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App %1").arg(i);
    app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
    app.icon = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    app.icon.fill(Qt::darkCyan);
    folder.apps << app;
  }
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = folder.name;
  tile.icon = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
  tile.icon.fill(Qt::lightGray);
  tile.path = QStringLiteral("folder_") + uuidString(folder.id);
  // The tiles read this fixture's catalogue and settings.
  installedFileActions = true;
  tileServices->catalogue = catalogue.get();
  tileServices->settings = settings.get();
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  // The folder view publishes where its icons lie through the overlays' wiring, as in the program.
  struct SavedOverlaySeams {
    MainGridDragPeers drag = MainGridTileDrag::shared().peers();
    AppMultiSelectionEnvironment selection = AppMultiSelection::shared().environment();
    ~SavedOverlaySeams() {
      MainGridTileDrag::shared().peers() = drag;
      AppMultiSelection::shared().environment() = selection;
    }
  } savedOverlaySeams;
  installDragOverlayWiring(*catalogue, *tileServices);
  // The layout's undo knows the folder's name field from other text fields.
  FavoriteAppsStore favorites(QString(), {});
  FolderBarReorder reorder;
  GridUndoHistory history(*catalogue, {});
  installUndoHistoryWiring(history, favorites, reorder, AppMultiSelection::shared());
  const auto& isNameField = history.environment().isFolderNameField;
  ASSERT_TRUE(isNameField);
  EXPECT_TRUE(isNameField(FolderNameTextField(folder.name)));
  EXPECT_FALSE(isNameField(kit::TextField()));
  makeDelegate().showMainWindow();
  advance(1.2);
  // After the catalogue's first load, which finds nothing on this machine.
  catalogue->setFolders({folder});
  catalogue->setPages({{tile}});
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  DraggableAppButton* folderTile = findTile(window.contentView(), tile.path);
  ASSERT_TRUE(folderTile);

  const QRectF iconInWindow = folderTile->convertRectTo(folderTile->iconFrame(), nullptr);
  folderTile->handleTap();
  LayeredFolderZoom& zoom = LayeredFolderZoom::shared();
  int finished = 0;
  const kit::ObserverToken finishedToken = kit::notificationCenter().addObserver(
      GridNotification::folderOpenAnimationFinished, [&](const kit::Notification&) { ++finished; });
  advance(0.05);
  window.displayIfNeeded();
  advance(0.15);
  window.displayIfNeeded();
  // The folder opens in the layered zoom's container, growing out of its tile.
  auto* host = dynamic_cast<FolderZoomContainerView*>(grid->folderOverlay());
  ASSERT_TRUE(host);
  EXPECT_EQ(zoom.container(), host);
  EXPECT_EQ(zoom.phase(), FolderZoomTransition::Phase::opening);
  EXPECT_TRUE(zoom.geometry()->startsFromTile);
  EXPECT_GT(zoom.run().folderLayers.size(), 0u);
  // The box grows out of the tile's icon, whose three miniatures hand over to the folder's icons.
  const QRectF tileFrame = zoom.geometry()->tileFrame;
  const QRectF iconInHost = host->host()->convertRectFrom(iconInWindow, nullptr);
  EXPECT_NEAR(tileFrame.left(), iconInHost.left(), 0.01);
  EXPECT_NEAR(tileFrame.top(), iconInHost.top(), 0.01);
  EXPECT_NEAR(tileFrame.width(), iconInHost.width(), 0.01);
  EXPECT_NEAR(tileFrame.height(), iconInHost.height(), 0.01);
  EXPECT_EQ(zoom.run().tileMinis.size(), 3u);
  EXPECT_TRUE(zoom.run().tilePlate.has_value());
  EXPECT_EQ(zoom.geometry()->previewCells.size(), 3);
  EXPECT_EQ(zoom.iconCenters().size(), 3);
  EXPECT_EQ(zoom.run().handedOverMinis.size(), 3u);
  advance(0.4);
  window.displayIfNeeded();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(zoom.phase(), FolderZoomTransition::Phase::open);
  kit::notificationCenter().removeObserver(finishedToken);
  auto* open = dynamic_cast<FolderDetailView*>(host->content().get());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->folder.id, folder.id);
  EXPECT_EQ(open->cachedFolderApps.size(), 3);
  EXPECT_TRUE(open->isSubscribed());
  EXPECT_TRUE(open->isPresented());
  EXPECT_TRUE(open->usesLayerZoom);
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id);
  EXPECT_EQ(host->layer()->opacity(), 1);

  // A click beside the box.
  for (kit::EventType type : {kit::EventType::leftMouseDown, kit::EventType::leftMouseUp}) {
    kit::Event click = kit::Event::mouse(type, QPointF(40, window.frame().height() - 40));
    click.window = &window;
    backend.application().sendEvent(click);
  }
  EXPECT_TRUE(open->isClosing);
  EXPECT_EQ(zoom.phase(), FolderZoomTransition::Phase::closing);
  advance(0.5);
  EXPECT_FALSE(grid->folderOverlay());
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_FALSE(grid->state().showingFolderView);
  // The container went with the folder: the zoom let it go.
  EXPECT_FALSE(zoom.container());
  EXPECT_EQ(zoom.phase(), FolderZoomTransition::Phase::idle);
}

// The page dots of a full-screen grid of two pages lie in their fade layer: hidden while a
// folder of the layered zoom is open, faded in when its close lands.
TEST_F(MainGridWiringTest, ThePageDotsFadeInWhenAFoldersCloseLands) {
  settings->setCompactMode(false);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  AppInfo inside;
  inside.id = QUuid::createUuid();
  inside.name = QStringLiteral("Inside");
  inside.path = QStringLiteral("/Applications/Inside.app");
  folder.apps << inside;
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = folder.name;
  tile.path = QStringLiteral("folder_") + uuidString(folder.id);
  AppInfo other;
  other.id = QUuid::createUuid();
  other.name = QStringLiteral("Other");
  other.path = QStringLiteral("/Applications/Other.app");
  installedFileActions = true;
  tileServices->catalogue = catalogue.get();
  tileServices->settings = settings.get();
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  catalogue->setFolders({folder});
  catalogue->setPages({{tile}, {other}});
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid && grid->pageDots());
  const auto fadeOf = [&]() -> PageDotsFadeView* {
    if (!grid->pageDots()) return nullptr;
    for (const kit::ViewPtr& sub : grid->pageDots()->subviews()) {
      if (auto* fade = dynamic_cast<PageDotsFadeView*>(sub.get())) return fade;
    }
    return nullptr;
  };
  ASSERT_TRUE(fadeOf());
  EXPECT_EQ(fadeOf()->layer()->opacity(), 1);

  findTile(window.contentView(), tile.path)->handleTap();
  for (int i = 0; i < 6; ++i) {
    advance(0.1);
    window.displayIfNeeded();
  }
  ASSERT_EQ(LayeredFolderZoom::shared().phase(), FolderZoomTransition::Phase::open);
  ASSERT_TRUE(fadeOf());
  EXPECT_EQ(fadeOf()->layer()->opacity(), 0) << "no dots over the open folder";

  // A click beside the box closes it through the zoom.
  for (kit::EventType type : {kit::EventType::leftMouseDown, kit::EventType::leftMouseUp}) {
    kit::Event click = kit::Event::mouse(type, QPointF(40, window.frame().height() - 40));
    click.window = &window;
    backend.application().sendEvent(click);
  }
  ASSERT_EQ(LayeredFolderZoom::shared().phase(), FolderZoomTransition::Phase::closing);
  EXPECT_EQ(fadeOf()->layer()->opacity(), 0) << "hidden until the close lands";
  bool faded = false;
  for (int i = 0; i < 50 && !faded; ++i) {
    advance(0.01);
    window.displayIfNeeded();
    faded = fadeOf() && fadeOf()->layer()->animation(QString::fromLatin1(PageDotsFadeView::kFadeKey));
  }
  EXPECT_TRUE(faded) << "the dots fade in as the close lands";
  ASSERT_TRUE(fadeOf());
  EXPECT_EQ(fadeOf()->layer()->opacity(), 1);
}

// A classic folder opened through the wiring: the grid's layers between the root view's grid
// marker and the folder's overlay marker fade out on the shared fade, the first click into the
// box is armed and the hover preparation has started.
TEST_F(MainGridWiringTest, AClassicFolderFadesTheGridLayersBehindItThroughTheSharedFade) {
  settings->setCompactMode(false);
  settings->setLaunchpadStyleFolderAnimation(false);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = folder.name;
  tile.path = QStringLiteral("folder_") + uuidString(folder.id);
  installedFileActions = true;
  tileServices->catalogue = catalogue.get();
  tileServices->settings = settings.get();
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  catalogue->setFolders({folder});
  catalogue->setPages({{tile}});
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  EXPECT_TRUE(FolderHoverPrepare::shared().isStarted());

  backend.notificationCenter().post(GridNotification::showFolder, {},
                                    {{GridUserInfoKey::folderId, QVariant::fromValue(folder.id)}});
  EXPECT_TRUE(FolderFirstClick::shared().isArmed);
  advance(0.06);
  window.displayIfNeeded();
  ClassicGridFade& fade = ClassicGridFade::shared();
  EXPECT_TRUE(fade.isFading());
  const auto layers = fade.findGridLayers(window);
  ASSERT_TRUE(layers && !layers->empty());
  for (const kit::LayerPtr& layer : *layers) {
    EXPECT_TRUE(layer->animation(QString::fromLatin1(ClassicGridFade::kAnimationKey)));
    EXPECT_FALSE(grid->folderOverlay() && layer == grid->folderOverlay()->layer()) << "the folder stays";
  }
  advance(0.3);
  EXPECT_FALSE(fade.isFading());
  EXPECT_EQ(grid->state().mainGridOpacity, 0);
  backend.notificationCenter().post(GridNotification::closeFolder);
  advance(0.5);
}

// The folder the wiring builds takes the launcher window's keys and wheel once its box is shown:
// Command-Right and the wheel turn its pages, an arrow selects across them, Escape closes it.
TEST_F(MainGridWiringTest, AnOpenFoldersPagesTurnByKeysAndWheelAndEscapeClosesIt) {
  settings->setCompactMode(false);
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  const int perPage = 7 * settings->normalModeRows();
  for (int i = 0; i < 2 * perPage + 1; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App %1").arg(i);
    app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
    folder.apps << app;
  }
  AppInfo tile;
  tile.id = QUuid::createUuid();
  tile.name = folder.name;
  tile.path = QStringLiteral("folder_") + uuidString(folder.id);
  installedFileActions = true;
  tileServices->catalogue = catalogue.get();
  tileServices->settings = settings.get();
  LaunchpadPager::Environment folderPaging;
  folderPaging.pacer = pacer.get();
  folderPaging.compactMode = [this] { return settings->compactMode(); };
  const auto folderPager = LaunchpadPager::create(std::move(folderPaging));
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer, folderPager);
  makeDelegate().showMainWindow();
  advance(1.2);
  catalogue->setFolders({folder});
  catalogue->setPages({{tile}});
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  DraggableAppButton* folderTile = findTile(window.contentView(), tile.path);
  ASSERT_TRUE(folderTile);
  folderTile->handleTap();
  advance(1.0);
  window.displayIfNeeded();
  auto* host = dynamic_cast<FolderZoomContainerView*>(grid->folderOverlay());
  ASSERT_TRUE(host);
  auto* open = dynamic_cast<FolderDetailView*>(host->content().get());
  ASSERT_TRUE(open);
  ASSERT_EQ(open->cachedPages.size(), 3);
  window.makeKeyAndOrderFront();

  kit::TestWindowServer& server = backend.testWindowServer();
  server.typeKey(kit::KeyCode::rightArrow, kit::ModifierFlag::command);
  advance(1.0);
  EXPECT_EQ(open->currentPage, 1);
  EXPECT_EQ(catalogue->currentFolderPage, 1);
  server.typeKey(kit::KeyCode::downArrow);
  EXPECT_EQ(open->selectedAppIndex, perPage) << "the first tile of the page shown";
  server.scroll(window.convertPointToScreen(QPointF(700, 400)), 0, -3, false);
  advance(1.0);
  EXPECT_EQ(open->currentPage, 2);

  server.typeKey(kit::KeyCode::escape);
  EXPECT_TRUE(open->isClosing);
  advance(1.0);
  EXPECT_FALSE(grid->folderOverlay());
}

// Keys typed into the compact window reach the grid's own key monitor: the arrows move its
// selection and share their time with the input hub, Escape closes the open folder, and the hub's
// search hooks empty the grid's search text.
TEST_F(MainGridWiringTest, KeysTypedIntoTheCompactWindowMoveTheSelectionAndEscapeClosesTheFolder) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  settings->setEnableKeyboardSelection(true);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  QList<AppInfo> page;
  for (int i = 0; i < 21; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App %1").arg(i);
    app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
    page << app;
    if (i < 9) folder.apps << app;
  }
  advance(0);
  catalogue->setPages({page});
  catalogue->setFolders({folder});
  const GlobalEventHooks savedHub = GlobalEventManager::shared().hooks();
  installGridKeyboardHubWiring();
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  window.makeKeyAndOrderFront();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->keyboard().hasKeyboardMonitor());
  EXPECT_EQ(grid->services().keyboard.unsetEntries(), GridKeyboardServices::waitingEntries());

  kit::TestWindowServer& server = backend.testWindowServer();
  advance(2);
  server.typeKey(kit::KeyCode::rightArrow);
  server.typeKey(kit::KeyCode::downArrow);
  EXPECT_EQ(grid->state().selectedAppIndex, 7);
  EXPECT_TRUE(grid->state().isKeyboardNavigationActive);
  EXPECT_DOUBLE_EQ(GlobalEventManager::shared().lastKeyboardNavigationUptime, backend.virtualClock().mediaTime());

  // The hub empties the grid's search text once, then finds none.
  grid->setSearchText(QStringLiteral("zz"));
  ASSERT_TRUE(GlobalEventManager::shared().hooks().clearSearchText);
  EXPECT_TRUE(GlobalEventManager::shared().hooks().clearSearchText(window));
  EXPECT_TRUE(grid->searchText().isEmpty());
  EXPECT_FALSE(GlobalEventManager::shared().hooks().clearSearchText(window));

  kit::notificationCenter().post(GridNotification::springOpenFolder, {}, {{GridUserInfoKey::folderId, folder.id}});
  ASSERT_TRUE(catalogue->currentlyOpenFolder());
  advance(1.0);
  window.displayIfNeeded();
  server.typeKey(kit::KeyCode::rightArrow);
  EXPECT_EQ(grid->state().selectedAppIndex, 0) << "the first arrow in the folder selects its first tile";
  server.typeKey(kit::KeyCode::escape);
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_FALSE(settings->wasInFolderView);
  advance(1.0);
  EXPECT_FALSE(grid->state().showingFolderView);
  GlobalEventManager::shared().hooks() = savedHub;
}

// The shell sits above the grid: the grid hides its window only through what the wiring passes in.
TEST_F(MainGridWiringTest, ABackgroundTapOnTheGridHidesTheWindowThroughTheWindowControl) {
  settings->setCompactMode(false);
  settings->setQuitOnWindowClose(false);
  advance(0);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  ASSERT_TRUE(window.isVisible());

  grid->tapZoneTapped(QStringLiteral("background tap"));
  EXPECT_TRUE(settings->isCloseAnimationInProgress) << "the window control's hide has begun";
  advance(2.0);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainGridWiringTest, ATilesMenuOffersTheFileActionsAndShowInFinderClosesTheLauncher) {
  kit::Window& window = showGridWithFileActions();
  // Only the entries whose subsystems do not exist yet are left unfilled.
  EXPECT_EQ(tileFileActions->services().unsetEntries(), AppFileActionServices::waitingEntries());
  const QStringList fileActions{QStringLiteral("Show in Finder"), QStringLiteral("Get Info"), QStringLiteral("Quick Look")};

  settings->setShowMoreOptionsInContextMenus(false);
  const QStringList without = rightClickTile(window);
  EXPECT_TRUE(without.contains(QStringLiteral("Hide App"))) << without.join(QStringLiteral(", ")).toStdString();
  for (const QString& title : without) EXPECT_FALSE(fileActions.contains(title)) << title.toStdString();

  settings->setShowMoreOptionsInContextMenus(true);
  const QStringList titles = rightClickTile(window, QStringLiteral("Show in Finder"));
  const qsizetype first = titles.indexOf(fileActions.first());
  ASSERT_GE(first, 0) << titles.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(titles.mid(first, 3), fileActions);
  // Without glass the folder is shown at once, and the launcher closes as after a launch.
  EXPECT_EQ(backend.testWindowServer().openedURLs(), QList<QUrl>{QUrl::fromLocalFile(backend.root() + QStringLiteral("/Applications"))});
  EXPECT_TRUE(fade.shouldFadeOut());
  advance(1.0);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainGridWiringTest, GetInfoWithGlassWaitsUntilTheLauncherHasHiddenThenCountsTheSize) {
  settings->setBackgroundStyle(BackgroundStyle::realLiquidGlass);
  kit::Window& window = showGridWithFileActions();
  rightClickTile(window, QStringLiteral("Get Info"));
  EXPECT_TRUE(fade.shouldFadeOut());
  EXPECT_TRUE(settings->isLaunchingExternalApp);
  EXPECT_EQ(appInfoWindow(bundle), nullptr) << "the window opens only once the launcher has gone";

  advance(1.0);
  EXPECT_FALSE(window.isVisible());
  kit::Window* info = appInfoWindow(bundle);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  auto* view = dynamic_cast<AppInfoView*>(info->contentView());
  ASSERT_NE(view, nullptr);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(view->info().sizeOnDisk, 5000);
}

// A folder left open when the launcher last ran comes back in the compact window, in the grid's
// own pager, and turns its pages by dots and by a swipe on empty space.
TEST_F(MainGridWiringTest, TheCompactWindowReopensTheLastFolderWhosePagesTurnByDotsAndSwipe) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  settings->setMouseDragAction(MouseDragAction::switchPages);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  for (int i = 0; i < 50; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("In %1").arg(i);
    app.path = QStringLiteral("/Applications/") + app.name + QStringLiteral(".app");
    folder.apps << app;
  }
  advance(0);
  catalogue->setPages({{}});
  catalogue->setFolders({folder});
  settings->setLastSelectedFolderID(uuidString(folder.id));
  settings->wasInFolderView = true;

  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  ASSERT_EQ(catalogue->currentlyOpenFolder()->id, folder.id);
  kit::View* slot = grid->compactFolderIncomingSlot();
  ASSERT_TRUE(slot && !slot->subviews().empty());
  auto* pager = dynamic_cast<CompactFolderPagerView*>(slot->subviews().front().get());
  ASSERT_TRUE(pager) << "the grid's own pager shows the folder";
  ASSERT_EQ(pager->pages().size(), 3);
  ASSERT_TRUE(pager->dots());

  kit::TestWindowServer& server = backend.testWindowServer();
  auto press = [&](QPointF from, QPointF by) {
    const QPointF at = window.convertPointToScreen(pager->convertPointTo(from, nullptr));
    server.mouse(kit::EventType::leftMouseDown, at);
    if (!by.isNull()) server.mouse(kit::EventType::leftMouseDragged, at + by);
    server.mouse(kit::EventType::leftMouseUp, at + by);
    advance(0.5);
    window.displayIfNeeded();
  };
  // The third dot (8-point dots 12 points apart, 15 points in from the dots' click area).
  const QPointF thirdDot = pager->dots()->convertPointTo(QPointF(15 + 2 * 20 + 4, 19), pager);
  press(thirdDot, {});
  EXPECT_EQ(grid->state().folderCurrentPage, 2);
  ASSERT_TRUE(pager->pageContent(2));
  EXPECT_EQ(pager->pageContent(2)->tiles().size(), 8u);

  // Low on the page, under the tiles: a swipe to the left wraps to the first page, one to the
  // right back to the last.
  const QSizeF size = pager->bounds().size();
  const QPointF empty(size.width() / 2, size.height() * 0.9);
  press(empty, QPointF(-60, 0));
  EXPECT_EQ(grid->state().folderCurrentPage, 0);
  EXPECT_EQ(catalogue->currentFolderPage, 0);
  press(empty, QPointF(60, 0));
  EXPECT_EQ(grid->state().folderCurrentPage, 2);
  EXPECT_NEAR(pager->strip()->layer()->presentation().position.x() - size.width() * 3 * 0.5, -2 * size.width(), 0.5)
      << "the strip has come to rest on the last page";
}


// The folder buttons of the bar the wiring builds write their names as the tiles write their
// titles: the colour and the shadow the settings give the tiles, so the names read on the dark
// bar of a dark desktop and on the light one alike.
TEST_F(MainGridWiringTest, TheFolderButtonsWriteTheirNamesInTheTilesTitleColourAndShadow) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("WWWWWW");
  advance(0);
  catalogue->setPages({{}});
  catalogue->setFolders({folder});
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window& window = *mainWindows().front();

  // The button's name over a mid-grey ground: its lightest and darkest pixels, and the picture.
  struct Seen {
    int lightest = 0;
    int darkest = 255;
    QImage picture;
  };
  const auto look = [&]() -> std::optional<Seen> {
    window.displayIfNeeded();
    advance(0.5);
    window.displayIfNeeded();
    PagedGridView* grid = findGrid(window.contentView());
    auto* bar = grid ? dynamic_cast<BookmarksSectionView*>(grid->foldersBar()) : nullptr;
    BookmarkButton* button = bar ? bar->button(folder.id) : nullptr;
    if (!button) return std::nullopt;
    button->setNeedsDisplay();
    window.displayIfNeeded();
    const QSize size = button->bounds().size().toSize();
    kit::Compositor compositor;
    const QImage chip = compositor.renderToImage(*button->layer(), size, backend.virtualClock().mediaTime());
    Seen seen;
    seen.picture = QImage(size, QImage::Format_ARGB32);
    seen.picture.fill(QColor(128, 128, 128));
    QPainter(&seen.picture).drawImage(0, 0, chip);
    for (int y = 4; y < size.height() - 4; ++y) {
      for (int x = 24; x < size.width() - 24; ++x) {
        const int grey = qGray(seen.picture.pixel(x, y));
        seen.lightest = std::max(seen.lightest, grey);
        seen.darkest = std::min(seen.darkest, grey);
      }
    }
    return seen;
  };

  struct Case {
    const char* name;
    bool launcherStyle;
    bool darkDesktop;
    TextColorStyle titles;
    bool whiteNames;
    bool shadowed;  // the title-shadow setting changes what the button draws
  };
  const Case cases[] = {
      {"white titles with shadows", false, false, TextColorStyle::white, true, true},
      {"black titles", false, true, TextColorStyle::black, false, false},
      {"launcher style on a dark desktop", true, true, TextColorStyle::black, true, false},
      {"launcher style on a light desktop", true, false, TextColorStyle::white, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setMacOSLauncherStyle(c.launcherStyle);
    settings->handleSystemAppearanceChange(c.darkDesktop);
    settings->setTextColorStyle(c.titles);
    settings->setShowAppTitleShadows(true);
    const std::optional<Seen> shadows = look();
    ASSERT_TRUE(shadows);
    if (c.whiteNames) {
      EXPECT_GT(shadows->lightest, 230);
    } else {
      EXPECT_LT(shadows->darkest, 40);
      EXPECT_LT(shadows->lightest, 160);
    }
    settings->setShowAppTitleShadows(false);
    const std::optional<Seen> plain = look();
    ASSERT_TRUE(plain);
    EXPECT_EQ(shadows->picture != plain->picture, c.shadowed);
  }
}

}  // namespace

// The wiring's drag overlays over the grid the program builds: a tile lifted into the main
// grid's overlay is drawn by the layer over its page exactly over its own cell plus the drag
// offset, the layer's reported geometry places the lifted icon's centre there too, and the
// tiles, the page switching and the input hub read the overlay.
class DragOverlayWiringTest : public MainGridWiringTest {
 protected:
  ~DragOverlayWiringTest() override { DragOverlayModel::mainGrid().reset(); }

  static GridDragOverlayView* findOverlay(kit::View* view, int page) {
    if (auto* overlay = dynamic_cast<GridDragOverlayView*>(view); overlay && overlay->grid().pageIndex == page) {
      return overlay;
    }
    for (const kit::ViewPtr& child : view->subviews()) {
      if (GridDragOverlayView* overlay = findOverlay(child.get(), page)) return overlay;
    }
    return nullptr;
  }
};

TEST_F(DragOverlayWiringTest, ALiftedTileIsDrawnOverItsOwnCellPlusTheOffset) {
  kit::Window& window = showGridWithFileActions();
  installDragOverlayWiring(*tileServices);
  DraggableAppButton* tile = findTile(window.contentView(), bundle);
  ASSERT_TRUE(tile);
  GridDragOverlayView* overlay = findOverlay(window.contentView(), 0);
  ASSERT_TRUE(overlay);

  DragOverlayModel& model = DragOverlayModel::mainGrid();
  model.beginDrag(tile->app(), 0, 0, QPointF(30, 12));
  EXPECT_TRUE(GlobalEventManager::shared().isIconDragSessionActive);
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->pagingServices().dragOverlayHasDraggedApp());
  EXPECT_EQ(tileServices->overlayDraggedAppId(), tile->app().id);

  auto* lifted = dynamic_cast<DraggableAppButton*>(overlay->iconView().get());
  ASSERT_TRUE(lifted);
  EXPECT_TRUE(lifted->config().isOverlay);
  const QRectF home = tile->convertRectTo(tile->bounds(), nullptr);
  const QRectF drawn = lifted->convertRectTo(lifted->bounds(), nullptr);
  EXPECT_NEAR(drawn.left(), home.left() + 30, 0.01);
  EXPECT_NEAR(drawn.top(), home.top() + 12, 0.01);
  const auto centre = model.liftedIconCenter(tile->config().layout.rowHeight);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x(), home.center().x() + 30, 0.01);
  EXPECT_NEAR(centre->y(), home.center().y() + 12, 0.01);

  tileServices->overlayEndDrag(tile->app());
  EXPECT_FALSE(overlay->iconView());
  EXPECT_FALSE(GlobalEventManager::shared().isIconDragSessionActive);
}

namespace {

// The program's tile drag as the wiring connects it: a tile of the compact grid dragged between
// two others lands there, and the order is what the page store keeps.
TEST_F(MainGridWiringTest, ATileDraggedBetweenTwoOthersLandsThereThroughTheProgramsDrag) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  advance(0);
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store.start();
  QList<AppInfo> apps;
  for (const char* name : {"A", "B", "C", "D"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QString::fromLatin1(name);
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    apps << app;
  }
  catalogue->setApps(apps);
  advance(0);
  installMainGridTileDrag(*settings, *catalogue, *tileServices);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();

  const auto centreOf = [&](const QString& name) {
    DraggableAppButton* tile = findTile(window.contentView(), QStringLiteral("/Applications/%1.app").arg(name));
    return tile ? window.convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr)) : QPointF();
  };
  const QPointF from = centreOf(QStringLiteral("A"));
  const QPointF to = (centreOf(QStringLiteral("C")) + centreOf(QStringLiteral("D"))) / 2;
  ASSERT_FALSE(from.isNull());
  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, from);
  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to - QPointF(4, 0));
  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to);
  // The pointer rests: the live preview makes room there.
  advance(0.3);
  server.mouse(kit::EventType::leftMouseDragged, to + QPointF(1, 0));
  advance(0.3);
  server.mouse(kit::EventType::leftMouseUp, to + QPointF(1, 0));
  advance(1.0);
  EXPECT_EQ(store.mainLayout().flattened(),
            (QStringList{QStringLiteral("/Applications/B.app"), QStringLiteral("/Applications/C.app"),
                         QStringLiteral("/Applications/A.app"), QStringLiteral("/Applications/D.app")}));
  EXPECT_FALSE(catalogue->draggedAppId.has_value());

  for (kit::Window* w : mainWindows()) w->close();
  advance(1);
  MainGridTileDrag::shared().setEnvironment({});
}

}  // namespace

namespace {

// A group drag of three selected tiles as the program wires it: the lifted anchor carries the
// count badge "3" at its icon's top-right corner and the two other members as flying cards behind
// it; at the drop the flights take their landing offsets and end on the cells where the store put
// those members.
TEST_F(DragOverlayWiringTest, AGroupOfThreeShowsItsCountAndItsFlightsLandWhereTheMembersLand) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  settings->setMouseDragAction(MouseDragAction::multipleAppsSelection);
  advance(0);
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store.start();
  QList<AppInfo> apps;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QString::fromLatin1(name);
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    apps << app;
  }
  catalogue->setApps(apps);
  advance(0);
  const MainGridDragPeers savedDrag = MainGridTileDrag::shared().peers();
  AppMultiSelection& selection = AppMultiSelection::shared();
  const AppMultiSelectionEnvironment savedSelection = selection.environment();
  // In the program's order: the overlays, then the tile drag over them.
  installDragOverlayWiring(*catalogue, *tileServices);
  installMultiSelectionSeams(selection, *tileServices);
  selection.environment().catalogue = catalogue.get();
  selection.environment().pageStore = &store;
  installMainGridTileDrag(*settings, *catalogue, *tileServices);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();

  const auto tileOf = [&](const QString& name) {
    return findTile(window.contentView(), QStringLiteral("/Applications/%1.app").arg(name));
  };
  const auto iconCentre = [&](const QString& name) {
    DraggableAppButton* tile = tileOf(name);
    return tile ? tile->convertRectTo(tile->iconFrame(), nullptr).center() : QPointF();
  };
  const auto screenCentre = [&](const QString& name) {
    DraggableAppButton* tile = tileOf(name);
    return tile ? window.convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr)) : QPointF();
  };
  // Ctrl+click selects the three.
  kit::TestWindowServer& server = backend.testWindowServer();
  server.setModifierFlags(kit::ModifierFlag::command);
  for (const char* name : {"A", "C", "E"}) {
    ASSERT_TRUE(tileOf(QString::fromLatin1(name)));
    server.click(screenCentre(QString::fromLatin1(name)));
    advance(0.5);
  }
  server.setModifierFlags({});
  ASSERT_EQ(selection.selectedIds().size(), 3);

  const QPointF from = screenCentre(QStringLiteral("C"));
  const QPointF to = (screenCentre(QStringLiteral("E")) + screenCentre(QStringLiteral("F"))) / 2;
  server.mouse(kit::EventType::leftMouseDown, from);
  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to - QPointF(4, 0));
  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to);
  advance(0.3);
  server.mouse(kit::EventType::leftMouseDragged, to + QPointF(1, 0));
  advance(0.3);
  window.displayIfNeeded();

  GroupDragFlights& flights = GroupDragFlights::shared();
  const QUuid anchor = tileOf(QStringLiteral("C"))->app().id;
  ASSERT_TRUE(selection.groupDrag());
  EXPECT_TRUE(flights.isAnchor(anchor));
  GridDragOverlayView* overlay = nullptr;
  for (int page = 0; page < 3 && !overlay; ++page) {
    GridDragOverlayView* candidate = findOverlay(window.contentView(), page);
    if (candidate && candidate->iconView()) overlay = candidate;
  }
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->countBadgeText(), QStringLiteral("3"));
  ASSERT_TRUE(overlay->countBadge());
  ASSERT_TRUE(overlay->flightsView());
  EXPECT_EQ(overlay->flightsView()->icons().size(), 2u);
  // The flights sit behind the lifted icon, the badge above it at its top-right corner.
  const auto& layers = overlay->subviews();
  EXPECT_EQ(layers.front(), overlay->flightsView());
  EXPECT_EQ(layers.back(), overlay->countBadge());
  auto* lifted = dynamic_cast<DraggableAppButton*>(overlay->iconView().get());
  ASSERT_TRUE(lifted);
  const QRectF icon = lifted->convertRectTo(lifted->iconFrame(), nullptr);
  const QRectF flightsFrame = overlay->flightsView()->convertRectTo(overlay->flightsView()->bounds(), nullptr);
  EXPECT_NEAR(flightsFrame.center().x(), icon.center().x(), 0.01);
  EXPECT_NEAR(flightsFrame.center().y(), icon.center().y(), 0.01);
  const QRectF badge = overlay->countBadge()->convertRectTo(overlay->countBadge()->bounds(), nullptr);
  const double room = NotificationBadgeView::kShadowRoom;
  const double diameter = groupDragBadgeDiameter(icon.width());
  EXPECT_NEAR(badge.width(), diameter + 2 * room, 0.01);
  EXPECT_NEAR(badge.right() - room, icon.right() - 0.06 * icon.width() + 6, 0.01);
  EXPECT_NEAR(badge.top() + room, icon.top() + 0.06 * icon.width() - 7, 0.01);

  server.mouse(kit::EventType::leftMouseUp, to + QPointF(1, 0));
  window.displayIfNeeded();
  EXPECT_EQ(flights.phase(), GroupDragFlights::Phase::release);
  EXPECT_TRUE(overlay->countBadgeText().isEmpty()) << "the badge leaves as the stack is released";
  const QList<GroupDragFlights::Flight> released = flights.flights();
  ASSERT_EQ(released.size(), 2);
  // Where the stack flies to, seen in the window from the lifted copy's landing place.
  advance(0.3);
  window.displayIfNeeded();
  ASSERT_TRUE(overlay->flightsView());
  const QPointF landed = overlay->flightsView()->convertRectTo(overlay->flightsView()->bounds(), nullptr).center();
  std::map<QUuid, QPointF> landing;
  for (const GroupDragFlights::Flight& f : released) {
    ASSERT_TRUE(f.releaseTo) << f.name.toStdString();
    ASSERT_TRUE(f.releaseFrom);
    EXPECT_EQ(flights.releasePose(f, 0.34, flights.releaseCopyDisplacement, flights.iconSize).offset, *f.releaseTo);
    landing[f.id] = landed + *f.releaseTo;
  }
  advance(1.0);
  window.displayIfNeeded();
  EXPECT_FALSE(selection.groupDrag());
  EXPECT_FALSE(flights.isRunning());
  for (const GroupDragFlights::Flight& f : released) {
    const QPointF cell = iconCentre(f.name);
    EXPECT_NEAR(landing[f.id].x(), cell.x(), 0.5) << f.name.toStdString();
    EXPECT_NEAR(landing[f.id].y(), cell.y(), 0.5) << f.name.toStdString();
  }

  for (kit::Window* w : mainWindows()) w->close();
  advance(1);
  selection.clearSelection();
  selection.environment() = savedSelection;
  flights.beginSession();
  MainGridTileDrag::shared().peers() = savedDrag;
  MainGridTileDrag::shared().setEnvironment({});
}

}  // namespace

namespace {

// A tile held at the right edge of the grid turns the page after a second; the lifted icon moves
// to the new page's overlay and stays under the pointer, and the old page's overlay lets it go.
TEST_F(DragOverlayWiringTest, ATileHeldAtTheEdgeStaysUnderThePointerOnTheNextPage) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  advance(0);
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store.start();
  QList<AppInfo> apps;
  for (int i = 0; i < 30; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App%1").arg(i, 2, 10, QLatin1Char('0'));
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    apps << app;
  }
  catalogue->setApps(apps);
  advance(0);
  const MainGridDragPeers savedDrag = MainGridTileDrag::shared().peers();
  // The tiles read this catalogue, and the page they show through the drag's preview.
  tileServices->catalogue = catalogue.get();
  installDragOverlayWiring(*catalogue, *tileServices);
  installDragPreviewWiring(*tileServices);
  installMainGridTileDrag(*settings, *catalogue, *tileServices);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();

  const auto tileOf = [&](const QString& name) {
    return findTile(window.contentView(), QStringLiteral("/Applications/%1.app").arg(name));
  };
  DraggableAppButton* first = tileOf(QStringLiteral("App00"));
  DraggableAppButton* lastInRow = tileOf(QStringLiteral("App06"));
  ASSERT_TRUE(first && lastInRow);
  ASSERT_EQ(catalogue->pages().size(), 2);
  const LayoutInfo layout = first->config().layout;
  const QPointF from = first->convertPointTo(first->bounds().center(), nullptr);
  // Just past the last cell of the row: inside the edge zone, over no tile.
  const QPointF edge = lastInRow->convertPointTo(lastInRow->bounds().center(), nullptr) +
                       QPointF(layout.cellWidth / 2 + 4, 0);
  const auto liftedCentre = [&](int page) -> std::optional<QPointF> {
    window.displayIfNeeded();
    GridDragOverlayView* overlay = findOverlay(window.contentView(), page);
    if (!overlay || !overlay->iconView()) return std::nullopt;
    const kit::ViewPtr& icon = overlay->iconView();
    return icon->convertPointTo(icon->bounds().center(), nullptr);
  };

  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, window.convertPointToScreen(from));
  advance(0.05);
  const int steps = 20;
  for (int i = 1; i <= steps; ++i) {
    server.mouse(kit::EventType::leftMouseDragged, window.convertPointToScreen(from + (edge - from) * i / steps));
    advance(0.01);
  }
  const auto before = liftedCentre(0);
  ASSERT_TRUE(before);
  EXPECT_NEAR(before->x(), edge.x(), 0.5);
  EXPECT_NEAR(before->y(), edge.y(), 0.5);

  // The hold turns the page once; the icon is drawn by the new page, at the pointer.
  advance(1.6);
  ASSERT_EQ(catalogue->pageState().currentPage(), 1);
  EXPECT_FALSE(liftedCentre(0)) << "the old page's overlay still draws the lifted icon";
  const auto after = liftedCentre(1);
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->x(), edge.x(), 0.5);
  EXPECT_NEAR(after->y(), edge.y(), 0.5);

  server.mouse(kit::EventType::leftMouseUp, window.convertPointToScreen(edge));
  advance(1.0);
  EXPECT_FALSE(catalogue->draggedAppId.has_value());

  for (kit::Window* w : mainWindows()) w->close();
  advance(1);
  MainGridTileDrag::shared().peers() = savedDrag;
  MainGridTileDrag::shared().setEnvironment({});
}

}  // namespace

namespace {

// A tile held at the right edge of a grid of several full pages turns page after page; past the
// last page it reaches one new, empty page and no further, and released there it lands on it as
// the new last page, the grid showing it.
TEST_F(DragOverlayWiringTest, ATileHeldPastTheLastOfSeveralPagesLandsOnOneNewPage) {
  settings->setCompactMode(false);
  advance(0);
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  AppManagerTestAccess::completeInitialLoad(*catalogue);
  store.start();
  QList<AppInfo> apps;
  for (int i = 0; i < 80; ++i) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App%1").arg(i, 2, 10, QLatin1Char('0'));
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    apps << app;
  }
  catalogue->setApps(apps);
  advance(0);
  const MainGridDragPeers savedDrag = MainGridTileDrag::shared().peers();
  tileServices->catalogue = catalogue.get();
  installDragOverlayWiring(*catalogue, *tileServices);
  installDragPreviewWiring(*tileServices);
  installMainGridTileDrag(*settings, *catalogue, *tileServices);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();

  const auto tileOf = [&](const QString& name) {
    return findTile(window.contentView(), QStringLiteral("/Applications/%1.app").arg(name));
  };
  DraggableAppButton* first = tileOf(QStringLiteral("App00"));
  DraggableAppButton* lastInRow = tileOf(QStringLiteral("App06"));
  ASSERT_TRUE(first && lastInRow);
  const int pages = static_cast<int>(catalogue->pages().size());
  ASSERT_GE(pages, 3);
  const LayoutInfo layout = first->config().layout;
  const QPointF from = first->convertPointTo(first->bounds().center(), nullptr);
  const QPointF edge = lastInRow->convertPointTo(lastInRow->bounds().center(), nullptr) +
                       QPointF(layout.cellWidth / 2 + 4, 0);

  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, window.convertPointToScreen(from));
  advance(0.05);
  const int steps = 20;
  for (int i = 1; i <= steps; ++i) {
    server.mouse(kit::EventType::leftMouseDragged, window.convertPointToScreen(from + (edge - from) * i / steps));
    advance(0.01);
  }
  // One turn a second, up to the new page one past the last, and it stays there.
  for (int turn = 1; turn <= pages + 2; ++turn) {
    advance(1.0);
    window.displayIfNeeded();
    EXPECT_EQ(catalogue->pageState().currentPage(), std::min(turn, pages)) << "after turn " << turn;
    EXPECT_TRUE(catalogue->draggedAppId.has_value()) << "the drag still runs after turn " << turn;
  }
  EXPECT_EQ(catalogue->pageState().currentPage(), pages);

  server.mouse(kit::EventType::leftMouseUp, window.convertPointToScreen(edge));
  advance(1.0);
  window.displayIfNeeded();
  EXPECT_FALSE(catalogue->draggedAppId.has_value());
  ASSERT_EQ(catalogue->pages().size(), pages + 1) << "the tile made one new last page";
  EXPECT_EQ(store.mainLayout().pages.last(), QStringList{QStringLiteral("/Applications/App00.app")});
  EXPECT_EQ(catalogue->pageState().currentPage(), pages);
  DraggableAppButton* landed = tileOf(QStringLiteral("App00"));
  ASSERT_TRUE(landed) << "the new page shows the tile";
  EXPECT_EQ(landed->config().pageIndex, pages);

  for (kit::Window* w : mainWindows()) w->close();
  advance(1);
  MainGridTileDrag::shared().peers() = savedDrag;
  MainGridTileDrag::shared().setEnvironment({});
}

}  // namespace
