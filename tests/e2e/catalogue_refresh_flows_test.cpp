// A large applications folder and a favourites row that refreshes when the launcher hides: the
// hide answers from what the last load found, so the folders are read only by the loads (which
// run off the main thread), and the program keeps answering.

#include "e2e/harness/launcher_flow.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace e2e {
namespace {

using CatalogueFlows = LauncherFlow;

constexpr int kEntries = 1000;

bool writeFile(const QString& path, const QByteArray& body) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
}

// How many lines of the output hold `needle`.
qsizetype countLines(const QString& output, const QString& needle) { return output.count(needle); }

class CatalogueRefreshFlows : public CatalogueFlows {
 protected:
  void hide() {
    ASSERT_NO_FATAL_FAILURE(hideWithEscape());
  }
};

TEST_F(CatalogueRefreshFlows, AHideAfterAShowReadsNoFoldersOnTheMainThread) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  const QString home = session->root() + QStringLiteral("/home");
  for (int i = 0; i < kEntries; ++i) {
    const QByteArray name = "Sample Entry " + QByteArray::number(i);
    ASSERT_TRUE(writeFile(home + QStringLiteral("/.local/share/applications/sample-%1.desktop").arg(i),
                          "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n"));
  }
  // A row the user keeps, with room left: every hide refreshes it from the installed applications.
  const QString entry = home + QStringLiteral("/.local/share/applications/sample-0.desktop");
  ASSERT_TRUE(writeFile(home + QStringLiteral("/.local/share/Tilefold/FavoriteApps.json"),
                        "[{\"key\":\"sample-0\",\"path\":\"" + entry.toUtf8() +
                            "\",\"isPinned\":true,\"addedAt\":1700000000}]"));

  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  const QString scanLine = QStringLiteral("APP DISCOVERY: Starting fresh scan");
  const QString loadLine = QStringLiteral("APP LOAD: Starting loadApps()");
  ASSERT_TRUE(waitUntil([&] { return session->output().contains(QStringLiteral("APP LOAD: Completed loadApps()")); }))
      << why();

  // Hide, show, hide: the row refreshes at each hide, a show renews the catalogue in the background.
  ASSERT_NO_FATAL_FAILURE(hide());
  ASSERT_NO_FATAL_FAILURE(startSecondInstance());
  ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
  ASSERT_NO_FATAL_FAILURE(hide());

  // Each scan belongs to a load, on its worker; a scan of its own would be a query's on the main thread.
  // A load prints its line before its worker starts the scan, so the two counts meet when it has.
  EXPECT_GE(countLines(session->output(), loadLine), 1);
  EXPECT_TRUE(waitUntil([&] {
    const QString output = session->output();
    return countLines(output, scanLine) == countLines(output, loadLine);
  })) << countLines(session->output(), scanLine) << " scans for " << countLines(session->output(), loadLine)
      << " loads\n" << why();
  EXPECT_TRUE(session->running()) << why();
}

}  // namespace
}  // namespace e2e
