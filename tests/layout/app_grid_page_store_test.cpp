// The page layout store over a catalogue: sync scheduling, the first sync and its migration, the
// apply step, mode switches, queries, commits and page moves.

#include "layout/app_grid_page_store.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layout_test;
using Mode = AppGridPageStore::Mode;

namespace {

// The tests steer page capacity through the fixture's rows and compact: a full-screen page holds
// seven tiles a row, so 1, 4, 5 and 6 rows give 7, 28, 35 and 42. Changing rows alone tells the
// store nothing; it is read when a capacity is next needed.
class PageStoreTest : public CatalogueFixture {
 protected:
  QStringList keys(int from, int to) {  // app<from> ... app<to - 1>
    QStringList out;
    for (int i = from; i < to; ++i) out.append(QStringLiteral("app%1").arg(i));
    return out;
  }
  // Call it only for a mode that already has a layout, because the result of the lookup is
  // dereferenced directly. It shows what is stored, not what would fit the present capacity.
  const GridPageLayout& stored(Mode mode = Mode::fullScreen) { return *store->mainLayouts().find(mode); }
  // Each call makes a new id, so two folders with the same apps are different folders to the
  // store. Keep the returned value to ask about it later.
  Folder folder(const QString& paths) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = QStringLiteral("Folder");
    f.apps = tiles(paths);
    return f;
  }
};

TEST_F(PageStoreTest, TriggersInOneTurnCoalesceIntoOneQueuedSync) {
  catalogue->setApps(numberedTiles(40));
  startedStore();
  // The clock may hold other work, so the test measures what the triggers add to this count.
  const int idle = backend.virtualClock().pendingCount();

  QList<AppInfo> reordered = catalogue->apps();
  reordered.move(0, 39);
  catalogue->setApps(reordered);
  rows = 4;
  store->settingsRowsChanged();
  catalogue->setFolders({});
  // A new order, a new row count and a folder change add one entry between them.
  EXPECT_EQ(backend.virtualClock().pendingCount(), idle + 1);
  EXPECT_TRUE(store->isSyncScheduled());

  const int postsBefore = didChangePosts;
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(store->isSyncScheduled());
  EXPECT_EQ(backend.virtualClock().pendingCount(), idle);
  EXPECT_EQ(didChangePosts, postsBefore + 1);
  EXPECT_EQ(stored().flattened(), tileKeys(reordered));
  // Four rows of seven hold 28, and the other 12 of the 40 tiles go to the second page.
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{28, 12})) << "shown at the new capacity";
}

TEST_F(PageStoreTest, OnlyAChangeOfPathsAsksIdlePagersToRender) {
  int renders = 0;
  // Set before the first load, so the zero below covers that load as well as the renaming.
  catalogue->hooks().renderIdlePagers = [&] { ++renders; };
  catalogue->setApps(tiles("a b c"));
  startedStore();

  QList<AppInfo> renamed = catalogue->apps();
  // A custom name leaves the path alone, and paths are what is compared.
  renamed[1].customName = QStringLiteral("Bee");
  catalogue->setApps(renamed);
  EXPECT_EQ(renders, 0);
  catalogue->setApps(tiles("a c b"));
  EXPECT_EQ(renders, 1);
  catalogue->setFolders({folder("x y")});
  EXPECT_EQ(renders, 2);
}

TEST_F(PageStoreTest, NothingSyncsBeforeTheFirstLoad) {
  catalogue->setApps(tiles("a b"));
  makeStore().start();
  backend.virtualClock().runUntilIdle();
  // A direct call is held back as well, not just the queued sync: saving before the load is
  // complete could store a layout of a half-filled catalogue.
  store->syncFromAppManager();
  EXPECT_TRUE(store->mainLayouts().isEmpty());
  EXPECT_TRUE(storedLayouts().isEmpty());
  EXPECT_EQ(didChangePosts, 0);
}

