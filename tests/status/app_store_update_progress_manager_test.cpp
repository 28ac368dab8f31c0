#include "status/app_store_update_progress_manager.h"

#include "catalogue/app_manager.h"
#include "kit/file_progress.h"
#include "kit/launcher_entry.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"
#include "status/app_update_indicator_manager.h"
#include "status/dock_tile_bridge.h"

#include "preallocated_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using app_store_progress::Phase;
using app_store_progress::Snapshot;
using Progress = kit::FileProgressState;

// Builds a progress the manager accepts by default; tests then spoil one field at a time. The
// fraction follows from the counts, so 5 of 10 gives 0.5, and a total of 0 gives 0 instead of a
// division by zero.
Progress download(const QString& path, qint64 completed, qint64 total, bool pausable = true) {
  Progress p;
  p.filePath = path;
  p.fileOperationKind = kit::kFileOperationDownloading;
  p.kind = kit::kProgressKindFile;
  p.totalUnitCount = total;
  p.completedUnitCount = completed;
  p.fractionCompleted = total > 0 ? double(completed) / double(total) : 0;
  p.pausable = pausable;
  return p;
}

// Wires one manager to real collaborators that share a single defaults store. The manager is
// enabled and started in the constructor, so each test begins with a live subscription and an
// empty center. C++ initialises members in declaration order, and the later ones take references
// to the earlier ones, so reordering the fields would hand out references to objects not yet
// built.
class ProgressManagerTest : public ::testing::Test {
 protected:
  ProgressManagerTest()
      : settings(backend.standardUserDefaults()),
        catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false),
        dots(backend.standardUserDefaults(), [] { return true; }, [] { return QList<AppInfo>(); }),
        bus(std::make_shared<kit::MemoryLauncherEntryBus>()),
        entry(bus, QStringLiteral("tilefold.desktop")),
        bridge(entry, [this] { ++fallbackBounces; }) {
    apps = backend.paths().system(QStringLiteral("/Applications"));
    QDir().mkpath(apps);
    AppStoreUpdateProgressManager::Environment env;
    env.subscriptions = &memory;
    // The workspace has no icon to offer here, so any icon that gets loaded goes through loadIcon,
    // which records the path. Tests can then tell when a reload happened and how many there were.
    env.workspaceIcon = [](const QString&) { return QImage(); };
    env.loadIcon = [this](const QString& path, const QString&) {
      loadedIcons << path;
      return QImage(4, 4, QImage::Format_ARGB32);
    };
    env.pruneIconCaches = [this](const QString& path) { prunedIcons << path; };
    manager = std::make_unique<AppStoreUpdateProgressManager>(catalogue, dots, bridge, settings, env);
    manager->setEnabled(true);
    manager->start();
  }

  kit::MemoryFileProgressCenter& center() { return memory; }
  // With zero seconds no time passes, but work already queued for now is run. Larger values also
  // fire the timers that fall due on the way.
  void run(double seconds = 0) { backend.virtualClock().advance(seconds); }

  kit::FileProgressPtr publish(const Progress& p) {
    auto progress = center().publish(p);
    run();
    return progress;
  }
  // Advances a whole sample interval, not zero seconds, so that the manager's periodic sampling
  // sees the new values before the test looks.
  void change(const kit::FileProgressPtr& progress, const Progress& p) {
    center().update(progress, p);
    run(AppStoreUpdateProgressManager::kSampleInterval);
  }

  // The urgent flags sent to the dock, in order.
  QList<bool> urgentSends() const {
    // The bus carries progress and attention messages together, so those without an "urgent"
    // property are skipped. One finished bounce reads as true followed by false.
    QList<bool> out;
    for (const auto& sent : bus->sent()) {
      if (sent.properties.contains(QStringLiteral("urgent"))) out << sent.properties.value("urgent").toBool();
    }
    return out;
  }
  std::optional<double> dockProgress() const { return bridge.lastValue(); }

  // Every call makes a new id. Lookups with such a tile therefore succeed only through its path,
  // which lets tests ask about an application without fetching its catalogue tile.
  AppInfo tileOf(const QString& path) const {
    AppInfo tile;
    tile.id = QUuid::createUuid();
    tile.path = path;
    tile.name = QFileInfo(path).completeBaseName();
    return tile;
  }

  // Creates the least that passes for an installed application: a folder with an Info.plist
  // holding an identifier and a name. Writing it before the progress is unpublished is how a test
  // stages an install that really landed.
  QString writeBundle(const QString& name, const QString& identifier) {
    const QString bundle = apps + u'/' + name + QStringLiteral(".app");
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                               QVariantMap{{"CFBundleIdentifier", identifier}, {"CFBundleName", name}},
                               kit::PropertyListFormat::Xml);
    return bundle;
  }

  kit::TestBackend backend;
  kit::MemoryFileProgressCenter memory;
  SettingsManager settings;
  AppManager catalogue;
  AppUpdateIndicatorManager dots;
  std::shared_ptr<kit::MemoryLauncherEntryBus> bus;
  kit::LauncherEntry entry;
  int fallbackBounces = 0;
  DockTileBridge bridge;
  QString apps;
  QStringList loadedIcons, prunedIcons;
  // Declared last so that it is destroyed first, while the catalogue, bridge, settings and center
  // it was given still exist.
  std::unique_ptr<AppStoreUpdateProgressManager> manager;
};

