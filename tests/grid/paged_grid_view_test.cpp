// The main grid view on the test backend: its page strip and pages, background clicks under each
// behaviour, the entrance effects, the content apps and launching from the grid.

#include "paged_grid_fixture.h"

#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "grid/grid_notifications.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_tap_zones.h"
#include "grid/icon_cache.h"
#include "grid/icon_press_tracking.h"
#include "grid/launchpad_layer_paging_view.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/presented_cadence_monitor.h"
#include "grid/paged_grid_view.h"
#include "grid/paged_grid_view_parts.h"
#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace paged_grid_test;

namespace {

// Walks the view tree depth first and appends a tile before going into its subviews, so the tiles
// come out in tree order. The pointers are borrowed from the tree and last only as long as the
// grid keeps those views.
void collectTiles(kit::View& view, std::vector<DraggableAppButton*>& out) {
  if (auto* tile = dynamic_cast<DraggableAppButton*>(&view)) out.push_back(tile);
  for (const kit::ViewPtr& sub : view.subviews()) collectTiles(*sub, out);
}

// A grid over its own catalogue and settings (a test's, or a second launcher's) hands them to its
// tiles, whatever the tiles' services record names: reaching the shared ones instead made them on
// a backend that goes with the grid, and their settings hooks then acted on it after it was gone.
TEST_F(PagedGridViewTest, TheGridsTilesActOnTheGridsOwnCatalogueAndSettings) {
  // This second catalogue and second settings object are decoys. They sit on the same user
  // defaults as the grid's own, so the test compares addresses below, since equal values would not
  // tell the two apart.
  AppManager elsewhere(backend.standardUserDefaults(), AppManager::Settings{}, false);
  SettingsManager elsewhereSettings(backend.standardUserDefaults());
  auto tileServices = std::make_shared<MainGridTileServices>();
  tileServices->catalogue = &elsewhere;
  tileServices->settings = &elsewhereSettings;
  // recordingServices returns a record by value, so putting the decoys into its tiles field
  // affects the grid built from it here and no other.
  PagedGridView::Services services = recordingServices();
  services.tiles = tileServices;
  catalogue->setPages(pagesOf({5}));
  grid = std::make_shared<PagedGridView>(*settings, *catalogue, services);
  window = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::fullSizeContentView);
  window->contentView()->addSubview(grid);
  grid->setFrame(QRectF(0, 0, 1440, 900));
  window->orderFront();
  window->contentView()->layoutSubtreeIfNeeded();

  std::vector<DraggableAppButton*> tiles;
  collectTiles(*grid, tiles);
  // Stops the test when tiles are missing, since the loop below would pass without checking
  // anything on an empty list.
  ASSERT_GE(tiles.size(), 5u);
  for (DraggableAppButton* tile : tiles) {
    SCOPED_TRACE(tile->app().name.toStdString());
    EXPECT_EQ(&tile->tileCatalogue(), catalogue.get());
    EXPECT_EQ(&tile->tileSettings(), settings.get());
    // The grid hands its tiles its own services record.
    EXPECT_EQ(&tile->services(), tileServices.get());
  }
  // The grid has to end inside the test body. The decoys are locals that are destroyed when the
  // body returns, while the fixture's destructor, which would otherwise end the grid, runs after
  // that and the tile services still point at them.
  window->close();
  grid.reset();
}

TEST_F(PagedGridViewTest, ComposesWithSevenColumnsAndTheRowsOfItsMode) {
  show();
  EXPECT_EQ(grid->columns(), 7);
  EXPECT_EQ(grid->rows(), settings->normalModeRows());
  settings->setCompactMode(true);
  // The full-screen row count is set to 6 before the compact grid is made, so the 3 rows expected
  // from it show that compact mode does not take its rows from that setting.
  settings->setNormalModeRows(6);
  PagedGridView compact(*settings, *catalogue, recordingServices());
  EXPECT_EQ(compact.rows(), 3);
}

TEST_F(PagedGridViewTest, TilesGrownPastTheRecordIconsReadTheRecordsAgain) {
  // The record icon size is static state that outlasts this test, so it is saved here and put back
  // on the last line. The checks in between are all EXPECTs, which carry on after a failure, so
  // the restoring line is still reached.
  const int saved = IconCache::recordIconPixels();
  // Counts the log line written when a forced reload of the app records starts. The log is shared
  // and may already hold such lines, so the checks compare the count with one taken just before
  // each change, not with a fixed number.
  const auto reloads = [] {
    return LogManager::shared().getAllLogs().count(
        "APP REFRESH: Starting refreshApps(skipDiskReload=false, forceDiskReload=true)");
  };
  // Works out the pixel size from the layout at the moment of the call, so the same lambda gives a
  // new answer after the icon size or the screen's scale has changed.
  const auto tilePixels = [this] {
    return IconCache::pixelSize(grid->mainGridLayout(grid->mainGridGeometry()).iconSize);
  };
  // 64 is set before the first layout and is smaller than the tiles need, as checked below.
  // Showing the grid must therefore raise the size and read the records exactly once.
  IconCache::setRecordIconPixels(64);
  int before = reloads();
  show();
  EXPECT_EQ(IconCache::recordIconPixels(), tilePixels());
  EXPECT_GT(tilePixels(), 64);
  EXPECT_EQ(reloads(), before + 1);

  struct Step {
    const char* change;
    std::function<void()> apply;
    bool reads;  // the records again
  };
  // The steps build on each other, so their order matters. The second 150 percent finds the size
  // already reached and reads nothing, and the 2x screen then raises the pixel need while the icon
  // setting stays at 150.
  const Step steps[] = {
      {"smaller icons", [this] { settings->setIconSizePercent(50); }, false},
      {"larger icons", [this] { settings->setIconSizePercent(150); }, true},
      {"the same again", [this] { settings->setIconSizePercent(150); }, false},
      {"a 2x screen", [this] {
         backend.changeScreens({kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 2.0, 1, 60.0,
                                                QStringLiteral("main")}});
       }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    before = reloads();
    const int decoded = IconCache::recordIconPixels();
    step.apply();
    window->contentView()->layoutSubtreeIfNeeded();
    EXPECT_EQ(reloads(), before + (step.reads ? 1 : 0));
    // The record size grows and does not shrink. At 50 percent the tiles need fewer pixels than
    // are already decoded, so the old value stays; at 150 percent the tiles' own need is the
    // larger and becomes the new value.
    EXPECT_EQ(IconCache::recordIconPixels(), std::max(decoded, tilePixels()));
  }
  IconCache::setRecordIconPixels(saved);
}