TEST_F(PageStoreTest, FirstFullScreenSyncStripsEmptyTilesEndingAPageOnce) {
  rows = 1;  // pages of 7
  catalogue->setApps(tiles("a b c d e f E1 g E2 h i j k l E3 E4"));
  startedStore();
  // Cut into sevens, the tiles are a to f with E1, then g to l with E2, then E3 and E4. E1 ends
  // its page and goes, E2 stands inside one and stays, and the last page holds nothing else and
  // vanishes. The gap left by E1 isn't filled from the next page.
  EXPECT_EQ(textOf(stored()), "a b c d e f | g E2 h i j k l");
  EXPECT_EQ(pathsOf(catalogue->apps()), keysFromText("a b c d e f g E2 h i j k l"));
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{6, 7}));
  EXPECT_TRUE(store->migratedMain());
  EXPECT_EQ(didChangePosts, 1);

  store->scheduleSync();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(didChangePosts, 1) << "an unchanged catalogue saves and posts nothing";

  catalogue->setApps(tiles("a b c d e f E5 g"));
  store->resetAllLayouts();
  // The same shape as before, but the migrated flag is set and survives the reset, so E5 keeps
  // slot 6 and g starts a page.
  EXPECT_EQ(textOf(stored()), "a b c d e f E5 | g") << "migrated once: empty tiles now stay";
  EXPECT_EQ(catalogue->apps().size(), 8);
}

TEST_F(PageStoreTest, CompactModeStripsNothingAndLeavesFullScreenUnmigrated) {
  rows = 1;
  compact = true;
  catalogue->setApps(tiles("a b c d e f E1"));
  startedStore();
  // E1 ends its page just as it did in full screen, yet it stays.
  EXPECT_EQ(textOf(stored(Mode::compact)), "a b c d e f E1");
  EXPECT_FALSE(store->migratedMain());
}

TEST_F(PageStoreTest, AssigningPlainPagesGivesTheStoredArrangementBack) {
  catalogue->setApps(numberedTiles(45));
  startedStore();
  store->commitMainLayout({keys(0, 10), keys(10, 45)}, 35);
  catalogue->rebuildPages();
  // Plain cutting would give 35 and 10; the arrangement committed above wins.
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{10, 35}));
}

TEST_F(PageStoreTest, ModeSwitchesKeepEachModesLayout) {
  Folder f = folder("x y");
  const QString folderTile = "folder_" + uuidString(f.id);
  catalogue->setFolders({f});
  catalogue->setApps(tiles("a b c " + folderTile));
  startedStore();
  store->commitMainLayout({{"a", "b"}, {folderTile, "c"}}, 35);
  ASSERT_EQ(textOf(stored()), "a b | " + folderTile + " c");

  compact = true;  // the catalogue takes folder tiles out of the grid in compact mode
  catalogue->setApps(tiles("a b c"));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(textOf(stored(Mode::compact)), "a b c");
  // The catalogue no longer lists the folder tile, but the sync in compact mode leaves the other
  // mode's layout alone.
  EXPECT_EQ(textOf(stored()), "a b | " + folderTile + " c") << "the folder tile stays pinned where it was";

  compact = false;
  catalogue->setApps(tiles("a b c " + folderTile));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(textOf(stored()), "a b | " + folderTile + " c");
  // The catalogue came back with the folder tile last. The stored layout decides, and the
  // catalogue is reordered to match it.
  EXPECT_EQ(pathsOf(catalogue->apps()), keysFromText("a b " + folderTile + " c"));
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{2, 2}));
}

TEST_F(PageStoreTest, MainLayoutQueryFitsTheCurrentCapacityWithoutStoring) {
  QList<AppInfo> apps = numberedTiles(50);
  apps.insert(3, tile("folder_" + uuidString(QUuid::createUuid())));
  catalogue->setApps(apps);
  makeStore();

  compact = true;
  // 21 + 21 + 8 is 50, not 51: the folder tile is left out of the compact grid. Full screen counts
  // it, giving 35 + 16.
  EXPECT_EQ(pageSizes(store->mainLayout()), (QList<int>{21, 21, 8})) << "compact, before the first load";
  compact = false;
  EXPECT_EQ(pageSizes(store->mainLayout()), (QList<int>{35, 16}));
  EXPECT_TRUE(store->mainLayouts().isEmpty());

  completeInitialLoad();
  backend.virtualClock().runUntilIdle();
  rows = 4;
  const GridPageLayout fitted = store->mainLayout();
  EXPECT_EQ(fitted.capacity, 28);
  EXPECT_EQ(pageSizes(fitted), (QList<int>{28, 23}));
  EXPECT_EQ(stored().capacity, 35) << "the stored layout keeps its capacity";
}

