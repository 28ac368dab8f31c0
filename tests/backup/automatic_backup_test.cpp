/*
 * Drives the launch-time backup on a virtual clock and checks the files in the backup folder, the
 * counters kept in the user defaults and the log lines. Tests may seed the defaults, then call
 * launch(), which takes the decision and runs the queued work to its end, and compare what is left
 * behind. SetUp() finishes the catalogue's first load, so launch() can write at once; the test
 * about waiting builds a second catalogue that has not loaded yet. Catalogue, manager and tests
 * share one defaults store, which carries state from one run to the next.
 */
#include "backup_fixture.h"

#include <QFileInfo>
#include <algorithm>

namespace {

class AutomaticBackupTest : public BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    installApp("Notes", "com.apple.Notes");
    loadCatalogue();
  }

  kit::UserDefaults& defaults() { return backend.standardUserDefaults(); }
  double nowSeconds() { return double(backend.virtualClock().now().toMSecsSinceEpoch()) / 1000.0; }
  QString folder() const { return backend.paths().applicationSupport + QStringLiteral("/Backups"); }

  // One launch, with the background work run to its end.
  void launch() {
    manager->performAutomaticBackupIfNeeded();
    // Needed before files or counters are read, because the write may still be queued on the clock
    // when the call above returns.
    backend.virtualClock().runUntilIdle();
  }

  QStringList fileNames() const {
    QStringList out;
    for (const QString& path : manager->automaticBackups()) out << QFileInfo(path).fileName();
    return out;
  }
};

TEST_F(AutomaticBackupTest, FirstLaunchWritesOneAndTheNextMinuteSkips) {
  launch();
  const double first = nowSeconds();
  const QString name = QStringLiteral("TilefoldLayout_") +
                       backend.virtualClock().now().toString(QStringLiteral("yyyy-MM-dd_HH-mm")) +
                       QStringLiteral(".tilefoldbackup");
  EXPECT_EQ(fileNames(), QStringList{name});
  EXPECT_EQ(defaults().integer(LayoutBackupManager::launchesKey), 0);
  EXPECT_DOUBLE_EQ(defaults().doubleValue(LayoutBackupManager::lastTimestampKey), first);
  EXPECT_EQ(defaults().array(LayoutBackupManager::hourlyTimestampsKey), (QVariantList{first}));
  EXPECT_TRUE(logLines().contains("LayoutBackupManager: Created automatic backup at " + folder() + "/" + name));
  EXPECT_EQ(logLines().last(), QStringLiteral("LayoutBackupManager: Auto-backup completed (launch-triggered)"));

  // File names carry the minute, so 60 s later a wrongly written backup would get a new name and
  // show up as a second file rather than replace the first.
  backend.virtualClock().advance(60);
  launch();
  EXPECT_EQ(logLines().last(), QStringLiteral("LayoutBackupManager: Auto-backup skipped (launches=1, recentHourly=1)"));
  EXPECT_EQ(fileNames().size(), 1);
}

// At launch the catalogue is still scanning. The backup of that launch must hold the user's
// pages, so that importing it gives their order back instead of the default one.
TEST_F(AutomaticBackupTest, TheLaunchBackupWaitsForTheFirstLoadAndKeepsTheUsersOrder) {
  installApp("Atlas");
  installApp("Zebra");
  loadCatalogue();
  QList<AppInfo> order = catalogue->apps();
  // Loading gives Atlas, Notes, Zebra; reversing that makes an order the default load would not
  // produce.
  std::reverse(order.begin(), order.end());
  catalogue->setApps(order);
  catalogue->rebuildPages();
  catalogue->saveApps();
  const QStringList usersOrder = names(catalogue->apps());
  ASSERT_EQ(usersOrder, (QStringList{"Zebra", "Notes", "Atlas"}));

  // The next run: the catalogue's first load finishes after the launch decision.
  manager.reset();
  // The manager, which refers to the catalogue, was dropped first. The new catalogue has loaded
  // nothing yet, but the order saved above is still in the defaults.
  catalogue = std::make_unique<AppManager>(defaults(), AppManager::Settings{}, false);
  manager = std::make_unique<LayoutBackupManager>(*catalogue, defaults());
  launch();
  EXPECT_TRUE(manager->automaticBackups().isEmpty());
  EXPECT_EQ(logLines().last(), QStringLiteral("LayoutBackupManager: Auto-backup waits for the catalogue's first load"));
  catalogue->loadApps(false);
  backend.virtualClock().runUntilIdle();

  const QStringList files = manager->automaticBackups();
  ASSERT_EQ(files.size(), 1);
  const auto backup = LayoutBackup::decode(readFile(files.first()));
  ASSERT_TRUE(backup);
  QStringList backedUp;
  for (const QList<AppInfo>& page : backup->pages) backedUp << names(page);
  EXPECT_EQ(backedUp, usersOrder);
  EXPECT_EQ(defaults().integer(LayoutBackupManager::launchesKey), 0);

  catalogue->resetLayoutForImport();
  // Makes sure the reset really lost the order, so that the match at the end can come from the
  // import alone.
  ASSERT_NE(names(catalogue->apps()), usersOrder);
  ASSERT_TRUE(manager->importBackup(files.first()));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(names(catalogue->apps()), usersOrder);
}

