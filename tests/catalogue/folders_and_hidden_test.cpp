/*
 * Checks the parts of the catalogue that persist in user defaults: folders and their positions in
 * the grid, the set of hidden applications, and the stored count of empty tiles. A test typically
 * seeds the defaults or the catalogue's lists, runs one operation, then checks the lists in
 * memory, the stored values, or both. Saved folders have to be in the defaults before the
 * catalogue is made, as no separate load call follows. Side effects are observed through a posted
 * notification, a hook that counts undo resets, log lines and a virtual clock.
 */
#include "catalogue_fixture.h"

namespace {

class FoldersTest : public CatalogueFixture {
 protected:
  // A folder without a date gets the distant past as a placeholder, since the field itself is not
  // optional.
  static Folder folder(const QString& name, std::optional<QDateTime> created) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.createdAt = created.value_or(distantPast());
    return f;
  }

  static QStringList folderNames(const QList<Folder>& folders) {
    QStringList out;
    for (const Folder& f : folders) out << f.name;
    return out;
  }
};

TEST_F(FoldersTest, MissingCreationDatesAreRepairedAndTheListSorted) {
  const QDateTime real(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
  QList<Folder> stored = {folder("first", std::nullopt), folder("second", real), folder("third", std::nullopt)};
  QByteArray data = encodeFolders(stored);
  // Drop "createdAt" of the first and third records, as an older version wrote them.
  QJsonArray list = QJsonDocument::fromJson(data).array();
  for (int i : {0, 2}) {
    QJsonObject o = list[i].toObject();
    o.remove("createdAt");
    // toObject() gave a copy, so the shortened record has to be put back or the stored list would
    // keep its dates.
    list[i] = o;
  }
  backend.standardUserDefaults().set("savedFolders", QJsonDocument(list).toJson());

  auto catalogue = makeCatalogue();
  const QList<Folder>& folders = catalogue->folders();
  // The newest comes first. A record without a date gets its one-based position in seconds after
  // the epoch: "first" at index 0 gets 1 and "third" at index 2 gets 3, so "third" sorts ahead of
  // "first" and both follow the real date of 2024.
  ASSERT_EQ(folderNames(folders), (QStringList{"second", "third", "first"}));
  EXPECT_EQ(folders[1].createdAt, QDateTime::fromSecsSinceEpoch(3, Qt::UTC));
  EXPECT_EQ(folders[2].createdAt, QDateTime::fromSecsSinceEpoch(1, Qt::UTC));
  // The repaired list is also written back, so the stored order agrees with the one in memory.
  const auto saved = decodeFolders(*backend.standardUserDefaults().data("savedFolders"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(folderNames(*saved), folderNames(folders));
}

TEST_F(FoldersTest, AlphabeticalOrderBreaksTiesByNewestAndCustomNeverSorts) {
  QString option = "Alphabetical";
  AppManager::Settings settings;
  // The setting is a function that captures the variable by reference, so assigning to it later
  // switches the sort mode of the same catalogue.
  settings.foldersListSortOption = [&] { return option; };
  auto catalogue = makeCatalogue(settings);
  const QDateTime older(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
  catalogue->setFolders({folder("beta", older), folder("Alpha", older), folder("alpha", older.addDays(1))});

  int posted = 0;
  backend.notificationCenter().addObserver("folderOrderChanged", [&](const kit::Notification&) { ++posted; });
  EXPECT_TRUE(catalogue->sortFolders(true));
  // "alpha" and "Alpha" are equal when case is ignored, so the date decides: "alpha" is one day
  // newer and goes first.
  EXPECT_EQ(folderNames(catalogue->folders()), (QStringList{"alpha", "Alpha", "beta"}));
  // The list is already in order, so the call reports no change and posts nothing; the counter
  // stays at 1.
  EXPECT_FALSE(catalogue->sortFolders(true));
  EXPECT_EQ(posted, 1);

  option = "Custom";
  // Given out of alphabetical order on purpose: an unwanted sort would return true and post a
  // second notification.
  catalogue->setFolders({folder("b", older), folder("a", older)});
  EXPECT_FALSE(catalogue->sortFolders(true));
  EXPECT_EQ(posted, 1);
}

TEST_F(FoldersTest, MissingFolderTilesReturnToTheirSavedPositions) {
  auto catalogue = makeCatalogue();
  QList<AppInfo> apps;
  for (int i = 0; i < 10; ++i) apps << catalogue->makeEmptyIcon(std::nullopt);
  catalogue->setApps(apps);
  const Folder a = folder("A", QDateTime::currentDateTimeUtc());
  const Folder b = folder("B", QDateTime::currentDateTimeUtc());
  const Folder c = folder("C", QDateTime::currentDateTimeUtc());
  catalogue->setFolders({a, b, c});
  // A is to return to index 3 and B to index 1, while C has no saved position. The list gives the
  // later position first, so the order of the folders cannot be relied on when inserting.
  backend.standardUserDefaults().set("folderPositions", QVariantMap{{uuidString(a.id), 3}, {uuidString(b.id), 1}});

  catalogue->ensureFolderTilesInGrid();
  const QList<AppInfo>& result = catalogue->apps();
  // Ten tiles plus three folders make 13. Inserting by rising position puts B at 1 and then A at
  // 3; the other way round, B would push A on to 4. C, without a position, goes to the end at
  // index 12.
  ASSERT_EQ(result.size(), 13);
  EXPECT_EQ(result[1].path, AppManager::folderTilePath(b.id));
  EXPECT_EQ(result[3].path, AppManager::folderTilePath(a.id));
  EXPECT_EQ(result[12].path, AppManager::folderTilePath(c.id));
  EXPECT_TRUE(catalogue->pages().isEmpty());  // pages follow on the next turn of the main queue
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(catalogue->pages().isEmpty());
}

TEST_F(FoldersTest, FolderPositionsOfTheWrongShapeReadAsNone) {
  auto catalogue = makeCatalogue();
  // One value is a string instead of a number. That voids the whole map, including the valid entry
  // for "A".
  backend.standardUserDefaults().set("folderPositions", QVariantMap{{"A", 1}, {"B", "2"}});
  EXPECT_TRUE(catalogue->loadFolderPositions().isEmpty());
}

class HiddenAppsTest : public CatalogueFixture {};

TEST_F(HiddenAppsTest, LauncherIsHiddenOnFirstRunAndAgainAfterASystemUpdate) {
  auto& d = backend.standardUserDefaults();
  auto catalogue = makeCatalogue();
  const QString launcher = systemPath("/System/Applications/Apps.app");
  // With nothing stored yet, the system's own launcher is hidden by default, and the system
  // version is recorded for the next comparison.
  EXPECT_EQ(catalogue->loadHiddenApps(), QSet<QString>{launcher});
  EXPECT_EQ(d.string("lastKnownOSVersion"), QStringLiteral("26.0.0"));

  // This list leaves the launcher out, as if the user had chosen to show it. That choice must hold
  // for as long as the system version is unchanged.
  d.set("hiddenApps", QStringList{"/a", "/b", "/c"});
  EXPECT_EQ(catalogue->loadHiddenApps().size(), 3);  // same system: nothing merged

  // A new version merges the launcher in again without losing the three stored entries: 3 + 1 = 4.
  backend.mutableSystemInfo().compatibilityVersion = {26, 1, 0};
  EXPECT_EQ(catalogue->loadHiddenApps().size(), 4);
  EXPECT_EQ(d.string("lastKnownOSVersion"), QStringLiteral("26.1.0"));
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains(
      "HIDDEN APPS: OS changed from 26.0.0 to 26.1.0; kept 3 hidden, merged launcher defaults"));

  // The launcher's path depends on the system: Apps.app for 26 above, Launchpad.app for 15.6 here.
  // With no version recorded, the load counts as a change too, and the log shows the old version
  // as "nil".
  backend.mutableSystemInfo().compatibilityVersion = {15, 6, 0};
  d.remove("lastKnownOSVersion");
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(systemPath("/System/Applications/Launchpad.app")));
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains("HIDDEN APPS: OS changed from nil to 15.6.0"));
}

TEST_F(HiddenAppsTest, EmptyTilesKeepAGivenPathButNeverAnApplicationsPath) {
  auto catalogue = makeCatalogue();
  EXPECT_EQ(catalogue->makeEmptyIcon(QStringLiteral("empty_icon_ABC")).path, "empty_icon_ABC");
  // A path to an application must not become the path of an empty tile, so it is replaced by a
  // generated one.
  const AppInfo fresh = catalogue->makeEmptyIcon(QStringLiteral("/Applications/Mail.app"));
  EXPECT_TRUE(fresh.path.startsWith("empty_icon_"));
  // Upper-casing the whole path and then restoring the prefix leaves it unchanged only if
  // everything after the prefix was already in upper case.
  EXPECT_EQ(fresh.path, fresh.path.toUpper().replace("EMPTY_ICON_", "empty_icon_"));
  EXPECT_EQ(fresh.category, "Empty");
}

}  // namespace