// Each refused case breaks one condition: the extension, the operation kind, a missing kind, or
// the location. "Pages.APP" shows that the extension is matched without regard to case, and the
// path with ".." shows that a textual prefix of the folder is not enough.
TEST_F(ProgressManagerTest, OnlyAppStoreDownloadsOfApplicationsUnderTheFolderAreTaken) {
  struct Case {
    QString path;
    std::optional<QString> operation;
    bool taken;
  } cases[] = {
      {apps + "/Notes.app", kit::kFileOperationDownloading, true},
      {apps + "/Maps.appdownload", kit::kFileOperationDecompressingAfterDownloading, true},
      {apps + "/Pages.APP", kit::kFileOperationDownloading, true},
      {apps + "/readme.txt", kit::kFileOperationDownloading, false},
      {apps + "/Keynote.app", QStringLiteral("NSProgressFileOperationKindCopying"), false},
      {apps + "/Numbers.app", std::nullopt, false},
      {QStringLiteral("/tmp/Elsewhere.app"), kit::kFileOperationDownloading, false},
      {apps + "/../Sneaky.app", kit::kFileOperationDownloading, false},
  };
  for (const Case& c : cases) {
    Progress p = download(c.path, 5, 10);
    p.fileOperationKind = c.operation;
    const auto progress = publish(p);
    // itemPath turns the published path into the key used for tracking, so the ".appdownload" case
    // is looked up under its application's name.
    EXPECT_EQ(manager->isTracking(AppStoreUpdateProgressManager::itemPath(c.path)), c.taken) << c.path.toStdString();
    center().unpublish(progress);
    // Three seconds let the delayed work after an ending run out, so one case leaves nothing
    // behind for the next.
    run(3);
  }
}

