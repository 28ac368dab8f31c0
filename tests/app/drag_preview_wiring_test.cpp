// The drag previews as the program wires them: the grid the wiring's factory builds draws its
// pages from the main grid's preview (a reflow moves the tiles, the landing holds the dropped
// order), its pager is offered the provisional page, and the grid editing knows a drag is
// previewed.

#include "shell_fixture.h"

#include "app/drag_preview_wiring.h"
#include "app/subsystem_wiring.h"
#include "app/undo_history_wiring.h"
#include "bars/favorite_apps_store.h"
#include "bars/folder_bar_reorder.h"
#include "dragdrop/app_multi_selection.h"
#include "catalogue/app_manager.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/main_grid_drag_peers.h"
#include "dragdrop/main_grid_tile_drag.h"
#include "layout/app_grid_page_store.h"
#include "kit/window_server_testing.h"
#include "layout/layout_test_support.h"
#include "dragdrop/spring_folder_state.h"
#include "folders/folder_page_view.h"
#include "folders/folder_view_services.h"
#include "grid/draggable_app_button.h"
#include "grid/main_grid_paging.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "layout/grid_undo_history.h"
#include "support/grid_paging_parts.h"

namespace {

// Runs the drag preview wiring on top of the shell fixture, with its own catalogue, paging parts
// and undo history. The previews, the folder blink and the tile drag are shared objects that
// outlive a test, so whatever a test puts into them has to be taken out again, either here or at
// the end of that test.
class DragPreviewWiringTest : public ShellTest {
 protected:
  // The shared drag's peers are copied in the initializer list, before the body installs any
  // wiring, so the destructor can put back what was there before the test.
  DragPreviewWiringTest()
      : savedDrag(MainGridTileDrag::shared().peers()) {
    AppManager::Settings catalogueSettings;
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false);
    // The three parts come from one local GridPagingParts; the shared pointers keep them alive
    // after it goes out of scope.
    const GridPagingParts paging([this] { return settings->compactMode(); });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
    installDragPreviewWiring(*tileServices);
    // The history starts with an empty environment; the wiring call below has to fill it before a
    // test may ask isPreviewingDrag.
    history = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    installUndoHistoryWiring(*history, favorites, reorder, AppMultiSelection::shared());
  }
  ~DragPreviewWiringTest() override {
    GridDragPreview::mainGrid().reset();
    GridDragPreview::mainGrid().rebuildPageContents();
    for (kit::Window* w : mainWindows()) w->close();
    delegate.reset();
    // The history was built on a reference to the catalogue, so it goes first. Favorites and
    // reorder, which its wiring was also given, are members and die only after this body.
    history.reset();
    catalogue.reset();
    MainGridTileDrag::shared().peers() = savedDrag;
  }

  // Searches depth first and tests the view itself before its children. Returns null when there is
  // no grid below the view, so callers assert the result before using it.
  static PagedGridView* findGrid(kit::View* view) {
    if (auto* grid = dynamic_cast<PagedGridView*>(view)) return grid;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (PagedGridView* grid = findGrid(child.get())) return grid;
    }
    return nullptr;
  }

  // The order of the tiles on a rendered page, left to right and top to bottom, by name.
  static QStringList tileOrder(const GridPageTilesView& tiles) {
    // The visual order is worked out from the frames, not from the order in which cells() yields
    // its entries.
    std::vector<std::pair<QPointF, QString>> placed;
    for (const auto& [identity, view] : tiles.cells()) {
      const auto* tile = dynamic_cast<const DraggableAppButton*>(view.get());
      // A cell that is not an app button is kept under the name gap, so an unexpected placeholder
      // makes the comparison fail instead of going unnoticed.
      placed.emplace_back(view->frame().topLeft(), tile ? tile->app().name : QStringLiteral("gap"));
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
      // Rows are told apart by exact y: tiles at (0,0), (100,0) and (0,100) sort in that order,
      // but two tiles of one row whose y differs even slightly are ordered by y and not by x.
      return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList names;
    for (const auto& [at, name] : placed) names << name;
    return names;
  }
  MainGridDragPeers savedDrag;
  std::unique_ptr<AppManager> catalogue;
  // The layout's undo over the catalogue, with a favourites row of no file and a folders bar.
  FavoriteAppsStore favorites{QString(), {}};
  FolderBarReorder reorder;
  std::unique_ptr<GridUndoHistory> history;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
};