TEST_F(PagedGridViewTest, TheStripRendersTheCurrentPageAndItsNeighboursAndMovesByThePageWidth) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  // Five pages keep the wrapped neighbour apart from the others: the neighbours of page 0 are page
  // 1 and, round the end, page 4, which leaves pages 2 and 3 without tiles. Each page still has
  // its view in the strip.
  show({35, 35, 35, 35, 10});
  EXPECT_EQ(grid->pageViews().size(), 5u);
  EXPECT_EQ(renderedPages(), (QList<int>{0, 1, 4}));
  EXPECT_DOUBLE_EQ(grid->pageStripOffset(), 0);
  EXPECT_DOUBLE_EQ(grid->pageViews().at(3)->frame().x(), 3 * 1440);
  EXPECT_EQ(grid->shownPageLayer(), grid->pageStrip());

  grid->switchToPage(2, false);
  // Advancing by zero runs the work that is due now without letting time pass, so the strip is
  // caught at the start of its movement. Page 4 has already lost its tiles, as it is neither
  // passed over nor a neighbour of page 2.
  backend.virtualClock().advance(0);
  EXPECT_EQ(catalogue->pageState().currentPage(), 2);
  // The pages passed over carry tiles while the strip moves, then only the new neighbours do.
  EXPECT_EQ(renderedPages(), (QList<int>{0, 1, 2, 3}));
  backend.virtualClock().advance(1.0);
  EXPECT_EQ(renderedPages(), (QList<int>{1, 2, 3}));
  // The strip's offset is minus the page index times the page width, here -2 * 1440 = -2880. The
  // next check reads the layer's presentation values, which show that the drawn position has
  // arrived there as well.
  EXPECT_DOUBLE_EQ(grid->pageStripOffset(), -2 * 1440);
  EXPECT_DOUBLE_EQ(shownStripX(), -2 * 1440);
}

// Pages held back at launch: only the page in view carries tiles; a gradual release gives the others
// back one per turn, nearest first; a page switch gives them all at once.
TEST_F(PagedGridViewTest, HeldNeighbourPagesComeBackOnePerTurnOrAllAtOnceOnASwitch) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  show({35, 35, 35, 35, 10});
  // Holding takes tiles away from neighbours that already had them. The view of page 1 stays in
  // the strip but loses its subviews, so the strip's geometry does not change.
  grid->paging().holdNeighbourPages();
  EXPECT_EQ(renderedPages(), (QList<int>{0}));
  EXPECT_TRUE(grid->pageViews().at(1)->subviews().empty());

  // Page 1 comes back within the call itself and page 4 on the next turn of the clock. The hold
  // flag is read after one further turn, by which time the set of rendered pages no longer
  // changes.
  grid->paging().releaseNeighbourPages(true);
  EXPECT_EQ(renderedPages(), (QList<int>{0, 1}));
  backend.virtualClock().advance(0);
  EXPECT_EQ(renderedPages(), (QList<int>{0, 1, 4}));
  backend.virtualClock().advance(0);
  EXPECT_FALSE(grid->paging().state().neighbourPagesHeld);
  EXPECT_EQ(renderedPages(), (QList<int>{0, 1, 4}));

  grid->paging().holdNeighbourPages();
  EXPECT_EQ(renderedPages(), (QList<int>{0}));
  // The switch ends the hold without the turn-by-turn release. After the movement page 2 and both
  // its neighbours carry tiles, just as when no hold was in force.
  grid->switchToPage(2, false);
  backend.virtualClock().advance(1.0);
  EXPECT_FALSE(grid->paging().state().neighbourPagesHeld);
  EXPECT_EQ(renderedPages(), (QList<int>{1, 2, 3}));
}

// A "MainPageSwitch" request slides the strip under each sliding style and lands on the page.
TEST_F(PagedGridViewTest, AMainPageSwitchSlidesTheStripAndLandsOnThePage) {
  for (const PageSwitchingStyle style :
       {PageSwitchingStyle::standard, PageSwitchingStyle::fast, PageSwitchingStyle::bouncing}) {
    SCOPED_TRACE(rawValue(style).toStdString());
    settings->setPageSwitchingStyle(style);
    // The catalogue lives through all three rounds and the previous one left it on page 1. Without
    // this reset the request for page 1 would have nothing to slide.
    catalogue->pageState().setCurrentPage(0);
    show({35, 35, 10});
    backend.virtualClock().advance(0);
    kit::notificationCenter().post(QStringLiteral("MainPageSwitch"), 1);
    // After 0.05 s the strip must be strictly between the two pages. The one-point margins at -1
    // and -1439 tell a running slide from a strip that has not started or has jumped straight to
    // the end.
    backend.virtualClock().advance(0.05);
    EXPECT_EQ(catalogue->pageState().currentPage(), 1);
    EXPECT_LT(shownStripX(), -1);
    EXPECT_GT(shownStripX(), -1439);
    // Four seconds of virtual time let each of the three styles come to rest, and the half-point
    // tolerance below leaves room for what remains of the motion.
    backend.virtualClock().advance(4.0);
    EXPECT_NEAR(shownStripX(), -1440, 0.5);
    EXPECT_EQ(grid->shownPageLayer(), grid->pageStrip());
    // show() makes a new window and grid on each round, so the old pair is ended here, the window
    // first and then the grid.
    window->close();
    window.reset();
    grid.reset();
  }
}

TEST_F(PagedGridViewTest, StandardWrapsAndJumpsThroughTheirLayersAndComesBackToTheStrip) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  show({35, 35, 35, 10});
  // With four pages, page 3 is the neighbour of page 0 round the end. The standard style fades
  // such a wrap in a layer of its own and takes the strip out of the view tree for that time,
  // hence the missing superview; the strip returns when the fade is over.
  grid->switchToPage(3, false);  // last page from the first: a wrap fade
  EXPECT_NE(dynamic_cast<StandardWrapFadeLayerView*>(grid->shownPageLayer()), nullptr);
  EXPECT_EQ(grid->pageStrip()->superview(), nullptr);
  backend.virtualClock().advance(4.0);
  EXPECT_EQ(catalogue->pageState().currentPage(), 3);
  EXPECT_EQ(grid->shownPageLayer(), grid->pageStrip());
  EXPECT_NEAR(shownStripX(), -3 * 1440, 0.5);

  grid->paging().selectMainGridPageFromDot(1);  // two pages away by a dot: a jump slide
  EXPECT_NE(dynamic_cast<StandardJumpSlideLayerView*>(grid->shownPageLayer()), nullptr);
  backend.virtualClock().advance(4.0);
  EXPECT_EQ(catalogue->pageState().currentPage(), 1);
  EXPECT_EQ(grid->shownPageLayer(), grid->pageStrip());
  EXPECT_NEAR(shownStripX(), -1440, 0.5);
}

TEST_F(PagedGridViewTest, LaunchpadStylePagesTheStripInTheLayerRow) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::launchpad);
  catalogue->pageState().setCurrentPage(0);
  // Six pages leave one that must stay empty. From page 0 the row keeps 0 to 3 in reach and page 5
  // as the neighbour round the end, so page 4 is the one without tiles.
  show({35, 35, 35, 35, 35, 10});
  auto* row = dynamic_cast<LaunchpadLayerPagingView*>(grid->shownPageLayer());
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(grid->pageStrip()->isDescendantOf(row));
  EXPECT_DOUBLE_EQ(grid->pageStripOffset(), 0);  // the row moves the strip, not its frame
  // Layer paging keeps the pages within three of the current one rendered.
  EXPECT_EQ(renderedPages(), (QList<int>{0, 1, 2, 3, 5}));

  kit::notificationCenter().post(QStringLiteral("MainPageSwitch"), 1);
  backend.virtualClock().advance(2.0);
  EXPECT_EQ(catalogue->pageState().currentPage(), 1);
  // The row is the same object after the turn, so paging moves the existing layer view and does
  // not build another for each page.
  EXPECT_EQ(grid->shownPageLayer(), row);
  EXPECT_DOUBLE_EQ(grid->pageStripOffset(), 0);

  // The style changes on a live grid with no time passing. The strip leaves the row at once and
  // must take over the position the row was holding, so its own offset goes from 0 to -1440 for
  // page 1.
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  EXPECT_EQ(grid->shownPageLayer(), grid->pageStrip());
  EXPECT_DOUBLE_EQ(grid->pageStripOffset(), -1440);
}

