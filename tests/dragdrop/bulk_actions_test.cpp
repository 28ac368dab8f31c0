// The bulk menu of a multi-selection and its commands: which rows a selection gets, page moves
// with their departure timeline, moves into folders, hiding and the Trash.

#include "selection_fixture.h"

#include "dragdrop/bulk_actions.h"
#include "grid/menu_description.h"
#include "kit/alert.h"
#include "kit/menu.h"
#include "kit/notification_center.h"
#include "kit/window_server_testing.h"

namespace selection_test {
namespace {

using Scope = AppMultiSelection::Scope;

// The tests build a grid, select tiles by id or by command-click, run one bulk command and then
// read the result from the catalogue, the layout store, the folders or the shown alerts. Several
// commands work in two stages: the selection's ids first become the departing ids, and the grid,
// the folders or the hidden set change only once the departure time is over. The tests step
// through that time with advance(), so a check placed before a step and one placed after it cover
// different stages. Settings and tiles have to be in place before the selection is made.
class BulkActionsTest : public SelectionTest {
 protected:
  QStringList menuLines(const QList<TileMenuFolderChoice>& destinations, bool pageMoves = true) {
    return describeMenu(*selection->makeBulkMenu(destinations, pageMoves));
  }
  // The tile gets an id of its own; the link to the folder is the path, "folder_" followed by the
  // folder's id. Selecting the tile therefore uses tile.id, while menu destinations use folder.id.
  AppInfo folderTile(const Folder& folder) {
    AppInfo tile;
    tile.id = QUuid::createUuid();
    tile.name = folder.name;
    tile.path = QStringLiteral("folder_") + uuidString(folder.id);
    return tile;
  }
  QList<AppInfo> pageApps(int page) { return catalogue->appsOnPage(page); }
};

TEST_F(BulkActionsTest, TheMenuOffersWhatTheSelectionAllows) {
  settings->setShowMoreOptionsInContextMenus(true);
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "Safari", "Mail"});
  const Folder work = addFolder("Work", {"W"});
  const AppInfo workTile = folderTile(work);
  const AppInfo empty1 = makeEmpty(), empty2 = makeEmpty();
  catalogue->setApps(apps + QList<AppInfo>{workTile, empty1, empty2});
  const QList<TileMenuFolderChoice> destinations{{work.id, QStringLiteral("Work")}};
  // Rows of a submenu are indented by two spaces, "-" is a separator, and parentheses enclose a
  // row that is disabled.
  const QStringList folderSubmenu{"  New folder", "  -", "  Work"};

  struct Case {
    const char* what;
    QList<AppInfo> selected;
    bool moreOptions;
    bool pageMoves;
    QStringList expected;
  };
  // Counts differ from row to row. Two apps and a folder tile give 3 for the page moves but
  // disable the folder, hide and delete rows, which then carry no count. Two apps and an empty
  // tile give 2 for those rows and 1 for the empty icons. Safari and Mail can be hidden but not
  // deleted, hence Delete Apps (0).
  const Case cases[] = {
      {"two empty tiles", {empty1, empty2}, true, true, {"Remove Empty Icons (2)"}},
      {"three apps and a folder tile",
       {apps[0], apps[1], workTile},
       true,
       true,
       QStringList{"Move to Next Page (3)", "(Move to Previous Page (3))", "-", "(Add to Folder)"} + folderSubmenu +
           QStringList{"-", "(Show in Finder)", "(Get Info)", "(Quick Look)", "-", "(Hide Selected Apps)",
                       "(Delete Apps)"}},
      {"system apps only",
       {apps[3], apps[4]},
       false,
       true,
       QStringList{"Move to Next Page (2)", "(Move to Previous Page (2))", "-", "Add to Folder (2)"} + folderSubmenu +
           QStringList{"-", "Hide Selected Apps (2)", "(Delete Apps (0))"}},
      {"apps and an empty tile in the list, without page moves",
       {apps[0], apps[1], empty1},
       false,
       false,
       QStringList{"Add to Folder (2)"} + folderSubmenu +
           QStringList{"-", "Hide Selected Apps (2)", "Delete Apps (2)", "-", "Remove Empty Icons (1)"}},
  };
  for (const Case& c : cases) {
    // The setting decides whether the Finder, info and Quick Look rows appear, so it is set again
    // for each case before the menu is built.
    settings->setShowMoreOptionsInContextMenus(c.moreOptions);
    selection->clearSelection();
    selection->setSelectedIds(ids(c.selected));
    EXPECT_EQ(menuLines(destinations, c.pageMoves), c.expected) << c.what;
  }
  selection->clearSelection();
  EXPECT_TRUE(menuLines(destinations).isEmpty()) << "an empty selection, an empty menu";
}

