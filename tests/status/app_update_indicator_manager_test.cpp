/*
 * Checks how update dots are decided, stored and dismissed, with the bundle facts, the clock, the
 * setting and the catalogue all supplied by the tests. A test edits the fake bundles, calls
 * refresh, which lets the queued result arrive, and then reads either the visible dot or the
 * stored record behind it. Records persist in the backend's defaults, so a second manager made
 * from the same fixture picks up where the first one stopped. The last tests exercise the static
 * helpers for encoding state and reading bundles without a manager.
 */
#include "status/app_update_indicator_manager.h"

#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/workspace_notifications.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Kind = AppUpdateIndicatorManager::Kind;
using Record = AppUpdateIndicatorManager::Record;

// A fixed UTC moment keeps the day counts and tolerances below independent of the machine's clock
// and time zone.
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);

AppInfo tile(const QString& path, bool empty = false) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = QFileInfo(path).completeBaseName();
  app.path = path;
  app.isEmptyIcon = empty;
  return app;
}

// Bundles as the probes see them: a version key, a change date, a last use, a TestFlight flag.
struct FakeBundle {
  // These defaults describe a bundle changed a day ago and not used since, which is enough to earn
  // a dot on first sight.
  QString versionKey = QStringLiteral("1.0|1");
  QDateTime changed = kNow.addDays(-1);
  std::optional<QDateTime> lastUsed;
  bool testFlight = false;
};

class UpdateIndicatorTest : public ::testing::Test {
 protected:
  UpdateIndicatorTest() { manager = make(); }

  // The probes capture the fixture, not copies of its data, so edits to the bundles or to now take
  // effect at the next refresh, and a manager made later sees the same world.
  std::unique_ptr<AppUpdateIndicatorManager> make() {
    AppUpdateIndicatorManager::Probes probes;
    // QHash::value returns a default FakeBundle for an unknown path, so even an absent bundle
    // reports version 1.0|1. Absence shows only through fileExists and the far-past change date.
    probes.bundleVersionKey = [this](const QString& p) { return bundles.value(p).versionKey; };
    probes.bundleChangeDate = [this](const QString& p) {
      return bundles.contains(p) ? bundles.value(p).changed : AppUpdateIndicatorManager::distantPast();
    };
    probes.isTestFlightBuild = [this](const QString& p) {
      ++signatureChecks;
      return bundles.value(p).testFlight;
    };
    probes.lastUsedDate = [this](const QString& p) { return bundles.value(p).lastUsed; };
    probes.fileExists = [this](const QString& p) { return bundles.contains(p); };
    probes.now = [this] { return now; };
    return std::make_unique<AppUpdateIndicatorManager>(
        backend.standardUserDefaults(), [this] { return setting; }, [this] { return catalogue; }, probes);
  }

  // The manager delivers its result through the main queue, so reading a dot right after refresh()
  // would still show the earlier state. Running until idle closes that gap.
  void refresh() {
    manager->refresh(catalogue);
    backend.virtualClock().runUntilIdle();
  }
  // Asks with a newly made tile, so the answer depends on the path and not on the id of the tile
  // in the catalogue.
  std::optional<Kind> dot(const QString& path) const { return manager->indicatorKind(tile(path)); }
  Record record(const QString& path) { return manager->recordsSnapshot().value(path); }

  kit::TestBackend backend;
  bool setting = true;
  QDateTime now = kNow;
  QHash<QString, FakeBundle> bundles;
  QList<AppInfo> catalogue;
  int signatureChecks = 0;
  // Declared after everything its probes read, so it is destroyed before them.
  std::unique_ptr<AppUpdateIndicatorManager> manager;
};

// Without an earlier record there is nothing to compare with, so the age of the bundle decides: 29
// days earns a dot, 31 does not. A use 60 seconds after the change means the update was already
// seen, and the record starts out dismissed.
TEST_F(UpdateIndicatorTest, FirstSightStartsUpdatedOnlyWithinThirtyDaysAndUnused) {
  struct Case {
    const char* name;
    int daysAgo;
    bool usedSince;
    std::optional<Kind> dot;
  } cases[] = {{"/A/Old.app", 31, false, std::nullopt},
               {"/A/New.app", 29, false, Kind::recentlyUpdated},
               {"/A/Seen.app", 29, true, std::nullopt}};
  for (const Case& c : cases) {
    FakeBundle b;
    b.changed = kNow.addDays(-c.daysAgo);
    if (c.usedSince) b.lastUsed = b.changed.addSecs(60);
    bundles.insert(QString::fromLatin1(c.name), b);
    catalogue << tile(QString::fromLatin1(c.name));
  }
  refresh();
  for (const Case& c : cases) EXPECT_EQ(dot(QString::fromLatin1(c.name)), c.dot) << c.name;
  EXPECT_TRUE(record(QStringLiteral("/A/Seen.app")).dismissed);
}