TEST_F(PageStoreTest, SnapshotLayoutsFitTheCurrentCapacity) {
  makeStore();
  AppGridPageStore::Snapshot snapshot;
  snapshot.main.insert(Mode::fullScreen, GridPageLayout{{keys(0, 35), keys(35, 40)}, 35});
  rows = 4;
  // The first page overflows by 7, which join the 5 on the next page.
  EXPECT_EQ(pageSizes(*snapshot.mainLayoutForCurrentMode(*store)), (QList<int>{28, 12}));
  rows = 6;
  const auto wider = snapshot.mainLayoutForCurrentMode(*store);
  EXPECT_EQ(wider->capacity, 42);
  // A larger capacity doesn't pull tiles back: the pages stay as they were arranged, with room
  // left on the first.
  EXPECT_EQ(pageSizes(*wider), (QList<int>{35, 5}));
  compact = true;
  // The snapshot has no compact layout, and the full-screen one isn't offered in its place.
  EXPECT_FALSE(snapshot.mainLayoutForCurrentMode(*store));
  EXPECT_FALSE(snapshot.folderLayoutForCurrentMode(QUuid::createUuid(), *store));
}

TEST_F(PageStoreTest, PagedAppsPlacesMissingTilesAndHidesEmptiedPages) {
  rows = 5;
  makeStore();
  EXPECT_EQ(pageSizes(store->pagedApps(numberedTiles(40), std::nullopt)), (QList<int>{35, 5}));
  const GridPageLayout layout = layoutFromText("a b | gone | c", 3);
  const auto pages = store->pagedApps(tiles("a b x c"), layout);
  // "gone" has no tile, so its page would be empty and isn't shown. The new x goes in front of c,
  // its neighbour in the catalogue, even though the first page has a free slot.
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pathsOf(pages[0]), keysFromText("a b"));
  EXPECT_EQ(pathsOf(pages[1]), keysFromText("x c"));
}

TEST_F(PageStoreTest, VanishedFoldersLoseTheirLayoutsButStayMigrated) {
  Folder f = folder("x y");
  catalogue->setFolders({f});
  catalogue->setApps(tiles("a"));
  startedStore();
  ASSERT_TRUE(store->folderLayouts().contains(f.id));
  const int posts = didChangePosts;

  catalogue->setFolders({});
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(store->folderLayouts().contains(f.id));
  EXPECT_FALSE(store->syncedFolderOrders().contains(f.id));
  // Only the layout and the synced order are dropped. The id stays marked, so a folder that
  // returns with it isn't taken for one still to be migrated.
  EXPECT_TRUE(store->migratedFolders().contains(f.id));
  EXPECT_EQ(didChangePosts, posts + 1);
}

TEST_F(PageStoreTest, CommitReordersTheCatalogueAndPlacesTilesTheLayoutLacks) {
  catalogue->setApps(tiles("a b c d"));
  startedStore();
  const int posts = didChangePosts;
  store->commitMainLayout({{"c", "a"}, {}, {"d"}}, 35);
  EXPECT_EQ(pathsOf(catalogue->apps()), keysFromText("c a b d")) << "b follows its nearest earlier tile";
  // The empty page is dropped. The committed pages lack b, which comes after a in the order but
  // lands at the head of d's page.
  EXPECT_EQ(textOf(stored()), "c a | b d");
  EXPECT_EQ(didChangePosts, posts + 2) << "once by the sync, once by the commit";
}

TEST_F(PageStoreTest, PendingPlacementsAreHonouredOnce) {
  catalogue->setApps(tiles("a b c d"));
  startedStore();
  store->commitMainLayout({{"a", "b"}, {"c", "d"}}, 35);
  // Page 1, slot 0. The new tile is last in the catalogue, so only this entry can put it at the
  // front of the page; the sync uses the entry up.
  store->pendingMainPlacements().insert("n", {1, 0});
  catalogue->setApps(tiles("a b c d n"));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(textOf(stored()), "a b | n c d");
  EXPECT_TRUE(store->pendingMainPlacements().isEmpty());
}

// One move by whole pages, with the page sizes and the positions (page, slot) expected afterwards.
struct MoveCase {
  const char* label;
  int firstPageSize;  // tiles app0... on page 0; the rest, up to `total`, on page 1
  int total;
  QStringList moving;
  int offset;
  QList<int> sizes;
  GridPosition firstMoved;
  GridPosition secondMoved;
};

