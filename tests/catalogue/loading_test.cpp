/*
 * Checks what AppManager makes of a scan together with the saved order, hidden applications,
 * folders and empty tiles. A test writes bundles to disk and values to the user defaults, loads,
 * and reads the resulting tiles, pages or folders. A load has two halves: a scan on the worker and
 * a publication on the main queue. With the fixture's backend the first half is over when loadApps
 * returns and the second waits until the virtual clock runs, and some tests make their changes in
 * that gap. The last test uses a real worker thread instead.
 */
#include "catalogue_fixture.h"
#include "layout/app_grid_page_store.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <thread>

namespace {

class LoadingTest : public CatalogueFixture {
 protected:
  // These three bundles are the starting point of the tests below, which is why Mail, Notes,
  // Safari, the order by name, recurs in the expected lists.
  void SetUp() override {
    apps = systemPath("/Applications");
    writeBundle(apps, "Mail", "com.apple.mail");
    writeBundle(apps, "Notes", "com.apple.Notes");
    writeBundle(apps, "Safari", "com.apple.Safari");
  }

  // Builds a record as an earlier run would have saved it. It has a new random id, so finding that
  // id after a load proves that the saved record was kept, and it carries no icon, so an icon seen
  // later was read by the load.
  AppInfo savedTile(const QString& name, const QString& path, const QString& identifier,
                    std::optional<QString> customName = std::nullopt) {
    AppInfo a;
    a.id = QUuid::createUuid();
    a.name = name;
    a.path = path;
    a.bundleIdentifier = identifier;
    a.category = "Utilities";
    a.customName = customName;
    return a;
  }

  QString apps;
};

TEST_F(LoadingTest, FirstRunPutsEmptyTilesFirstThenAppsByName) {
  backend.standardUserDefaults().set("emptyIconsCount", 2);
  auto catalogue = makeCatalogue();
  load(*catalogue);
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"<empty>", "<empty>", "Mail", "Notes", "Safari"}));
  EXPECT_TRUE(catalogue->hasCompletedInitialAppLoad());
  EXPECT_FALSE(backend.standardUserDefaults().contains("savedApps"));  // a fresh layout is not saved by the load
}