TEST_F(DragPreviewWiringTest, TheGridsPagesFollowTheMainGridsPreviewAndItsLanding) {
  settings->setCompactMode(true);
  settings->setMacOSLauncherStyle(false);
  QList<AppInfo> apps;
  for (const char* name : {"A", "B", "C", "D"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.name = QString::fromLatin1(name);
    app.path = QStringLiteral("/Applications/%1.app").arg(app.name);
    apps << app;
  }
  advance(0);
  catalogue->setPages({apps});
  // The factory has to be in place before the delegate shows the main window, since the grid under
  // test is the one this factory builds.
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid);
  ASSERT_TRUE(grid->pageTilesView(0));
  EXPECT_EQ(tileOrder(*grid->pageTilesView(0)), QStringList({"A", "B", "C", "D"}));
  EXPECT_FALSE(history->environment().isPreviewingDrag());

  // A drag of A, seeded as its owner does, rests behind C.
  GridDragPreview& preview = GridDragPreview::mainGrid();
  GridDragPreview::Seed seed;
  seed.original.pages = {tileKeys(apps)};
  // Four tiles on a page for 21 leave ample room, so the reflow stays within page 0.
  seed.original.capacity = 21;
  // The dragged key has to be one of the keys in the seeded pages; here a tile's key is its app's
  // path.
  seed.keys = {apps[0].path};
  seed.anchorKey = apps[0].path;
  seed.apps = apps;
  preview.seed(seed);
  EXPECT_TRUE(history->environment().isPreviewingDrag());
  // Index 2 counts in A, B, C, D with the dragged tile still in place, so it names C. Taking A out
  // and putting it after C gives B, C, A, D.
  preview.updateHover(0, 2, GridHoverSide::after);
  advance(0.06);
  EXPECT_EQ(tileOrder(*grid->pageTilesView(0)), QStringList({"B", "C", "A", "D"})) << "the page reflowed";

  // The pager may move one page past the end, and the strip then offers that page.
  EXPECT_TRUE(grid->paging().pagerPageCount() == 1);
  // Pages count from zero, so with one page index 1 is the page just past the end. The pager's
  // count and the strip's views must both grow to two.
  EXPECT_TRUE(grid->pagingServices().dragPreviewEnsurePage(1));
  EXPECT_EQ(grid->paging().pagerPageCount(), 2);
  EXPECT_EQ(grid->pageViews().size(), 2u);

  // The drop lands: until the store's change arrives the dropped order stays.
  preview.land();
  // Landing already ends the drag for the undo history, although the preview still supplies the
  // order on screen.
  EXPECT_FALSE(history->environment().isPreviewingDrag());
  EXPECT_EQ(tileOrder(*grid->pageTilesView(0)), QStringList({"B", "C", "A", "D"}));
  // The store receives the very order the preview was holding, so the tiles must not move when the
  // grid changes over to it. The provisional page got no tile and is gone afterwards.
  catalogue->setPages({{apps[1], apps[2], apps[0], apps[3]}});
  advance(0.6);
  EXPECT_EQ(tileOrder(*grid->pageTilesView(0)), QStringList({"B", "C", "A", "D"}));
  EXPECT_EQ(grid->pageViews().size(), 1u);
}

