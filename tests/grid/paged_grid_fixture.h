#pragma once
// The main grid view in a visible 1440 x 900 launcher window on the test backend, with its own
// pager and frame pacer, light tiles, and services that record what the grid asks of the shell.

#include "catalogue/app_manager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "grid/presented_cadence_monitor.h"
#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "support/grid_paging_parts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace paged_grid_test {

inline AppInfo tile(const QString& name, const QString& path = {}) {
  AppInfo a;
  a.id = QUuid::createUuid();
  a.name = name;
  a.path = path.isEmpty() ? QStringLiteral("/Applications/") + name + QStringLiteral(".app") : path;
  return a;
}

inline QList<QList<AppInfo>> pagesOf(const QList<int>& sizes) {
  QList<QList<AppInfo>> pages;
  int n = 0;
  for (int size : sizes) {
    QList<AppInfo> page;
    for (int i = 0; i < size; ++i) page << tile(QStringLiteral("App %1").arg(n++));
    pages << page;
  }
  return pages;
}

class PagedGridViewTest : public ::testing::Test {
 protected:
  PagedGridViewTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    // The grid's own pager and pacer, living no longer than the test's backend.
    const GridPagingParts paging([this] { return settings->compactMode(); });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
  }
  ~PagedGridViewTest() override {
    closeGrid();
    catalogue.reset();
  }

  // Ends the grid: a fixture whose services reach its own members calls it from its destructor,
  // since ending the reveal still updates the grid.
  void closeGrid() {
    // A favourites row reveal still running belongs to this test's window and clock.
    FavoritesRowReveal::shared().reset();
    if (window) window->close();
    grid.reset();
  }

  PagedGridView::Services recordingServices() {
    PagedGridView::Services s;
    s.hideWindow = [this](kit::Window& w) {
      hidden.push_back(&w);
      calls << QStringLiteral("hide");
    };
    s.closeWindowAndQuit = [this](bool) { calls << QStringLiteral("quit"); };
    s.closeAfterAppLaunch = [this] { calls << QStringLiteral("closeAfterAppLaunch"); };
    s.applyAppVisibility = [this] { calls << QStringLiteral("applyAppVisibility"); };
    s.launchApplication = [this](const QUrl& url, const std::optional<QUrl>&, bool, bool record) {
      calls << QStringLiteral("launch ") + url.toLocalFile() + (record ? QStringLiteral(" recorded") : QString());
    };
    s.printLine = [this](const QString& line) { printed << line; };
    s.systemLog = [this](const QString& line) { logged << line; };
    s.homeFolder = [] { return QStringLiteral("/home/u"); };
    s.mainGridPager = pager;
    s.framePacer = pacer;
    if (adjustServices) adjustServices(s);
    return s;
  }

  // The grid in a visible launcher window of `size`.
  PagedGridView& show(const QList<int>& pageSizes = {35, 35, 10}, QSizeF size = QSizeF(1440, 900)) {
    catalogue->setPages(pagesOf(pageSizes));
    grid = std::make_shared<PagedGridView>(*settings, *catalogue, recordingServices());
    // A light tile that activates through the grid, independent of the full tile's services.
    PagedGridView* g = grid.get();
    grid->makeTile = [this, g](const PagedGridView::TileRequest& r) {
      return makeStandInTile(r, *settings, [g](const AppInfo& app) { g->activateSelectedTile(app); });
    };
    window = kit::Window::create(QRectF(QPointF(), size), kit::WindowStyle::fullSizeContentView);
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    window->setTitle(QStringLiteral("Tilefold"));
    window->contentView()->addSubview(grid);
    grid->setFrame(QRectF(QPointF(), size));
    window->orderFront();
    window->contentView()->layoutSubtreeIfNeeded();
    return *grid;
  }

  void click(QPointF at, QPointF moveBy = {}) {
    kit::Event down = kit::Event::mouse(kit::EventType::leftMouseDown, at);
    down.window = window.get();
    backend.application().sendEvent(down);
    if (!moveBy.isNull()) {
      kit::Event drag = kit::Event::mouse(kit::EventType::leftMouseDragged, at + moveBy);
      drag.window = window.get();
      backend.application().sendEvent(drag);
    }
    kit::Event up = kit::Event::mouse(kit::EventType::leftMouseUp, at + moveBy);
    up.window = window.get();
    backend.application().sendEvent(up);
  }

  kit::DragValue tap(QPointF at, QPointF translation = {}) {
    kit::DragValue v;
    v.startLocation = at;
    v.location = at + translation;
    v.translation = translation;
    return v;
  }

  GridPageTilesView* tilesOf(int page) { return grid->pageTilesView(page); }

  // The pages whose strip view carries tiles.
  QList<int> renderedPages() {
    QList<int> out;
    for (const auto& [page, view] : grid->pageViews()) {
      if (GridPageTilesView* tiles = grid->pageTilesView(page); tiles && !tiles->cells().empty()) out << page;
    }
    return out;
  }

  // Where the strip is drawn now (its left edge in the page area).
  double shownStripX() {
    const kit::LayerValues shown = grid->pageStrip()->layer()->presentation();
    return shown.position.x() - shown.bounds.width() * shown.anchorPoint.x();
  }

  kit::TestBackend backend;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::shared_ptr<PagedGridView> grid;
  std::shared_ptr<kit::Window> window;
  std::vector<kit::Window*> hidden;
  QStringList calls, printed, logged;
  // Changes the services a grid is made with, before it reads them.
  std::function<void(PagedGridView::Services&)> adjustServices;
};

}  // namespace paged_grid_test