// A date 240 seconds ahead of now passes as clock drift while 600 seconds ahead is refused, and
// one from the end of 2009 is too old to believe. Against a reference the comparison is strict:
// one second later counts, the same moment does not.
TEST_F(UpdateIndicatorTest, NewerDatesHaveAToleranceAndAFloor) {
  struct Case {
    QDateTime date;
    std::optional<QDateTime> reference;
    bool newer;
  } cases[] = {{kNow.addSecs(600), std::nullopt, false},
               {kNow.addSecs(240), std::nullopt, true},
               {QDateTime(QDate(2009, 12, 31), QTime(23, 0), Qt::UTC), std::nullopt, false},
               {kNow, kNow.addSecs(-1), true},
               {kNow, kNow, false},
               {AppUpdateIndicatorManager::distantPast(), std::nullopt, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(AppUpdateIndicatorManager::isNewerDate(c.date, kNow, c.reference), c.newer) << c.date.toString().toStdString();
  }
}

// Walks one record through its states, each step relying on the one before. The bundle is 40 days
// old at first sight, so it begins without a dot and every later dot must come from a change.
TEST_F(UpdateIndicatorTest, RecordTransitionsFollowVersionsAndDates) {
  const QString app = QStringLiteral("/A/Tool.app");
  bundles.insert(app, {QStringLiteral("1.0|1"), kNow.addDays(-40), std::nullopt, false});
  catalogue << tile(app);
  refresh();
  EXPECT_FALSE(dot(app));  // quiet

  // A new version without a newer date: updated now.
  now = kNow.addSecs(3600);
  // The change date stays 40 days old, so the only evidence is the version key and the moment of
  // the refresh, 11:00, becomes the update time.
  bundles[app].versionKey = QStringLiteral("2.0|7");
  refresh();
  EXPECT_EQ(record(app).updatedAt, now);
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);

  // A use at the update's very moment: seen.
  bundles[app].lastUsed = now;
  refresh();
  EXPECT_FALSE(dot(app));
  EXPECT_TRUE(record(app).dismissed);

  // A newer bundle date: updated again, at that date.
  const QDateTime landed = now.addSecs(60);
  // The bundle lands at 11:01 and the clock reads 11:02, so the date is not in the future. The
  // last use stays at 11:00, before the landing, and therefore no longer hides the dot.
  now = now.addSecs(120);
  bundles[app].changed = landed;
  refresh();
  EXPECT_EQ(record(app).updatedAt, landed);
  EXPECT_EQ(record(app).installDate, landed);
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);
}

// The later of the install note and the bundle's date wins. The note is also what keeps a record
// alive while its bundle does not exist yet.
TEST_F(UpdateIndicatorTest, AnInstallNotedBeforeItsBundleLandsKeepsTheLaterMoment) {
  const QString app = QStringLiteral("/Applications/Fresh.app");
  catalogue << tile(app);
  // Marked at 10:00 while still downloading: the dot shows at once, the record waits.
  manager->noteInstalled({app});
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);
  refresh();
  EXPECT_EQ(record(app).updatedAt, kNow);
  // It lands dated 09:58: the 10:00 mark stands; a later landing (10:05) would take its date.
  bundles.insert(app, {QStringLiteral("3.1|9"), kNow.addSecs(-120), std::nullopt, false});
  refresh();
  EXPECT_EQ(record(app).updatedAt, kNow);
  EXPECT_EQ(record(app).versionKey, QStringLiteral("3.1|9"));
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);

  const QString other = QStringLiteral("/Applications/Later.app");
  catalogue << tile(other);
  manager->noteInstalled({other});
  bundles.insert(other, {QStringLiteral("1|1"), kNow.addSecs(300), std::nullopt, false});
  // The clock goes to 10:06:40 so that the 10:05 landing lies in the past when it is compared.
  now = kNow.addSecs(400);
  refresh();
  EXPECT_EQ(record(other).updatedAt, kNow.addSecs(300));
}

// The bundle is 100 days old, so the pending refresh would conclude that no dot is due. The note
// comes in before that result is delivered, and applying the older result would wipe out the dot
// just set.
TEST_F(UpdateIndicatorTest, ARefreshOlderThanAnInstallNoteIsDropped) {
  const QString app = QStringLiteral("/A/Quiet.app");
  bundles.insert(app, {QStringLiteral("1|1"), kNow.addDays(-100), std::nullopt, false});
  catalogue << tile(app);
  manager->refresh(catalogue);  // its result waits for the main queue
  manager->noteInstalled({app});
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);
}