TEST_F(PageStoreTest, MoveItemsByPages) {
  const MoveCase cases[] = {
      {"forward to the front of the next page", 35, 40, {"app0", "app1"}, 1, {33, 7}, {1, 0}, {1, 1}},
      {"back to the end of a page with room", 30, 45, {"app30", "app31"}, -1, {32, 13}, {0, 30}, {0, 31}},
      {"back onto a full page, as far back as keeps both", 35, 40, {"app35", "app36"}, -1, {35, 5}, {0, 33}, {0, 34}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    store.reset();
    // The store saves its layouts to the user defaults, so without this the next case would start
    // from the arrangement of the one before.
    backend.standardUserDefaults().remove(AppGridPageStore::storageKey);
    catalogue->setApps(numberedTiles(c.total));
    startedStore();
    store->commitMainLayout({keys(0, c.firstPageSize), keys(c.firstPageSize, c.total)}, 35);
    // Cleared after the commit, so that only the step recorded by the move is counted.
    undoSteps = 0;
    store->moveItems(c.moving, c.offset);
    // In the last case page 0 is full, so app35 and app36 take slots 33 and 34 and push app33 and
    // app34 to the front of page 1: 35 and 5 again. With room, as in the second case, the tiles
    // are simply appended at slots 30 and 31.
    EXPECT_EQ(pageSizes(stored()), c.sizes);
    EXPECT_EQ(stored().position(c.moving[0]), c.firstMoved);
    EXPECT_EQ(stored().position(c.moving[1]), c.secondMoved);
    EXPECT_EQ(undoSteps, 1);
    EXPECT_EQ(stored().flattened(), tileKeys(catalogue->apps())) << "the catalogue follows the layout";
  }
  // Reads what the last case left behind, so that case has to stay last in the table.
  EXPECT_EQ(stored().pages[1].mid(0, 2), (QStringList{"app33", "app34"})) << "the full page's last two moved on";
}

TEST_F(PageStoreTest, MoveItemsThatCannotMoveRecordsNothing) {
  catalogue->setApps(numberedTiles(40));
  startedStore();
  const int posts = didChangePosts;
  // Three ways to fail: no page before the first, a tile that isn't in the layout, and a folder
  // that doesn't exist. None may leave an undo step that undoes nothing.
  store->moveItems({"app0"}, -1);
  store->moveItems({"nowhere"}, 1);
  store->moveItems({"app0"}, 1, QUuid::createUuid());
  EXPECT_EQ(undoSteps, 0);
  EXPECT_EQ(didChangePosts, posts);
  EXPECT_EQ(pageSizes(stored()), (QList<int>{35, 5}));
}

TEST_F(PageStoreTest, MoveItemsInsideAFolder) {
  rows = 1;
  Folder f = folder("x0 x1 x2 x3 x4 x5 x6 x7 x8");
  catalogue->setFolders({f});
  startedStore();
  store->moveItems({"x8"}, -1, f.id);
  const auto layout = store->currentFolderLayout(f.id);
  ASSERT_TRUE(layout);
  // Pages of seven start as x0 to x6 and x7 x8. The first is full, so x8 takes its last slot and
  // x6 moves to the front of the second.
  EXPECT_EQ(textOf(*layout), "x0 x1 x2 x3 x4 x5 x8 | x6 x7");
  EXPECT_EQ(pathsOf(catalogue->folders()[0].apps), keysFromText("x0 x1 x2 x3 x4 x5 x8 x6 x7"));
}

TEST_F(PageStoreTest, FirstOpenSlotAndFirstAppIndex) {
  catalogue->setApps(numberedTiles(47));
  startedStore();
  EXPECT_EQ(store->firstOpenSlot(), (GridPosition{1, 12}));
  EXPECT_EQ(store->firstAppIndex(1), 35);
  // An index outside the pages, negative ones included, gives the number of tiles, which is the
  // end of the list.
  EXPECT_EQ(store->firstAppIndex(2), 47) << "past the last page";
  EXPECT_EQ(store->firstAppIndex(-1), 47);

  store->commitMainLayout({keys(0, 10), keys(10, 45), keys(45, 47)}, 35);
  // The first page with room wins, even though the last page has room too.
  EXPECT_EQ(store->firstOpenSlot(), (GridPosition{0, 10}));
  EXPECT_EQ(store->firstAppIndex(1), 10);

  catalogue->setApps(numberedTiles(70));
  store->resetAllLayouts();
  // 70 tiles fill two pages of 35, so the open slot is on a third page that doesn't exist yet.
  EXPECT_EQ(store->firstOpenSlot(), (GridPosition{2, 0})) << "every page full";

  EXPECT_FALSE(store->firstFolderAppIndex(0, QUuid::createUuid()));
}

TEST_F(PageStoreTest, CurrentFolderLayoutNeverSyncsSavesOrPosts) {
  Folder f = folder("x y");
  catalogue->setFolders({f});
  startedStore();
  const int posts = didChangePosts;
  const QByteArray saved = storedLayouts();

  f.apps = tiles("y z x");
  catalogue->setFolders({f});
  // The folder's change is still waiting in the queue. This query answers from the stored layout,
  // so z is absent and the old order stands.
  const auto layout = store->currentFolderLayout(f.id);
  ASSERT_TRUE(layout);
  EXPECT_EQ(textOf(*layout), "x y");
  EXPECT_EQ(didChangePosts, posts);
  EXPECT_EQ(storedLayouts(), saved);
  EXPECT_FALSE(store->currentFolderLayout(QUuid::createUuid()));

  EXPECT_EQ(textOf(*store->folderLayout(f.id)), "y z x") << "the syncing query follows the catalogue";
  EXPECT_EQ(*store->firstFolderAppIndex(0, f.id), 0);
}

TEST_F(PageStoreTest, SignatureLinesDescribeBothMaps) {
  EXPECT_EQ(AppGridPageStore::signatureLines({}, {}), (QStringList{"fullScreen", "compact"}));

  const QUuid u = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
  const QUuid v = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));
  AppGridPageStore::ModeLayouts main{{Mode::fullScreen, layoutFromText("A B | C", 35)}};
  // Entered with v first to show that the output doesn't follow the order of insertion: u comes
  // first under each mode.
  AppGridPageStore::FolderLayouts folders{{v, {{Mode::compact, layoutFromText("Y", 21)}}},
                                          {u, {{Mode::fullScreen, layoutFromText("X", 35)}}}};
  const QString U = uuidString(u), V = uuidString(v);
  // Each mode gives its name, its main pages, then every folder id with that folder's pages. A
  // slash closes each page, and a folder without a layout in that mode still gives its id, as V
  // does under fullScreen.
  EXPECT_EQ(AppGridPageStore::signatureLines(main, folders),
            (QStringList{"fullScreen", "A", "B", "/", "C", "/", U, "X", "/", V, "compact", U, V, "Y", "/"}));
}

