#include "catalogue_fixture.h"

namespace {

// The lists of installed applications that search, the favourites row and imports ask for on
// the main thread come from the records a load left, never from a scan of their own.
class InstalledRecordsTest : public CatalogueFixture {
 protected:
  static QStringList paths(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << a.path;
    return out;
  }
  static int scans() {
    return LogManager::shared().getAllLogs().count(QStringLiteral("APP DISCOVERY: Starting fresh scan"));
  }
};

TEST_F(InstalledRecordsTest, QueriesAnswerFromTheLastScanAndARefreshRenewsThem) {
  const QString apps = systemPath("/Applications");
  const QString mail = writeBundle(apps, "Mail", "com.apple.mail");
  auto catalogue = makeCatalogue();
  load(*catalogue);
  const QString notes = writeBundle(apps, "Notes", "com.apple.Notes");

  // What every show does to the cached lists (and a search keystroke, and a trashed app): the
  // queries that follow merge again, from the records, without touching the disk.
  struct Query {
    const char* name;
    std::function<QList<AppInfo>()> ask;
  };
  const QList<Query> queries{
      {"available", [&] { return catalogue->allAvailableApps(); }},
      {"including hidden", [&] { return catalogue->allAppsIncludingHidden(); }},
      {"not in folders", [&] { return catalogue->appsNotInFolders(); }},
  };
  for (const Query& query : queries) {
    SCOPED_TRACE(query.name);
    catalogue->cachedAllAvailableApps.clear();
    const int before = scans();
    EXPECT_EQ(paths(query.ask()), QStringList{mail});
    EXPECT_EQ(scans(), before);
  }

  // The refresh scans on the background queue and publishes on the main queue: only then do the
  // queries know the new application.
  catalogue->refreshApps(false, true);
  EXPECT_EQ(paths(catalogue->allAvailableApps()), QStringList{mail});
  backend.virtualClock().runUntilIdle();
  for (const Query& query : queries) {
    SCOPED_TRACE(query.name);
    EXPECT_EQ(paths(query.ask()), (QStringList{mail, notes}));
  }
  // The records carry the catalogue's ids, so a query's tile is the grid's tile.
  EXPECT_EQ(catalogue->allAvailableApps()[0].id, catalogue->apps()[0].id);
}

TEST_F(InstalledRecordsTest, BeforeTheFirstScanTheSavedTilesStandForTheInstalledApps) {
  const QString apps = systemPath("/Applications");
  const QString mail = writeBundle(apps, "Mail", "com.apple.mail");
  writeBundle(apps, "Notes", "com.apple.Notes");
  auto catalogue = makeCatalogue();
  AppInfo saved;
  saved.id = QUuid::createUuid();
  saved.name = "Mail";
  saved.path = mail;
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = "Tools";
  AppInfo inFolder = saved;  // the same application in a folder as well: listed once
  folder.apps = {inFolder, catalogue->makeEmptyIcon(std::nullopt)};
  catalogue->setFolders({folder});
  catalogue->setApps({catalogue->makeEmptyIcon(std::nullopt), saved, AppManager::makeFolderTile(folder)});

  const int before = scans();
  EXPECT_EQ(paths(catalogue->allAvailableApps()), QStringList{mail});
  EXPECT_EQ(scans(), before);
}

TEST_F(InstalledRecordsTest, AScanFinishingAfterItsCatalogueIsGoneIsDropped) {
  writeBundle(systemPath("/Applications"), "Mail", "com.apple.mail");
  auto catalogue = makeCatalogue();
  const QString done = QStringLiteral("APP LOAD: Completed loadApps()");
  const int before = LogManager::shared().getAllLogs().count(done);
  catalogue->loadApps(false);  // the scan runs inline; its publication waits on the main queue
  catalogue.reset();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(LogManager::shared().getAllLogs().count(done), before);
}

TEST_F(InstalledRecordsTest, ATrashedAppLeavesTheRecordsAtOnce) {
  const QString apps = systemPath("/Applications");
  const QString mail = writeBundle(apps, "Mail", "com.apple.mail");
  const QString notes = writeBundle(apps, "Notes", "com.apple.Notes");
  auto catalogue = makeCatalogue();
  load(*catalogue);
  ASSERT_EQ(paths(catalogue->allAvailableApps()), (QStringList{mail, notes}));
  const AppInfo trashed = catalogue->apps()[1];
  ASSERT_EQ(trashed.path, notes);

  catalogue->removeAppAfterTrash(trashed);

  EXPECT_EQ(paths(catalogue->allAvailableApps()), QStringList{mail});
  EXPECT_EQ(paths(catalogue->allAppsIncludingHidden()), QStringList{mail});
}

}  // namespace
