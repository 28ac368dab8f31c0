/*
 * Imports a Launchpad database into the catalogue and checks the grid, folders, hidden
 * applications, log lines and temporary copies it leaves. An import test writes a small SQLite
 * file in a block of its own, so that the writer is gone before the importer opens the file, then
 * calls runImport() and compares the tiles. An entry's place is (page - 1) * 35 + its ordering;
 * entries are matched to the bundles SetUp() installed, and installed applications without a place
 * follow alphabetically. Other tests call the importer's steps directly: reading, copying, finding
 * the file and closing an open folder.
 */
#include "backup/launchpad_importer.h"
#include "backup_fixture.h"
#include "launchpad_fixture.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <thread>

using namespace launchpad_test;

namespace {

class LaunchpadImportTest : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    // The lower-case beta and zulu show whether the alphabetical part ignores case: beta has to
    // come before Echo, while plain byte order would put it after.
    for (const char* name : {"Alpha", "beta", "Calendar", "Delta", "Echo", "zulu", "Mail", "Notes"}) {
      installApp(name, QStringLiteral("com.example.") + QString::fromLatin1(name).toLower());
    }
    loadCatalogue();
    target = std::make_unique<LaunchpadImportTarget>(LaunchpadImportTarget{*catalogue, nullptr});
    databasePath = backend.root() + QStringLiteral("/launchpad/db/db");
    QDir().mkpath(QFileInfo(databasePath).path());
  }

  // The Mac's own path of an application, as the Launchpad recorded it.
  static QString macPath(const QString& name) { return QStringLiteral("/Applications/") + name + QStringLiteral(".app"); }
  static QByteArray mark(const QString& name) { return bookmark(macPath(name)).bytes; }

  bool runImport(int workLimit = LaunchpadImporter::progressStepsLimit) {
    const bool result = LaunchpadImporter::importFromDatabase(databasePath, *target, workLimit);
    // Lets work the import queued on the clock finish before a test looks at the catalogue.
    backend.virtualClock().runUntilIdle();
    return result;
  }

  // The import's lines on the standard output.
  bool runImportCapturingLines(QStringList& lines, int workLimit = LaunchpadImporter::progressStepsLimit) {
    ::testing::internal::CaptureStdout();
    const bool result = runImport(workLimit);
    lines = QString::fromStdString(::testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));
    return result;
  }

  // Where the bundle lies under the test's root; the hidden set uses this path, not the one the
  // Launchpad recorded.
  QString installedPath(const QString& name) const { return systemPath(macPath(name)); }

  // An arrangement of the user's own: Mail and Notes in a folder, zulu hidden.
  void arrangeUserLayout() {
    QList<AppInfo> members;
    for (const AppInfo& app : catalogue->apps()) {
      if (app.name == QLatin1String("Mail") || app.name == QLatin1String("Notes")) members << app;
    }
    catalogue->createFolder(QStringLiteral("Mine"), members, true);
    catalogue->saveFolders();
    catalogue->setHiddenApps(catalogue->loadHiddenApps() | QSet<QString>{installedPath("zulu")});
    backend.virtualClock().runUntilIdle();
    ASSERT_EQ(catalogue->folders().size(), 1);
  }

  QStringList temporaryCopies() const {
    return QDir(backend.paths().temporary).entryList({"tilefold-launchpad-*"}, QDir::Dirs | QDir::Hidden);
  }

  std::unique_ptr<LaunchpadImportTarget> target;
  QString databasePath;
};

