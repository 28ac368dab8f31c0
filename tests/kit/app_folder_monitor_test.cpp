// The watch on the application folders: bursts of changes reported once, on the virtual clock,
// and the folders it watches on the disk (missing ones waited for in the folder above them).

#include "kit/app_folder_monitor.h"

#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

class AppFolderMonitorTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  std::vector<double> reports;
  kit::AppFolderMonitor monitor{[this] { reports.push_back(clock.mediaTime() - start); }, {0.5, 3.0}};
  double start = clock.mediaTime();
};

TEST_F(AppFolderMonitorTest, ABurstOfChangesIsReportedOnceWhenTheFoldersFallQuietOrAtTheLatestAfterThreeSeconds) {
  struct Case {
    const char* name;
    std::vector<double> changes;  // seconds from the start
    std::vector<double> reported;
  };
  std::vector<double> steady;  // an install writing for five seconds on end
  for (double t = 0; t < 5.0; t += 0.2) steady.push_back(t);
  const Case cases[] = {
      {"one change", {0.0}, {0.5}},
      {"changes closer than the quiet time make one burst", {0.0, 0.3, 0.6, 0.9}, {1.4}},
      {"a quiet time between them makes two", {0.0, 0.2, 1.0}, {0.7, 1.5}},
      {"a burst that does not end is reported at its longest, and its rest after", steady, {3.0, 5.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    start = clock.mediaTime();
    for (double t : c.changes) clock.after(t, [this] { monitor.noteChange(); });
    clock.advance(10.0);
    ASSERT_EQ(reports.size(), c.reported.size());
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_NEAR(reports[i], c.reported[i], 1e-6);
  }
}

TEST_F(AppFolderMonitorTest, ChangesInTheFoldersGivenCountAndMissingFoldersAreWaitedForAbove) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString applications = dir.path() + "/applications";
  const QString share = dir.path() + "/share";
  const QString missing = share + "/later/applications";
  ASSERT_TRUE(QDir().mkpath(applications + "/sub"));
  ASSERT_TRUE(QDir().mkpath(share));
  const auto write = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("[Desktop Entry]\n") > 0;
  };
  // The kernel queues a folder's events as the change is made: they are there to read at once.
  const auto reportsAfter = [&](const std::function<void()>& change) {
    reports.clear();
    change();
    monitor.readChanges();
    clock.advance(1.0);
    return reports.size();
  };

  monitor.watch({applications, missing});
  EXPECT_EQ(monitor.watchedFolders(), (QStringList{applications, share}));

  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(write(applications + "/zebra.desktop")); }), 1u) << "a new entry";
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(QFile::remove(applications + "/zebra.desktop")); }), 1u)
      << "an entry removed";
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(write(applications + "/sub/deeper.desktop")); }), 0u)
      << "a folder not given is not watched";
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(write(share + "/recently-used.xbel")); }), 0u)
      << "other items beside a missing folder do not count";

  // The missing folder's way appears: that counts, and the watch moves down to what exists now.
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(QDir().mkpath(share + "/later")); }), 1u);
  EXPECT_EQ(monitor.watchedFolders(), (QStringList{applications, share + "/later"}));
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(QDir().mkpath(missing)); }), 1u);
  EXPECT_EQ(monitor.watchedFolders(), (QStringList{applications, missing}));
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(write(missing + "/notes.desktop")); }), 1u);

  // A new list replaces the last: the folders left out are no longer watched.
  monitor.watch({missing});
  EXPECT_EQ(monitor.watchedFolders(), QStringList{missing});
  EXPECT_EQ(reportsAfter([&] { ASSERT_TRUE(write(applications + "/other.desktop")); }), 0u);
}

}  // namespace