TEST_F(LoadingTest, MergeKeepsSavedPlacesFollowsMovedAppsAndAppendsNewOnes) {
  // Notes moved into a sub-folder; Gone is no longer installed; Mail and Safari are new.
  QDir(apps + "/Notes.app").removeRecursively();
  const QString movedNotes = writeBundle(apps + "/Productivity", "Notes", "com.apple.Notes");
  const AppInfo notes = savedTile("Notes", apps + "/Notes.app", "com.apple.Notes", QStringLiteral("My Notes"));
  const AppInfo gone = savedTile("Gone", apps + "/Gone.app", "com.example.gone");
  backend.standardUserDefaults().set("savedApps", encodeAppInfos({gone, notes}));

  auto catalogue = makeCatalogue();
  load(*catalogue);
  const QList<AppInfo>& result = catalogue->apps();
  // Gone is dropped, Notes moves up to the first place, and the two applications the saved order
  // does not know follow by name. The list shows the application's own name; the custom one is
  // checked apart.
  ASSERT_EQ(names(result), (QStringList{"Notes", "Mail", "Safari"}));
  EXPECT_EQ(result[0].id, notes.id);
  EXPECT_EQ(result[0].customName, QStringLiteral("My Notes"));
  // The saved path no longer exists, so the tile cannot have been matched by path. Id and custom
  // name come from the saved record, the path from the scan.
  EXPECT_EQ(result[0].path, movedNotes);
  // The moved path was saved at the end of the load.
  const auto stored = decodeAppInfos(*backend.standardUserDefaults().data("savedApps"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->first().path, movedNotes);
}

// A refresh finds the same applications and one new one: each application's tile keeps its
// identity, which the grid keeps its tiles by, with or without a saved order.
TEST_F(LoadingTest, ARefreshKeepsTheIdentityOfEveryApplicationsTile) {
  for (const bool savedOrder : {false, true}) {
    SCOPED_TRACE(savedOrder ? "saved order" : "fresh layout");
    backend.standardUserDefaults().remove("savedApps");
    // Zebra is left on disk by the first round. If it stayed, the second round would begin with
    // four applications and have no new one to find.
    QDir(apps + "/Zebra.app").removeRecursively();
    if (savedOrder) {
      // Only Notes has a saved tile, so Mail and Safari are given their ids by the first load, and
      // the second must keep those as well.
      backend.standardUserDefaults().set(
          "savedApps", encodeAppInfos({savedTile("Notes", apps + "/Notes.app", "com.apple.Notes")}));
    }
    auto catalogue = makeCatalogue();
    load(*catalogue);
    QHash<QString, QUuid> before;
    for (const AppInfo& a : catalogue->apps()) before.insert(a.path, a.id);
    ASSERT_EQ(before.size(), 3);

    writeBundle(apps, "Zebra", "com.example.zebra");
    // The same catalogue loads again, since it is the identity across two loads of one catalogue
    // that counts.
    load(*catalogue);
    ASSERT_EQ(catalogue->apps().size(), 4);
    QSet<QUuid> ids;
    for (const AppInfo& a : catalogue->apps()) {
      SCOPED_TRACE(a.path.toStdString());
      ids.insert(a.id);
      if (before.contains(a.path)) {
        EXPECT_EQ(a.id, before.value(a.path));
      }
    }
    EXPECT_EQ(ids.size(), 4);  // the new application's tile is one of its own
  }
}

TEST_F(LoadingTest, ALoadReadsEachApplicationsIconOnce) {
  backend.standardUserDefaults().set(
      "savedApps", encodeAppInfos({savedTile("Safari", apps + "/Safari.app", "com.apple.Safari"),
                                   savedTile("Mail", apps + "/Mail.app", "com.apple.mail")}));
  QMap<QString, int> reads;
  AppManager::Settings settings;
  // Wraps the ordinary icon reader: it counts the read under the application's path and passes the
  // call on, so the icons are real ones. The reader is held by the lambda itself and so lives as
  // long as the settings do.
  settings.images.icon = [&, direct = directRecordImageSources()](const QString& path,
                                                                  const std::optional<QString>& identifier) {
    ++reads[path];
    return direct.icon(path, identifier);
  };
  auto catalogue = makeCatalogue(std::move(settings));
  load(*catalogue);
  // The saved order puts Safari before Mail, and Notes, which it does not name, is appended.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Safari", "Mail", "Notes"}));
  for (const AppInfo& app : catalogue->apps()) EXPECT_FALSE(app.icon.isNull()) << app.name.toStdString();
  // Read by the scan; the saved order only places the scanned records.
  EXPECT_EQ(reads, (QMap<QString, int>{{apps + "/Mail.app", 1}, {apps + "/Notes.app", 1}, {apps + "/Safari.app", 1}}));
}

// A picture that replaces a scanned icon as the load ends (today's Calendar) is in the pages the
// load publishes, which are cut no more often than without it: the tiles are made once.
TEST_F(LoadingTest, AnIconReplacedAsTheLoadEndsIsInTheOnePublishedCut) {
  QImage today(16, 16, QImage::Format_ARGB32_Premultiplied);
  today.fill(Qt::red);
  // Runs one whole load on a new catalogue, with or without the replacement, and returns how often
  // the pages were published.
  const auto cutsOfALoad = [&](bool replaces) {
    auto catalogue = makeCatalogue();
    if (replaces) {
      // The hook replaces the icon by bundle identifier while the load is ending, so the catalogue
      // must take the new picture into the tiles it is about to publish.
      catalogue->hooks().applyCachedCalendarIcon = [&] { catalogue->replaceIconOnMain("com.apple.Safari", today); };
    }
    int cuts = 0;
    QObject::connect(catalogue.get(), &AppManager::pagesChanged, [&] { ++cuts; });
    load(*catalogue);
    const QList<AppInfo> tiles = catalogue->pages().value(0);
    const auto safari = std::find_if(tiles.cbegin(), tiles.cend(), [](const AppInfo& a) { return a.name == "Safari"; });
    EXPECT_NE(safari, tiles.cend());
    if (safari != tiles.cend()) {
      // Copies of a QImage share its cache key, so equal keys mean that the tile holds this very
      // picture and not one that looks like it. Without the replacement the keys must differ.
      EXPECT_EQ(safari->icon.cacheKey() == today.cacheKey(), replaces);
    }
    return cuts;
  };
  // The two counts are compared with each other and not with a fixed number: the replacement must
  // not cost a further cut.
  EXPECT_EQ(cutsOfALoad(true), cutsOfALoad(false));
}

// A new scan while the page store follows the catalogue: the grid is given the pages once, in
// the store's arrangement (a tile alone on its page stays there), with the new application in it.
TEST_F(LoadingTest, ARescanGivesTheStoresPagesOnce) {
  auto catalogue = makeCatalogue();
  // Made before the first load so that it follows the catalogue from the start, and declared after
  // the catalogue so that it is destroyed first.
  AppGridPageStore store(*catalogue, backend.standardUserDefaults());
  load(*catalogue);
  // Tiles are named by their paths. Safari is put alone on the second page although the first
  // holds only two tiles, an arrangement that simply filling the pages in order would not give.
  store.commitMainLayout({{apps + "/Mail.app", apps + "/Notes.app"}, {apps + "/Safari.app"}},
                         store.mainLayout().capacity);
  // Lets the work the commit queued finish before counting starts, so that only the rescan's
  // publication is counted.
  backend.virtualClock().runUntilIdle();
  writeBundle(apps, "Chess", "com.apple.Chess");
  int cuts = 0;
  QObject::connect(catalogue.get(), &AppManager::pagesChanged, [&] { ++cuts; });
  load(*catalogue);
  EXPECT_EQ(cuts, 1);
  QList<QStringList> shown;
  for (const QList<AppInfo>& page : catalogue->pages()) shown << names(page);
  // Chess joins the first page at its place by name, and Safari is not pulled forward to fill the
  // room left there.
  EXPECT_EQ(shown, (QList<QStringList>{{"Chess", "Mail", "Notes"}, {"Safari"}}));
}

// The start's own load refreshes the saved folders from its scan: their applications' icons are
// read there, once, and not first on the main thread while the folders are read. A folder's
// application the scan does not find keeps its record and gets its icon then.
TEST_F(LoadingTest, TheStartReadsTheIconsOfFolderApplicationsOnlyInItsScan) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = "Work";
  folder.createdAt = QDateTime::currentDateTimeUtc();
  // This bundle lies outside Applications, where the scan does not find it, so its icon has to be
  // read by another road.
  const QString elsewhere = writeBundle(systemPath("/Volumes/Drive"), "Drawing", "com.example.drawing");
  folder.apps = {savedTile("Notes", apps + "/Notes.app", "com.apple.Notes"),
                 savedTile("Drawing", elsewhere, "com.example.drawing")};
  backend.standardUserDefaults().set("savedFolders", encodeFolders({folder}));
  QMap<QString, int> reads;
  AppManager::Settings settings;
  settings.images.icon = [&, direct = directRecordImageSources()](const QString& path,
                                                                  const std::optional<QString>& identifier) {
    ++reads[path];
    return direct.icon(path, identifier);
  };
  // With true as the last argument the catalogue loads by itself; the test never calls loadApps.
  AppManager catalogue(backend.standardUserDefaults(), std::move(settings), true);
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(catalogue.folders().size(), 1);
  const QList<AppInfo>& held = catalogue.folders().first().apps;
  ASSERT_EQ(names(held), (QStringList{"Notes", "Drawing"}));
  for (const AppInfo& app : held) EXPECT_FALSE(app.icon.isNull()) << app.name.toStdString();
  // Notes is both scanned and held by the folder, yet it is read once: the folder takes the scan's
  // icon. Drawing has its single read from the folder's refresh.
  EXPECT_EQ(reads, (QMap<QString, int>{{apps + "/Mail.app", 1},
                                       {apps + "/Notes.app", 1},
                                       {apps + "/Safari.app", 1},
                                       {elsewhere, 1}}));
}