TEST_F(LaunchpadImportTest, ReadsGlobalPositions) {
  {
    LaunchpadDatabase db(databasePath);
    const int first = db.addPage(1);
    const int second = db.addPage(2);
    db.addApp(first, 0, "Alpha", "", mark("Alpha"));
    db.addApp(first, 2, "beta", "", macPath("beta").toUtf8());
    db.addApp(second, 0, "Echo", "com.example.echo", mark("Echo"));
    // These three bytes hold no path, so the entry is dropped and three of the four page entries
    // remain.
    db.addApp(second, 1, "No path", "", QByteArray("\xff\xfe\x00", 3));
    int folderId = 0;
    const int folderPage = db.addFolder(first, 1, "Work", &folderId);
    db.addApp(folderPage, 0, "Mail", "", mark("Mail"));
    // A folder has pages too, and its second page starts at 35 like the grid's: ordering 1 there
    // gives the 36 expected below.
    const int folderPage2 = db.addPage(1, folderId);
    db.addApp(folderPage2, 1, "Notes", "", mark("Notes"));
    db.addFolder(first, 3, "");  // no title: dropped
  }
  LaunchpadImporter importer;
  ASSERT_TRUE(importer.openDatabase(databasePath));
  const auto [folders, apps] = importer.readFolders();

  ASSERT_EQ(apps.size(), 3);
  EXPECT_EQ(apps[0].path, systemPath(macPath("Alpha")));
  EXPECT_EQ(apps[0].ordering, 0);
  EXPECT_EQ(apps[1].path, systemPath(macPath("beta")));
  EXPECT_EQ(apps[1].ordering, 2);
  // Page 2, slot 0: (2 - 1) * 35 + 0 = 35.
  EXPECT_EQ(apps[2].ordering, 35);
  EXPECT_EQ(apps[2].bundleId, QStringLiteral("com.example.echo"));
  ASSERT_EQ(folders.size(), 1);
  EXPECT_EQ(folders[0].name, QStringLiteral("Work"));
  EXPECT_EQ(folders[0].ordering, 1);
  ASSERT_EQ(folders[0].apps.size(), 2);
  EXPECT_EQ(folders[0].apps[0].ordering, 0);
  EXPECT_EQ(folders[0].apps[1].ordering, 36);
}

TEST_F(LaunchpadImportTest, ImportsInLaunchpadOrderThenTheRestAlphabetically) {
  {
    LaunchpadDatabase db(databasePath);
    const int page = db.addPage(1);
    db.addApp(page, 0, "Alpha", "", mark("Alpha"));
    db.addApp(page, 1, "Calendar", "", macPath("Calendar").toUtf8());  // a plain path
    const int folderPage = db.addFolder(page, 2, "Work");
    db.addApp(folderPage, 0, "Mail", "", mark("Mail"));
    db.addApp(folderPage, 1, "Notes", "", mark("Notes"));
    db.addApp(page, 3, "Delta", "", mark("Delta"));
  }
  ASSERT_TRUE(runImport());

  // Places 0 to 3 go to Alpha, Calendar, Work and Delta; beta, Echo and zulu have none and follow
  // by name. Mail and Notes appear in the folder alone.
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Alpha", "Calendar", "Work", "Delta", "beta", "Echo", "zulu"}));
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(names(catalogue->folders()[0].apps), (QStringList{"Mail", "Notes"}));
  EXPECT_TRUE(temporaryCopies().isEmpty());
}

// The Launchpad's own rules would drop these applications from the grid; every installed one
// must still appear, after the placed tiles.
TEST_F(LaunchpadImportTest, NoMatchedApplicationIsLost) {
  {
    LaunchpadDatabase db(databasePath);
    const int before = db.addPage(0);  // positions below 0
    const int page = db.addPage(1);
    const int folderPage = db.addFolder(page, 0, "Work");
    db.addApp(folderPage, 0, "Mail", "", mark("Mail"));
    db.addApp(page, 0, "Alpha", "", mark("Alpha"));  // same position as the folder
    db.addApp(page, 1, "beta", "", mark("beta"));
    db.addApp(page, 1, "Duplicate", "", mark("beta"));  // beta again: not placed twice
    db.addApp(before, 0, "Delta", "", mark("Delta"));
    db.addApp(page, 5, "Gone", "", mark("Gone"));      // not installed
  }
  ASSERT_TRUE(runImport());
  // Work and beta hold places 0 and 1. Delta at -35 and Alpha, which lost place 0 to the folder,
  // come next, ahead of the applications the database does not mention. Gone leaves no tile and no
  // gap.
  EXPECT_EQ(names(catalogue->apps()),
            (QStringList{"Work", "beta", "Delta", "Alpha", "Calendar", "Echo", "Notes", "zulu"}));
}

