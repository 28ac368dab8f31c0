/*
 * Writes the sample desktop entries under a temporary root, reads them back through the kit's
 * desktop entry and icon lookups, then launches the first one for real. The lookups see only the
 * root, because the paths they get name its data folders. The launch is judged by the line the
 * started program writes to a log file, which the test waits for.
 */
#include "make_sample_apps/sample_apps.h"

#include "kit/desktop_entries.h"
#include "kit/environment.h"
#include "kit/paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The entries read back as the desktop reads them, and their programs start from a folder whose
// name holds a blank, a quote and a dollar sign without any of it reaching a shell.
TEST(SampleEntries, AreReadableWithIconsAndRecordTheirLaunch) {
  // Qt replaces the trailing XXXXXX with random characters and leaves "$HOME" as plain text, so
  // each path the entries name contains these awkward characters.
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sample entries \"$HOME\"-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  const sampleapps::WriteResult result = sampleapps::writeSampleEntries(root);
  ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  ASSERT_EQ(result.bundles, sampleapps::sampleEntries().size());

  // The base paths lead to a folder nothing is written to; the two data locations set next are
  // where the entries are looked up.
  kit::Paths paths = kit::Paths::underRoot(root + QStringLiteral("/unused"));
  paths.dataHome = root + QStringLiteral("/home-data");
  paths.dataDirs = {root + QStringLiteral("/usr/share")};
  const QList<kit::DesktopEntry> entries = kit::readDesktopEntries(kit::desktopApplicationFolders(paths), {});
  ASSERT_EQ(entries.size(), sampleapps::sampleEntries().size());
  for (const sampleapps::SampleEntry& sample : sampleapps::sampleEntries()) {
    SCOPED_TRACE(sample.id.toStdString());
    // Matched by path, since the order in which the reader returns entries is not assumed.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const kit::DesktopEntry& e) { return e.path == sampleapps::entryPath(root, sample); });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->name, sample.name);
    const auto icon = kit::desktopIconFile(found->icon, 256, paths);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(QFileInfo(*icon).suffix(), sample.scalableIcon ? QStringLiteral("svg") : QStringLiteral("png"));
  }

  const QString log = root + QStringLiteral("/launches.log");
  // The started program inherits the environment of this process, so the variable has to be set
  // before the launch and can go as soon as the launch returns.
  kit::setEnvironmentVariable("TILEFOLD_LAUNCH_LOG", log.toUtf8());
  QString error;
  const auto pid = kit::launchDesktopEntry(sampleapps::entryPath(root, sampleapps::sampleEntries().first()), &error);
  kit::unsetEnvironmentVariable("TILEFOLD_LAUNCH_LOG");
  ASSERT_TRUE(pid.has_value()) << error.toStdString();
  QDeadlineTimer deadline(10000);
  QByteArray logged;
  // The launch hands back a process id without waiting for the program's output, so the log may be
  // missing or half written at first. A newline at the end marks a complete line, and after ten
  // seconds the comparison below fails with whatever was read.
  while (!logged.endsWith('\n') && !deadline.hasExpired()) {
    QThread::msleep(10);
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) logged = file.readAll();
  }
  EXPECT_EQ(logged, QByteArray("Text Pad --sample\n"));
}

}  // namespace
