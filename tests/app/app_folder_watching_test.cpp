// The catalogue kept in step with the application folders: an entry installed or removed while
// the program runs is in the catalogue's tiles after the burst of changes, through one load in
// the background; a load does not publish under a tile being dragged.

#include "app/app_folder_watching.h"

#include "catalogue/catalogue_fixture.h"
#include "catalogue/desktop_entry_apps.h"

#include <QStringList>

namespace {

class AppFolderWatchingTest : public CatalogueFixture {
 protected:
  QString applications() const { return backend.paths().dataHome + QStringLiteral("/applications"); }

  void writeEntry(const QString& path, const QByteArray& name) {
    writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n");
  }

  // The burst the watch saw, reported once the folders fell quiet.
  void settle(AppFolderWatching& watching) {
    watching.monitor().readChanges();
    backend.virtualClock().advance(1.0);
    backend.virtualClock().runUntilIdle();
  }

  static int loads() {
    return LogManager::shared().getAllLogs().count(QStringLiteral("APP LOAD: Starting loadApps()"));
  }
};

TEST_F(AppFolderWatchingTest, EntriesInstalledAndRemovedWhileRunningReachTheTilesThroughOneLoadPerBurst) {
  writeBundle(systemPath("/Applications"), "Mail", "com.apple.mail");
  auto catalogue = makeCatalogue();
  AppFolderWatching watching(*catalogue);
  load(*catalogue);
  EXPECT_EQ(names(catalogue->apps()), QStringList{"Mail"});
  // The user's applications folder does not exist yet: the folder above it waits for it.
  EXPECT_TRUE(watching.monitor().watchedFolders().contains(systemPath("/Applications")));

  // An install: the folder made, the entry and its neighbours written at once.
  const int before = loads();
  writeEntry(applications() + QStringLiteral("/zebra.desktop"), "Zebra Notes");
  writeEntry(applications() + QStringLiteral("/yak.desktop"), "Yak");
  EXPECT_EQ(names(catalogue->apps()), QStringList{"Mail"}) << "nothing is read before the burst ends";
  settle(watching);
  EXPECT_EQ(loads(), before + 1);
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Mail", "Yak", "Zebra Notes"}));
  EXPECT_TRUE(watching.monitor().watchedFolders().contains(applications()));
  // What the queries answer from is the same load's.
  QStringList available;
  for (const AppInfo& app : catalogue->allAvailableApps()) available << app.name;
  EXPECT_TRUE(available.contains(QStringLiteral("Zebra Notes")));

  // A removal, and a bundle installed in another watched folder.
  ASSERT_TRUE(QFile::remove(applications() + QStringLiteral("/zebra.desktop")));
  writeBundle(systemPath("/Applications"), "Notes", "com.apple.Notes");
  settle(watching);
  EXPECT_EQ(loads(), before + 2);
  EXPECT_EQ(names(catalogue->apps()), (QStringList{"Mail", "Notes", "Yak"}));
}

TEST_F(AppFolderWatchingTest, ABurstDuringADragLoadsOnlyOnceTheDragHasEnded) {
  auto catalogue = makeCatalogue();
  AppFolderWatching watching(*catalogue);
  QDir().mkpath(applications());
  load(*catalogue);
  const int before = loads();

  catalogue->isDragging = true;
  writeEntry(applications() + QStringLiteral("/zebra.desktop"), "Zebra Notes");
  settle(watching);
  backend.virtualClock().advance(5.0);
  EXPECT_EQ(loads(), before);
  EXPECT_TRUE(names(catalogue->apps()).isEmpty());

  catalogue->isDragging = false;
  backend.virtualClock().advance(1.0);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(loads(), before + 1);
  EXPECT_EQ(names(catalogue->apps()), QStringList{"Zebra Notes"});
}

}  // namespace