TEST_F(LoadingTest, RequestsDuringALoadCollapseIntoOneMoreLoad) {
  auto catalogue = makeCatalogue();
  catalogue->loadApps(false);  // the worker has run; its result waits on the main queue
  catalogue->loadApps(false);
  catalogue->loadApps(true);
  catalogue->loadApps(false);
  // Three requests came while the load was under way, and they leave only these two flags. The one
  // made with true is enough for the folder refresh, and the later one made with false does not
  // take it back.
  EXPECT_TRUE(catalogue->pendingFullReload);
  EXPECT_TRUE(catalogue->pendingFolderRefresh);

  // This finishes the first load but does not move the time, so the load that follows is still
  // waiting for its delay.
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(catalogue->isLoadingApps);
  const auto countStarts = [] {
    return LogManager::shared().getAllLogs().count("APP LOAD: Starting loadApps()");
  };
  const qsizetype before = countStarts();
  // The follow-up starts about 0.2 seconds after the first load: not yet at 0.19, but by 0.21. It
  // is one start for three requests.
  backend.virtualClock().advance(0.19);
  EXPECT_EQ(countStarts(), before);
  backend.virtualClock().advance(0.02);
  EXPECT_EQ(countStarts(), before + 1);
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains("FOLDERS: Refreshing folder app data"));
  // Time enough for the follow-up to finish; the cleared flag shows that it did not ask for yet
  // another load.
  backend.virtualClock().advance(1.0);
  EXPECT_FALSE(catalogue->isLoadingApps);
  EXPECT_FALSE(catalogue->pendingFullReload);
}