TEST_F(BulkActionsTest, AFolderSelectionCanLeaveTheFolderOrMoveToAnother) {
  settings->setShowMoreOptionsInContextMenus(false);
  setGrid({"A"});
  const Folder work = addFolder("Work", {"W1", "W2", "W3"});
  const Folder games = addFolder("Games", {"G"});
  // The scope says that the app is selected inside the folder, not on the grid. That brings the
  // Remove from Folder row and turns "Add to Folder" into "Move to Folder". W2 stays unselected,
  // so the counts are 2 although the folder holds 3.
  commandClick(work.apps[0], Scope::folder(work.id));
  commandClick(work.apps[2], Scope::folder(work.id));
  EXPECT_EQ(menuLines({{games.id, QStringLiteral("Games")}}),
            (QStringList{"Remove from Folder (2)", "Move to Folder (2)", "  New folder", "  -", "  Games", "-",
                         "Move to Next Page (2)", "(Move to Previous Page (2))", "-", "Hide Selected Apps (2)",
                         "Delete Apps (2)"}));
}

TEST_F(BulkActionsTest, ACountGoesBeforeATrailingEllipsis) {
  EXPECT_EQ(bulkMenuTitle("Move to Next Page", 3), "Move to Next Page (3)");
  // The ellipsis is the single character U+2026, and the count is inserted in front of it.
  EXPECT_EQ(bulkMenuTitle("Share\u2026", 12), "Share (12)\u2026");
}

TEST_F(BulkActionsTest, MoveToNextPageTakesTheSelectionOnePageOn) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D"});
  commandClick(apps[0]);
  commandClick(apps[2]);
  commandClick(apps[3]);
  // The layout is read straight after this call, with no advance(). B stays alone on the first
  // page, and A, C and D go to a second one.
  selection->moveSelectionToAdjacentPage(true);
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  const GridPageLayout layout = store->mainLayout();
  ASSERT_EQ(layout.pages.size(), 2);
  EXPECT_EQ(layout.pages[0].size(), 1);
  EXPECT_EQ(layout.pages[1].size(), 3) << "the three selected tiles";
}

TEST_F(BulkActionsTest, MovingAWholePageBackDepartsSwitchesPagesThenPlacesTheTiles) {
  QStringList names;
  // The names run from App00 to App37. With 35 tiles to a page, 38 tiles leave 3 on the second
  // page.
  for (int i = 0; i < 38; ++i) names << QStringLiteral("App%1").arg(i, 2, 10, QLatin1Char('0'));
  setGrid(names);
  store->mainLayout();
  const QList<AppInfo> lastPage = pageApps(1);
  ASSERT_EQ(lastPage.size(), 3);
  catalogue->pageState().setCurrentPage(1);
  // Index 35 is the first tile of the second page. Its key is taken before the move so that the
  // same tile can be looked up afterwards.
  const QString firstKey = tileKeys(catalogue->apps()).at(35);
  for (const AppInfo& app : lastPage) commandClick(app);
  ASSERT_TRUE(selection->canMoveSelectionToPreviousPage());
  QList<int> switches;
  // The callback writes to a local list, so the observer has to be removed before the test
  // returns; the notification centre belongs to the fixture and lives longer.
  const auto token = backend.notificationCenter().addObserver(
      QStringLiteral("MainPageSwitch"), [&](const kit::Notification& n) { switches << n.object.toInt(); });

  selection->moveSelectionToAdjacentPage(false);
  EXPECT_EQ(selection->departingIds(), ids(lastPage)) << "the tiles leave first";
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  // At 0.12 seconds the page has turned to 0, but the layout still has its second page and the
  // tiles still count as departing.
  advance(0.12);
  EXPECT_EQ(switches, QList<int>{0});
  EXPECT_EQ(store->mainLayout().pages.size(), 2) << "not placed before the page has turned";
  EXPECT_EQ(selection->departingIds(), ids(lastPage));
  // A generous step: by 0.62 seconds in all, the tiles have been placed and the departure has
  // ended. The exact moment of either is not pinned down here.
  advance(0.5);
  const std::optional<GridPosition> placed = store->mainLayout().position(firstKey);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->page, 0);
  EXPECT_TRUE(selection->departingIds().isEmpty()) << "they grow back where they now are";
  backend.notificationCenter().removeObserver(token);
}

TEST_F(BulkActionsTest, HidingWaitsForTheDeparture) {
  struct Case {
    bool compact;
    double delay;
  };
  // The departure takes 0.17 seconds normally and 0.12 in compact mode. Stopping 0.01 short and
  // then adding it shows that hiding happens at that moment and not earlier.
  for (const Case c : {Case{false, 0.17}, Case{true, 0.12}}) {
    settings->setCompactMode(c.compact);
    // Paths hidden in the first round would otherwise make the second round's check for an empty
    // set fail.
    catalogue->setHiddenApps({});
    const QList<AppInfo> apps = setGrid({"A", "B", "C"});
    commandClick(apps[0]);
    commandClick(apps[1]);
    selection->hideSelectedApps();
    advance(c.delay - 0.01);
    EXPECT_TRUE(catalogue->loadHiddenApps().isEmpty()) << c.compact;
    advance(0.01);
    EXPECT_EQ(catalogue->loadHiddenApps(), (QSet<QString>{apps[0].path, apps[1].path})) << c.compact;
    EXPECT_TRUE(selection->selectedIds().isEmpty());
    // A step of no length runs work that is already due; the departing ids are checked only after
    // it.
    advance(0);
    EXPECT_TRUE(selection->departingIds().isEmpty());
  }
}

