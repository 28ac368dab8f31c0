/*
 * Checks how launches are scored, ranked, pruned, saved and read back. The tests record launches,
 * move a virtual clock and then look either at the published ranking or at the JSON file, read
 * with the class's own decoder, so none of them waits for real time. Ranking and file follow a
 * launch separately: the ranking is renewed soon after it, the file only after thirty seconds or
 * on the termination notice. Tests that post that notice call start() first.
 */
#include "catalogue/launch_stats.h"
#include "catalogue_fixture.h"
#include "kit/application.h"

namespace {

class LaunchStatsTest : public CatalogueFixture {
 protected:
  QString statsPath() const { return backend.root() + "/support/LaunchStats.json"; }
  QUrl app(const QString& name) { return QUrl::fromLocalFile(backend.root() + "/apps/" + name + ".app"); }

  // Gives nothing when the file cannot be opened, so ASSERT_TRUE on the result also checks that a
  // save took place.
  std::optional<QHash<QString, AppLaunchStats::Entry>> stored(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return AppLaunchStats::decode(f.readAll());
  }

  // Only the notification is posted: the process and the stats object live on, so the test can
  // read the file afterwards.
  void terminate() { kit::notificationCenter().post(kit::AppNotification::willTerminate); }
};

TEST_F(LaunchStatsTest, ScoresGrowByOneAndHalveEveryThirtyDays) {
  AppLaunchStats stats(statsPath());
  const QString bundle = writeBundle(backend.root() + "/apps", "Mail", "com.apple.mail");
  stats.recordLaunch(QUrl::fromLocalFile(bundle));
  backend.virtualClock().advance(1.5);
  ASSERT_EQ(stats.ranking().size(), 1);
  EXPECT_EQ(stats.ranking()[0].key, "com.apple.mail");  // keyed by the bundle identifier
  EXPECT_DOUBLE_EQ(stats.ranking()[0].score, 1.0);

  // 1.5 seconds have already passed, so the second launch falls exactly one half-life after the
  // first: 1.0 has shrunk to 0.5, and the new launch makes it 1.5.
  backend.virtualClock().advance(AppLaunchStats::halfLifeSeconds - 1.5);
  stats.recordLaunch(QUrl::fromLocalFile(bundle));
  backend.virtualClock().advance(1.5);
  EXPECT_NEAR(stats.ranking()[0].score, 1.5, 1e-4);

  // Two launches in one instant both count.
  stats.recordLaunch(app("Notes"));
  stats.recordLaunch(app("Notes"));
  backend.virtualClock().advance(1.5);
  // Notes with 2.0 overtakes Mail with about 1.5. No bundle was written for Notes, so there is no
  // identifier to read and its key is the path.
  EXPECT_EQ(stats.ranking()[0].key, app("Notes").toLocalFile());
  EXPECT_DOUBLE_EQ(stats.ranking()[0].score, 2.0);
}

TEST_F(LaunchStatsTest, RankingOrderPutsTheLaterLaunchFirstOnEqualScoresAndIgnoresFutureDates) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC);
  const QHash<QString, AppLaunchStats::Entry> entries{
      {"halved", {2.0, now.addSecs(-2592000), "/a"}},  // decays to exactly 1.0
      {"fresh", {1.0, now, "/b"}},
      {"future", {0.5, now.addDays(3), "/c"}},  // no elapsed time: stays 0.5
  };
  EXPECT_DOUBLE_EQ(AppLaunchStats::decayedScore(entries["halved"], now), 1.0);
  EXPECT_DOUBLE_EQ(AppLaunchStats::decayedScore(entries["future"], now), 0.5);
  // "fresh" and "halved" tie at 1.0 and the later launch wins. "future" has the latest date of all
  // but comes last, because the score is compared before the date.
  EXPECT_EQ(AppLaunchStats::rankingOrder(entries, now), (QStringList{"fresh", "halved", "future"}));
}

TEST_F(LaunchStatsTest, PruningKeepsThreeHundredAndDropsTheLowest) {
  AppLaunchStats stats(statsPath());
  for (int i = 0; i < AppLaunchStats::maxEntries; ++i) {
    stats.recordLaunch(app(QString("App%1").arg(i)));
    // The step gives each launch its own date, so App0 has decayed longest and is the lowest score
    // when the newcomer exceeds the limit.
    backend.virtualClock().advance(1);
  }
  stats.recordLaunch(app("Newcomer"));
  backend.virtualClock().advance(1.5);
  ASSERT_EQ(stats.ranking().size(), AppLaunchStats::maxEntries);
  EXPECT_EQ(stats.ranking().first().key, app("Newcomer").toLocalFile());
  for (const auto& ranked : stats.ranking()) EXPECT_NE(ranked.key, app("App0").toLocalFile());
}

