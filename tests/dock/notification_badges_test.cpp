// Notification badges: the counts other programs publish on the bus, read as a walk of the dock's
// tiles, matched to the catalogue by title, polled while the window shows.

#include "dock/app_notification_manager.h"
#include "dock_fixture.h"
#include "grid/grid_notifications.h"
#include "kit/dock_badges.h"
#include "kit/launcher_entry.h"

namespace {

QVariantMap counted(QVariant count, QVariant visible = true) {
  return {{QStringLiteral("count"), std::move(count)}, {QStringLiteral("count-visible"), std::move(visible)}};
}

TEST(NotificationBadgeLabels, ReadAsTheDockShowsThem) {
  const struct {
    const char* label;
    std::optional<int> count;
  } cases[] = {{"3", 3},  {"99+", 99}, {"1,024", 1024}, {"•", 1},         {"!", 1},
               {"0", 1},  {"  ", {}},  {"", {}},        {"99999999999", 1}, {" 12 ", 12}};
  for (const auto& c : cases) EXPECT_EQ(AppNotificationManager::countOfLabel(c.label), c.count) << c.label;
}

class NotificationBadgesTest : public DockTest {
 protected:
  NotificationBadgesTest() {
    entry = std::make_unique<kit::LauncherEntry>(bus, QStringLiteral("tilefold.desktop"));
    reader = std::make_unique<kit::DockBadgeReader>(*entry, [](const QString& id) {
      return id == QLatin1String("org.gnome.Evolution.desktop") ? QStringLiteral("Mail") : QString();
    });
    kit::notificationCenter().addObserver(GridNotification::notificationBadgesChanged,
                                          [this](const kit::Notification&) { ++changes; });
  }
  void make() {
    AppNotificationManager::Sources sources;
    sources.dockChildren = [this] { return reader->children(); };
    sources.hasVisibleMainWindow = [this] { return windowVisible; };
    manager = std::make_unique<AppNotificationManager>(*settings, *catalogue, sources);
  }

  std::shared_ptr<kit::MemoryLauncherEntryBus> bus = std::make_shared<kit::MemoryLauncherEntryBus>();
  std::unique_ptr<kit::LauncherEntry> entry;
  std::unique_ptr<kit::DockBadgeReader> reader;
  std::unique_ptr<AppNotificationManager> manager;
  bool windowVisible = true;
  int changes = 0;
};

TEST_F(NotificationBadgesTest, ReaderKeepsVisiblePositiveCountsTitledByTheEntryName) {
  struct Step {
    const char* uri;
    QVariantMap properties;
  };
  const Step steps[] = {
      {"application://org.gnome.Evolution.desktop", counted(QVariant::fromValue<qlonglong>(3))},
      {"application://Notes.desktop", counted(5)},
      {"application://Hidden.desktop", counted(4, false)},
      {"application://Zero.desktop", counted(0)},
      {"application://Negative.desktop", counted(-2)},
      {"application://Notes.desktop", counted(QStringLiteral("lots"))},  // not a number: the last count stays
      {"file:///etc/passwd", counted(9)},                                 // names no entry
  };
  for (const Step& s : steps) bus->deliver(s.uri, s.properties);
  QStringList seen;
  for (const kit::DockElement& e : reader->children()) seen << *e.title + "=" + *e.statusLabel;
  EXPECT_EQ(seen, (QStringList{"Mail=3", "Notes=5"}));
}

TEST_F(NotificationBadgesTest, NoBusMeansNoBadges) {
  auto offline = std::make_shared<kit::MemoryLauncherEntryBus>(false);
  kit::LauncherEntry offlineEntry(offline, QStringLiteral("tilefold.desktop"));
  kit::DockBadgeReader offlineReader(offlineEntry);
  offline->deliver(QStringLiteral("application://Mail.desktop"), counted(3));
  EXPECT_FALSE(offlineReader.isAvailable());
  EXPECT_TRUE(offlineReader.children().isEmpty());
}

TEST_F(NotificationBadgesTest, CountsReachTilesByEveryTitleAndSumInFolders) {
  AppInfo mail = app("Mail");
  AppInfo renamed = app("Chat");
  renamed.customName = QStringLiteral("Talk");
  AppInfo copy = app("Mail");
  copy.path = QStringLiteral("/Users/me/Applications/Mail.app");
  AppInfo byFile = app("Office Writer");
  byFile.path = QStringLiteral("/Applications/Writer.app");
  Folder folder = DockTest::folder("Work", {renamed, byFile, emptyTile()});
  catalogue->setApps({mail, copy, DockTest::folderTile(folder)});
  catalogue->setFolders({folder});
  settings->setShowNotificationBadges(true);
  bus->deliver(QStringLiteral("application://org.gnome.Evolution.desktop"), counted(3));
  bus->deliver(QStringLiteral("application://Talk.desktop"), counted(2));
  bus->deliver(QStringLiteral("application://Writer.desktop"), counted(5));
  bus->deliver(QStringLiteral("application://talk.desktop"), counted(40));  // matching is exact
  make();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(manager->badgeCount(mail), 3);
  EXPECT_EQ(manager->badgeCount(copy), 3);
  EXPECT_EQ(manager->badgeCount(renamed), 2);
  EXPECT_EQ(manager->badgeCountForFolder(folder), 7);
  EXPECT_EQ(manager->badgeCount(DockTest::folderTile(folder)), 0);
  EXPECT_EQ(manager->badgeCount(emptyTile()), 0);
  EXPECT_EQ(changes, 1);
}

TEST_F(NotificationBadgesTest, PollsEveryFiveSecondsWhileTheWindowShows) {
  catalogue->setApps({app("Mail")});
  settings->setShowNotificationBadges(true);
  make();
  EXPECT_TRUE(manager->isPolling());
  bus->deliver(QStringLiteral("application://Mail.desktop"), counted(3));
  backend.virtualClock().advance(4.9);
  EXPECT_TRUE(manager->badgeCounts().isEmpty());
  backend.virtualClock().advance(0.2);
  EXPECT_EQ(manager->badgeCounts().value(QStringLiteral("/Applications/Mail.app")), 3);
  // Hidden window: the next tick stops the poll; counts stay until cleared.
  windowVisible = false;
  backend.virtualClock().advance(5.0);
  EXPECT_FALSE(manager->isPolling());
  EXPECT_FALSE(manager->badgeCounts().isEmpty());
  // Showing the window polls at once.
  windowVisible = true;
  bus->deliver(QStringLiteral("application://Mail.desktop"), counted(4));
  manager->updatePolling();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(manager->badgeCounts().value(QStringLiteral("/Applications/Mail.app")), 4);
  // Switching the feature off clears the counts.
  manager->setMonitoring(false);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(manager->badgeCounts().isEmpty());
  EXPECT_FALSE(manager->isPolling());
}

}  // namespace
