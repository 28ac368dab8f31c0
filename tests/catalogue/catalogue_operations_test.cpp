/*
 * Checks what the catalogue's operations leave behind: the order of the grid, the contents of the
 * folders, the stored user defaults and the log. A test builds tiles and folders in memory or
 * writes bundles to disk, hands them to a catalogue, runs an operation and compares names, paths
 * or ids. Work that the catalogue puts off runs when the test drives the backend's virtual clock,
 * so a check made before that sees the state the call itself left.
 */
#include "catalogue_fixture.h"

namespace {

class CatalogueOperationsTest : public CatalogueFixture {
 protected:
  // Makes a record in memory with a fresh id each time, so two tiles with the same path are still
  // two records. A bundle exists at the path only if the test writes one.
  static AppInfo tile(const QString& name, const QString& path, std::optional<QString> bundle = std::nullopt) {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.name = name;
    a.path = path;
    a.bundleIdentifier = bundle;
    a.category = "Utilities";
    return a;
  }
  static Folder folder(const QString& name, QList<AppInfo> apps) {
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.apps = std::move(apps);
    f.createdAt = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
    return f;
  }
  static QStringList paths(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << (a.isEmptyIcon ? QStringLiteral("<empty>") : a.path);
    return out;
  }
  // The log is shared by the whole process and may already hold the same line, so the checks
  // compare counts before and after a step.
  int logCount(const QString& text) const { return LogManager::shared().getAllLogs().count(text); }
};

TEST_F(CatalogueOperationsTest, DiskReloadsAreSpacedTwoSecondsApartUnlessForced) {
  writeBundle(systemPath("/Applications"), "Mail", "com.apple.mail");
  auto catalogue = makeCatalogue();
  load(*catalogue);
  const QString loadLine = "APP LOAD: Starting loadApps()";
  const QString skipLine = "APP REFRESH: Skipping disk reload (scan in progress or debounced)";
  struct Step {
    double after;
    bool skip;
    bool force;
    bool reloads;
  };
  // The first two steps add up: 1.9 s and then 0.1 s is exactly 2.0 s after the load. The second
  // one reloads, so a refused refresh does not start the spacing again. The forced step comes 0.0
  // s after that reload and still goes through.
  const QList<Step> steps{
      {1.9, false, false, false},  // within 2.0 s of the load
      {0.1, false, false, true},   // exactly 2.0 s
      {0.0, false, true, true},    // forced, right after
      {5.0, true, true, false},    // skipDiskReload wins
  };
  for (const Step& step : steps) {
    backend.virtualClock().advance(step.after);
    const int loads = logCount(loadLine);
    const int skips = logCount(skipLine);
    catalogue->refreshApps(step.skip, step.force);
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(logCount(loadLine), loads + (step.reloads ? 1 : 0));
    // Tells two ways of not reloading apart: a refresh refused by the spacing logs the line, so
    // step one adds 1; one asked to skip the disk adds 0.
    EXPECT_EQ(logCount(skipLine), skips + (!step.reloads && !step.skip ? 1 : 0));
  }
  EXPECT_EQ(catalogue->pages().size(), 1);
}

TEST_F(CatalogueOperationsTest, EmptyTilesKeepTheirPositionsAndClampToTheEnd) {
  const QString apps = systemPath("/Applications");
  const QString a = writeBundle(apps, "Alpha", "org.example.alpha");
  const QString b = writeBundle(apps, "Beta", "org.example.beta");
  const QString c = writeBundle(apps, "Gamma", "org.example.gamma");
  auto catalogue = makeCatalogue();
  const AppInfo empty1 = catalogue->makeEmptyIcon(std::nullopt);
  const AppInfo empty2 = catalogue->makeEmptyIcon(std::nullopt);

  // Unchanged list: the empty tiles come back at their positions with their paths.
  catalogue->setApps({tile("Alpha", a), empty1, tile("Beta", b), tile("Gamma", c), empty2});
  catalogue->refreshApps(true, false);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(paths(catalogue->apps()), (QStringList{a, "<empty>", b, c, "<empty>"}));
  EXPECT_EQ(catalogue->apps()[1].path, empty1.path);
  EXPECT_EQ(catalogue->apps()[4].path, empty2.path);

  // Beta also sits in a saved folder: the reload's folder refresh takes it off the grid before
  // the empty tiles go back, so the last old position lies past the end of the list.
  const Folder tools = folder("Tools", {tile("Beta", b)});
  // Stored straight in the user defaults: the catalogue is not handed this folder, so the reload
  // has to read it from there.
  backend.standardUserDefaults().set("savedFolders", encodeFolders({tools}));
  catalogue->setApps({tile("Alpha", a), AppManager::makeFolderTile(tools), tile("Beta", b), empty1, tile("Gamma", c),
                      empty2});
  catalogue->refreshApps(false, true);
  // Read before the clock runs, so this is what the refresh call itself left. The empty tiles
  // stood at 3 and 5 of six; without Beta three other tiles remain, so 3 is just the end of the
  // list and 5 lies beyond it, where the second one is clamped.
  const QStringList afterRefresh = paths(catalogue->apps());
  EXPECT_EQ(afterRefresh.mid(0, 2), (QStringList{a, AppManager::folderTilePath(tools.id)}));
  EXPECT_EQ(afterRefresh.count("<empty>"), 2);
  EXPECT_EQ(afterRefresh.last(), "<empty>");
  backend.virtualClock().runUntilIdle();
}

TEST_F(CatalogueOperationsTest, DeletingAFolderPutsItsAppsBackWhereItsTileStood) {
  const QString apps = systemPath("/Applications");
  auto catalogue = makeCatalogue();
  const AppInfo a = tile("A", apps + "/A.app");
  const AppInfo b = tile("B", apps + "/B.app");
  const AppInfo hidden = tile("Hidden", apps + "/Hidden.app");
  const AppInfo c = tile("C", apps + "/C.app");
  // Each member tests a rule: C and D return to the grid, the empty tile and the hidden app do
  // not, and A, which is there already, must not appear twice.
  const Folder f = folder("F", {c, catalogue->makeEmptyIcon(std::nullopt), hidden, a, tile("D", apps + "/D.app")});
  catalogue->setHiddenApps({hidden.path});
  catalogue->setFolders({f});
  catalogue->setApps({a, AppManager::makeFolderTile(f), b});  // A stands on the grid as well
  backend.standardUserDefaults().set("emptyIconsCount", 3);
  catalogue->setCurrentlyOpenFolder(f);
  QVariantMap closeInfo;
  kit::notificationCenter().addObserver("closeFolder", [&](const kit::Notification& n) { closeInfo = n.userInfo; });

  catalogue->deleteFolder(f);

  // The folder tile at position 1 gives way to C and D in their folder order, which moves B from 2
  // to 3.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"A", "C", "D", "B"}));
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_FALSE(catalogue->currentlyOpenFolder());
  // One empty tile went with the folder, so the stored count drops from 3 to 2.
  EXPECT_EQ(backend.standardUserDefaults().integer("emptyIconsCount"), 2);
  EXPECT_TRUE(closeInfo.isEmpty());  // posted on the next turn
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(closeInfo.value("reason").toString(), "folderDeleted");
  EXPECT_EQ(closeInfo.value("folderId").toString(), uuidString(f.id));
}

TEST_F(CatalogueOperationsTest, MovingToAFolderThatIsGoneLeavesTheAppWhereItWas) {
  auto catalogue = makeCatalogue();
  const AppInfo c = tile("C", "/Applications/C.app");
  const Folder source = folder("Source", {c, tile("D", "/Applications/D.app")});
  const Folder target = folder("Target", {tile("E", "/Applications/E.app")});
  catalogue->setFolders({source, target});

  // An unknown target has to be noticed before the app leaves its source, or C would be in neither
  // folder.
  EXPECT_FALSE(catalogue->moveAppToFolder(c, QUuid::createUuid()));
  EXPECT_EQ(names(AppManager::findFolder(source.id, catalogue->folders())->apps), (QStringList{"C", "D"}));
  EXPECT_EQ(names(AppManager::findFolder(target.id, catalogue->folders())->apps), QStringList{"E"});

  // The result is false here too although C does move, to the end of Target, so it cannot be read
  // as success or failure; the folders' contents tell.
  EXPECT_FALSE(catalogue->moveAppToFolder(c, target.id));
  EXPECT_EQ(names(AppManager::findFolder(source.id, catalogue->folders())->apps), QStringList{"D"});
  EXPECT_EQ(names(AppManager::findFolder(target.id, catalogue->folders())->apps), (QStringList{"E", "C"}));
}

TEST_F(CatalogueOperationsTest, FixedAppsAreGatheredIntoTheMatchingFolder) {
  auto catalogue = makeCatalogue();
  const AppInfo store = tile("App Store", "/Applications/App Store.app", "com.apple.AppStore");
  const AppInfo grapher = tile("Grapher", "/Applications/Utilities/Grapher.app", "com.apple.grapher");
  const AppInfo stocks = tile("stocks", "/System/Applications/Stocks.app", "com.apple.stocks");
  const AppInfo zoom = tile("Zoom", "/Applications/Zoom.app");
  QHash<QString, AppInfo> byBundle{{"com.apple.AppStore", store}, {"com.apple.grapher", grapher},
                                   {"com.apple.stocks", stocks}};
  // The second name differs from Utilities in case, a leading space and a line break, and still
  // has to match. App Store starts out in "Only" and must be moved, not copied.
  QList<Folder> newFolders{folder("Apple", {zoom}), folder(" utilities\n", {zoom}), folder("Only", {store}),
                           folder("Empty", {})};
  QSet<QUuid> placed;
  for (const auto& p : AppManager::fixedFolderPlacements()) {
    // placed and newFolders are changed in place and carried from one placement to the next; an
    // identifier that byBundle lacks places nothing.
    catalogue->placeFixedAppInFolder(p.bundleIdentifier, p.folderNames, p.newFolderName, byBundle, placed, newFolders,
                                     {});
  }
  ASSERT_EQ(newFolders.size(), 2);  // "Only" lost its only member, "Empty" was empty
  EXPECT_EQ(newFolders[0].name, "Apple");
  EXPECT_EQ(names(newFolders[1].apps), (QStringList{"App Store", "Grapher", "stocks", "Zoom"}));
  EXPECT_EQ(placed, (QSet<QUuid>{store.id, grapher.id, stocks.id}));  // uninstalled ones are not placed

  // No folder matches: a new one under the new-folder name.
  QList<Folder> none;
  catalogue->placeFixedAppInFolder("com.apple.stocks", {"Utilities", "Finance"}, "Utilities", byBundle, placed, none,
                                   {});
  ASSERT_EQ(none.size(), 1);
  EXPECT_EQ(none[0].name, "Utilities");
  EXPECT_EQ(AppManager::folderIndex({folder("Utility", {})}, "Utilities"), std::nullopt);
}

TEST_F(CatalogueOperationsTest, SortingKeepsEmptyTilesInPlaceAndTiesInOrder) {
  auto catalogue = makeCatalogue();
  AppInfo renamed = tile("Zeta", "/Applications/Zeta.app");
  renamed.customName = QString("alpha");
  AppInfo blankCustom = tile("Mid", "/Applications/Mid.app");
  blankCustom.customName = QString("");
  // The two names tie when case is ignored, and inside a folder the path decides: lower-cased,
  // beta0.app comes before beta1.app. Compared as written, the capital B would put Beta1.app
  // first, so the check below tells the two ways apart.
  const AppInfo upper = tile("Beta", "/Applications/Beta1.app");
  const AppInfo lower = tile("beta", "/Applications/beta0.app");
  const Folder f = folder("Ã tools", {upper, lower});
  catalogue->setFolders({f});
  catalogue->setApps({upper, catalogue->makeEmptyIcon(std::nullopt), blankCustom, AppManager::makeFolderTile(f),
                      renamed, lower});

  catalogue->sortAllAppsAlphabetically();
  // The accented name sorts after every unaccented one; case ties keep their order.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Zeta", "<empty>", "Beta", "beta", "Mid", "Ã tools"}));

  catalogue->sortFolderAlphabetically(f.id);  // in one folder, ties go by lower-cased path
  EXPECT_EQ(paths(catalogue->folders()[0].apps), (QStringList{lower.path, upper.path}));
}

TEST_F(CatalogueOperationsTest, InstallingTileEndsAsTheInstalledAppOrGoes) {
  auto catalogue = makeCatalogue();
  const QString apps = systemPath("/Applications");
  const QString cancelled = apps + "/Cancelled.app";
  const QString finished = apps + "/Finished.app";
  const auto cancelledId = catalogue->addInstallingAppTile(cancelled, "Cancelled", {});
  const auto finishedId = catalogue->addInstallingAppTile(finished, "Finished", {});
  ASSERT_TRUE(cancelledId && finishedId);
  EXPECT_FALSE(catalogue->addInstallingAppTile(finished, "Finished", {}));  // already in the catalogue
  QList<AppInfo> grid = catalogue->apps();
  grid[1].customName = QString("Mine");
  catalogue->setApps(grid);

  // Only this bundle is on disk when the two tiles are removed, and that decides their fate:
  // Finished turns into the installed app, Cancelled disappears.
  writeBundle(apps, "Finished", "org.example.finished");
  catalogue->removeInstallingAppTile(cancelled);
  catalogue->removeInstallingAppTile(finished);
  backend.virtualClock().runUntilIdle();

  ASSERT_EQ(catalogue->apps().size(), 1);
  const AppInfo& done = catalogue->apps()[0];
  // Still the same tile: its id and custom name outlast the change, while the bundle identifier
  // comes from the new Info.plist.
  EXPECT_EQ(done.id, *finishedId);
  EXPECT_EQ(done.customName, QString("Mine"));
  EXPECT_EQ(done.bundleIdentifier, QString("org.example.finished"));
  EXPECT_TRUE(catalogue->installingAppPaths.isEmpty());
}

TEST_F(CatalogueOperationsTest, ResetBeforeImportKeepsFolderOnlyAppsAndDropsLaunchers) {
  const QString apps = systemPath("/Applications");
  writeBundle(apps, "mail", "com.apple.mail");
  writeBundle(apps, "Launchpad", "com.apple.launchpad.launcher");
  writeBundle(apps, "Notes", "com.apple.Notes");
  auto catalogue = makeCatalogue();
  load(*catalogue);
  // No bundle is written at this path and only the folder holds the tile, so a reset that relied
  // on the disk or the grid alone would lose it and its custom name.
  AppInfo gone = tile("Archive", "/Volumes/Old/Archive.app");
  gone.customName = QString("Old archive");
  catalogue->setFolders({folder("F", {gone, catalogue->makeEmptyIcon(std::nullopt)})});
  backend.standardUserDefaults().set("emptyIconsCount", 4);

  catalogue->resetLayoutForImport();

  // The folder's empty tile lands on the grid as well. The lower-case mail comes before Notes, so
  // case is ignored; by character code it would come last.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"<empty>", "Archive", "mail", "Notes"}));
  EXPECT_EQ(catalogue->apps()[1].customName, QString("Old archive"));
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_EQ(backend.standardUserDefaults().integer("emptyIconsCount"), 0);
  EXPECT_EQ(backend.standardUserDefaults().stringArray("hiddenApps"), QStringList{});
}

TEST_F(CatalogueOperationsTest, QueriesMergeTheCatalogueAndFilterFolders) {
  const QString apps = systemPath("/Applications");
  const QString mail = writeBundle(apps, "Mail", "com.apple.mail");
  const QString notes = writeBundle(apps, "Notes", "com.apple.Notes");
  const QString safari = writeBundle(apps, "Safari", "com.apple.Safari");
  auto catalogue = makeCatalogue();
  load(*catalogue);
  AppInfo mailTile = tile("Mail", mail, "com.apple.mail");
  mailTile.customName = QString("Post");
  const AppInfo otherSafari = tile("Safari", "/Volumes/Other/Safari.app", "com.apple.Safari");
  const Folder web = folder("Web", {otherSafari});
  catalogue->setHiddenApps({notes});
  catalogue->setFolders({web});
  catalogue->setApps({mailTile});

  const QList<AppInfo> available = catalogue->allAvailableApps();
  // Notes is hidden. Safari is not on the grid set above, so it comes from what the load found,
  // and its twin in the folder adds no second entry.
  EXPECT_EQ(paths(available), (QStringList{mail, safari}));
  EXPECT_EQ(available[0].id, mailTile.id);
  EXPECT_EQ(available[0].customName, QString("Post"));
  // Held by a folder under another path but with the same bundle identifier.
  EXPECT_EQ(paths(catalogue->appsNotInFolders()), QStringList{mail});
  // Being held by Web does not bar the app from Web itself; with no folder given, being held by
  // one is enough to refuse it.
  EXPECT_TRUE(catalogue->isAppAvailableForFolder(otherSafari, web.id));
  EXPECT_FALSE(catalogue->isAppAvailableForFolder(otherSafari, std::nullopt));
}

TEST_F(CatalogueOperationsTest, RenewedTilesGetNewIdsAndTheIconEverywhere) {
  auto catalogue = makeCatalogue();
  const AppInfo app = tile("Pages", "/Applications/Pages.app", "com.apple.iWork.Pages");
  // Shares the app's path, so a match by path alone would replace this tile too.
  AppInfo emptyOnPath = catalogue->makeEmptyIcon(std::nullopt);
  emptyOnPath.path = app.path;
  const Folder f = folder("Work", {app});
  catalogue->setFolders({f});
  catalogue->setCurrentlyOpenFolder(f);
  // The same record twice, under one id. After the refresh both copies and the one in the folder
  // must each have a new id of their own, hence the set of 3 below.
  catalogue->setApps({app, emptyOnPath, app});
  QImage icon(4, 4, QImage::Format_ARGB32);
  icon.fill(Qt::red);

  catalogue->refreshAppTile(app.path, icon);

  const QList<AppInfo>& grid = catalogue->apps();
  QSet<QUuid> ids{grid[0].id, grid[2].id, catalogue->folders()[0].apps[0].id};
  EXPECT_EQ(ids.size(), 3);
  EXPECT_FALSE(ids.contains(app.id));
  EXPECT_EQ(grid[1].id, emptyOnPath.id);  // an empty tile is never replaced
  EXPECT_EQ(grid[0].icon.cacheKey(), icon.cacheKey());
  // The open folder is a separate copy, so it has to be given the icon as well.
  EXPECT_EQ(catalogue->currentlyOpenFolder()->apps[0].icon.cacheKey(), icon.cacheKey());
  EXPECT_EQ(names(grid), (QStringList{"Pages", "<empty>", "Pages"}));
}

}  // namespace
