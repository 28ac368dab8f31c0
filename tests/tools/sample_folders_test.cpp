// The sample folders: what the launcher's own readers find in the backup file and in the saved
// tiles and folders.

#include "make_sample_apps/sample_folders.h"

#include "backup/layout_backup.h"
#include "catalogue/app_info.h"
#include "kit/property_list.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Numbering starts at 1 and runs through name, identifier and executable, so a test can tell from
// "Sample App 41" which position an app had in the list. A count of zero gives an empty list.
QList<sampleapps::SampleApp> numberedApps(int count) {
  QList<sampleapps::SampleApp> apps;
  for (int i = 1; i <= count; ++i) {
    const QString n = QString::number(i);
    apps << sampleapps::SampleApp{QStringLiteral("Applications"), "Sample App " + n, "com.example.sample" + n,
                                  "SampleApp" + n, QStringLiteral("AppIcon"), QStringLiteral("1.0"), n, {}};
  }
  return apps;
}

QStringList names(const QList<AppInfo>& apps) {
  QStringList out;
  for (const AppInfo& a : apps) out << a.name;
  return out;
}

// The 120 apps split from the end: the last 80 (41 to 120) fill the large folder, the four before
// them (37 to 40) the small one, and the first 36 stay loose on the grid.
TEST(SampleFolders, TheLauncherReadsBothFoldersFromTheBackupAndTheSavedTiles) {
  const QList<sampleapps::SampleApp> apps = numberedApps(120);
  // A fixed time in UTC with no fraction of a second, so the dates read back can be compared for
  // equality.
  const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  const auto files = sampleapps::sampleFolderFiles("/root", apps, now);
  ASSERT_TRUE(files.has_value());

  const std::optional<QList<Folder>> folders = decodeFolders(files->savedFolders);
  ASSERT_TRUE(folders.has_value());
  ASSERT_EQ(folders->size(), 2);
  EXPECT_EQ(folders->at(0).name, sampleapps::kLargeFolderName);
  EXPECT_EQ(folders->at(0).apps.size(), 80);
  EXPECT_EQ(folders->at(0).apps.first().path, "/root/Applications/Sample App 41.app");
  EXPECT_EQ(folders->at(0).apps.last().name, "Sample App 120");
  EXPECT_EQ(names(folders->at(1).apps),
            (QStringList{"Sample App 37", "Sample App 38", "Sample App 39", "Sample App 40"}));
  EXPECT_EQ(folders->at(1).createdAt, now);

  const std::optional<QList<AppInfo>> grid = decodeAppInfos(files->savedApps);
  ASSERT_TRUE(grid.has_value());
  // The two folder tiles come first, then the 36 loose apps, which makes 38 tiles.
  ASSERT_EQ(grid->size(), 2 + 36);
  for (int i = 0; i < 2; ++i) {
    // The identifier in the tile's path is what ties a grid tile to its folder, so the saved tiles
    // and the saved folders have to agree on it.
    EXPECT_EQ(grid->at(i).path, "folder_" + uuidString(folders->at(i).id));
    EXPECT_EQ(grid->at(i).name, folders->at(i).name);
    EXPECT_EQ(grid->at(i).category, "Folder");
  }
  // The first loose app follows directly after the two folder tiles.
  EXPECT_EQ(grid->at(2).bundleIdentifier, "com.example.sample1");

  const std::optional<LayoutBackup> backup = LayoutBackup::decode(files->backup);
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->version, LayoutBackup::currentVersion);
  EXPECT_EQ(backup->exportDate, now);
  // The same 38 tiles are cut into pages of 35, which leaves 3 for the second page.
  ASSERT_EQ(backup->pages.size(), 2);
  EXPECT_EQ(backup->pages[0].size(), 35);
  EXPECT_EQ(backup->pages[1].size(), 3);
  EXPECT_EQ(backup->folders.size(), 2);
  EXPECT_EQ(backup->pages[0].first().path, grid->first().path);

  // The folders alone take 80 + 4 apps. With 83 there is no result at all, while 84 succeeds with
  // no loose app left over.
  EXPECT_FALSE(sampleapps::sampleFolderFiles("/root", numberedApps(83), now)) << "84 applications at least";
  EXPECT_TRUE(sampleapps::sampleFolderFiles("/root", numberedApps(84), now));
}

// With 90 apps the folders take 84, so 6 loose tiles stand beside the two folder tiles in the
// saved grid.
TEST(SampleFolders, WritesTheBackupAndADefaultsFileOfItsOwnConfigurationFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const sampleapps::WriteResult result = sampleapps::writeSampleFolders(root.path(), numberedApps(90));
  ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  // Here the count is that of the folders, not of the apps put into them.
  EXPECT_EQ(result.bundles, 2);
  QFile backup(root.filePath(sampleapps::kFoldersBackupName));
  ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
  EXPECT_TRUE(LayoutBackup::decode(backup.readAll()).has_value());

  const QString defaults = sampleapps::defaultsFilePath(root.filePath(sampleapps::kFoldersConfigName));
  // The defaults file has to lie inside the root's own configuration folder, so that writing
  // samples leaves the user's settings alone.
  EXPECT_TRUE(defaults.startsWith(root.filePath("folders-config/Tilefold/")));
  const QVariantMap stored = kit::readPropertyListFile(defaults).value_or(QVariant()).toMap();
  // Data that does not decode counts as an empty list, so it shows as a wrong size.
  EXPECT_EQ(decodeFolders(stored.value("savedFolders").toByteArray()).value_or(QList<Folder>()).size(), 2);
  EXPECT_EQ(decodeAppInfos(stored.value("savedApps").toByteArray()).value_or(QList<AppInfo>()).size(), 2 + 6);
  EXPECT_EQ(stored.value("hasCompletedOnboarding"), QVariant(true)) << "nothing covers the folders";

  // Too few apps come back as an error text in the result.
  EXPECT_FALSE(sampleapps::writeSampleFolders(root.path(), numberedApps(10)).error.isEmpty());
}

}  // namespace