// The tile holds a symbolic link while the fake bundle is registered under the link's target, so
// both the dot and its dismissal depend on resolving the path. A launch of the helper inside the
// suite counts as a launch of the suite, since the enclosing bundle is what has the tile.
TEST_F(UpdateIndicatorTest, LaunchesDismissThroughAliasesAndNestedBundles) {
  const QString root = backend.root();
  const QString target = root + QStringLiteral("/Apps/Editor.app");
  const QString alias = root + QStringLiteral("/Links/Editor.app");
  QDir().mkpath(target);
  QDir().mkpath(root + QStringLiteral("/Links"));
  ASSERT_TRUE(QFile::link(target, alias));
  const QString suite = QStringLiteral("/A/Suite.app");
  for (const QString& p : {target, suite}) bundles.insert(p, {QStringLiteral("1|1"), kNow.addDays(-2), std::nullopt, false});
  catalogue << tile(alias) << tile(suite) << tile(suite);  // the suite placed twice
  refresh();
  EXPECT_EQ(dot(alias), Kind::recentlyUpdated);
  EXPECT_EQ(manager->indicators().value(suite), Kind::recentlyUpdated);

  manager->noteLaunch(target);
  manager->noteLaunch(suite + QStringLiteral("/Contents/Helpers/Helper.app"));
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(dot(alias));
  EXPECT_FALSE(dot(suite));
}

TEST_F(UpdateIndicatorTest, TheWorkspacesLaunchNoticeDismisses) {
  const QString app = QStringLiteral("/A/Mail.app");
  bundles.insert(app, {QStringLiteral("1|1"), kNow.addDays(-1), std::nullopt, false});
  catalogue << tile(app);
  refresh();
  ASSERT_EQ(dot(app), Kind::recentlyUpdated);
  // The application is described by a nested map whose bundleURL is a file URL, so the path has to
  // be taken out of it before the record can be found.
  kit::notificationCenter().post(kit::kWorkspaceDidLaunchApplicationNotification, {},
                                 {{kit::kWorkspaceApplicationKey,
                                   QVariantMap{{QStringLiteral("bundleURL"), QUrl::fromLocalFile(app)}}}});
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(dot(app));
}

// Neither a launch nor an install note replaces a TestFlight dot. The signature check is
// remembered with the version key, so two refreshes cost one check and only the new version causes
// a second.
TEST_F(UpdateIndicatorTest, TestFlightBuildsKeepTheirDotAndAreCheckedOncePerVersion) {
  const QString app = QStringLiteral("/A/Beta.app");
  bundles.insert(app, {QStringLiteral("0.9|3"), kNow.addDays(-100), std::nullopt, true});
  catalogue << tile(app);
  refresh();
  refresh();
  EXPECT_EQ(signatureChecks, 1);
  EXPECT_EQ(dot(app), Kind::testFlight);
  manager->noteLaunch(app);
  manager->noteInstalled({app});
  backend.virtualClock().runUntilIdle();
  refresh();
  EXPECT_EQ(dot(app), Kind::testFlight);
  bundles[app].versionKey = QStringLiteral("1.0|4");
  bundles[app].testFlight = false;
  refresh();
  EXPECT_EQ(signatureChecks, 2);
  // The change date is still 100 days back, so this dot comes from the changed version key alone.
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);
}

// The system bundle changed a minute ago and the folder's path is given an existing bundle with a
// recent date, so neither lacks a dot for want of a fresh change. The system application still
// gets a record, already dismissed and without an update time.
TEST_F(UpdateIndicatorTest, SystemBundlesFolderAndEmptyTilesNeverShowADot) {
  const QString system = QStringLiteral("/System/Applications/Notes.app");
  bundles.insert(system, {QStringLiteral("1|1"), kNow.addSecs(-60), std::nullopt, false});
  bundles.insert(QStringLiteral("folder_x"), {});
  catalogue << tile(system) << tile(QStringLiteral("folder_x")) << tile(QStringLiteral("/A/Empty.app"), true);
  refresh();
  EXPECT_TRUE(manager->indicators().isEmpty());
  EXPECT_TRUE(record(system).dismissed);
  EXPECT_FALSE(record(system).updatedAt);
}

TEST_F(UpdateIndicatorTest, TheSettingEmptiesAndBringsBackTheDots) {
  const QString app = QStringLiteral("/A/Maps.app");
  bundles.insert(app, {QStringLiteral("1|1"), kNow.addDays(-1), std::nullopt, false});
  catalogue << tile(app);
  refresh();
  // The manager reads the setting through its callback and is also told of the change directly, so
  // the test has to alter both together.
  setting = false;
  manager->setEnabled(false);
  EXPECT_TRUE(manager->indicators().isEmpty());
  EXPECT_FALSE(dot(app));
  manager->noteLaunch(app);  // ignored while off
  setting = true;
  manager->setEnabled(true);
  backend.virtualClock().runUntilIdle();
  // The dot returns because the records survived the off period and the launch made during it left
  // no trace.
  EXPECT_EQ(dot(app), Kind::recentlyUpdated);
}