TEST_F(PagedGridViewTest, AMouseDragOnEmptySpaceTurnsThePage) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  settings->setMouseDragAction(MouseDragAction::switchPages);
  show({35, 35, 10});
  IconPressMouseState::pressState().isTilePressActive = false;  // no press left over from a tile
  // Sends a press, one drag event 300 points to the left and a release, starting below the tiles.
  // Moving left goes forward, from page 0 to page 1.
  click(QPointF(700, 860), QPointF(-300, 0));
  backend.virtualClock().advance(1.0);
  EXPECT_EQ(catalogue->pageState().currentPage(), 1);
  EXPECT_NEAR(shownStripX(), -1440, 0.5);
  // The release that ends a page drag must not count as a background click as well, which would
  // have recorded a "hide".
  EXPECT_TRUE(calls.isEmpty()) << calls.join('|').toStdString();
}

TEST_F(PagedGridViewTest, CellsSitAtTheLayoutsColumnsAndRows) {
  show();
  // The pages fill the content area under the search bar.
  const QSizeF area = grid->mainGridGeometry();
  EXPECT_EQ(area, QSizeF(1440, 900 - grid->searchAreaHeight()));
  const LayoutInfo L = grid->mainGridLayout(area);
  const double top = grid->gridTopOffset(area.height(), L);
  GridPageTilesView* page = tilesOf(0);
  ASSERT_EQ(page->cells().size(), 35u);
  const AppInfo ninth = catalogue->pages()[0][8];  // row 1, column 1
  const QString id = GridPageCell{ninth, {}}.identity();
  const QRectF frame = page->cells().at(id)->frame();
  // Seven cells with six gaps, centred between the side paddings. With a cell width of 100, gaps
  // of 20 and padding of 50, the grid is 820 wide, its left edge is 50 + (1340 - 820) / 2 = 310,
  // and column 1 starts at 310 + 120 = 430.
  const double gridWidth = 7 * L.cellWidth + 6 * L.columnSpacing;
  const double gridLeft = L.hPadding + (1440 - 2 * L.hPadding - gridWidth) / 2;
  EXPECT_NEAR(frame.x(), gridLeft + L.cellWidth + L.columnSpacing, 1e-6);
  // The cell's y holds one row step and no top offset, because the offset belongs to the content
  // view that carries the cells. The checks on the content view and the top spacer below account
  // for it.
  EXPECT_NEAR(frame.y(), L.rowHeight + L.spacing, 1e-6);
  EXPECT_NEAR(frame.width(), L.cellWidth, 1e-9);
  EXPECT_NEAR(frame.height(), L.rowHeight, 1e-9);
  EXPECT_NEAR(page->content()->frame().y(), top, 1e-9);
  EXPECT_NEAR(page->topSpacer()->frame().height(), top, 1e-9);
}

TEST_F(PagedGridViewTest, NewPagesKeepTheTilesByIdentityAndAnimateTheirReflow) {
  show();
  // The counting factory goes in after show() has made the first tiles, so the count covers only
  // what later page changes build. It calls a copy of the earlier factory, so that a new tile
  // would be of the usual kind.
  int made = 0;
  auto makeStandIn = grid->makeTile;
  grid->makeTile = [&made, makeStandIn](const PagedGridView::TileRequest& r) {
    ++made;
    return makeStandIn(r);
  };
  GridPageTilesView* page = tilesOf(0);
  // A copy of the map, so it still holds the original views after the grid has updated its own
  // cells and the two can be compared view by view.
  const std::map<QString, kit::ViewPtr> before = page->cells();

  // The same pages again (as the layout store hands them back after a load): nothing is rebuilt.
  catalogue->setPages(catalogue->pages());
  EXPECT_EQ(made, 0);
  ASSERT_EQ(tilesOf(0), page);
  EXPECT_EQ(page->cells(), before);
  for (const auto& [id, view] : page->cells()) EXPECT_FALSE(view->layer()->hasAnimations()) << id.toStdString();

  // Two tiles change places: the same views move, with the reflow animation.
  QList<QList<AppInfo>> pages = catalogue->pages();
  // After the swap, index 0 names the app that used to be second. Cells are looked up by the app's
  // identity and not by slot, so each app must still have its old view, now at a new position.
  pages[0].swapItemsAt(0, 1);
  catalogue->setPages(pages);
  EXPECT_EQ(made, 0);
  const QString first = GridPageCell{pages[0][0], {}}.identity();
  const QString second = GridPageCell{pages[0][1], {}}.identity();
  EXPECT_EQ(tilesOf(0)->cells().at(first), before.at(first));
  // The frames already hold the final order while the animations are still attached, so the new
  // positions can be checked without advancing the clock.
  EXPECT_LT(before.at(first)->frame().x(), before.at(second)->frame().x());
  EXPECT_TRUE(before.at(first)->layer()->hasAnimations());
  EXPECT_TRUE(before.at(second)->layer()->hasAnimations());
}

TEST_F(PagedGridViewTest, BackgroundClicksFollowTheBehaviourAndTheMode) {
  struct Case {
    const char* name;
    BackgroundTapBehavior behavior;
    bool compact;
    bool closes;
  };
  const Case cases[] = {
      {"always, full screen", BackgroundTapBehavior::always, false, true},
      {"always, compact", BackgroundTapBehavior::always, true, true},
      {"normal mode only, full screen", BackgroundTapBehavior::normalModeOnly, false, true},
      {"normal mode only, compact", BackgroundTapBehavior::normalModeOnly, true, false},
      {"never, full screen", BackgroundTapBehavior::never, false, false},
      {"never, compact", BackgroundTapBehavior::never, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setBackgroundTapBehavior(c.behavior);
    settings->setCompactMode(c.compact);
    // The grid is made in the first round and kept for the rest, so a change of behaviour or mode
    // has to take effect on a grid that is already on screen.
    if (!grid) show();
    calls.clear();
    EXPECT_EQ(grid->closesOnBackgroundTap(), c.closes);
    // The gesture end is called directly with a movement of zero, which counts as a click. The
    // answer of closesOnBackgroundTap and the resulting hide are checked separately, so a mismatch
    // between the decision and the action shows up.
    grid->handleBackgroundGestureEnd(tap(QPointF(700, 850)));
    EXPECT_EQ(calls.contains(QStringLiteral("hide")), c.closes);
  }
}

TEST_F(PagedGridViewTest, ABackgroundClickHidesTheWindowThatHoldsTheGrid) {
  show();
  click(QPointF(700, 880));  // below the last row
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden.front(), window.get());
  EXPECT_TRUE(logged.contains(QStringLiteral("PagedGridView - Found containing window for this view: ") +
                              window->description()));
}