// The two progresses are not added up. The larger total wins: 300000 of 900000 is 0.3333, which
// reaches the dock as 0.333. A sum would have given 400000 of 1100000, about 0.364, and the
// placeholder alone 0.5.
TEST_F(ProgressManagerTest, APlaceholderAndItsApplicationShareOneItemWithTheLargerTotal) {
  publish(download(apps + "/Notes.appdownload", 100000, 200000));
  publish(download(apps + "/Notes.app", 300000, 900000));
  ASSERT_EQ(manager->items().size(), 1);
  const auto item = manager->item(tileOf(apps + "/Notes.app"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->path(), apps + "/Notes.app");
  EXPECT_EQ(item->snapshot().totalBytes, 900000);
  EXPECT_EQ(dockProgress(), 0.333);
  EXPECT_FALSE(manager->item(tileOf("folder_x")));
}

// Follows a single install from placeholder to finished application. The tile exists before the
// bundle does, takes clicks as pause requests meanwhile, and in the end becomes an ordinary
// catalogue entry with the identifier read from disk.
TEST_F(ProgressManagerTest, ANewApplicationGetsAnInstallingTileThatEndsAsTheApplicationWithOneBounce) {
  const QString path = apps + "/Notes.app";
  const auto progress = publish(download(apps + "/Notes.appdownload", 0, 1000000));
  ASSERT_TRUE(catalogue.installingAppPaths.contains(path));
  ASSERT_EQ(catalogue.apps().size(), 1);
  const AppInfo tile = catalogue.apps().first();
  EXPECT_EQ(tile.name, QStringLiteral("Notes"));
  EXPECT_EQ(manager->item(tile)->snapshot().phase, Phase::waiting);
  EXPECT_TRUE(manager->togglePauseResume(tile));  // the click pauses instead of launching
  EXPECT_EQ(center().requests().size(), 1u);
  // The appearance can be claimed once per tile; the second call finds it already used up.
  EXPECT_TRUE(manager->consumeAppearingTile(tile.id));
  EXPECT_FALSE(manager->consumeAppearingTile(tile.id));
  // A second installing tile first shown after two seconds does not play its appearance.
  const auto late = center().publish(download(apps + "/Late.app", 0, 1000000));
  run();
  const auto lateTile = std::find_if(catalogue.apps().cbegin(), catalogue.apps().cend(),
                                     [&](const AppInfo& a) { return a.path == apps + "/Late.app"; });
  ASSERT_NE(lateTile, catalogue.apps().cend());
  const QUuid lateId = lateTile->id;
  run(AppStoreUpdateProgressManager::kAppearWindow);
  EXPECT_FALSE(manager->consumeAppearingTile(lateId));
  // This download ends at 0 bytes with no bundle on disk. The single urgent message expected
  // further down also proves that such an ending does not bounce.
  center().unpublish(late);
  run();

  // Full byte counts and a bundle on disk both come before the unpublish, because the ending is
  // judged with what is there at that moment. Swapping these steps would stage a different ending.
  change(progress, download(apps + "/Notes.appdownload", 1000000, 1000000));
  writeBundle("Notes", "com.example.Notes");
  center().unpublish(progress);
  run();
  EXPECT_TRUE(manager->items().isEmpty());
  EXPECT_EQ(dockProgress(), std::nullopt);
  EXPECT_EQ(urgentSends(), (QList<bool>{true}));
  run(DockTileBridge::kAttentionSeconds);
  EXPECT_EQ(urgentSends(), (QList<bool>{true, false}));
  // The installing mark outlives the progress for a short while. After these two seconds it is
  // gone, the tile carries the real identifier, and the tile of the abandoned download has left
  // the catalogue too.
  run(2);
  EXPECT_FALSE(catalogue.installingAppPaths.contains(path));
  ASSERT_EQ(catalogue.apps().size(), 1);
  EXPECT_EQ(catalogue.apps().first().bundleIdentifier, QStringLiteral("com.example.Notes"));
}

TEST_F(ProgressManagerTest, ACancelledInstallLosesItsTileAndNeverBounces) {
  const QString path = apps + "/Maps.app";
  const auto progress = publish(download(path, 400000, 1000000));
  ASSERT_TRUE(catalogue.installingAppPaths.contains(path));
  Progress cancelled = download(path, 400000, 1000000);
  cancelled.cancelled = true;
  change(progress, cancelled);  // still published, but it drops out at once
  EXPECT_FALSE(manager->isTracking(path));
  center().unpublish(progress);
  run(3);
  EXPECT_TRUE(catalogue.apps().isEmpty());
  EXPECT_TRUE(urgentSends().isEmpty());
  EXPECT_EQ(fallbackBounces, 0);
}

// Here the bundles and their tiles exist before the downloads, which makes them updates, not
// installs. Endings that arrive together are spread out: one bounce at once, then one more after
// each kBounceSpacing.
TEST_F(ProgressManagerTest, InstallsEndingTogetherBounceApartAndUpdatesReloadTheirIcons) {
  QList<kit::FileProgressPtr> progresses;
  for (const char* name : {"A", "B", "C"}) {
    const QString path = writeBundle(name, QStringLiteral("com.example.") + name);
    QList<AppInfo> list = catalogue.apps();
    list << tileOf(path);
    catalogue.setApps(list);
    // Published straight through the center, without the fixture's run, so that all three are
    // handled in the same turn of the clock.
    progresses << center().publish(download(path, 999, 1000));
  }
  run();
  EXPECT_TRUE(catalogue.installingAppPaths.isEmpty());  // updates of known applications
  for (const auto& p : progresses) center().unpublish(p);
  run();
  EXPECT_EQ(urgentSends(), (QList<bool>{true}));
  run(AppStoreUpdateProgressManager::kBounceSpacing);
  EXPECT_EQ(urgentSends().count(true), 2);
  run(AppStoreUpdateProgressManager::kBounceSpacing);
  EXPECT_EQ(urgentSends().count(true), 3);
  // Icons are not reloaded together with the bounces. They wait until the further two seconds have
  // passed, then each of the three paths is pruned and loaded once.
  EXPECT_TRUE(loadedIcons.isEmpty());
  run(2);
  EXPECT_EQ(prunedIcons.size(), 3);
  EXPECT_EQ(loadedIcons.size(), 3);
}

// Two endings leave one bounce sent and one waiting for its spacing. Disabling in between must
// drop the waiting one, so the count stays at 1 even though two more seconds pass.
TEST_F(ProgressManagerTest, TurningTheSettingOffCancelsAPendingBounce) {
  QList<kit::FileProgressPtr> progresses;
  for (const char* name : {"A", "B"}) {
    const QString path = writeBundle(name, QStringLiteral("com.example.") + name);
    QList<AppInfo> list = catalogue.apps();
    list << tileOf(path);
    catalogue.setApps(list);
    progresses << center().publish(download(path, 1000, 1000));
  }
  run();
  for (const auto& p : progresses) center().unpublish(p);
  run();
  manager->setEnabled(false);
  run(2);
  EXPECT_EQ(urgentSends().count(true), 1);
}

// The return value says whether the click was used up, not whether anything was paused. Maps
// cannot be paused, so its click returns true yet adds no request, which is why three true results
// leave only two requests: pause, then resume.
TEST_F(ProgressManagerTest, PauseTogglesOnlyPausableProgressesButAlwaysConsumesTheClick) {
  const QString notes = apps + "/Notes.app", maps = apps + "/Maps.app";
  const auto pausable = publish(download(notes, 200000, 1000000));
  publish(download(maps, 200000, 1000000, false));
  EXPECT_TRUE(manager->togglePauseResume(tileOf(notes)));
  EXPECT_EQ(manager->item(tileOf(notes))->snapshot().phase, Phase::paused);
  EXPECT_TRUE(manager->togglePauseResume(tileOf(notes)));
  EXPECT_TRUE(manager->togglePauseResume(tileOf(maps)));
  ASSERT_EQ(center().requests().size(), 2u);
  EXPECT_TRUE(center().requests()[0].second);
  EXPECT_FALSE(center().requests()[1].second);
  // With no progress for the path the click is left to the caller.
  EXPECT_FALSE(manager->togglePauseResume(tileOf(apps + "/Other.app")));
}

// Totals of the active members are added, 400000 + 1200000 = 1600000, and the idle application
// contributes nothing. The same object comes back while the members stay the same, so a caller may
// compare pointers; once a member ends, a new one is built.
TEST_F(ProgressManagerTest, AFolderItemFollowsItsMembersAndGoesWhenOneEnds) {
  const QString a = apps + "/A.app", b = apps + "/B.app";
  const auto first = publish(download(a, 100, 100000 * 4));
  publish(download(b, 300000, 300000 * 4));
  const QList<AppInfo> folder{tileOf(a), tileOf(b), tileOf(apps + "/Idle.app")};
  const auto item = manager->folderItem(folder);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->snapshot().totalBytes, 1600000);
  EXPECT_EQ(manager->folderItem(folder), item);
  center().unpublish(first);
  run();
  const auto rebuilt = manager->folderItem(folder);
  ASSERT_TRUE(rebuilt);
  EXPECT_NE(rebuilt, item);
  EXPECT_EQ(rebuilt->path(), b);
}

