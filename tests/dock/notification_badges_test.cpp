// Notification badges: the counts other programs publish on the bus, read as a walk of the dock's
// tiles, matched to the catalogue by title, polled while the window shows.

#include "dock/app_notification_manager.h"
#include "dock_fixture.h"
#include "grid/grid_notifications.h"
#include "kit/dock_badges.h"
#include "kit/launcher_entry.h"

#include <QUuid>

namespace {

// The session log is the process's own: a test reads only the lines written after its mark.
class LogMark {
 public:
  // Writing the mark at construction sets where the search begins. The random UUID in mark_ keeps
  // the marks of several tests in one process apart, as they all write to the same shared log.
  LogMark() { LogManager::shared().log(mark_); }
  // Returns the lines after the mark that contain `part`, each cut to begin at `part`, so whatever
  // the log puts in front of the text does not matter to a comparison. A mark that has dropped out
  // of the log gives one explanatory line and not an empty list; otherwise a check that nothing
  // was logged would pass without having looked.
  QStringList linesWith(const QString& part) const {
    const QString all = LogManager::shared().getAllLogs();
    const qsizetype at = all.lastIndexOf(mark_);
    if (at < 0) return {QStringLiteral("the mark is no longer in the log")};
    QStringList found;
    for (const QString& line : all.mid(at + mark_.size()).split(QLatin1Char('\n'))) {
      const qsizetype from = line.indexOf(part);
      if (from >= 0) found << line.mid(from);
    }
    return found;
  }

 private:
  QString mark_ = QStringLiteral("test mark ") + QUuid::createUuid().toString();
};

// Both values are QVariants so that a test can also publish a wrong type, such as the text "lots"
// for a count.
QVariantMap counted(QVariant count, QVariant visible = true) {
  return {{QStringLiteral("count"), std::move(count)}, {QStringLiteral("count-visible"), std::move(visible)}};
}

// Digits are read through their decoration, so "99+" gives 99 and "1,024" gives 1024. A label that
// holds text but no usable positive number still counts as 1, which covers the symbols, "0" and
// the eleven digits that overflow an int. Only blank labels give no count.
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
  // The name lookup knows one entry ID and answers an empty string for the others, which leaves
  // the reader to title them by the ID without its suffix: Notes.desktop becomes "Notes".
  NotificationBadgesTest() {
    entry = std::make_unique<kit::LauncherEntry>(bus, QStringLiteral("tilefold.desktop"));
    reader = std::make_unique<kit::DockBadgeReader>(*entry, [](const QString& id) {
      return id == QLatin1String("org.gnome.Evolution.desktop") ? QStringLiteral("Mail") : QString();
    });
    kit::notificationCenter().addObserver(GridNotification::notificationBadgesChanged,
                                          [this](const kit::Notification&) { ++changes; });
  }
  // Kept apart from the constructor so that a test can fill the catalogue, switch the setting and
  // deliver counts before the manager exists. The sources read the fixture each time they are
  // called, so a later change of windowVisible reaches a running manager.
  void make() {
    AppNotificationManager::Sources sources;
    sources.dockChildren = [this] { return reader->children(); };
    sources.hasVisibleMainWindow = [this] { return windowVisible; };
    manager = std::make_unique<AppNotificationManager>(*settings, *catalogue, sources);
  }

  // The order of these members matters: they are destroyed in reverse, so the manager goes before
  // the reader its source calls, and the reader before the entry it was built on.
  std::shared_ptr<kit::MemoryLauncherEntryBus> bus = std::make_shared<kit::MemoryLauncherEntryBus>();
  std::unique_ptr<kit::LauncherEntry> entry;
  std::unique_ptr<kit::DockBadgeReader> reader;
  std::unique_ptr<AppNotificationManager> manager;
  bool windowVisible = true;
  // Counts posts and not changed tiles, so a test can tell one notification for a whole refresh
  // from one for each tile.
  int changes = 0;
};