// Each condition that keeps the window open is set alone and lifted before the next one, so an
// empty call list can be put down to that condition. The final click, with none of them in force,
// does act.
TEST_F(PagedGridViewTest, MovesRenamesFoldersAndCloseAnimationsKeepTheWindow) {
  show();
  grid->handleBackgroundGestureEnd(tap(QPointF(700, 850), QPointF(3, 0)));
  EXPECT_TRUE(calls.isEmpty()) << "a movement of 3 points is a drag";

  // The rename swallows the click: the id is cleared and the window stays. A second click would
  // therefore reach the ordinary background handling.
  catalogue->renamingAppId = QUuid::createUuid();
  grid->handleBackgroundGestureEnd(tap(QPointF(700, 850)));
  EXPECT_FALSE(catalogue->renamingAppId) << "the click only ends the rename";
  EXPECT_TRUE(calls.isEmpty());

  settings->isCloseAnimationInProgress = true;
  grid->handleBackgroundGestureEnd(tap(QPointF(700, 850)));
  EXPECT_TRUE(calls.isEmpty());
  settings->isCloseAnimationInProgress = false;

  int folderTaps = 0;
  // With a folder showing, the grid announces the click by notification and leaves the window
  // alone. The observer refers to the local counter, so it is removed before that counter goes out
  // of scope.
  const auto token = backend.notificationCenter().addObserver(GridNotification::folderBackgroundTap,
                                                              [&](const kit::Notification&) { ++folderTaps; });
  grid->mutableState().showingFolderView = true;
  grid->handleBackgroundGestureEnd(tap(QPointF(700, 850)));
  EXPECT_EQ(folderTaps, 1);
  EXPECT_TRUE(calls.isEmpty());
  backend.notificationCenter().removeObserver(token);
  grid->mutableState().showingFolderView = false;

  // With this setting the same click quits, and the exact comparison also shows that no "hide" is
  // recorded along with it.
  settings->setQuitOnWindowClose(true);
  grid->handleBackgroundGestureEnd(tap(QPointF(700, 850)));
  EXPECT_EQ(calls, QStringList{QStringLiteral("quit")});
}

TEST_F(PagedGridViewTest, AClickOnATileLaunchesItAndAClickOnAnEmptyCellCloses) {
  show({35, 9});
  const QSizeF area = grid->mainGridGeometry();
  const LayoutInfo L = grid->mainGridLayout(area);
  const double top = grid->gridTopOffset(area.height(), L);
  const double gridWidth = 7 * L.cellWidth + 6 * L.columnSpacing;
  const double gridLeft = L.hPadding + (1440 - 2 * L.hPadding - gridWidth) / 2;
  // Takes the middle of the first icon, measured in the page area, and converts it to window
  // coordinates, which mouse events carry. The click then passes through hit testing to the tile
  // and from there to activateSelectedTile.
  const QPointF firstIcon =
      grid->pageArea()->convertPointTo(QPointF(gridLeft + L.cellWidth / 2, top + L.iconSize / 2), nullptr);
  click(firstIcon);
  const AppInfo first = catalogue->pages()[0][0];
  EXPECT_TRUE(calls.contains(QStringLiteral("launch ") + first.path + QStringLiteral(" recorded"))) << calls.join('|').toStdString();
  EXPECT_FALSE(calls.contains(QStringLiteral("hide")));

  // Page 1 holds 9 tiles: the cell of the 10th (row 1, column 2) is empty.
  calls.clear();
  grid->switchToPage(1, false);
  // 2.5 column steps lie in column 2, and one row step plus 5 points lies in row 1. That is index
  // 1 * 7 + 2 = 9, while the nine tiles fill indexes 0 to 8, so the cell is empty and the click
  // closes.
  grid->handlePageAreaTap(tap(QPointF(gridLeft + 2.5 * (L.cellWidth + L.columnSpacing), top + L.rowHeight + L.spacing + 5)),
                          area, L, 1, top);
  EXPECT_EQ(calls, QStringList{QStringLiteral("hide")});
  calls.clear();
  // 1.5 column steps in the first row give index 1, which holds a tile. The page area leaves that
  // click alone, so neither a hide nor a launch is recorded from here.
  grid->handlePageAreaTap(tap(QPointF(gridLeft + 1.5 * (L.cellWidth + L.columnSpacing), top + 5)), area, L,
                          1, top);
  EXPECT_TRUE(calls.isEmpty()) << "a cell with a tile";
  grid->handlePageAreaTap(tap(QPointF(700, top - 5)), area, L, 1, top);
  EXPECT_TRUE(calls.isEmpty()) << "above the first row";
}

TEST_F(PagedGridViewTest, TheTopSpacerClosesOnlyTheFullScreenLauncher) {
  show();
  grid->handleTopSpacerTap();
  EXPECT_EQ(calls, QStringList{QStringLiteral("hide")});
  EXPECT_TRUE(logged.contains(QStringLiteral("Grid top spacer tapped \u2192 closing window")));
  calls.clear();
  settings->setCompactMode(true);
  grid->handleTopSpacerTap();
  EXPECT_TRUE(calls.isEmpty());
}

// A page of one row still has the zones of its empty rows below (row gaps show where the rows stand
// far enough apart): each takes a click at its middle.
TEST_F(PagedGridViewTest, TheZonesOfAPagesEmptyRowsTakeClicks) {
  // The wide row distance opens gaps between the rows, so that the page has zones for its row gaps
  // as well as for its empty cells.
  settings->setNormalModeRowsDistancePercent(200);
  show({7});
  window->contentView()->layoutSubtreeIfNeeded();
  GridPageTilesView* page = grid->pageTilesView(0);
  ASSERT_NE(page, nullptr);
  kit::View& zones = *page->tapZoneLayer();
  int below = 0;
  for (const GridTaps::TapZone& zone : page->zones()) {
    // Zones starting above the bottom of the laid-out grid belong to the filled row or lie beside
    // it and are skipped. What remains are the zones of the empty rows, which reach below the
    // layer that holds the tiles.
    if (zone.rect.top() < page->gridLayerSize().height()) continue;
    ++below;
    // Zone rectangles are in the tap layer's coordinates, so the middle is converted to the
    // window's before the hit test. The test starts at the content view, so a view lying over the
    // zone would make it fail.
    const QPointF middle = zones.convertPointTo(zone.rect.center(), nullptr);
    EXPECT_NE(dynamic_cast<ClearTapView*>(window->contentView()->hitTest(middle)), nullptr)
        << zone.logLine.toStdString();
  }
  // Without this count the loop could skip every zone and the test would pass having checked
  // nothing.
  EXPECT_GT(below, 0) << "the empty rows have zones";
}

