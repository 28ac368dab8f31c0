// A user's applications folder with folder links in it, one of them leading back up the tree: the
// launcher starts, lists each entry once and answers.

#include "e2e/harness/launcher_flow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace e2e {
namespace {

using LinkedFolderFlows = LauncherFlow;

bool writeEntry(const QString& path, const QString& name) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray body = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true\n";
  return file.write(body) == body.size();
}

// The paths of the tiles of the stored page layouts whose entry file has this name.
QSet<QString> storedTilePaths(const LauncherSession& session, const QString& fileName) {
  const QVariant stored = session.settings().value(QStringLiteral("AppGridPageLayouts"));
  const QString text = QString::fromUtf8(stored.toByteArray());
  QSet<QString> paths;
  const QRegularExpression path(QStringLiteral("\"([^\"]*/") + QRegularExpression::escape(fileName) +
                                QStringLiteral(")(#\\d+)?\""));
  for (auto it = path.globalMatch(text); it.hasNext();) paths << it.next().captured(1);
  return paths;
}

TEST_F(LinkedFolderFlows, ALinkLoopInTheApplicationsFolderListsEachEntryOnce) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  const QString applications = session->root() + QStringLiteral("/home/.local/share/applications");
  ASSERT_TRUE(writeEntry(applications + QStringLiteral("/linked-notes.desktop"), QStringLiteral("Linked Notes")));
  ASSERT_TRUE(writeEntry(applications + QStringLiteral("/vendor/linked-tool.desktop"), QStringLiteral("Linked Tool")));
  // vendor/up leads back to the applications folder; loop and again are two more ways into vendor.
  ASSERT_TRUE(QFile::link(QStringLiteral(".."), applications + QStringLiteral("/vendor/up")));
  ASSERT_TRUE(QFile::link(QStringLiteral("vendor"), applications + QStringLiteral("/loop")));
  ASSERT_TRUE(QFile::link(applications + QStringLiteral("/vendor"), applications + QStringLiteral("/again")));

  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  EXPECT_TRUE(session->responsive()) << why();

  // The first sync after the load stores the grid's layout: one tile for each entry, at its own path.
  const QSet<QString> notes{applications + QStringLiteral("/linked-notes.desktop")};
  const QSet<QString> tool{applications + QStringLiteral("/vendor/linked-tool.desktop")};
  EXPECT_TRUE(waitUntil([&] { return !storedTilePaths(*session, QStringLiteral("linked-notes.desktop")).isEmpty(); }))
      << why();
  EXPECT_EQ(storedTilePaths(*session, QStringLiteral("linked-notes.desktop")), notes);
  EXPECT_EQ(storedTilePaths(*session, QStringLiteral("linked-tool.desktop")), tool);
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
