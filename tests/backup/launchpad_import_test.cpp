#include "backup/launchpad_importer.h"
#include "backup_fixture.h"
#include "launchpad_fixture.h"

using namespace launchpad_test;

namespace {

class LaunchpadImportTest : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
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

  bool runImport() {
    const bool result = LaunchpadImporter::importFromDatabase(databasePath, *target);
    backend.virtualClock().runUntilIdle();
    return result;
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
    db.addApp(second, 1, "No path", "", QByteArray("\xff\xfe\x00", 3));
    int folderId = 0;
    const int folderPage = db.addFolder(first, 1, "Work", &folderId);
    db.addApp(folderPage, 0, "Mail", "", mark("Mail"));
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
  EXPECT_EQ(names(catalogue->apps()),
            (QStringList{"Work", "beta", "Delta", "Alpha", "Calendar", "Echo", "Notes", "zulu"}));
}

TEST_F(LaunchpadImportTest, BadDatabasesChangeNothing) {
  const QList<AppInfo> apps = catalogue->apps();
  const auto savedApps = backend.standardUserDefaults().object(AppManager::appsKey);
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const QList<Case> cases{
      {"no file", [] {}},
      {"not SQLite", [&] { writeFile(databasePath, QByteArray(4096, 'x')); }},
      {"no items",
       [&] {
         LaunchpadDatabase db(databasePath);
       }},
      {"bookmarks without a path",
       [&] {
         LaunchpadDatabase db(databasePath);
         const int page = db.addPage(1);
         db.addApp(page, 0, "Alpha", "com.example.alpha", QByteArray("\x00\x01\x02", 3));
         db.addApp(page, 1, "beta", "", QByteArray());
       }},
      {"a hostile trigger and view",
       [&] {
         LaunchpadDatabase db(databasePath);
         db.exec("DROP TABLE items; CREATE TABLE real_items (rowid INTEGER PRIMARY KEY, type INTEGER, parent_id "
                 "INTEGER, ordering INTEGER); CREATE VIEW items AS SELECT * FROM real_items;");
       }},
  };
  for (const Case& c : cases) {
    QFile::remove(databasePath);
    c.write();
    EXPECT_FALSE(runImport()) << c.name;
    EXPECT_EQ(catalogue->apps(), apps) << c.name;
    EXPECT_EQ(backend.standardUserDefaults().object(AppManager::appsKey), savedApps) << c.name;
    EXPECT_TRUE(temporaryCopies().isEmpty()) << c.name;
  }
}

TEST_F(LaunchpadImportTest, TheTemporaryCopyIsPrivateAndRemoved) {
  {
    LaunchpadDatabase db(databasePath);
    db.addPage(1);
  }
  writeFile(QFileInfo(databasePath).path() + "/db-wal", QByteArray());
  LaunchpadImporter first;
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

  const QString path = systemPath("/private/var/folders/xy/abc123/0/com.apple.dock.launchpad/db/db");
  writeFile(path, "x");
  EXPECT_EQ(LaunchpadImporter::findLaunchpadDatabase(), path);
}

}  // namespace