// A record whose bundle has disappeared is removed at the next refresh, which keeps the stored
// state from growing with deleted applications.
TEST_F(UpdateIndicatorTest, ADeletedBundleLosesItsRecordAndRecordsOutliveTheManager) {
  const QString kept = QStringLiteral("/A/Kept.app"), gone = QStringLiteral("/A/Gone.app");
  for (const QString& p : {kept, gone}) bundles.insert(p, {QStringLiteral("1|1"), kNow.addDays(-1), std::nullopt, false});
  catalogue << tile(kept) << tile(gone);
  refresh();
  bundles.remove(gone);
  refresh();
  EXPECT_FALSE(manager->recordsSnapshot().contains(gone));
  // The old manager is destroyed first. Assigning make() directly would build the new one, and
  // have it read the stored state, while the old one still lived.
  manager.reset();
  manager = make();
  EXPECT_TRUE(manager->recordsSnapshot().contains(kept));
  // The next start shows the stored dot before its first refresh, so the first tiles carry it.
  EXPECT_EQ(dot(kept), Kind::recentlyUpdated);
  EXPECT_FALSE(dot(gone));
}

// Dates are stored as plain numbers and an absent updatedAt is simply left out, with no spaces in
// the output. Decoding that output must give back an equal record.
TEST(UpdateIndicatorStateTest, DecodesAsWrittenAndDropsWhatDoesNotDecode) {
  Record r{QStringLiteral("1|2"), AppUpdateIndicatorManager::distantPast(), std::nullopt, false, false, QString()};
  const QByteArray encoded = AppUpdateIndicatorManager::encodeState({{QStringLiteral("/A/X.app"), r}});
  EXPECT_TRUE(encoded.contains("\"installDate\":-63114076800"));
  EXPECT_FALSE(encoded.contains(' '));
  EXPECT_EQ(AppUpdateIndicatorManager::decodeState(encoded)->value(QStringLiteral("/A/X.app")), r);

  // A complete record except for updatedAt, the optional key. The cases derive from it by
  // replacing text, so each differs in one detail: updatedAt may be missing but not null,
  // dismissed is required, and a date in quotes is refused.
  const QByteArray base = R"({"/A/X.app":{"versionKey":"1|2","installDate":10.5,"dismissed":false,"isTestFlight":false,)"
                          R"("signatureCheckedForVersionKey":"1|2"}})";
  struct Case {
    const char* name;
    QByteArray data;
    bool decodes;
  } cases[] = {
      {"without updatedAt", base, true},
      {"with updatedAt", QByteArray(base).replace("\"dismissed\"", "\"updatedAt\":20,\"dismissed\""), true},
      {"without dismissed", QByteArray(base).replace("\"dismissed\":false,", ""), false},
      {"string date", QByteArray(base).replace("10.5", "\"10.5\""), false},
      {"null updatedAt", QByteArray(base).replace("\"dismissed\"", "\"updatedAt\":null,\"dismissed\""), false},
      {"not an object", "[1,2]", false},
      {"not JSON", "{\"/A", false},
  };
  for (const Case& c : cases) EXPECT_EQ(bool(AppUpdateIndicatorManager::decodeState(c.data)), c.decodes) << c.name;
}

// The build number is deliberately an integer in the plist, and only strings are read, so the key
// is "2.1|" with nothing after the bar. A missing bundle gives a bare "|", not an error.
TEST(UpdateRecordRulesTest, VersionKeysReadOnlyStrings) {
  kit::TestBackend backend;
  const QString bundle = backend.root() + QStringLiteral("/V.app");
  QDir().mkpath(bundle + QStringLiteral("/Contents"));
  QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
             "<string>2.1</string><key>CFBundleVersion</key><integer>345</integer></dict></plist>");
  info.close();
  EXPECT_EQ(AppUpdateIndicatorManager::defaultBundleVersionKey(bundle), QStringLiteral("2.1|"));
  EXPECT_EQ(AppUpdateIndicatorManager::defaultBundleVersionKey(backend.root() + QStringLiteral("/None.app")),
            QStringLiteral("|"));
  // A missing bundle's change date is the far past, a value isNewerDate refuses, so it cannot be
  // taken for a new update.
  EXPECT_EQ(AppUpdateIndicatorManager::defaultBundleChangeDate(backend.root() + QStringLiteral("/None.app")),
            AppUpdateIndicatorManager::distantPast());
}

}  // namespace