TEST_F(PagedGridViewTest, CompactSafeZonesAndWindowEdgesIgnoreClicks) {
  settings->setCompactMode(true);
  show();
  grid->handleBackgroundTap(QPointF(300, 50));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(printed, QStringList{QStringLiteral("Tap ignored - in safe zone at: (300.0, 50.0)")});

  // The close runs inside the mouse-up: one 10 points inside the window's right edge is an edge
  // click and keeps the window; one well inside it closes.
  struct Case {
    const char* name;
    QPointF at;
    bool closes;
  };
  const Case cases[] = {
      {"10 points inside the right edge", QPointF(1430, 500), false},
      {"10 points inside the left edge", QPointF(10, 500), false},
      {"10 points above the bottom edge", QPointF(700, 890), false},
      {"inside the window", QPointF(700, 500), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    kit::Event up = kit::Event::mouse(kit::EventType::leftMouseUp, c.at);
    up.window = window.get();
    // A local monitor runs while the application is dispatching the event, so the edge check and
    // the close both happen during the mouse-up whose position they depend on. Returning the event
    // lets it travel on as usual.
    const auto monitor = backend.application().addLocalMonitor(kit::EventMasks::leftMouseUp, [&](const kit::Event& e) {
      EXPECT_EQ(grid->isCompactEdgeClick(), !c.closes);
      grid->closeWindowFromBackground();
      return std::optional<kit::Event>(e);
    });
    backend.application().sendEvent(up);
    // The monitor is removed in each round because it refers to this round's case. Left in place,
    // it would run again on the next click and check it against the wrong expectation.
    backend.application().removeMonitor(monitor);
    EXPECT_EQ(calls.contains(QStringLiteral("hide")), c.closes) << calls.join('|').toStdString();
  }
}

TEST_F(PagedGridViewTest, ShadowsRasteriseOnTheCentrePageAndItsNeighbours) {
  show({35, 35, 35, 35, 35});
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  // From page 0 of five, the fast style rasterises pages 0 and 1 and, round the end, page 4. The
  // standard style below does so for every one of the five pages.
  const QList<bool> fast{grid->rasterizesShadows(0), grid->rasterizesShadows(1), grid->rasterizesShadows(2),
                         grid->rasterizesShadows(3), grid->rasterizesShadows(4)};
  EXPECT_EQ(fast, (QList<bool>{true, true, false, false, true}));
  settings->setPageSwitchingStyle(PageSwitchingStyle::standard);
  for (int p = 0; p < 5; ++p) EXPECT_TRUE(grid->rasterizesShadows(p));
  settings->setPageSwitchingStyle(PageSwitchingStyle::smooth);
  // With no pages at all, page 0 still counts as the centre page, so the question has an answer
  // before the catalogue is filled.
  catalogue->setPages({});
  EXPECT_TRUE(grid->rasterizesShadows(0));
}

TEST_F(PagedGridViewTest, EntranceEffectsFollowTheStyleSearchAndFolder) {
  show();
  QList<double> slides, zooms;
  // Records both effect values whenever the effects report a change, so the lists show the
  // sequence of values set, not the frames in between.
  grid->mainGridEffects().observe([&] {
    slides << grid->mainGridEffects().launchSlideYOffset();
    zooms << grid->mainGridEffects().launchZoomScale();
  });
  settings->setLaunchAnimationStyle(LaunchAnimationStyle::buildUp);
  // A search in progress suppresses the entrance, so the notification changes nothing. Once the
  // text is cleared, the same notification starts it.
  grid->mutableState().searchText = QStringLiteral("a");
  backend.notificationCenter().post(GridNotification::triggerLaunchAnimation);
  EXPECT_TRUE(slides.isEmpty());
  grid->mutableState().searchText.clear();

  backend.notificationCenter().post(GridNotification::triggerLaunchAnimation);
  // From rest the build-up first places the tiles 36 points down and then sets 0, which is the
  // animated step. The model value is thus already 0 while the layer's transform animation still
  // has 0.18 s to run.
  EXPECT_EQ(slides, (QList<double>{36, 0}));
  const auto* current = tilesOf(0);
  const kit::Animation* slide = current->content()->layer()->animation(QStringLiteral("transform"));
  ASSERT_NE(slide, nullptr) << "the current page's tiles slide up";
  EXPECT_DOUBLE_EQ(slide->duration, 0.18);

  slides.clear();
  // Setting the offset by hand also reaches the observer, so the list is cleared again afterwards.
  // The run that follows starts from the 50 it finds and does not go back to 36.
  kit::Transaction::withoutActions([&] { grid->mainGridEffects().setLaunchSlideYOffset(50); });
  slides.clear();
  grid->runLaunchAnimation();
  EXPECT_EQ(slides, (QList<double>{0})) << "50 is kept, then animates to 0";

  Folder folder;
  folder.id = QUuid::createUuid();
  catalogue->setCurrentlyOpenFolder(folder);
  slides.clear();
  grid->runLaunchAnimation();
  EXPECT_TRUE(slides.isEmpty()) << "no build-up under an open folder";
  // The open folder stops the build-up but not the growing style, which still goes from 0.9 to
  // full size.
  settings->setLaunchAnimationStyle(LaunchAnimationStyle::growing);
  zooms.clear();
  grid->runLaunchAnimation();
  EXPECT_EQ(zooms, (QList<double>{0.9, 1.0}));
}

TEST_F(PagedGridViewTest, TileInputsFollowSelectionAndTheCurrentPage) {
  show();
  const LayoutInfo L = grid->mainGridLayout(QSizeF(1440, 900));
  // The selected index counts on through all pages: 37 less the 35 tiles of page 0 is index 2 on
  // page 1.
  grid->mutableState().selectedAppIndex = 37;  // page 1, index 2
  PagedGridView::TileRequest r = grid->pageCellRequest(2, catalogue->pages()[1][2], 1, L);
  EXPECT_TRUE(r.isSelected);
  EXPECT_FALSE(r.launchZoom) << "not the current page";
  // When the selection belongs to the search results, the same number refers to a result, so no
  // page tile may show as selected because of it.
  grid->mutableState().selectionBelongsToSearch = true;
  EXPECT_FALSE(grid->pageCellRequest(2, catalogue->pages()[1][2], 1, L).isSelected);
  // A tile on the current page gets a pointer to the grid's own effects object, and tiles on other
  // pages get null, so the zoom reaches just the page in view.
  EXPECT_EQ(grid->pageCellRequest(0, catalogue->pages()[0][0], 0, L).launchZoom, &grid->mainGridEffects());
}

TEST_F(PagedGridViewTest, ContentAppsDropEmptyTilesAndKeepDuplicates) {
  AppInfo a = tile(QStringLiteral("Beta"));
  AppInfo b = tile(QStringLiteral("alpha 10"));
  // The duplicate has the same name and path but a new id, so it is a tile in its own right and
  // must appear twice in both layouts.
  AppInfo dup = b;
  dup.id = QUuid::createUuid();
  AppInfo empty = tile(QStringLiteral(""), QStringLiteral("empty_icon_1"));
  empty.isEmptyIcon = true;
  AppInfo c = tile(QStringLiteral("Alpha 9"));
  catalogue->setPages({{a, empty, b}, {dup, empty, c}});
  PagedGridView view(*settings, *catalogue, recordingServices());
  auto names = [](const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& x : apps) out << x.name;
    return out;
  };
  EXPECT_EQ(names(view.contentApps(std::nullopt)),
            (QStringList{QStringLiteral("Beta"), QStringLiteral("alpha 10"), QStringLiteral("alpha 10"),
                         QStringLiteral("Alpha 9")}));
  // The sorted list ignores case and compares digits as numbers: "Alpha 9" comes before "alpha 10"
  // because 9 is less than 10, although the character 1 sorts before 9. The page layout above
  // keeps the catalogue's order.
  settings->setLauncherContentLayout(LauncherContentLayout::listAZ);
  EXPECT_EQ(names(view.contentApps(std::nullopt)),
            (QStringList{QStringLiteral("Alpha 9"), QStringLiteral("alpha 10"), QStringLiteral("alpha 10"),
                         QStringLiteral("Beta")}));
}