TEST_F(LaunchStatsTest, LaunchesWithinThirtySecondsAreWrittenOnce) {
  AppLaunchStats stats(statsPath());
  stats.recordLaunch(app("Mail"));
  backend.virtualClock().advance(10);
  stats.recordLaunch(app("Notes"));
  backend.virtualClock().advance(19.9);
  EXPECT_FALSE(QFileInfo::exists(statsPath()));
  // This reaches 10 + 19.9 + 0.1 = 30 seconds after the first launch but only 20 after the second:
  // a later launch joins the waiting write and does not put it off.
  backend.virtualClock().advance(0.1);
  const auto written = stored(statsPath());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 2);
  // Nothing changed since: no further write.
  QFile::remove(statsPath());
  // With the file deleted, a needless write would show by bringing it back.
  backend.virtualClock().advance(60);
  EXPECT_FALSE(QFileInfo::exists(statsPath()));
}

TEST_F(LaunchStatsTest, TerminationWritesPendingLaunches) {
  AppLaunchStats stats(statsPath());
  stats.start();
  stats.recordLaunch(app("Mail"));
  // One second is far short of the thirty-second write, so the file found below can only come from
  // the termination.
  backend.virtualClock().advance(1);
  terminate();
  const auto written = stored(statsPath());
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->contains(app("Mail").toLocalFile()));

  // A second run reads them back.
  AppLaunchStats next(statsPath());
  next.start();
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(next.ranking().size(), 1);
}

TEST_F(LaunchStatsTest, FailedSaveKeepsTheLaunchesForTheTerminationSave) {
  // A plain file stands where the stats folder belongs, so the folder cannot be made and the save
  // fails.
  const QString blocker = backend.root() + "/blocked";
  writeFile(blocker, "a file where the folder should be");
  const QString path = blocker + "/LaunchStats.json";
  AppLaunchStats stats(path);
  stats.start();
  const int failuresBefore = LogManager::shared().getAllLogs().count("AppLaunchStats: saving failed: ");
  stats.recordLaunch(app("Mail"));
  backend.virtualClock().advance(30);
  EXPECT_EQ(LogManager::shared().getAllLogs().count("AppLaunchStats: saving failed: "), failuresBefore + 1);

  // The way is free again and no further launch is recorded, so what termination writes must be
  // the launch kept from the failed save.
  QFile::remove(blocker);
  terminate();
  const auto written = stored(path);
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->contains(app("Mail").toLocalFile()));
}

TEST_F(LaunchStatsTest, UnreadableFileIsKeptAsideBeforeTheNextSave) {
  writeFile(statsPath(), "{ not json");
  AppLaunchStats stats(statsPath());
  stats.start();
  backend.virtualClock().runUntilIdle();

  const QStringList aside =
      QDir(QFileInfo(statsPath()).path()).entryList({"LaunchStats-unreadable-*.json"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QFileInfo(statsPath()).path() + "/" + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{ not json");
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains(aside.first()));

  stats.recordLaunch(app("Mail"));
  terminate();
  // The new save can be decoded, and it leaves the file set aside in place.
  EXPECT_TRUE(stored(statsPath()));
  EXPECT_TRUE(kept.exists());
}

TEST_F(LaunchStatsTest, RemovingAnUnknownKeyChangesNothing) {
  AppLaunchStats stats(statsPath());
  int published = 0;
  QObject::connect(&stats, &AppLaunchStats::rankingChanged, [&] { ++published; });
  stats.recordLaunch(app("Mail"));
  backend.virtualClock().advance(30);
  EXPECT_EQ(published, 1);
  QFile::remove(statsPath());

  stats.removeEntry("nothing");
  // Sixty seconds is twice the write delay, so a save caused by the unknown key would have
  // happened by now.
  backend.virtualClock().advance(60);
  EXPECT_EQ(published, 1);
  EXPECT_FALSE(QFileInfo::exists(statsPath()));

  stats.removeEntry(app("Mail").toLocalFile());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(published, 2);
  EXPECT_TRUE(stats.ranking().isEmpty());
}

}  // namespace
