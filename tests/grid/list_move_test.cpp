// Reordering the launcher-style list: a move of rows becomes a move of tile keys in the user's
// page layout, committed through the page store, which reorders the catalogue and stores it.

#include "layout/layout_test_support.h"

#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "grid/presented_cadence_monitor.h"
#include "settings/settings_manager.h"
#include "support/grid_paging_parts.h"

using namespace layout_test;

namespace {

// Follows a reordering of list rows from the grid to the page store, the catalogue and the user
// defaults. The grid turns the moved apps and a destination row into a new order of tile keys, and
// the store commits it to the main layout or, with a folder open, to that folder's layout. The
// tests fill the catalogue first, then start the store and build the grid on both. They compare
// the order in each place and count the undo steps, which a refused move must leave at zero.
class ListMoveTest : public CatalogueFixture {
 protected:
  ListMoveTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setLauncherContentLayout(LauncherContentLayout::list);
    const GridPagingParts paging([] { return false; });
    monitor = paging.monitor;
    pacer = paging.pacer;
    pager = paging.pager;
  }
  // The grid is built on the settings and the catalogue, so it is released before anything else in
  // the fixture goes away.
  ~ListMoveTest() override { grid.reset(); }

  // Building again replaces the grid, so a reference from an earlier call must not be used
  // afterwards.
  PagedGridView& makeGrid() {
    PagedGridView::Services services;
    services.mainGridPager = pager;
    services.framePacer = pacer;
    grid = std::make_shared<PagedGridView>(*settings, *catalogue, services);
    return *grid;
  }

  // The apps of the catalogue whose paths are given, in that order.
  QList<AppInfo> apps(const QString& paths) const {
    QList<AppInfo> out;
    // The outer loop follows the given paths, so the result keeps their order and not the
    // catalogue's. A path that matches no app is skipped.
    for (const QString& path : keysFromText(paths)) {
      for (const AppInfo& app : catalogue->apps()) {
        if (app.path == path) out << app;
      }
    }
    return out;
  }

  // The main layout as the user defaults keep it.
  QStringList storedMainKeys() {
    const auto storage = AppGridPageStore::Storage::decode(storedLayouts());
    // Data that cannot be decoded, or that holds no full-screen layout, gives an empty list, which
    // then fails the comparison with the expected keys.
    if (!storage || !storage->main.contains(Mode::fullScreen)) return {};
    QStringList keys;
    // The pages are joined into one list, so the tests compare the order and not where a page
    // ends.
    for (const QStringList& page : storage->main.value(Mode::fullScreen).pages) keys << page;
    return keys;
  }

  using Mode = AppGridPageStore::Mode;
  std::unique_ptr<SettingsManager> settings;
  std::shared_ptr<PresentationCadenceMonitor> monitor;
  std::shared_ptr<PageTransitionFramePacer> pacer;
  std::shared_ptr<LaunchpadPager> pager;
  std::shared_ptr<PagedGridView> grid;
};

TEST_F(ListMoveTest, MovedRowsLandInTheUsersLayoutBeforeTheRowAtTheDestination) {
  struct Case {
    const char* name;
    QString moved;
    int destination;
    QString expected;
  };
  // The destination counts the rows as they stand before the move. For b and d to 1, row 1 is b
  // itself, so both go before the next row that stays, c, giving a b d c e. Row 9 is past the end,
  // so b comes last.
  const Case cases[] = {
      {"the last row to the top", "e", 0, "e a b c d"},
      {"the first row to the end", "a", 5, "b c d e a"},
      {"past the end", "b", 9, "a c d e b"},
      {"two rows, the destination one of them", "b d", 1, "a b d c e"},
      {"a row onto its own place", "c", 2, "a b c d e"},
  };
  catalogue->setApps(tiles("a b c d e"));
  startedStore();
  makeGrid();
  const int capacity = store->mainLayout().capacity;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from a b c d e, since the move before has changed the stored layout.
    store->commitMainLayout({keysFromText(QStringLiteral("a b c d e"))}, capacity);
    // Cleared after that commit, so that just the move itself is counted.
    undoSteps = 0;
    grid->launcherListRequest(false).onMove(apps(c.moved), c.destination);
    EXPECT_EQ(textOf(store->mainLayout()), c.expected);
    EXPECT_EQ(pathsOf(catalogue->apps()), keysFromText(c.expected)) << "the catalogue follows";
    EXPECT_EQ(storedMainKeys(), keysFromText(c.expected)) << "and the layout is stored";
    // The row put onto its own place counts as a move too: the order is the same, and one undo
    // step is still recorded.
    EXPECT_EQ(undoSteps, 1);
  }
}

TEST_F(ListMoveTest, AMoveThatCannotBePlacedChangesNothingAndRecordsNoUndo) {
  catalogue->setApps(tiles("a b c"));
  startedStore();
  makeGrid();
  // The raw stored bytes are kept, so even a rewrite that left the order alone but changed the
  // data would be noticed.
  const QByteArray stored = storedLayouts();
  undoSteps = 0;
  AppInfo stranger = tile(QStringLiteral("x"));
  // Moving every row leaves no row to place them against, an empty move has nothing to place, and
  // x has no key in the layout.
  for (const auto& [name, moved] : {std::pair{"every row", apps("a b c")}, std::pair{"nothing", QList<AppInfo>()},
                                    std::pair{"an app the layout does not hold", QList<AppInfo>{stranger}}}) {
    SCOPED_TRACE(name);
    grid->moveListItems(moved, 0);
    EXPECT_EQ(textOf(store->mainLayout()), QStringLiteral("a b c"));
    EXPECT_EQ(storedLayouts(), stored);
    EXPECT_EQ(undoSteps, 0);
  }
}

TEST_F(ListMoveTest, InAnOpenFolderTheFoldersLayoutChanges) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  folder.apps = tiles("x y z");
  catalogue->setApps(tiles("a b"));
  catalogue->setFolders({folder});
  startedStore();
  makeGrid();
  // The open folder in the grid's state decides which layout a move changes, so it is set before
  // the move.
  grid->mutableState().showingFolderView = true;
  grid->mutableState().selectedFolder = folder;
  const QString mainBefore = textOf(store->mainLayout());
  // mid(2, 1) is a list with just z, which goes before x at row 0.
  grid->moveListItems(catalogue->visibleAppsInFolder(folder.id).mid(2, 1), 0);
  // A fatal check, because the next line dereferences the folder's layout.
  ASSERT_TRUE(store->folderLayout(folder.id));
  EXPECT_EQ(textOf(*store->folderLayout(folder.id)), QStringLiteral("z x y"));
  EXPECT_EQ(pathsOf(catalogue->visibleAppsInFolder(folder.id)), keysFromText(QStringLiteral("z x y")));
  EXPECT_EQ(textOf(store->mainLayout()), mainBefore);
}

}  // namespace
