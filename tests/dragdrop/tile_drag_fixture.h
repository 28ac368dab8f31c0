/*
 * Lets a test drag tiles with simulated mouse events and then read what the drag did. A test fills
 * the grid with showGrid, drives the pointer with pressAndMove and release, and checks the saved
 * layout, the undo count or the captured output lines. Events reach a tile through the window, the
 * tile calls the shared services, and their closures forward to the one drag object, which works
 * on the same catalogue, settings and page store. Time moves on the backend's virtual clock, so
 * nothing waits for real.
 */
#pragma once
// A main grid of one or two pages on the test backend: the catalogue and its page store, the
// tiles placed in their cells in a window titled as the launcher's, and a tile drag of its own
// (fresh manager and seams) behind the tiles' drag seams. Gestures go through the window.

#include "catalogue/app_manager.h"
#include "dragdrop/main_grid_drag_manager.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "grid/draggable_app_button.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "layout/app_grid_page_store.h"
#include "layout/layout_test_support.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>
#include <memory>

class TileDragTest : public ::testing::Test {
 protected:
  TileDragTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1400, 900), QRectF(0, 0, 1400, 900), 1.0, 1,
                                                           120.0, QStringLiteral("Main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setNormalModeRows(2);
    AppManager::Settings catalogueSettings;
    // Both closures read the settings when called, so a test that changes them after construction
    // is still heeded.
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    catalogue->hooks().undoBeginChange = [this] { ++undoSteps; };
    store = std::make_unique<AppGridPageStore>(*catalogue, backend.standardUserDefaults());
    AppManagerTestAccess::completeInitialLoad(*catalogue);
    store->start();

    MainGridTileServices& t = *tileServices;
    t.catalogue = catalogue.get();
    t.settings = settings.get();
    t.isDragDropModeActive = [this] { return dropMode; };
    // `drag` is still null here. The closure looks the member up when it runs, and no tile exists
    // to call it before the constructor has finished.
    t.beginDrag = [this](DraggableAppButton& tile, QPointF translation, QPointF, bool inDropMode) {
      drag->beginDrag(tile, translation, inDropMode);
    };
    t.updateDrag = [this](DraggableAppButton& tile, QPointF translation, QPointF location) {
      drag->trackDrag(tile, translation, location);
    };
    // Neither point is passed on, so the drop is settled without the release position, from what
    // the drag was told earlier.
    t.completeDrag = [this](DraggableAppButton& tile, QPointF, QPointF) { drag->completeDrag(tile); };
    t.endDragOnDisappear = [this](DraggableAppButton& tile) { drag->tileDisappeared(tile); };
    t.cancelDragFromNotification = [this] { drag->cancelDrag(); };

    MainGridTileDrag::Environment e;
    e.catalogue = catalogue.get();
    e.settings = settings.get();
    e.pageStore = store.get();
    e.manager = &manager;
    // The same flag answers the tiles and the drag, so the two cannot disagree about the mode when
    // a test flips it.
    e.isDragDropModeActive = [this] { return dropMode; };
    e.printLine = [this](const QString& line) { printed << line; };
    e.log = [this](const QString& line) { logged << line; };
    drag = std::make_unique<MainGridTileDrag>(seams, e);

    window = kit::Window::create(QRectF(0, 0, 1000, 700), kit::WindowStyle::titled);
    window->setTitle(QStringLiteral("Tilefold"));
    window->makeKeyAndOrderFront();
  }
  // Tiles go first, while the drag they may still call through the services is alive. The drag
  // holds raw pointers to the store, catalogue and settings, and the store refers to the
  // catalogue, so each is destroyed before what it uses.
  ~TileDragTest() override {
    window->contentView()->removeAllSubviews();
    tiles.clear();
    window->close();
    drag.reset();
    store.reset();
    catalogue.reset();
    settings.reset();
  }

  static LayoutInfo layout() {
    LayoutInfo l;
    l.iconSize = 80;
    l.cellWidth = 120;
    l.rowHeight = 120;
    l.fontSize = 12;
    l.spacing = 20;
    l.columnSpacing = 20;
    return l;
  }

  // The catalogue's tiles, laid out by the store; the tiles of `page` placed in their cells.
  void showGrid(const QList<AppInfo>& apps, int page = 0) {
    catalogue->setApps(apps);
    // Lets work queued by the new app list finish before the page is read and its tiles are made.
    backend.virtualClock().runUntilIdle();
    catalogue->pageState().setCurrentPage(page);
    placeTiles(page);
  }
  // Replaces the tiles instead of updating them, so a reference taken from tileAt earlier must not
  // be used afterwards. Call it again when a test needs tiles that match a changed catalogue.
  void placeTiles(int page) {
    window->contentView()->removeAllSubviews();
    tiles.clear();
    const QList<AppInfo> onPage = catalogue->appsOnPage(page);
    for (int i = 0; i < onPage.size(); ++i) {
      DraggableAppButton::Config config;
      config.app = onPage[i];
      config.layout = layout();
      config.pageIndex = page;
      // Counts within the page, not over the whole catalogue.
      config.appIndex = i;
      config.services = tileServices;
      auto tile = kit::View::make<DraggableAppButton>(config);
      tile->setFrame(QRectF(cellOrigin(i), DraggableAppButton::cellSize(config.layout)));
      window->contentView()->addSubview(tile);
      tiles.push_back(tile);
    }
  }
  static QPointF cellOrigin(int slot) {
    const LayoutInfo l = layout();
    // Cells repeat every 140 points both ways, seven to a row: slot 8 has remainder 1 and quotient
    // 1, so it starts at (140, 140).
    return {(l.cellWidth + l.columnSpacing) * (slot % 7), (l.rowHeight + l.spacing) * (slot / 7)};
  }
  static QPointF iconCentre(int slot) { return MainGridTileDrag::slotCenter(layout(), slot); }
  // A slot without a placed tile throws std::out_of_range.
  DraggableAppButton& tileAt(int slot) { return *tiles.at(slot); }

  void mouse(kit::EventType type, QPointF at) { backend.testWindowServer().mouse(type, at, window.get()); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  // Presses at slot `from`'s icon and moves the pointer through `path` (window points), 0.1 s apart.
  void pressAndMove(int from, const QList<QPointF>& path) {
    // The button stays down at the end, so the caller can inspect the drag in flight before
    // calling release. Each wait comes before its move: three points take 0.3 s, with the last
    // move at the very end.
    mouse(kit::EventType::leftMouseDown, iconCentre(from));
    for (const QPointF& p : path) {
      advance(0.1);
      mouse(kit::EventType::leftMouseDragged, p);
    }
  }
  void release(QPointF at) { mouse(kit::EventType::leftMouseUp, at); }

  QString mainLayoutText() { return layout_test::textOf(store->mainLayout()); }

  // Declared first and so destroyed last, since the objects below are built on its defaults and
  // clock.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<AppGridPageStore> store;
  MainGridDragManager manager;
  MainGridDragPeers seams;
  std::unique_ptr<MainGridTileDrag> drag;
  std::shared_ptr<MainGridTileServices> tileServices = std::make_shared<MainGridTileServices>();
  std::shared_ptr<kit::Window> window;
  std::vector<std::shared_ptr<DraggableAppButton>> tiles;
  bool dropMode = false;
  int undoSteps = 0;
  QStringList printed;
  QStringList logged;
};