TEST_F(LaunchpadImportTest, BadDatabasesChangeNothing) {
  // Gives the user something to lose: a default layout could be rebuilt after a reset and hide the
  // change.
  arrangeUserLayout();
  kit::UserDefaults& defaults = backend.standardUserDefaults();
  const QList<AppInfo> apps = catalogue->apps();
  const QStringList folderNames{catalogue->folders()[0].name};
  const auto savedApps = defaults.object(AppManager::appsKey);
  const auto savedFolders = defaults.object(AppManager::foldersKey);
  const QSet<QString> hidden = catalogue->loadHiddenApps();
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* line;  // what the import says about it
    int workLimit = LaunchpadImporter::progressStepsLimit;
  };
  // The writers run later, one per pass of the loop, and each must make the import fail. The
  // expected line is looked for as a fragment, since some messages go on with a path or an error
  // text.
  const QList<Case> cases{
      {"no file", [] {}, "IMPORT START: Database file not found at: "},
      {"not SQLite", [&] { writeFile(databasePath, QByteArray(4096, 'x')); },
       "IMPORT START: Failed to open Launchpad database at: "},
      {"no items",
       [&] {
         LaunchpadDatabase db(databasePath);
       },
       "IMPORT START: No apps or folders found in Launchpad database"},
      {"bookmarks without a path",
       [&] {
         LaunchpadDatabase db(databasePath);
         const int page = db.addPage(1);
         db.addApp(page, 0, "Alpha", "com.example.alpha", QByteArray("\x00\x01\x02", 3));
         db.addApp(page, 1, "beta", "", QByteArray());
       },
       "IMPORT START: No apps or folders found in Launchpad database"},
      {"a hostile trigger and view",
       [&] {
         LaunchpadDatabase db(databasePath);
         // The view offers the same columns under the name items, yet page discovery has to fail
         // instead of reading through it.
         db.exec("DROP TABLE items; CREATE TABLE real_items (rowid INTEGER PRIMARY KEY, type INTEGER, parent_id "
                 "INTEGER, ordering INTEGER); CREATE VIEW items AS SELECT * FROM real_items;");
       },
       "PAGE DISCOVERY FAILED: "},
      {"nothing installed here",
       [&] {
         LaunchpadDatabase db(databasePath);
         const int page = db.addPage(1);
         // Two applications are counted, this one on the page and one in the folder; the folder
         // itself is not an entry.
         db.addApp(page, 0, "Gone", "com.example.gone", mark("Gone"));
         const int folderPage = db.addFolder(page, 1, "Old");
         db.addApp(folderPage, 0, "Missing", "", mark("Missing"));
       },
       "IMPORT PROCESS: None of the 2 Launchpad entries matches an installed app; the layout was not changed"},
      // The first page reads within the limit; the applications of the second (row 4) do not.
      {"stopped mid-read",
       [&] {
         LaunchpadDatabase db(databasePath);
         // With the index the first page can find its one application without passing over the
         // 6000 rows added below, so the limit is reached on the second page.
         db.exec("CREATE INDEX children ON items (parent_id, type)");
         const int first = db.addPage(1);
         db.addApp(first, 0, "Alpha", "", mark("Alpha"));
         const int second = db.addPage(2);
         db.exec(QStringLiteral("INSERT INTO items (type, parent_id, ordering) WITH RECURSIVE n(x) AS (SELECT 1 UNION "
                                "ALL SELECT x + 1 FROM n WHERE x < 6000) SELECT 4, %1, x FROM n;"
                                "INSERT INTO apps (item_id, title) SELECT rowid, 'Filler' FROM items WHERE type = 4 "
                                "AND parent_id = %1;")
                     .arg(second)
                     .toUtf8()
                     .constData());
       },
       "READ FAILED: the apps of page 4: stopped at its work limit of 50 progress steps", 50},
  };
  for (const Case& c : cases) {
    // Each case starts without a file, which the first one depends on.
    QFile::remove(databasePath);
    c.write();
    QStringList lines;
    EXPECT_FALSE(runImportCapturingLines(lines, c.workLimit)) << c.name;
    EXPECT_FALSE(lines.filter(QString::fromUtf8(c.line)).isEmpty()) << c.name;
    EXPECT_EQ(catalogue->apps(), apps) << c.name;
    EXPECT_EQ(names(catalogue->folders().value(0).apps), (QStringList{"Mail", "Notes"})) << c.name;
    EXPECT_EQ(catalogue->folders().size(), 1) << c.name;
    EXPECT_EQ(catalogue->loadHiddenApps(), hidden) << c.name;
    // The saved layout is compared as well as the live one, or a loss could show up at the next
    // start.
    EXPECT_EQ(defaults.object(AppManager::appsKey), savedApps) << c.name;
    EXPECT_EQ(defaults.object(AppManager::foldersKey), savedFolders) << c.name;
    EXPECT_TRUE(temporaryCopies().isEmpty()) << c.name;
  }
}

