// Get Info of a desktop entry: its own facts in place of a bundle's.

#include "grid/app_file_actions.h"
#include "grid/app_info_window.h"

#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Writes a small desktop entry below the backend's own applications folder, reads it back with
// AppFileInfo::read, and checks both the facts found and the rows that AppInfoView makes of them.
// The size given to the view is the byte count of the text written, so the last row can be worked
// out exactly.
TEST(DesktopEntryInfo, ShowsNameIdProgramAndSize) {
  kit::TestBackend backend;
  const QString folder = backend.paths().system(QStringLiteral("/usr/share")) + QStringLiteral("/applications/kde");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/viewer.desktop");
  const QByteArray text = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true --open %U\n";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();

  const AppFileInfo info = AppFileInfo::read(path);
  EXPECT_EQ(info.name, QStringLiteral("Viewer"));
  // The id joins the subfolder below applications to the file name with a dash and drops the
  // suffix: kde/viewer.desktop gives kde-viewer.
  EXPECT_EQ(info.bundleIdentifier, QStringLiteral("kde-viewer"));
  ASSERT_TRUE(info.executes.has_value());
  EXPECT_EQ(QFileInfo(*info.executes).fileName(), QStringLiteral("true"));
  EXPECT_EQ(bundleSizeOnDisk(path), text.size());

  AppInfoView view(info, QImage());
  view.setSizeOnDisk(text.size());
  const auto rows = view.rows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("Path"), path));
  EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Desktop entry ID"), QStringLiteral("kde-viewer")));
  EXPECT_EQ(rows[2], std::make_pair(QStringLiteral("Runs"), *info.executes));
  EXPECT_EQ(rows[3], std::make_pair(QStringLiteral("Size on disk"), formattedFileSize(text.size())));
}

}  // namespace