TEST_F(ProgressManagerTest, StopClearsItemsAndTheDockAndStartSubscribesOnce) {
  // The fixture has already started the manager, so this is a second start and must not add a
  // subscriber.
  manager->start();
  EXPECT_EQ(center().subscriberCount(), 1);
  publish(download(apps + "/Notes.app", 500000, 1000000));
  ASSERT_TRUE(dockProgress());
  int changes = 0;
  QObject::connect(manager.get(), &AppStoreUpdateProgressManager::itemsChanged, [&] { ++changes; });
  manager->setEnabled(false);
  manager->stop();
  // Disabling and stopping both clear, but the second finds nothing left to remove and stays
  // silent, so listeners hear of one change.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(manager->items().isEmpty());
  EXPECT_EQ(dockProgress(), std::nullopt);
  EXPECT_EQ(center().subscriberCount(), 0);
  EXPECT_FALSE(manager->isSampling());
}

TEST_F(ProgressManagerTest, APublicationQueuedBeforeStopTracksNothing) {
  // Uses the center directly because the fixture's publish would run the queue, and the handler
  // must still be pending when stop() is called.
  center().publish(download(apps + "/Notes.app", 5, 10));  // its handling waits on the main queue
  manager->setEnabled(false);
  manager->stop();
  run();
  EXPECT_EQ(manager->trackedCount(), 0);
  EXPECT_TRUE(manager->items().isEmpty());
}

// --- The download cache