TEST_F(NotificationBadgesTest, ReaderKeepsVisiblePositiveCountsTitledByTheEntryName) {
  struct Step {
    const char* uri;
    QVariantMap properties;
  };
  // The order of the steps matters for Notes: the count 5 has to be in place before the text
  // arrives, or there would be no last count to keep.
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

TEST_F(NotificationBadgesTest, ReaderKeepsAtMostItsCapMakingRoomWithTheEntryUpdatedLongestAgo) {
  const LogMark mark;
  const auto uri = [](int i) { return QStringLiteral("application://App%1.desktop").arg(i); };
  bus->deliver(QStringLiteral("application://Mail.desktop"), counted(1));
  // Starts at 1 because Mail already holds a place: with a cap of 256, App1 to App255 fill the
  // rest exactly. Reaching the cap must not log anything; only going past it does.
  for (int i = 1; i < kit::DockBadgeReader::kMaxEntries; ++i) bus->deliver(uri(i), counted(i));
  ASSERT_EQ(reader->children().size(), kit::DockBadgeReader::kMaxEntries);
  EXPECT_TRUE(mark.linesWith("DOCK BADGES: ").isEmpty());

  bus->deliver(QStringLiteral("application://Mail.desktop"), counted(2));  // Mail spoke last: App1 is the stalest
  bus->deliver(QStringLiteral("application://Flood0.desktop"), counted(7));
  QStringList titles;
  for (const kit::DockElement& e : reader->children()) titles << *e.title + "=" + *e.statusLabel;
  EXPECT_EQ(titles.size(), kit::DockBadgeReader::kMaxEntries);
  // An update renews Mail's age but not its place in the list, so Mail stays first while App1, now
  // the stalest, is dropped for Flood0 and App2 moves up to second.
  EXPECT_EQ(titles.first(), "Mail=2");
  EXPECT_FALSE(titles.contains("App1=1"));
  EXPECT_EQ(titles.value(1), "App2=2");
  EXPECT_EQ(titles.last(), "Flood0=7");

  // Each of these new entries pushes out another one, yet the single line about App1 stays the
  // only one, so a busy peer cannot fill the log.
  for (int i = 1; i <= 1000; ++i) bus->deliver(QStringLiteral("application://Flood%1.desktop").arg(i), counted(1));
  EXPECT_EQ(reader->children().size(), kit::DockBadgeReader::kMaxEntries);
  EXPECT_EQ(mark.linesWith("DOCK BADGES: "),
            QStringList{QStringLiteral("DOCK BADGES: 256 entries are kept at most; App1.desktop makes room for "
                                       "Flood0.desktop as the one updated longest ago (later ones get no line)")});
}

// The lookup has three answers: a name to show, an empty string for an installed application whose
// title is left to the reader, and nullopt for an entry that is to be ignored.
TEST_F(NotificationBadgesTest, OnlyApplicationsOfTheCatalogueAreKeptAndNamedWithoutReadingTheDisk) {
  AppInfo mail = app("Evolution");
  mail.name = QStringLiteral("Mail");
  mail.path = QStringLiteral("/nowhere/applications/org.gnome.Evolution.desktop");
  mail.bundleIdentifier = QStringLiteral("org.gnome.Evolution");
  AppInfo notes = app("Notes");
  AppInfo renamed = app("Chat");
  renamed.customName = QStringLiteral("Talk");
  AppInfo byFile = app("Office Writer");
  byFile.path = QStringLiteral("/Applications/Writer.app");
  // Writer exists only inside this folder, so finding it proves that the lookup goes through
  // folder contents. The empty tile beside it must not match or stop the search.
  Folder work = DockTest::folder("Work", {byFile, emptyTile()});
  catalogue->setApps({mail, notes, renamed, DockTest::folderTile(work)});
  catalogue->setFolders({work});

  const struct {
    const char* id;
    std::optional<QString> name;
  } cases[] = {
      {"org.gnome.Evolution.desktop", QStringLiteral("Mail")},  // the entry's own Name, from the catalogue
      {"Notes.desktop", QString()},                             // known by its title
      {"Talk.desktop", QString()},                              // by its custom name
      {"Writer.desktop", QString()},                            // by its file, inside a folder
      {"Work.desktop", std::nullopt},                           // a folder is no application
      {"Ghost.desktop", std::nullopt},
      {"org.gnome.Evolution", QString()},                       // no entry ID, but the title of the entry's file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppNotificationManager::installedEntryName(*catalogue, QString::fromLatin1(c.id)), c.name) << c.id;
  }

  // Through a reader as the program wires it: a peer naming entries of nothing installed fills nothing.
  const LogMark mark;
  // The fixture's own reader hears the same deliveries. Its lookup never answers nullopt and about
  // a hundred entries stay below its cap, so it adds no line to the ones counted below.
  kit::DockBadgeReader wired(*entry, [this](const QString& id) {
    return AppNotificationManager::installedEntryName(*catalogue, id);
  });
  // The remainder repeats 100 entry IDs five times each, so both repeated and new unknown entries
  // are covered.
  for (int i = 0; i < 500; ++i) bus->deliver(QStringLiteral("application://Ghost%1.desktop").arg(i % 100), counted(3));
  bus->deliver(QStringLiteral("application://org.gnome.Evolution.desktop"), counted(4));
  bus->deliver(QStringLiteral("application://Notes.desktop"), counted(5));
  QStringList seen;
  for (const kit::DockElement& e : wired.children()) seen << *e.title + "=" + *e.statusLabel;
  EXPECT_EQ(seen, (QStringList{"Mail=4", "Notes=5"}));
  const QStringList lines = mark.linesWith("DOCK BADGES: ");
  // 500 ignored deliveries leave only 17 lines, the last of which says that no more will follow.
  // The assertion stops the test on another count, so first() and last() are never called on an
  // empty list.
  ASSERT_EQ(lines.size(), 17) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.first(),
            "DOCK BADGES: Ignoring the counts of Ghost0.desktop: no installed application has that entry");
  EXPECT_EQ(lines.last(), "DOCK BADGES: More counts for entries of no installed application are ignored; they get no "
                          "further lines");
}

TEST_F(NotificationBadgesTest, NoBusMeansNoBadges) {
  // The argument makes a bus that is not available. A delivery on it must leave the reader empty.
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
  // The same title under a second path: a count belongs to a title, so both tiles get the 3.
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
  // If matching ignored case, this 40 would change the 2 expected for Talk and the folder's 7.
  bus->deliver(QStringLiteral("application://talk.desktop"), counted(40));  // matching is exact
  make();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(manager->badgeCount(mail), 3);
  EXPECT_EQ(manager->badgeCount(copy), 3);
  EXPECT_EQ(manager->badgeCount(renamed), 2);
  // Talk's 2 and Writer's 5 add up to 7, and the empty tile adds nothing. The sum comes only from
  // the folder call; asking for the folder's tile as if it were an application gives 0.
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
  // Delivered after make(), so the count has to wait for the first tick: nothing at 4.9 s, and 3
  // once the clock stands at 5.1 s.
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
  // The clock is not moved on by five seconds here, so the 4 comes from the read that
  // updatePolling() starts and not from a later tick.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(manager->badgeCounts().value(QStringLiteral("/Applications/Mail.app")), 4);
  // Switching the feature off clears the counts.
  manager->setMonitoring(false);
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(manager->badgeCounts().isEmpty());
  EXPECT_FALSE(manager->isPolling());
}

}  // namespace