TEST_F(PagedGridViewTest, LaunchesClosingFirstAndTellsTheUserApplicationsFolderByWholeComponents) {
  show();
  // As plain text this path begins with "/home/u/Applications", yet its folder is "Applications
  // Old". A prefix comparison would take it for the user's folder; comparing whole components does
  // not.
  grid->launchApp(tile(QStringLiteral("X"), QStringLiteral("/home/u/Applications Old/X.app")));
  EXPECT_TRUE(printed.contains(QStringLiteral("App is not from user Applications folder, using regular URL")));
  // The order is part of the check: the launcher closes and the app visibility is applied before
  // the launch is requested.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("closeAfterAppLaunch"), QStringLiteral("applyAppVisibility"),
                                QStringLiteral("launch /home/u/Applications Old/X.app recorded")}));

  printed.clear();
  grid->launchApp(tile(QStringLiteral("Y"), QStringLiteral("/home/u/Applications/Tools/Y.app")));
  EXPECT_TRUE(printed.contains(QStringLiteral("App is from user Applications folder, using security-scoped access")));
  // Guards the first() and last() calls below, which need a list that is not empty.
  ASSERT_FALSE(printed.isEmpty());
  EXPECT_EQ(printed.first(), QStringLiteral("Attempting to launch app: Y at path: /home/u/Applications/Tools/Y.app"));
  EXPECT_EQ(printed.last(), QStringLiteral("Successfully initiating launch: Y"));

  EXPECT_TRUE(grid->isInUserApplicationsFolder(QStringLiteral("/home/u/Applications/Y.app")));
  EXPECT_FALSE(grid->isInUserApplicationsFolder(QStringLiteral("/home/u/ApplicationsX/Y.app")));
  EXPECT_FALSE(grid->isInUserApplicationsFolder(QStringLiteral("/Users/u/Applications/Y.app")));
  // The folder itself does not count as being inside itself; a path needs at least one more
  // component after it.
  EXPECT_FALSE(grid->isInUserApplicationsFolder(QStringLiteral("/home/u/Applications")));
}

// A folder tile opens its folder; one whose id is no UUID or names no folder any more goes
// through the download check and is launched like any tile.
TEST_F(PagedGridViewTest, AFolderTileOpensItsFolderAndOneWithoutAFolderLaunchesLikeAnyTile) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  catalogue->setFolders({folder});
  show();
  QStringList checked;
  // Returning false says the tile was not a download to pause or resume, so the activation goes on
  // to the launch. The list shows which paths got as far as this check.
  grid->services().togglePauseResume = [&checked](const AppInfo& app) {
    checked << app.path;
    return false;
  };
  // A well-formed id that no folder in the catalogue has, beside the malformed one, so both ways
  // of failing to find a folder are covered.
  const QString gone = QStringLiteral("folder_") + uuidString(QUuid::createUuid());
  for (const QString& path : {QStringLiteral("folder_not-a-uuid"), gone}) {
    SCOPED_TRACE(path.toStdString());
    calls.clear();
    checked.clear();
    grid->activateSelectedTile(tile(QStringLiteral("Odd"), path));
    EXPECT_EQ(checked, QStringList{path});
    EXPECT_EQ(calls, (QStringList{QStringLiteral("closeAfterAppLaunch"), QStringLiteral("applyAppVisibility"),
                                  QStringLiteral("launch ") + path + QStringLiteral(" recorded")}));
    EXPECT_FALSE(grid->state().showingFolderView);
  }

  calls.clear();
  checked.clear();
  grid->activateSelectedTile(tile(QStringLiteral("Work"), QStringLiteral("folder_") + uuidString(folder.id)));
  EXPECT_TRUE(grid->state().showingFolderView);
  ASSERT_TRUE(catalogue->currentlyOpenFolder());
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id);
  EXPECT_TRUE(calls.isEmpty()) << calls.join('|').toStdString();
  // A tile whose folder exists is settled before the download check, so neither that check nor a
  // launch sees it.
  EXPECT_TRUE(checked.isEmpty());
}

TEST_F(PagedGridViewTest, ShowFolderOpensAndCloseFolderCloses) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  catalogue->setFolders({folder});
  show();
  // The folder id travels as text here and showFolder accepts it. Preparing a folder is stricter
  // and ignores a text id, as the preparation test shows.
  backend.notificationCenter().post(GridNotification::showFolder, {},
                                    {{GridUserInfoKey::folderId, uuidString(folder.id)}});
  EXPECT_TRUE(grid->state().showingFolderView);
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id);
  EXPECT_EQ(settings->lastSelectedFolderID(), uuidString(folder.id));
  EXPECT_TRUE(settings->wasInFolderView);
  EXPECT_EQ(printed.first(), QStringLiteral("=== FOLDER OPENING ==="));
  EXPECT_EQ(printed.at(1), QStringLiteral("Keyboard navigation active: false"));

  backend.notificationCenter().post(GridNotification::closeFolder);
  EXPECT_FALSE(grid->state().showingFolderView);
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  EXPECT_FALSE(settings->lastSelectedFolderID());
  // Reads the stored value and not the settings object, so it shows that closing the folder also
  // updates what is kept in the defaults.
  EXPECT_FALSE(backend.standardUserDefaults().boolValue(QStringLiteral("wasInFolderView")));
}

TEST_F(PagedGridViewTest, TypingSwapsPagesAndResultsAndClicksBetweenResultsClose) {
  show();
  const QList<AppInfo> results = catalogue->pages()[0].mid(0, 3);
  // Gives the same three apps for any text that is not empty. The apps are captured by value, so
  // later changes to the pages do not alter the results.
  grid->services().searchResults = [results](const QString& q) { return q.isEmpty() ? QList<AppInfo>() : results; };
  grid->setSearchText(QStringLiteral("a"));
  EXPECT_TRUE(grid->state().searchToggleSwap);
  ASSERT_TRUE(grid->searchResultsView());
  EXPECT_TRUE(grid->pageArea()->isHidden());
  EXPECT_EQ(grid->searchResultsView()->subviews().size(), 3u);
  // The swap flag marks the change between pages and results and falls once the pending work has
  // run. The page area is hidden already before that.
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(grid->state().searchToggleSwap);

  const LayoutInfo L = grid->layoutInfo(false, 1440, 900);
  const double top = grid->gridTopOffset(900, L);
  // Three percent of the height upwards, -27 points at 900. The same shift goes into the expected
  // frames and into the handler, as otherwise the click points would miss the tiles.
  const double shift = -0.03 * 900;
  const QList<QRectF> frames = GridTaps::searchResultTileFrames(3, 7, true, 1440, L, top, shift);
  grid->handleSearchResultsClick(tap(frames[1].center()), 3, 1440, L, top, shift, true);
  EXPECT_TRUE(calls.isEmpty()) << "a click on a result";
  grid->handleSearchResultsClick(tap(frames[1].center(), QPointF(5, 0)), 3, 1440, L, top, shift, true);
  EXPECT_TRUE(calls.isEmpty()) << "a drag";
  // The x lies in the middle of the gap between the first two results and the y is 200 points
  // further down, so the point is on no result and the click closes.
  grid->handleSearchResultsClick(tap(QPointF(frames[0].right() + L.columnSpacing / 2, frames[0].center().y() + 200)), 3,
                                 1440, L, top, shift, true);
  EXPECT_EQ(calls, QStringList{QStringLiteral("hide")});

  grid->setSearchText(QString());
  EXPECT_FALSE(grid->searchResultsView());
  EXPECT_FALSE(grid->pageArea()->isHidden());
}