TEST_F(BulkActionsTest, ATrashFailureIsReportedOnceNamingOnlyTheFailedApps) {
  QList<AppInfo> apps = setGrid({"A", "B", "C"});
  AppInfo gone = makeApp("Gone");
  gone.isAlias = true;  // removable, but its file is no longer there
  QDir(gone.path).removeRecursively();
  // The order becomes A, Gone, B, C. The failure comes in the middle, so the test also shows that
  // the apps after it are still moved.
  apps.insert(1, gone);
  catalogue->setApps(apps);
  for (const AppInfo& app : apps) commandClick(app);
  kit::TestWindowServer& server = backend.testWindowServer();
  const qsizetype before = server.shownAlerts().size();

  // No alert response is queued, and the deletion goes ahead. Both alerts have been shown by the
  // time the call returns, while the grid is checked only after the 0.17 second departure.
  selection->deleteSelectedApps();
  ASSERT_EQ(server.shownAlerts().size(), before + 2) << "the confirmation, then one error";
  EXPECT_TRUE(server.shownAlerts()[before].informativeText.contains(QStringLiteral("move 4 apps")));
  const QString error = server.shownAlerts()[before + 1].informativeText;
  EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to remove 'Gone'."))) << error.toStdString();
  advance(0.17);
  QStringList left;
  for (const AppInfo& app : catalogue->apps()) left << app.name;
  EXPECT_EQ(left, QStringList{"Gone"}) << "the three that went to the Trash leave the grid";
}

TEST_F(BulkActionsTest, ACancelledDeleteKeepsEverything) {
  const QList<AppInfo> apps = setGrid({"A", "B"});
  commandClick(apps[0]);
  commandClick(apps[1]);
  // The answer has to be queued first, because the confirmation is shown during
  // deleteSelectedApps().
  backend.testWindowServer().queueAlertResponse(kit::Alert::secondButtonReturn);
  selection->deleteSelectedApps();
  // One second is well past the 0.17 second departure, so a removal that merely came late would be
  // noticed.
  advance(1);
  EXPECT_EQ(catalogue->apps().size(), 2);
  EXPECT_EQ(selection->selectedIds().size(), 2);
}

TEST_F(BulkActionsTest, AMoveIntoAFolderThatIsDeletedDuringTheDepartureMovesNothing) {
  // The first round keeps the folder and shows that the move works; the second differs only in the
  // deletion.
  for (const bool deleted : {false, true}) {
    undoSteps = 0;
    const QList<AppInfo> apps = setGrid({"A", "B", "C"});
    catalogue->setFolders({});
    const Folder work = addFolder("Work", {"W"});
    commandClick(apps[0]);
    commandClick(apps[2]);
    selection->moveSelectionToFolder(work.id);
    // The folder goes after the command was accepted but before the departure ends, so the target
    // has to be looked up again by its id when the apps are due to move.
    if (deleted) catalogue->setFolders({});
    advance(0.23);
    QStringList grid;
    for (const AppInfo& app : catalogue->apps()) grid << app.name;
    if (deleted) {
      EXPECT_EQ(grid, (QStringList{"A", "B", "C"})) << "the apps stay on the grid";
      EXPECT_EQ(undoSteps, 0);
    } else {
      EXPECT_EQ(grid, QStringList{"B"});
      const std::optional<Folder> moved = AppManager::findFolder(work.id, catalogue->folders());
      ASSERT_TRUE(moved);
      // W was there already; A and C make three. Both arrive in a single undo step.
      EXPECT_EQ(moved->apps.size(), 3);
      EXPECT_EQ(undoSteps, 1);
    }
    // The selection is given up in both rounds, even when nothing was moved.
    EXPECT_TRUE(selection->selectedIds().isEmpty()) << deleted;
  }
}

TEST_F(BulkActionsTest, RemovingEmptyTilesNeedsNoDeparture) {
  setGrid({"A"});
  catalogue->addEmptyIcon();
  catalogue->addEmptyIcon();
  QList<AppInfo> empties = catalogue->apps();
  empties.removeIf([](const AppInfo& tile) { return !tile.isEmptyIcon; });
  ASSERT_EQ(empties.size(), 2);
  selection->setSelectedIds(ids(empties));
  // The tiles are gone when the call returns; no time has to pass.
  selection->removeSelectedEmptyIcons();
  EXPECT_EQ(catalogue->apps().size(), 1);
  EXPECT_TRUE(selection->departingIds().isEmpty());
}

}  // namespace
}  // namespace selection_test