TEST_F(LoadingTest, AnUnreadableSavedOrderIsKeptAsideBeforeItIsReplaced) {
  QJsonObject bad = savedTile("Mail", apps + "/Mail.app", "com.apple.mail").toJson();
  // The text stays valid JSON but lacks a key that toJson writes, so it is the decoding of the
  // record that fails and not the parsing.
  bad.remove("isEmptyIcon");
  const QByteArray rejected = QJsonDocument(QJsonArray{bad}).toJson(QJsonDocument::Compact);
  backend.standardUserDefaults().set("savedApps", rejected);

  auto catalogue = makeCatalogue();
  load(*catalogue);
  // The rejected order has no say: the tiles come by name, as on a first run.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Mail", "Notes", "Safari"}));
  catalogue->saveApps();

  // The name of the copy has a changing tail, so it is looked up by pattern, directly in the
  // support folder.
  QDirIterator it(backend.paths().applicationSupport, {"savedApps-rejected-*"}, QDir::Files);
  ASSERT_TRUE(it.hasNext());
  QFile copy(it.next());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  // The copy is compared byte for byte, because it is the only place where the old order survives
  // once saveApps has replaced the value.
  EXPECT_EQ(copy.readAll(), rejected);
  EXPECT_NE(*backend.standardUserDefaults().data("savedApps"), rejected);
}

TEST_F(LoadingTest, HiddenAndFolderHeldAppsGetNoGridTile) {
  backend.standardUserDefaults().set("hiddenApps", QStringList{apps + "/Safari.app"});
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = "Work";
  folder.createdAt = QDateTime::currentDateTimeUtc();
  folder.apps = {savedTile("Mail", apps + "/Mail.app", "com.apple.mail")};
  backend.standardUserDefaults().set("savedFolders", encodeFolders({folder}));

  auto catalogue = makeCatalogue();
  load(*catalogue);
  backend.virtualClock().runUntilIdle();
  // Safari is hidden and Mail is held by the folder, so Notes is the only application left on the
  // grid, with the folder's own tile after it.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Notes", "Work"}));
  EXPECT_TRUE(catalogue->apps().last().isFolderTile());
}