TEST_F(PageStoreTest, RestoredSnapshotIsComparedAfreshByTheNextSync) {
  catalogue->setApps(tiles("a b c"));
  startedStore();
  const AppGridPageStore::ModeLayouts main{{Mode::fullScreen, layoutFromText("a | b c", 35)}};
  // Must be discarded by the restore; kept, it could move a away from the place the snapshot gives
  // it.
  store->pendingMainPlacements().insert("a", {3, 3});
  store->restoreSnapshot(main, {});
  // With no synced order to compare against, the next sync can't take the catalogue for unchanged
  // and skip the work.
  EXPECT_FALSE(store->syncedMainOrder());
  EXPECT_TRUE(store->pendingMainPlacements().isEmpty());

  const int posts = didChangePosts;
  store->syncFromAppManager();
  EXPECT_EQ(store->syncedMainOrder(), keysFromText("a b c"));
  EXPECT_EQ(textOf(stored()), "a | b c");
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{1, 2}));
  // The layout's text is the same before and after, yet the sync posts, because the restored pages
  // have only now reached the catalogue.
  EXPECT_EQ(didChangePosts, posts + 1);
}

TEST_F(PageStoreTest, SetMainLayoutDuringADragSyncsLater) {
  catalogue->setApps(tiles("a b c"));
  startedStore();
  const int posts = didChangePosts;
  // Unlike commitMainLayout, this neither posts nor tidies the pages at once; it stores them and
  // queues a sync, which drops the empty page and posts once.
  store->setMainLayout({{"a"}, {}, {"b", "c"}}, 35);
  EXPECT_EQ(textOf(stored()), "a |  | b c") << "kept as given until the sync";
  EXPECT_EQ(didChangePosts, posts);
  EXPECT_TRUE(store->isSyncScheduled());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(textOf(stored()), "a | b c");
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{1, 2}));
  EXPECT_EQ(didChangePosts, posts + 1);
}

}  // namespace