// Each statement has its own allowance: a database read in many small statements is read whole
// however much work they do together.
TEST_F(LaunchpadImportTest, TheWorkLimitCountsEachStatementOnItsOwn) {
  {
    LaunchpadDatabase db(databasePath);
    // These 2000 rows lie under a parent that is no page. They add nothing to the result and serve
    // as extra rows for the statements to pass over.
    db.exec("INSERT INTO items (type, parent_id, ordering) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
            "FROM n WHERE x < 2000) SELECT 0, 999999, x FROM n;");
    db.addApp(db.addPage(1), 0, "Delta", "", mark("Delta"));
    // Twenty-eight empty pages stand in between; with one allowance for the whole read, it could
    // stop before page 30, where Alpha sits at (30 - 1) * 35 = 1015.
    for (int ordering = 2; ordering < 30; ++ordering) db.addPage(ordering);
    db.addApp(db.addPage(30), 0, "Alpha", "", mark("Alpha"));
  }
  ASSERT_TRUE(runImport(50));
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Delta", "Alpha", "beta", "Calendar", "Echo", "Mail", "Notes", "zulu"}));
}

// An ordering of two thousand million is one entry to place, not two thousand million places to
// visit; short gaps are still told place by place.
TEST_F(LaunchpadImportTest, HugeOrderingsArePlacedInTheirOrder) {
  {
    LaunchpadDatabase db(databasePath);
    const int page = db.addPage(1);
    db.addApp(page, 0, "Alpha", "", mark("Alpha"));
    db.addApp(page, 5, "beta", "", mark("beta"));
    db.addApp(page, 2000000000, "Calendar", "", mark("Calendar"));
    // This page's first place is 69999999965, which does not fit in 32 bits, so places have to be
    // computed in a wider type.
    const int far = db.addPage(2000000000);
    const int folderPage = db.addFolder(far, 0, "Work");
    // Mail is written first but has the higher ordering, so Notes has to come out before it.
    db.addApp(folderPage, 2000000000, "Mail", "", mark("Mail"));
    db.addApp(folderPage, 0, "Notes", "", mark("Notes"));
    db.addApp(far, 1, "Delta", "", mark("Delta"));
  }
  QStringList lines;
  ASSERT_TRUE(runImportCapturingLines(lines));

  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Alpha", "beta", "Calendar", "Work", "Delta", "Echo", "zulu"}));
  ASSERT_EQ(catalogue->folders().size(), 1);
  EXPECT_EQ(names(catalogue->folders()[0].apps), (QStringList{"Notes", "Mail"}));
  // The folder's page starts at (2000000000 - 1) * 35.
  EXPECT_EQ(lines.filter("POSITIONING: Gap at"),
            (QStringList{"⭕ POSITIONING: Gap at position 1", "⭕ POSITIONING: Gap at position 2",
                         "⭕ POSITIONING: Gap at position 3", "⭕ POSITIONING: Gap at position 4",
                         "⭕ POSITIONING: Gap at positions 6 to 1999999999 (1999999994 empty places)",
                         "⭕ POSITIONING: Gap at positions 2000000001 to 69999999964 (67999999964 empty places)"}));
  // The list holds applications alone: Work occupies 69999999965, the place before Delta's, and is
  // left out. The long gaps above include both ends, so 6 to 1999999999 makes 1999999994 places.
  EXPECT_TRUE(lines.contains("📊 POSITIONING: Apps by position: [0, 5, 2000000000, 69999999966]"));
}

// Matching happens before the reset, against what the reset leaves: applications the user hid or
// put in a folder are installed all the same.
TEST_F(LaunchpadImportTest, EntriesMatchHiddenApplicationsAndThoseInFolders) {
  arrangeUserLayout();
  {
    LaunchpadDatabase db(databasePath);
    const int page = db.addPage(1);
    db.addApp(page, 0, "zulu", "", mark("zulu"));
    db.addApp(page, 1, "Mail", "", mark("Mail"));
  }
  ASSERT_TRUE(runImport());
  // Mail gets a tile of its own because the database places it on the page, although the user had
  // it in a folder; Alpha then begins the alphabetical rest.
  EXPECT_EQ(names(catalogue->apps()).mid(0, 3), (QStringList{"zulu", "Mail", "Alpha"}));
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_FALSE(catalogue->loadHiddenApps().contains(installedPath("zulu")));
}