TEST_F(PagedGridViewTest, APreparedClassicFolderOpensOnItsClickAndExpiresWithoutIt) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  catalogue->setFolders({folder});
  settings->setLaunchpadStyleFolderAnimation(false);
  show();
  int released = 0;
  const auto token = backend.notificationCenter().addObserver(GridNotification::classicFolderOpenReleased,
                                                              [&](const kit::Notification&) { ++released; });
  // The id is passed as a QUuid, the form that preparing requires; showFolder takes it as well as
  // text.
  const QVariantMap info{{GridUserInfoKey::folderId, folder.id}};
  backend.notificationCenter().post(GridNotification::prepareFolder, {}, info);
  EXPECT_EQ(grid->state().preparedFolderId, folder.id);
  EXPECT_TRUE(grid->state().showingFolderView);
  EXPECT_TRUE(ClassicFolderOpenHold::shared().isHeld);

  // The click uses the preparation up: the hold is released, one notification is sent and the
  // prepared id is cleared. The folder itself becomes current only on a later turn.
  backend.notificationCenter().post(GridNotification::showFolder, {}, info);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(ClassicFolderOpenHold::shared().isHeld);
  EXPECT_FALSE(grid->state().preparedFolderId);
  EXPECT_FALSE(catalogue->currentlyOpenFolder()) << "presented on the next turn";
  // 1.5 s goes past the one-second expiry of an unclicked preparation, so this would reveal an
  // expiry that still closed a folder opened in the meantime.
  backend.virtualClock().advance(1.5);
  EXPECT_EQ(catalogue->currentlyOpenFolder()->id, folder.id);
  EXPECT_TRUE(grid->state().showingFolderView) << "the expiry found nothing to clear";

  backend.notificationCenter().post(GridNotification::closeFolder);
  // The same preparation without a click. After one second the prepared id, the folder view and
  // the hold must all be gone, or the grid would stay stuck under a folder that never opens.
  backend.notificationCenter().post(GridNotification::prepareFolder, {}, info);
  EXPECT_TRUE(grid->state().preparedFolderId);
  backend.virtualClock().advance(1.0);
  EXPECT_FALSE(grid->state().preparedFolderId);
  EXPECT_FALSE(grid->state().showingFolderView);
  EXPECT_FALSE(ClassicFolderOpenHold::shared().isHeld);
  backend.notificationCenter().removeObserver(token);
}

TEST_F(PagedGridViewTest, FolderPreparationKeepsItsGuardsAndExpiries) {
  Folder a, b;
  a.id = QUuid::createUuid();
  b.id = QUuid::createUuid();
  catalogue->setFolders({a, b});
  settings->setCompactMode(false);
  settings->setLaunchpadStyleFolderAnimation(true);
  // The frames live in a shared registry, so they are cleared at the end of the test to keep them
  // from reaching later ones.
  FolderTileFrames::shared().frames[a.id] = QRectF(100, 100, 90, 90);
  FolderTileFrames::shared().frames[b.id] = QRectF(300, 100, 90, 90);
  show();
  // With the launchpad style, a press prepares a folder only where the layered zoom is available,
  // so it is switched on for the whole test.
  grid->services().layerZoomAvailable = [] { return true; };
  auto post = [this](const QString& name, const QVariantMap& info) {
    backend.notificationCenter().post(name, {}, info);
  };
  const QString prepare = GridNotification::prepareFolder, cancel = GridNotification::cancelPreparedFolder;
  const QVariantMap pressA{{GridUserInfoKey::folderId, a.id}};
  const QVariantMap hoverA{{GridUserInfoKey::folderId, a.id}, {GridUserInfoKey::hover, true}};

  struct Case {
    const char* what;
    QVariantMap info;
  };
  // Each of these must be ignored: an id given as text even though the folder exists, a proper id
  // that no folder has, and a missing id.
  for (const Case& c : {Case{"text id", {{GridUserInfoKey::folderId, a.id.toString()}}},
                        Case{"unknown id", {{GridUserInfoKey::folderId, QUuid::createUuid()}}},
                        Case{"no id", {}}}) {
    post(prepare, c.info);
    EXPECT_FALSE(grid->state().preparedFolderId) << c.what;
  }
  grid->setSearchText(QStringLiteral("ma"));
  post(prepare, pressA);
  EXPECT_FALSE(grid->state().preparedFolderId) << "while searching";
  grid->setSearchText(QString());

  // A hover preparation lasts; the press on the same folder turns it into a click's, which expires.
  post(prepare, hoverA);
  EXPECT_TRUE(grid->state().preparedByHover);
  backend.virtualClock().advance(2);
  ASSERT_EQ(grid->state().preparedFolderId, a.id);
  post(prepare, QVariantMap{{GridUserInfoKey::folderId, b.id}});
  EXPECT_EQ(grid->state().preparedFolderId, a.id) << "a press on another folder changes nothing";
  post(prepare, pressA);
  EXPECT_FALSE(grid->state().preparedByHover);
  post(cancel, QVariantMap{{GridUserInfoKey::hover, true}});
  EXPECT_EQ(grid->state().preparedFolderId, a.id) << "the hover's withdrawal leaves a press alone";
  // The two steps bracket the expiry: still prepared at 0.99 s after the press, gone at 1.01 s.
  // The time counts from the press, as the two seconds spent hovering used up none of it.
  backend.virtualClock().advance(0.99);
  EXPECT_EQ(grid->state().preparedFolderId, a.id);
  backend.virtualClock().advance(0.02);
  EXPECT_FALSE(grid->state().preparedFolderId);

  // A cancel without a usable "hover" clears whatever is prepared.
  post(prepare, hoverA);
  // The text "true" is not a boolean, so the cancel is treated as a general one and clears even a
  // preparation made by hovering.
  post(cancel, QVariantMap{{GridUserInfoKey::hover, QStringLiteral("true")}});
  EXPECT_FALSE(grid->state().preparedFolderId);

  // A released press clears after 0.25 s, or 0.45 s while a classic open is held.
  for (const bool classic : {false, true}) {
    settings->setLaunchpadStyleFolderAnimation(!classic);
    post(prepare, hoverA);
    // Only the classic round tests anything here, since the expression is false from the start in
    // the other. In that other round the hover does prepare, and the press below takes it over.
    EXPECT_FALSE(classic && grid->state().preparedFolderId) << "classic folders are not prepared by hovering";
    post(prepare, pressA);
    ASSERT_EQ(grid->state().preparedFolderId, a.id) << classic;
    // The source frame is the place a zoom starts from, so it is recorded for the launchpad style
    // and stays empty for the classic one.
    EXPECT_EQ(grid->state().folderSourceFrame.has_value(), !classic);
    post(GridNotification::iconPressReleased, {});
    // Each expiry is approached to 0.01 s before and then passed by 0.01 s, so 0.24 and 0.26 s, or
    // 0.44 and 0.46 s. Both are well under the one second of an unreleased press, so the release
    // is what shortens the wait.
    const double expiry = classic ? 0.45 : 0.25;
    backend.virtualClock().advance(expiry - 0.01);
    EXPECT_TRUE(grid->state().preparedFolderId) << classic;
    backend.virtualClock().advance(0.02);
    EXPECT_FALSE(grid->state().preparedFolderId) << classic;
  }

  settings->setCompactMode(true);
  post(prepare, hoverA);
  post(prepare, pressA);
  EXPECT_FALSE(grid->state().preparedFolderId) << "compact mode";
  FolderTileFrames::shared().frames.clear();
}