TEST_F(LoadingTest, WhatChangesWhileTheScanRunsIsWhatIsMerged) {
  // Each change lands after the worker has merged (inline here) and before the main queue
  // publishes the load.
  struct Case {
    const char* label;
    // The second argument is the variable that the compactMode setting reads, so a change can
    // switch the window's mode in the middle of a load.
    std::function<void(AppManager&, bool& compact)> change;
    QStringList names;
  };
  // Each row gives the change and the tiles expected after it; the first changes nothing and shows
  // the plain result. A merge that kept to the values from the start of the load would give that
  // plain result in every row.
  const Case cases[] = {
      {"nothing", [](AppManager&, bool&) {}, {"Mail", "Notes", "Safari"}},
      {"an order saved",
       [&](AppManager&, bool&) {
         backend.standardUserDefaults().set(
             "savedApps", encodeAppInfos({savedTile("Safari", apps + "/Safari.app", "com.apple.Safari"),
                                          savedTile("Mail", apps + "/Mail.app", "com.apple.mail")}));
       },
       {"Safari", "Mail", "Notes"}},
      {"an application hidden",
       [&](AppManager&, bool&) { backend.standardUserDefaults().set("hiddenApps", QStringList{apps + "/Notes.app"}); },
       {"Mail", "Safari"}},
      {"an empty tile counted",
       [&](AppManager&, bool&) { backend.standardUserDefaults().set("emptyIconsCount", 1); },
       {"<empty>", "Mail", "Notes", "Safari"}},
      {"a folder made",
       [&](AppManager& catalogue, bool&) {
         Folder folder;
         folder.id = QUuid::createUuid();
         folder.name = "Work";
         folder.createdAt = QDateTime::currentDateTimeUtc();
         folder.apps = {savedTile("Mail", apps + "/Mail.app", "com.apple.mail")};
         catalogue.setFolders({folder});
       },
       {"Notes", "Safari", "Work"}},
      {"a download began (its tile saved in the order)",
       [&](AppManager& catalogue, bool&) { catalogue.addInstallingAppTile(apps + "/Pebble.app", "Pebble", QImage()); },
       {"Pebble", "Mail", "Notes", "Safari"}},
      {"a download began in the compact window (no order saved)",
       [&](AppManager& catalogue, bool& compact) {
         // The mode is switched before the tile is added, so no order is saved. Pebble must still
         // survive the publication, but it now comes after the scanned applications.
         compact = true;
         catalogue.addInstallingAppTile(apps + "/Pebble.app", "Pebble", QImage());
       },
       {"Mail", "Notes", "Safari", "Pebble"}},
  };
  for (const Case& c : cases) {
    // The cases share one set of user defaults, so what an earlier change stored there is removed
    // first; otherwise a hidden Notes would also be missing from the next case.
    backend.standardUserDefaults().remove("savedApps");
    backend.standardUserDefaults().remove("hiddenApps");
    backend.standardUserDefaults().remove("emptyIconsCount");
    bool compact = false;
    AppManager::Settings settings;
    settings.compactMode = [&compact] { return compact; };
    auto catalogue = makeCatalogue(settings);
    catalogue->loadApps(false);
    // Confirms that the load is not yet published, since a change made after that would prove
    // nothing.
    ASSERT_TRUE(catalogue->isLoadingApps) << c.label;
    c.change(*catalogue, compact);
    backend.virtualClock().runUntilIdle();
    EXPECT_EQ(names(catalogue->apps()), c.names) << c.label;
  }
}

TEST_F(LoadingTest, TheWorkerReadsNoSettingOffTheMainThread) {
  // A backend of its own without inline dispatch, so the scan really leaves the main thread; run
  // inline, a read at the wrong moment would pass unseen.
  kit::TestBackend pooled(kit::TestBackend::Options{.inlineDispatch = false});
  const QString pooledApps = pooled.paths().system("/Applications");
  for (const char* name : {"Mail", "Notes", "Safari"}) writeBundle(pooledApps, name);
  // A saved order holding nothing but an empty tile, whose path serves to recognise it after the
  // load.
  AppInfo empty;
  empty.id = QUuid::createUuid();
  empty.path = "empty_icon_kept";
  empty.category = "Empty";
  empty.isEmptyIcon = true;
  pooled.standardUserDefaults().set("savedApps", encodeAppInfos({empty}));

  // Every setting the load reads counts the reads made off the main thread.
  std::atomic<int> offMain{0};
  const auto read = [&](bool value) {
    if (!pooled.virtualClock().isMainThread()) ++offMain;
    return value;
  };
  AppManager::Settings settings;
  settings.compactMode = [&] { return read(false); };
  settings.showEmptyIcons = [&] { return read(true); };
  settings.appNamesLocalized = [&] { return read(true); };
  settings.translateAppNamesOnNextLaunch = [&] { return read(false); };
  AppManager catalogue(pooled.standardUserDefaults(), settings, false);

  catalogue.loadApps(false);
  QElapsedTimer waited;
  waited.start();
  // The virtual clock cannot wait for a real thread, so the main queue is run again and again
  // until the result is published. The limit of ten real seconds turns a load that never ends into
  // a failure and not a hang.
  while (catalogue.isLoadingApps && waited.elapsed() < 10000) {
    pooled.virtualClock().runUntilIdle();
    std::this_thread::yield();
  }
  ASSERT_FALSE(catalogue.isLoadingApps);
  EXPECT_EQ(names(catalogue.apps()), (QStringList{"<empty>", "Mail", "Notes", "Safari"}));
  // The path shows that the saved empty tile itself was kept and not replaced by a new one.
  EXPECT_EQ(catalogue.apps().first().path, "empty_icon_kept");
  EXPECT_EQ(offMain.load(), 0);
}

}  // namespace