TEST_F(LaunchpadImportTest, TheTemporaryCopyIsPrivateAndRemoved) {
  {
    LaunchpadDatabase db(databasePath);
    db.addPage(1);
  }
  // An empty write-ahead log next to the database is enough for it to be copied. Its copy has to
  // carry the name of the database copy plus -wal, since SQLite finds the log by that name.
  writeFile(QFileInfo(databasePath).path() + "/db-wal", QByteArray());
  LaunchpadImporter first;
  // Two copies open at once need separate folders, so that removing the first leaves the second
  // usable.
  LaunchpadImporter second;
  ASSERT_TRUE(first.openDatabaseCopy(databasePath));
  ASSERT_TRUE(second.openDatabaseCopy(databasePath));
  EXPECT_NE(first.temporaryCopyFolder(), second.temporaryCopyFolder());
  EXPECT_TRUE(QFileInfo::exists(first.temporaryCopyFolder() + "/launchpad_temp.db"));
  EXPECT_TRUE(QFileInfo::exists(first.temporaryCopyFolder() + "/launchpad_temp.db-wal"));
  EXPECT_EQ(first.readFolders().second.size(), 0);
  const QString folder = first.temporaryCopyFolder();
  first.removeTemporaryCopy();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(first.isOpen());
  EXPECT_TRUE(second.isOpen());
}

TEST_F(LaunchpadImportTest, FindsTheDatabaseUnderTheTemporaryFolders) {
  EXPECT_FALSE(LaunchpadImporter::findLaunchpadDatabase());
  const auto& calls = backend.recordingRunner().calls();
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_EQ(calls.last().program, QStringLiteral("/usr/bin/find"));
  EXPECT_EQ(calls.last().arguments,
            (QStringList{systemPath("/private/var/folders"), "-name", "db", "-path", "*/com.apple.dock.launchpad/db/db",
                         "-type", "f", "-maxdepth", "6"}));

  // Below the searched folder this path is six levels deep, from xy to the final db, so it lies
  // just within -maxdepth 6.
  const QString path = systemPath("/private/var/folders/xy/abc123/0/com.apple.dock.launchpad/db/db");
  writeFile(path, "x");
  EXPECT_EQ(LaunchpadImporter::findLaunchpadDatabase(), path);
}

// An import started off the main thread closes an open folder there, then gives the folder view
// 0.3 s of the backend's clock to finish closing before the grid is replaced.
TEST_F(LaunchpadImportTest, AClosedFolderGetsItsTimeOnTheBackendsClock) {
  arrangeUserLayout();
  catalogue->setCurrentlyOpenFolder(catalogue->folders().first());
  kit::VirtualClock& clock = backend.virtualClock();
  // Atomic because the importer thread sets it while this thread polls it; closed needs no such
  // care, as it is read after join().
  std::atomic<bool> finished = false;
  bool closed = false;
  std::thread importer([&] {
    closed = LaunchpadImporter::runOnMainSync(*target);
    finished = true;
  });
  // The main thread runs the closing, then the importer waits on the clock.
  QDeadlineTimer deadline(10000);
  // The importer blocks until the main thread has closed the folder, so this loop has to keep
  // running the clock's work or both would wait. It ends once the importer sleeps on the clock,
  // has finished, or ten real seconds have passed.
  while (clock.sleepingThreads() == 0 && !finished && !deadline.hasExpired()) {
    clock.runUntilIdle();
    QThread::msleep(1);
  }
  EXPECT_EQ(clock.sleepingThreads(), 1);
  EXPECT_FALSE(catalogue->currentlyOpenFolder().has_value());
  // This stops just short of the wait; the next 0.001 s completes the 0.3 s.
  clock.advance(0.299);
  EXPECT_FALSE(finished);
  clock.advance(0.001);
  importer.join();
  EXPECT_TRUE(closed);

  // With no folder open there is nothing to wait for.
  finished = false;
  std::thread again([&] {
    closed = LaunchpadImporter::runOnMainSync(*target);
    finished = true;
  });
  while (!finished && clock.sleepingThreads() == 0 && !deadline.hasExpired()) {
    clock.runUntilIdle();
    QThread::msleep(1);
  }
  EXPECT_TRUE(finished);
  clock.advance(1);  // lets a wrong wait end
  again.join();
  // The result tells whether an open folder had to be closed, hence false here.
  EXPECT_FALSE(closed);
}

}  // namespace