// The dropped tile leaves its page while the page rebuilds for the new folder; the drag that ends
// with it must not rebuild that page again from inside the rebuild.
TEST_F(DragPreviewWiringTest, ATileDroppedOnAnotherMakesAFolderThroughTheProgramsDragAndPreview) {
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
  // The preview wiring already ran in the constructor; it runs again after the tile drag is
  // installed, and both come before the window is shown and the drag begins.
  installMainGridTileDrag(*settings, *catalogue, *tileServices);
  installDragPreviewWiring(*tileServices);
  shell.on.makeMainGridView = installMainGridView(*settings, *catalogue, *control, tileServices, pager, pacer);
  makeDelegate().showMainWindow();
  advance(1.2);
  kit::Window& window = *mainWindows().front();
  window.displayIfNeeded();
  PagedGridView* grid = findGrid(window.contentView());
  ASSERT_TRUE(grid && grid->pageTilesView(0));
  // A std::function, because the lambda calls itself by name and therefore captures its own
  // variable by reference.
  std::function<DraggableAppButton*(kit::View*, const QString&)> find = [&](kit::View* view, const QString& name) {
    if (auto* tile = dynamic_cast<DraggableAppButton*>(view); tile && tile->app().name == name) return tile;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (DraggableAppButton* tile = find(child.get(), name)) return tile;
    }
    // The cast gives this return the same type as the others; a bare nullptr would break the
    // lambda's return type deduction.
    return static_cast<DraggableAppButton*>(nullptr);
  };
  // The simulated mouse takes screen points, so the centre goes from tile to window to screen
  // coordinates. A missing tile yields a null point, which the assertion below catches before any
  // event is sent.
  const auto centreOf = [&](const QString& name) -> QPointF {
    DraggableAppButton* tile = find(grid->pageTilesView(0), name);
    return tile ? window.convertPointToScreen(tile->convertPointTo(tile->bounds().center(), nullptr)) : QPointF();
  };
  // Both points are taken before the press, while the tiles are still at rest.
  const QPointF from = centreOf(QStringLiteral("A"));
  const QPointF to = centreOf(QStringLiteral("C"));
  ASSERT_FALSE(from.isNull() || to.isNull());
  kit::TestWindowServer& server = backend.testWindowServer();
  server.mouse(kit::EventType::leftMouseDown, from);
  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to - QPointF(4, 0));
  advance(0.1);
  server.mouse(kit::EventType::leftMouseDragged, to);
  advance(0.8);  // rests on C until the target locks
  server.mouse(kit::EventType::leftMouseUp, to);
  advance(1.5);
  window.displayIfNeeded();
  // An assertion rather than an expectation, because front() on the next line needs a folder to
  // exist. Its two apps are the dragged tile and the one it was dropped on.
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(catalogue->folders().front().apps.size(), 2);
  EXPECT_FALSE(catalogue->draggedAppId.has_value());
  EXPECT_FALSE(MainGridTileDrag::shared().state().active);
  // The destructor restores only the peers. The environment was installed for this test's settings
  // and catalogue, so it is cleared before they go away.
  MainGridTileDrag::shared().setEnvironment({});
}

TEST_F(DragPreviewWiringTest, TheTilesAndTheFolderViewReadTheSharedPreviewAndBlink) {
  const QUuid folder = QUuid::createUuid();
  FolderSpringBlink::shared().setExpanded(folder);
  EXPECT_EQ(tileServices->expandedFolderId(), folder);
  FolderSpringBlink::shared().setExpanded(std::nullopt);

  GridDragPreview& preview = GridDragPreview::folder();
  GridDragPreview::Seed seed;
  seed.original.pages = {{"P", "Q"}};
  // P and Q fill the only page, so page 1, asked for below, exists only as a provisional page.
  seed.original.capacity = 2;
  seed.keys = {"P"};
  seed.anchorKey = "P";
  seed.folderId = folder;
  preview.seed(seed);
  // The open folder's view reads the folder's preview.
  const std::shared_ptr<const FolderViewServices> folderServices = makeFolderViewServices(tileServices);
  const FolderViewServices& seams = *folderServices;
  EXPECT_TRUE(seams.folderDragPreviewHoldsOriginalLayout());
  EXPECT_EQ(seams.folderDragPreviewPageCount(), 1);
  EXPECT_TRUE(seams.ensureFolderDragPreviewPage(1));
  FolderPageServices pages;
  // This second set of services is filled separately, yet sees the page ensured through the folder
  // view's services, because both read the one folder preview.
  fillFolderPagePreview(pages);
  EXPECT_TRUE(pages.dragPreviewHoldsProvisionalPage());
  // Only the folder's preview is seeded in this test, so the undo history must count a folder drag
  // as well as one on the main grid.
  EXPECT_TRUE(history->environment().isPreviewingDrag());
  // The services read the preview at each call: the same objects change their answers without
  // being filled again, and the page count becomes empty rather than zero. The fixture resets only
  // the main grid's preview, so this also cleans up the folder's.
  preview.reset();
  EXPECT_FALSE(pages.dragPreviewHoldsProvisionalPage());
  EXPECT_EQ(seams.folderDragPreviewPageCount(), std::nullopt);
}