TEST_F(PagedGridViewTest, ASwitchOfPresentationCarriesTheFolderPage) {
  show();
  FolderPageCarry& carry = FolderPageCarry::shared();
  // The carry is shared state, so it is put back to its defaults before, between and after the
  // checks. By default it counts as taken, meaning that no page is waiting.
  carry = {};
  catalogue->currentFolderPage = 2;
  const bool compact = settings->compactMode();
  settings->setCompactMode(compact);  // assigned, not switched
  EXPECT_TRUE(carry.carriedFolderPageTaken);
  // A real change of mode stores the current folder page and marks it as not yet taken. Switching
  // back below does the same, so the carry works in both directions.
  settings->setCompactMode(!compact);
  EXPECT_EQ(carry.carriedFolderPage, 2);
  EXPECT_FALSE(carry.carriedFolderPageTaken);
  carry = {};
  catalogue->currentFolderPage = 1;
  settings->setCompactMode(compact);
  EXPECT_EQ(carry.carriedFolderPage, 1);
  EXPECT_FALSE(carry.carriedFolderPageTaken);
  carry = {};
}

TEST_F(PagedGridViewTest, ALaunchpadStyleFolderFadesTheGridUnlessTheLayeredZoomOpensIt) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  catalogue->setFolders({folder});
  settings->setCompactMode(false);
  settings->setLaunchpadStyleFolderAnimation(true);
  FolderTileFrames::shared().frames[folder.id] = QRectF(100, 100, 90, 90);
  for (bool layerZoom : {false, true}) {
    SCOPED_TRACE(layerZoom);
    show();
    std::optional<FolderOverlayRequest> asked;
    grid->services().makeFolderOverlay = [&asked](const FolderOverlayRequest& r) {
      asked = r;
      return std::make_shared<kit::View>();
    };
    grid->services().layerZoomAvailable = [layerZoom] { return layerZoom; };
    const QVariantMap info{{GridUserInfoKey::folderId, folder.id}};

    // A press holds an open back only for the layered zoom.
    backend.notificationCenter().post(GridNotification::prepareFolder, {}, info);
    EXPECT_EQ(grid->state().preparedFolderId.has_value(), layerZoom);
    backend.notificationCenter().post(GridNotification::cancelPreparedFolder);

    backend.notificationCenter().post(GridNotification::showFolder, {}, info);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->usesLayerZoom, layerZoom);
    EXPECT_EQ(asked->sourceFrame, QRectF(100, 100, 90, 90));
    // The layered zoom shrinks the grid to 0.955 of its size, which gives an amount of 1 - 0.955 =
    // 0.045. Without it the amount is 0 and the grid fades out instead.
    EXPECT_EQ(asked->gridZoomAmount, layerZoom ? 1 - 0.955 : 0.0);
    EXPECT_EQ(grid->pageArea()->layer()->opacity(), layerZoom ? 1.0 : 0.0);
    backend.virtualClock().advance(0.3);
    EXPECT_EQ(grid->pageArea()->layer()->presentation().opacity, layerZoom ? 1.0 : 0.0);

    // The grid becomes opaque again when the closing animation starts, not when it ends, so it is
    // already visible behind the shrinking folder. onClose then ends the folder view.
    backend.notificationCenter().post(GridNotification::folderCloseAnimationStarted);
    EXPECT_EQ(grid->pageArea()->layer()->opacity(), 1.0);
    asked->onClose();
    EXPECT_FALSE(grid->state().showingFolderView);
    window->close();
    window.reset();
  }
  FolderTileFrames::shared().frames.clear();
}

TEST_F(PagedGridViewTest, ClosingAFolderReturnsToTheFirstPageOnlyInCompactMode) {
  show();
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact);
    settings->setCompactMode(compact);
    // The default pages are three, so index 2 is the last one and differs from the first page,
    // which makes a return to page 0 visible.
    catalogue->pageState().setCurrentPage(2);
    backend.notificationCenter().post(GridNotification::closeFolder, {},
                                      {{GridUserInfoKey::returnToFirstPage, true}});
    EXPECT_EQ(catalogue->pageState().currentPage(), compact ? 0 : 2);
  }
}

TEST_F(PagedGridViewTest, CompactFolderBandFramesAndScope) {
  settings->setCompactMode(true);
  show();
  Folder folder;
  folder.id = QUuid::createUuid();
  EXPECT_FALSE(grid->compactFolderSelectionScope());
  grid->mutableState().showingFolderView = true;
  grid->mutableState().selectedFolder = folder;
  EXPECT_EQ(grid->compactFolderSelectionScope(), folder.id);
  // While a drag preview has a provisional page, the folder gives no selection scope, even though
  // it is still open and selected.
  grid->folderDragPreviewHasProvisionalPage = [] { return true; };
  EXPECT_FALSE(grid->compactFolderSelectionScope());

  QList<AppInfo> page = pagesOf({9}).first();
  // The second of nine tiles is empty, and with empty icons hidden it gets no frame, which leaves
  // eight.
  page[1].isEmptyIcon = true;
  settings->setShowEmptyIcons(false);
  const QSizeF geometry(700, 500);
  const LayoutInfo L = grid->layoutInfo(true, 700, 500);
  const FolderLayoutInfo F = grid->folderLayoutInfo(geometry);
  const auto frames = grid->compactFolderTileFrames(QPointF(10, 20), geometry, {page}, L);
  ASSERT_EQ(frames.size(), 8);
  EXPECT_EQ(frames[1].first, page[2].id) << "the empty tile has no frame; the next keeps its slot";
  // Because the empty tile keeps its slot, frame 6 belongs to page[7], which sits in the second
  // row, one row step below frame 0. The y difference is therefore one row height plus one
  // spacing.
  EXPECT_NEAR(frames[6].second.y() - frames[0].second.y(), F.spacing + F.rowHeight, 1e-9);
  // The current folder page is 3 but just one page is passed in, so the result is an empty list
  // and not an access past the end.
  grid->mutableState().folderCurrentPage = 3;
  EXPECT_TRUE(grid->compactFolderTileFrames(QPointF(), geometry, {page}, L).isEmpty());
}

}  // namespace