TEST_F(ProgressManagerTest, TheDownloadCacheFillsInBytesAndTheInstallingPhase) {
  const QString placeholder = apps + "/Notes.appdownload";
  QDir().mkpath(placeholder + "/Contents");
  kit::writePropertyListFile(placeholder + "/Contents/placeholderInfo",
                             QVariantMap{{"bundleIdentifier", "com.example.Notes"}}, kit::PropertyListFormat::Xml);
  const QString package = *AppStoreDownloadProbe::cacheRoot() + "/1234/notes.pkg";
  if (!writePreallocated(package, 1000000, 8000000)) GTEST_SKIP() << "no fallocate here";
  Progress p = download(placeholder, 0, 0);
  p.kind.clear();
  p.fractionCompleted = 0.2;
  const auto progress = publish(p);
  const auto item = manager->item(tileOf(apps + "/Notes.app"));
  ASSERT_TRUE(item);
  EXPECT_EQ(manager->bundleIdentifierForPath(apps + "/Notes.app"), QStringLiteral("com.example.Notes"));
  const qint64 total = item->snapshot().totalBytes;
  // Compared as a lower bound because allocation may round up to whole blocks: with blocks of 4096
  // bytes, 8000000 bytes need 1954 of them, or 8003584 bytes.
  EXPECT_GE(total, 8000000);
  EXPECT_EQ(item->snapshot().completedBytes, 1000000);
  EXPECT_EQ(item->snapshot().phase, Phase::downloading);

  // Once the package disappears, the next sample reads that as installing. The last known total is
  // kept and counted as complete, while the fraction stays at the published 0.2.
  QFile::remove(package);
  run(AppStoreUpdateProgressManager::kSampleInterval);
  EXPECT_EQ(item->snapshot(), (Snapshot{Phase::installing, 0.2, total, total}));
  center().unpublish(progress);
  run();
}

// An empty value is passed over in favour of the next known key, and CFBundleIdentifier wins over
// bundleID when both are filled. A list at the root, a number as the value and unreadable contents
// each give no identifier instead of an error.
TEST_F(ProgressManagerTest, PlaceholderInfoGivesTheFirstIdentifierOfAKnownKey) {
  struct Case {
    QByteArray contents;
    std::optional<QString> identifier;
  } cases[] = {
      {kit::serializePropertyList(QVariantMap{{"bundle-id", "a.b"}, {"CFBundleIdentifier", ""}},
                                  kit::PropertyListFormat::Xml),
       QStringLiteral("a.b")},
      {kit::serializePropertyList(QVariantMap{{"CFBundleIdentifier", "c.d"}, {"bundleID", "e.f"}},
                                  kit::PropertyListFormat::Binary),
       QStringLiteral("c.d")},
      {kit::serializePropertyList(QVariantList{"a.b"}, kit::PropertyListFormat::Xml), std::nullopt},
      {kit::serializePropertyList(QVariantMap{{"bundleIdentifier", 7}}, kit::PropertyListFormat::Xml), std::nullopt},
      {"not a property list", std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own folder, P0 to P4. The counter has moved on by the time a failure
    // prints it, so the first case is reported as 1.
    const QString placeholder = apps + QStringLiteral("/P%1.appdownload").arg(n++);
    QDir().mkpath(placeholder + "/Contents");
    QFile file(placeholder + "/Contents/placeholderInfo");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.contents);
    file.close();
    EXPECT_EQ(AppStoreUpdateProgressManager::placeholderBundleIdentifier(placeholder), c.identifier) << n;
  }
}

// --- The launcher tile

TEST(DockTileBridgeTest, SendsOnlyValuesThatMoveAndEveryEnd) {
  kit::TestBackend backend;
  auto bus = std::make_shared<kit::MemoryLauncherEntryBus>();
  kit::LauncherEntry entry(bus, QStringLiteral("tilefold.desktop"));
  DockTileBridge bridge(entry, {});
  const std::optional<double> steps[] = {0.5, 0.501, 0.999, 1.0, 1.7, -3, std::nullopt, std::nullopt};
  for (const auto& step : steps) bridge.setProgress(step);
  QList<std::pair<double, bool>> sent;
  for (const auto& s : bus->sent()) {
    sent << std::pair(s.properties.value("progress").toDouble(), s.properties.value("progress-visible").toBool());
  }
  EXPECT_EQ(sent, (QList<std::pair<double, bool>>{{0.5, true}, {0.999, true}, {1.0, true}, {0.0, true}, {0.0, false}}));
}

// The false given to the bus stands for a desktop where no dock listens. Each request then calls
// the fallback at once, and two in a row are not merged.
TEST(DockTileBridgeTest, WithoutADockAttentionIsTheWindowManagersHint) {
  kit::TestBackend backend;
  kit::LauncherEntry entry(std::make_shared<kit::MemoryLauncherEntryBus>(false), QStringLiteral("tilefold.desktop"));
  int hints = 0;
  DockTileBridge bridge(entry, [&] { ++hints; });
  bridge.requestAttention();
  bridge.requestAttention();
  EXPECT_EQ(hints, 2);
}

}  // namespace