TEST_F(DragPreviewWiringTest, TheTileDragDrivesTheMainGridsPreviewThroughItsSeams) {
  // A reference, not a copy: the calls go through the peers the wiring installed, with no window
  // or grid involved.
  MainGridDragPeers& drag = MainGridTileDrag::shared().peers();
  DragPreviewSeed seed;
  // Page 0 is full at three tiles and page 1 holds one, so there is room for A beside D.
  seed.original = {{{"A", "B", "C"}, {"D"}}, 3};
  seed.keys = {"A"};
  seed.anchorKey = "A";
  for (const char* key : {"A", "B", "C", "D"}) {
    AppInfo app;
    app.id = QUuid::createUuid();
    app.path = QString::fromLatin1(key);
    seed.itemsByKey.insert(app.path, app);
  }
  drag.seedPreview(seed);
  EXPECT_EQ(drag.shownLayout(), seed.original);
  const QList<AppInfo> firstPage{seed.itemsByKey["A"], seed.itemsByKey["B"], seed.itemsByKey["C"]};
  EXPECT_EQ(drag.shownItems(0, firstPage).size(), 2) << "the dragged tile is left out of hit testing";
  drag.updatePreviewHover(1, 0, 1);  // after D
  advance(0.06);
  ASSERT_TRUE(drag.shownLayout());
  // A leaves page 0 and lands after D, index 0 of page 1. Page 0 keeps its free place; D is not
  // pulled back to fill it.
  EXPECT_EQ(drag.shownLayout()->pages, QList<QStringList>({{"B", "C"}, {"D", "A"}}));
  drag.showOriginalLayout();
  EXPECT_EQ(drag.shownLayout(), seed.original) << "over the favourites row the grid shows its start";

  // A pointer sweeping at 400 points per second is fast for the drag's dwell.
  EXPECT_FALSE(drag.pointerIsFast());
  for (int i = 1; i <= 20; ++i) {
    advance(0.01);
    // Each step moves 4 points in 0.01 seconds, which makes the 400 points per second; x runs from
    // 704 to 780 while y stays put.
    backend.simulatedScreens().setPointerLocation(QPointF(700 + 4 * i, 400));
    drag.samplePointer();
  }
  EXPECT_TRUE(drag.pointerIsFast());
  // No sample is taken during this wait, so the answer has to change through the age of the last
  // one alone.
  advance(0.06);
  EXPECT_FALSE(drag.pointerIsFast()) << "an old sample is not fast";

  drag.setExpandedFolder(QUuid::createUuid());
  EXPECT_EQ(drag.expandedFolderId(), FolderSpringBlink::shared().expandedFolderId());
  // The blink is shared with other tests, so the expanded folder is cleared again.
  drag.setExpandedFolder(std::nullopt);
  drag.resetPreview();
  // Without a drag there is no layout at all, which is distinct from a layout with no pages.
  EXPECT_EQ(drag.shownLayout(), std::nullopt);
}

}  // namespace