namespace {

class EmptyTilesTest : public CatalogueFixture {
 protected:
  void SetUp() override {
    catalogue = makeCatalogue();
    // Counts how often the catalogue asks for the undo history to be reset.
    catalogue->hooks().undoReset = [this] { ++resets; };
  }
  // Members of a derived class are destroyed before those of its base, so the backend in the base
  // fixture outlives the catalogue.
  std::unique_ptr<AppManager> catalogue;
  int resets = 0;
};

TEST_F(EmptyTilesTest, SingleRemovalsFollowTheStoredCountAndPreferTheGrid) {
  auto& d = backend.standardUserDefaults();
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = "F";
  folder.apps = {catalogue->makeEmptyIcon(std::nullopt)};
  catalogue->setFolders({folder});
  catalogue->setApps({catalogue->makeEmptyIcon(std::nullopt)});

  // A count of 0 protects the tiles from single removals.
  catalogue->removeLastEmptyIcon();
  EXPECT_EQ(catalogue->apps().size(), 1);

  // Each removal lowers the count by one, 2 to 1 to 0, so this is just enough for the grid's tile
  // and the folder's.
  d.set("emptyIconsCount", 2);
  catalogue->removeLastEmptyIcon();  // the grid's tile goes first
  EXPECT_TRUE(catalogue->apps().isEmpty());
  EXPECT_EQ(catalogue->folders().first().apps.size(), 1);
  catalogue->removeLastEmptyIcon();  // then the folder's
  EXPECT_TRUE(catalogue->folders().first().apps.isEmpty());
  EXPECT_EQ(d.integer("emptyIconsCount"), 0);
  // Three calls have been made so far, and the first, which removed nothing, is among them.
  EXPECT_EQ(resets, 3);

  d.set("emptyIconsCount", 2);
  catalogue->removeLastEmptyIcon();  // nothing left anywhere: the count still falls
  EXPECT_EQ(d.integer("emptyIconsCount"), 1);
}

TEST_F(EmptyTilesTest, RemoveAllClearsEveryEmptyTileWhateverTheCount) {
  auto& d = backend.standardUserDefaults();
  catalogue->setApps({catalogue->makeEmptyIcon(std::nullopt), catalogue->makeEmptyIcon(std::nullopt)});
  // No count has been stored at this point, which would block a single removal, yet both tiles go.
  catalogue->removeAllEmptyIcons();
  EXPECT_TRUE(catalogue->apps().isEmpty());
  EXPECT_EQ(d.integer("emptyIconsCount"), 0);
  // The zero must really be written; the value alone might not tell it from a key that was never
  // set.
  EXPECT_TRUE(d.contains("emptyIconsCount"));

  catalogue->setApps({catalogue->makeEmptyIcon(std::nullopt)});
  // The count is taken from the tiles that are present, one here, and replaces the stored 0.
  catalogue->syncEmptyIconsCount();
  EXPECT_EQ(d.integer("emptyIconsCount"), 1);
}

TEST_F(EmptyTilesTest, AddingWithoutAStoreAppendsAndCounts) {
  catalogue->addEmptyIcon();
  ASSERT_EQ(catalogue->apps().size(), 1);
  EXPECT_TRUE(catalogue->apps().first().isEmptyIcon);
  // The first tile takes the stored count from nothing to 1, so the single removal tested above
  // would be able to take it away again.
  EXPECT_EQ(backend.standardUserDefaults().integer("emptyIconsCount"), 1);
  EXPECT_EQ(resets, 1);
}

}  // namespace