TEST_F(AutomaticBackupTest, DueRulesAndTheHourlyLimit) {
  struct Case {
    const char* name;
    qint64 launchesBefore;
    double lastAgo;               // seconds before now; 0: never
    QVariantList hourlyAgo;       // seconds before now, or other values
    bool writes;
    QString skipLine;
  };
  // A backup is due at the fifth launch (4 before plus this one) or a day after the last, unless
  // three were written within the hour. An entry of exactly 3600 s no longer counts, so 120, 3600
  // and 7200 leave one. With a string in the list all three entries are discarded; counted, they
  // would reach the limit.
  const QList<Case> cases{
      {"fifth launch", 4, 120, {120}, true, {}},
      {"fourth launch", 3, 120, {120}, false, "launches=4, recentHourly=1"},
      {"a day later", 0, 86400, {}, true, {}},
      {"three this hour", 4, 120, {120, 600, 3000}, false, "launches=5, recentHourly=3"},
      {"older ones drop out", 4, 120, {120, 3600, 7200}, true, {}},
      {"a non-number empties the list", 4, 120, {120, 600, QStringLiteral("x")}, true, {}},
  };
  for (const Case& c : cases) {
    QDir(folder()).removeRecursively();
    const double now = nowSeconds();
    defaults().set(LayoutBackupManager::launchesKey, c.launchesBefore);
    defaults().set(LayoutBackupManager::lastTimestampKey, c.lastAgo > 0 ? now - c.lastAgo : 0.0);
    QVariantList hourly;
    // Ages become timestamps, 120 turning into now - 120, while strings pass through unchanged to
    // stand for damaged data.
    for (const QVariant& v : c.hourlyAgo) hourly << (v.typeId() == QMetaType::QString ? v : QVariant(now - v.toDouble()));
    defaults().set(LayoutBackupManager::hourlyTimestampsKey, hourly);

    launch();
    EXPECT_EQ(manager->automaticBackups().size(), c.writes ? 1 : 0) << c.name;
    if (c.writes) {
      EXPECT_EQ(defaults().integer(LayoutBackupManager::launchesKey), 0) << c.name;
    } else {
      EXPECT_EQ(logLines().last(), "LayoutBackupManager: Auto-backup skipped (" + c.skipLine + ")") << c.name;
      EXPECT_EQ(defaults().integer(LayoutBackupManager::launchesKey), c.launchesBefore + 1) << c.name;
      EXPECT_EQ(defaults().array(LayoutBackupManager::hourlyTimestampsKey), hourly) << c.name;
    }
    backend.virtualClock().advance(60);
  }
}

TEST_F(AutomaticBackupTest, SwitchedOffDoesNothing) {
  defaults().set(LayoutBackupManager::enabledKey, false);
  const int before = logLines().size();
  launch();
  EXPECT_FALSE(defaults().contains(LayoutBackupManager::launchesKey));
  EXPECT_TRUE(manager->automaticBackups().isEmpty());
  EXPECT_EQ(logLines().size(), before);
}

TEST_F(AutomaticBackupTest, KeepsTheTenNewest) {
  QDir().mkpath(folder());
  // The times start 30 days back on the real clock, so these files are older than the backup about
  // to be written; set one minute apart, they make old0 the oldest.
  const QDateTime base = QDateTime::currentDateTime().addDays(-30);
  for (int i = 0; i < 10; ++i) {
    // One upper-case suffix shows that the extension is matched regardless of case.
    const QString path = folder() + QStringLiteral("/old%1.%2").arg(i).arg(i == 3 ? "TILEFOLDBACKUP" : "tilefoldbackup");
    writeFile(path, "{}");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
  }
  writeFile(folder() + QStringLiteral("/notes.txt"), "keep me");

  EXPECT_EQ(manager->automaticBackups().size(), 10);
  EXPECT_TRUE(fileNames().contains("old3.TILEFOLDBACKUP"));
  launch();

  // Ten old files and the new one make eleven, so one goes: old0. The text file has another suffix
  // and is neither counted nor removed.
  const QStringList kept = fileNames();
  EXPECT_EQ(kept.size(), 10);
  EXPECT_TRUE(kept.first().startsWith("TilefoldLayout_"));
  EXPECT_FALSE(kept.contains("old0.tilefoldbackup"));
  EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/notes.txt")));
  EXPECT_TRUE(logLines().contains("LayoutBackupManager: Cleaned up 1 old automatic backups (kept 10)"));
}

}  // namespace
