// Removing applications: which tiles are refused, the move into a Trash under the test's home,
// and the grid afterwards.

#include "grid_editing_support.h"

#include "layout/app_removal.h"

#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>

using namespace layout_test;
using ::testing::HasSubstr;

namespace {

// Runs removal against real bundle folders, so a refusal or a move is judged by files as well as
// by return values. Reasons are printed, and the tests that check them capture standard output
// around the call. A successful move carries on to the grid, the search caches and the favourites
// hook, which are read once the virtual clock has run until idle.
class AppRemovalTest : public GridEditingFixture {
 protected:
  // Describes a tile without creating anything at its path, unlike bundle(), so a test can name
  // files that do not exist or mark a tile as an alias.
  AppInfo at(const QString& path, const QString& name, bool alias = false) {
    AppInfo t = tile(path);
    t.name = name;
    t.isAlias = alias;
    return t;
  }
  QString system(const QString& path) const { return backend.paths().system(path); }
};

struct RefusalCase {
  const char* label;
  AppInfo tile;
  const char* message;
};

TEST_F(AppRemovalTest, RefusalsPrintTheirReasonAndChangeNothing) {
  AppInfo empty = catalogue->makeEmptyIcon(std::nullopt);
  // The texts are fragments to find: a folder tile's id is random, so its case stops at "folder_".
  // The alias named Safari gets past the name check and fails only because its path does not
  // exist.
  const RefusalCase cases[] = {
      {"system location", at(system("/System/Applications/Chess.app"), "Chess"), "Cannot remove system app: Chess"},
      {"plain prefix", at(system("/System/ApplicationsBackup/X.app"), "X"), "Cannot remove system app: X"},
      {"system name elsewhere", bundle("Safari"), "Cannot remove system app: Safari"},
      {"empty tile", empty, "Cannot remove empty icon"},
      {"the program itself, by name", bundle("Tilefold"), "Cannot remove Tilefold app"},
      {"an alias is judged by its location only", at("/nowhere/Safari.app", "Safari", true),
       "App file does not exist: /nowhere/Safari.app"},
      {"folder tile", at("folder_" + uuidString(QUuid::createUuid()), "Work"), "App file does not exist: folder_"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(catalogue->moveToTrash(c.tile, true)) << c.label;
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.message)) << c.label;
  }
  EXPECT_TRUE(QFileInfo::exists(bundle("Safari").path));
}

TEST_F(AppRemovalTest, MovesTheBundleToTheHomeTrashThenCleansTheGrid) {
  AppInfo foo = bundle("Foo");
  Folder work = folder("Work", {foo});
  start(QList<AppInfo>{foo, bundle("Bar")}, {work});
  // Both values are filled first, since finding them empty after the move would prove nothing if
  // they had started empty.
  catalogue->cachedAllAvailableApps = catalogue->apps();
  catalogue->lastSearchQuery = "fo";
  QStringList order;
  // The hook and the signal write to one list, which shows their relative order: the grid must
  // change before the favourites lose the path.
  catalogue->hooks().removeFavoriteSlots = [&](const QSet<QString>& paths) {
    order.append("favourites");
    EXPECT_EQ(paths, QSet<QString>{foo.path});
  };
  QObject::connect(catalogue.get(), &AppManager::appsChanged, [&] { order.append("grid"); });

  testing::internal::CaptureStdout();
  EXPECT_TRUE(catalogue->moveToTrash(foo, true));
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Successfully moved Foo to trash"));
  backend.virtualClock().runUntilIdle();
  ASSERT_FALSE(order.isEmpty());
  EXPECT_EQ(order.first(), "grid");
  EXPECT_EQ(order.last(), "favourites");

  const QString trash = backend.paths().home + "/.local/share/Trash";
  EXPECT_FALSE(QFileInfo::exists(foo.path));
  EXPECT_TRUE(QFileInfo(trash + "/files/Foo.app/Contents").isDir());
  QFile info(trash + "/info/Foo.app.trashinfo");
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  const QString record = QString::fromUtf8(info.readAll());
  // Slashes are excluded from the percent-encoding, so the recorded path keeps its separators
  // while a space, for example, would become %20.
  EXPECT_THAT(record.toStdString(), HasSubstr("[Trash Info]\nPath=" + QUrl::toPercentEncoding(foo.path, "/").toStdString()));
  EXPECT_THAT(record.toStdString(), HasSubstr("DeletionDate="));

  EXPECT_EQ(names(), "Bar");
  EXPECT_EQ(namesOf(catalogue->folders()[0].apps), "Foo");  // folders are not touched
  EXPECT_TRUE(catalogue->cachedAllAvailableApps.isEmpty());
  EXPECT_TRUE(catalogue->lastSearchQuery.isEmpty());

  // A second bundle of the same name gets a name of its own in the Trash.
  AppInfo again = bundle("Foo");
  // The folder was created anew at the old path while Foo.app still lies in the Trash, so the
  // bundle and its record must both take the name "Foo 2".
  EXPECT_TRUE(catalogue->moveToTrash(again, false));
  EXPECT_TRUE(QFileInfo(trash + "/files/Foo 2.app").isDir());
  EXPECT_TRUE(QFileInfo::exists(trash + "/info/Foo 2.app.trashinfo"));
}

TEST_F(AppRemovalTest, CanRemoveAppFollowsTheBundleMarkers) {
  AppInfo wrapped = bundle("Wrapped");
  QDir().mkpath(wrapped.path + "/WrappedBundle");
  AppInfo store = bundle("FromStore");
  QDir().mkpath(store.path + "/Contents/_MASReceipt");
  // The owner depends on who runs the tests: under root the store bundle belongs to user 0 and
  // must be refused, otherwise it may be removed.
  const bool rootOwned = QFileInfo(store.path).ownerId() == 0;

  EXPECT_TRUE(AppManager::canRemoveApp(bundle("Plain")));
  EXPECT_FALSE(AppManager::canRemoveApp(wrapped));
  EXPECT_EQ(AppManager::canRemoveApp(store), !rootOwned);
  EXPECT_TRUE(AppManager::canRemoveApp(at("/nowhere/Link.app", "Link", true)));
  EXPECT_FALSE(AppManager::canRemoveApp(at("/nowhere/Gone.app", "Gone")));
  EXPECT_FALSE(AppManager::canRemoveApp(bundle("Tilefold")));
  EXPECT_FALSE(AppManager::canRemoveApp(catalogue->makeEmptyIcon(std::nullopt)));
}

}  // namespace
