// Layout snapshots: what their signature tells apart, writing one back, and the page that
// shows a change.

#include "grid_editing_support.h"

#include <QFileInfo>

using namespace layout_test;

namespace {

// Covers the snapshot side of undo: capturing a layout as comparable signature lines, merging a
// snapshot back into the present catalogue, and choosing the page that shows a change. The capture
// and restore tests need a live catalogue and bundles on disk. The page choice is a static
// function over lists of keys, so it runs from a plain table without the fixture.
class LayoutSnapshotTest : public GridEditingFixture {};

TEST_F(LayoutSnapshotTest, SignatureFollowsNamesHiddenFoldersFavouritesAndSortOnly) {
  QList<AppInfo> apps = bundles("Notes Mail");
  Folder work = folder("Work", bundles("Docs"));
  GridUndoHistory& h = start(apps, {work});
  QList<FavoriteSlot> favorites = {{"k", "/k.app", true, {}}, {"m", "/m.app", false, {}}};
  QSet<QString> removed;
  // Both callbacks hold references to the locals, so assigning to `removed` later changes what the
  // next capture reads.
  h.environment().favoriteSlots = [&] { return favorites; };
  h.environment().favoriteRemovedKeys = [&] { return removed; };
  // Stored in reverse order on purpose: the signature must list hidden paths sorted, or equal sets
  // could compare as different.
  backend.standardUserDefaults().set("hiddenApps", QStringList{"/b.app", "/a.app"});
  backend.standardUserDefaults().set("lastKnownOSVersion", backend.systemInfo().compatibilityVersion.toString());

  const auto first = h.captureSnapshot();
  EXPECT_EQ(h.captureSnapshot().signature, first.signature);
  const QStringList& lines = first.signature;
  // A tile's line is its path, a bar and its custom name, which is empty here. After the rename at
  // the end the same line reads path|Jottings.
  EXPECT_EQ(lines[0], apps[0].path + "|");
  const auto at = lines.indexOf("folder " + uuidString(work.id) + " Work");
  ASSERT_GE(at, 0);
  EXPECT_EQ(lines[at + 1], work.apps[0].path + "|");
  const auto hidden = lines.indexOf("hidden");
  EXPECT_EQ(lines.mid(hidden + 1, 2), (QStringList{"/a.app", "/b.app"}));
  const auto fav = lines.indexOf("favorites");
  EXPECT_EQ(lines.mid(fav, 3), (QStringList{"favorites", "k|true", "m|false"}));
  EXPECT_EQ(lines.last(), "foldersSort NewestFirst");

  // Removed favourites, icons and ids do not count; a custom name does.
  removed = {"x"};
  QList<AppInfo> changed = catalogue->apps();
  changed[0].id = QUuid::createUuid();
  changed[0].icon = QImage(4, 4, QImage::Format_ARGB32);
  catalogue->setApps(changed);
  EXPECT_EQ(h.captureSnapshot().signature, first.signature);
  changed[0].customName = "Jottings";
  catalogue->setApps(changed);
  EXPECT_EQ(h.captureSnapshot().signature[0], apps[0].path + "|Jottings");
}

TEST_F(LayoutSnapshotTest, RestoreDropsDeletedAppsKeepsNewOnesAndPresentFolderNames) {
  QList<AppInfo> apps = bundles("A B");
  Folder docs = folder("Docs", {bundle("Gone"), catalogue->makeEmptyIcon(std::nullopt)});
  Folder work = folder("Work", bundles("W"));
  apps.append(AppManager::makeFolderTile(docs));
  apps.append(AppManager::makeFolderTile(work));
  GridUndoHistory& h = start(apps, {docs, work});
  const auto snapshot = h.captureSnapshot();

  // Since then: "Gone" left the disk, "New" was installed, Work was renamed and is open.
  QDir(work.apps[0].path).removeRecursively();
  // Restoring goes by what is on disk at that moment, not at capture, so the directories must
  // disappear after the snapshot is taken.
  QDir(docs.apps[0].path).removeRecursively();
  QList<Folder> folders = catalogue->folders();
  folders[1].name = "Projects";
  catalogue->setFolders(folders);
  QList<AppInfo> now = catalogue->apps();
  // Placed first, yet expected last: the restore puts the snapshot's tiles back in their order and
  // appends those it does not know.
  now.prepend(bundle("New"));
  catalogue->setApps(now);
  // This folder is in neither the snapshot nor the catalogue, so after the restore nothing is left
  // for it to show and it must be closed.
  Folder ghost = folder("Ghost", {});
  catalogue->setCurrentlyOpenFolder(ghost);
  int closes = 0;
  backend.notificationCenter().addObserver("closeFolder", [&](const kit::Notification&) { ++closes; });

  catalogue->restoreLayoutSnapshot(snapshot, {});
  EXPECT_EQ(names(), "A B New");  // Docs kept only an empty tile, Work lost its only app
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  // The open folder is cleared at once, but the notification waits for the next turn, so observers
  // run after the restore has finished.
  EXPECT_EQ(closes, 0);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(closes, 1);
}

TEST_F(LayoutSnapshotTest, RestoredFolderTileShowsThePresentFolderName) {
  Folder work = folder("Work", bundles("W X"));
  GridUndoHistory& h = start(bundles("A") << AppManager::makeFolderTile(work), {work});
  const auto snapshot = h.captureSnapshot();
  QList<Folder> folders = catalogue->folders();
  folders[0].name = "Projects";
  catalogue->setFolders(folders);
  catalogue->restoreLayoutSnapshot(snapshot, {});
  ASSERT_EQ(catalogue->folders().size(), 1);
  // The snapshot was taken under the name Work. The restore keeps the present name on the folder,
  // and the check on names() shows that the grid tile follows it.
  EXPECT_EQ(catalogue->folders()[0].name, "Projects");
  EXPECT_EQ(names(), "A Projects");
}

// One row of the table, with pages written as text. An absent `oldPages` means no earlier layout,
// `changed` holds the renamed keys, and `page` is the expected zero-based index, absent when there
// is nothing to show.
struct PageCase {
  const char* label;
  std::optional<QString> oldPages;
  QString newPages;
  QSet<QString> changed;
  std::optional<int> page;
};

TEST(PageOfChangeTest, PicksTheFarthestMoveThenRenamesThenTheFirstDifference) {
  // In the first row x moves two pages and y one, so x's new page, 2, wins. In the fifth no
  // remaining key moved, and the first difference is at page 1, which no longer exists, so the
  // answer is limited to 0.
  const PageCase cases[] = {
      {"x moved 0 -> 2 beats y moved 2 -> 1", "x a | b | y", "a | y b | x", {}, 2},
      {"a key the old pages lack", "a b | c", "a b | c n", {}, 1},
      {"no old pages: every key is new", std::nullopt, "a | b", {}, 0},
      {"a renamed tile on page 3", "a | b | c | d", "a | b | c | d", {"d"}, 3},
      {"a page went away: limited to the last new page", "a b | c", "a b", {}, 0},
      {"nothing changed", "a | b", "a | b", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<GridPageLayout> old;
    // No old page in the table holds more than two keys, so a capacity of 3 fits them all.
    if (c.oldPages) old = layoutFromText(*c.oldPages, 3);
    EXPECT_EQ(GridUndoHistory::pageOfChange(old, pagesFromText(c.newPages), c.changed), c.page) << c.label;
  }
}

}  // namespace
