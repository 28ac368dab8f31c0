/*
 * Wires a real MainGridPaging to a host whose answers are plain fields, so a test sets a field,
 * calls paging and reads what the host was told. The constructor builds the pager, its pacer and
 * the monitor as one set, then hands paging pointers to the pager and pacer and closures over the
 * fixture's settings. The closures read the member at the moment of the call, so a setting can
 * change in mid-test. Pages come first: attachLayerPager() sizes the strip from the page count it
 * finds. Time moves with the backend's virtual clock.
 */
#pragma once
// The main grid's page switching over the test backend: a catalogue with numbered pages, a grid
// host of 1800 × 1000 points with seven columns and five rows, the main-grid pager on its own
// frame pacer, seams and settings the test sets, and a record of the pacing asked for.

#include "catalogue/app_manager.h"
#include "grid/launchpad_layer_paging_row.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/presented_cadence_monitor.h"
#include "kit/test_backend.h"
#include "support/grid_paging_parts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The geometry, layout and offset overrides ignore their arguments, so a test that changes one of
// these fields must also change those that depend on it.
struct FakeGridHost : MainGridPagingHost {
  QSizeF geometry{1800, 1000};
  // Grid width 6 × 40 + 7 × 160 = 1360: full-screen grids start at 100 + 120 = 220.
  LayoutInfo layout{100, 20, 30, 30, 40, 160, 100, 12, 140};
  double topOffset = 50;
  int columnCount = 7;
  int rowCount = 5;
  QString search;
  bool folderShown = false;
  std::vector<int> builtPages;
  std::vector<MainGridPagingChange> changes;
  std::vector<int> backgroundClicks;

  QSizeF mainGridGeometry() const override { return geometry; }
  LayoutInfo mainGridLayout(QSizeF) const override { return layout; }
  double gridTopOffset(double, const LayoutInfo&) const override { return topOffset; }
  int columns() const override { return columnCount; }
  int rows() const override { return rowCount; }
  QString searchText() const override { return search; }
  bool showingFolderView() const override { return folderShown; }
  // Records the page before building it, so a page built twice is listed twice. The layer name
  // carries the number, which lets a test tell the views apart in the tree.
  kit::ViewPtr makeMainGridPageContent(int page, QSizeF size) override {
    builtPages.push_back(page);
    auto view = std::make_shared<kit::View>(QRectF(QPointF(), size));
    view->layer()->setName(QStringLiteral("page %1").arg(page));
    return view;
  }
  void handlePageBackgroundClick(const kit::DragValue&, int page) override { backgroundClicks.push_back(page); }
  void mainGridPagingDidChange(const MainGridPagingUpdate& update) override { changes.push_back(update.change); }
  void setFolderCurrentPage(int page) override { folderPage = page; }
  // Starts at 0, so a call that sets page 0 cannot be told from no call.
  int folderPage = 0;
};

struct Pacing {
  QString label;
  double duration = 0;
  bool operator==(const Pacing&) const = default;
};

class MainGridPagingFixture : public ::testing::Test {
 protected:
  static constexpr double kWidth = 1800;

  MainGridPagingFixture() {
    LaunchpadPager::Environment pagerEnvironment;
    const GridPagingParts parts([this] { return compact; }, std::move(pagerEnvironment));
    monitor = parts.monitor;
    pacer = parts.pacer;
    pager = parts.pager;
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);

    seams.isTilePressActive = [this] { return tilePressHeld; };
    seams.setDragPagingActive = [this](bool active) { dragPagingActive = active; };

    MainGridPaging::Environment environment;
    environment.appManager = catalogue.get();
    environment.pager = pager.get();
    environment.pacer = pacer.get();
    environment.services = &seams;
    environment.settings.pageSwitchingStyle = [this] { return style; };
    environment.settings.compactMode = [this] { return compact; };
    environment.settings.simplifyAnimationForTwoPages = [this] { return simplifyTwoPages; };
    environment.settings.mouseDragAction = [this] { return dragAction; };
    environment.settings.showEmptyIcons = [this] { return showEmptyIcons; };
    // Only notes the request; nothing here passes it on to the pacer.
    environment.paceTransition = [this](const QString& label, double duration) { paced.push_back({label, duration}); };
    paging = std::make_unique<MainGridPaging>(host, std::move(environment));
  }

  // `count` pages of `perPage` tiles each; tile i of page p is named "p.i".
  void setPages(int count, int perPage = 35) {
    // The default of 35 tiles fills the host's 7 × 5 grid. setPages(2, 2) gives "0.0", "0.1",
    // "1.0" and "1.1".
    QList<QList<AppInfo>> pages;
    for (int p = 0; p < count; ++p) {
      QList<AppInfo> tiles;
      for (int i = 0; i < perPage; ++i) tiles.append(tile(QStringLiteral("%1.%2").arg(p).arg(i)));
      pages.append(tiles);
    }
    catalogue->setPages(pages);
  }
  static AppInfo tile(const QString& name, bool empty = false) {
    AppInfo t;
    // A fresh id for each call: two tiles of one name share their path but are different entries.
    t.id = QUuid::createUuid();
    t.name = name;
    t.path = QStringLiteral("/Applications/%1.app").arg(name);
    t.isEmptyIcon = empty;
    return t;
  }
  // Writes the page state directly, so no switch is asked of paging.
  void setCurrent(int page) { catalogue->pageState().setCurrentPage(page); }
  int current() const { return catalogue->pageState().currentPage(); }
  void advance(double seconds) { clock.advance(seconds); }
  void turn() { clock.runUntilIdle(); }
  const MainGridPaging::State& state() const { return paging->state(); }
  // A copy, which keeps the pages of that moment, while state() is a reference that follows later
  // changes.
  QSet<int> extra() const { return state().mainGridExtraRenderedPages; }
  std::vector<int> rendered() const { return paging->renderedPages(); }

  // Installs the pager host and the layer paging row of the strip, as the grid view does.
  void attachLayerPager() {
    paging->installMainGridPagerHost(kWidth);
    // As wide as the pages side by side: three pages give 3 × 1800 = 5400 points. Nothing here
    // widens it when pages are added later.
    strip = std::make_shared<kit::View>(QRectF(0, 0, kWidth * paging->pagerPageCount(), 1000));
    row = paging->layerPagingRow(strip, kWidth);
    rowView = row.makeView(coordinator);
    rowView->setFrame(QRectF(0, 0, kWidth, 1000));
    rowView->layoutSubtreeIfNeeded();
  }

  kit::TestBackend backend;
  // Refers into backend, so it must be declared after it.
  kit::VirtualClock& clock = backend.virtualClock();
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
  std::unique_ptr<AppManager> catalogue;
  MainGridPagingServices seams;
  FakeGridHost host;
  PageSwitchingStyle style = PageSwitchingStyle::standard;
  bool compact = false;
  bool simplifyTwoPages = false;
  MouseDragAction dragAction = MouseDragAction::switchPages;
  bool showEmptyIcons = true;
  bool tilePressHeld = false;
  bool dragPagingActive = false;
  std::vector<Pacing> paced;
  kit::ViewPtr strip;
  LaunchpadLayerPagingRow row;
  LaunchpadLayerPagingRow::Coordinator coordinator;
  std::shared_ptr<LaunchpadLayerPagingView> rowView;
  // Declared last and so destroyed first: it was given a reference to host and raw pointers to the
  // catalogue, pager, pacer and seams.
  std::unique_ptr<MainGridPaging> paging;
};
