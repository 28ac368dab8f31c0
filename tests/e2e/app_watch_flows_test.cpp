// Applications installed and removed while the launcher runs, as a user meets them: an entry
// written while the launcher shows is a tile once the launcher is shown again, an entry removed
// while it is hidden is gone at the next show, and one written while it is hidden is a tile at the
// next show that starts its application.

#include "e2e/harness/launcher_flow.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

namespace e2e {
namespace {

bool writeFile(const QString& path, const QByteArray& body) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
}

// The icon the new entry names: a colour nothing else on the screen has.
bool isZebraColour(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200; }

class AppWatchFlows : public LauncherFlow {
 protected:
  QString applications() const { return session->root() + QStringLiteral("/home/.local/share/applications"); }
  QString zebra() const { return applications() + QStringLiteral("/zebra.desktop"); }

  // Asks the running program to show its window, as a second start of the program does.
  void showAgain() {
    ASSERT_NO_FATAL_FAILURE(startSecondInstance());
    ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << why();
  }

  // Escape hides the launcher (a first one may only end a search).
  void hide() {
    for (int i = 0; i < 3 && launcherShown(); ++i) {
      session->display().key(QStringLiteral("Escape"));
      waitUntil([&] { return !launcherShown(); }, std::chrono::seconds(3));
    }
    ASSERT_FALSE(launcherShown()) << "the launcher did not hide\n" << why();
  }

  // Writes the icon the entry names, in the session's folder; its path, empty if it cannot.
  QString zebraIcon() {
    const QString icon = session->root() + QStringLiteral("/zebra.png");
    QImage picture(128, 128, QImage::Format_RGB32);
    picture.fill(QColor(240, 20, 240));
    return picture.save(icon) ? icon : QString();
  }

  // Whether the saved page layouts hold a tile of the entry.
  bool layoutHoldsZebra() {
    const QVariant stored = session->settings().value(QStringLiteral("AppGridPageLayouts"));
    return QString::fromUtf8(stored.toByteArray()).contains(zebra());
  }

  // How many pixels of the screen show the entry's icon.
  qsizetype zebraPixels() {
    const QImage screen = session->display().grab().convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int y = 0; y < screen.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
      for (int x = 0; x < screen.width(); ++x) count += isZebraColour(line[x]);
    }
    return count;
  }
};

TEST_F(AppWatchFlows, AnEntryInstalledWhileShownIsATileAtTheNextShowAndOneRemovedWhileHiddenIsGone) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  const QString icon = zebraIcon();
  ASSERT_FALSE(icon.isEmpty());
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("APP LOAD: Completed loadApps()"))) << why();
  ASSERT_TRUE(launcherShown());

  // Installed while the launcher shows; the launcher hidden and started again.
  ASSERT_TRUE(writeFile(zebra(), "[Desktop Entry]\nType=Application\nName=Zebra Notes\nExec=true\nIcon=" +
                                     icon.toUtf8() + "\n"));
  ASSERT_NO_FATAL_FAILURE(hide());
  ASSERT_NO_FATAL_FAILURE(showAgain());
  EXPECT_TRUE(waitUntil([&] { return layoutHoldsZebra(); })) << "no tile for the new entry\n" << why();
  // Drawn: its icon is on the screen (the grid's page, or the search's results).
  session->display().type(QStringLiteral("Zebra"));
  EXPECT_TRUE(waitUntil([&] { return zebraPixels() > 2000; })) << "the new entry's tile is not drawn\n" << why();
  session->saveScreenshot(QStringLiteral("zebra-found"));
  EXPECT_TRUE(session->responsive()) << why();

  // Removed while the launcher is hidden: gone when it shows again.
  ASSERT_NO_FATAL_FAILURE(hide());
  ASSERT_TRUE(QFile::remove(zebra()));
  ASSERT_NO_FATAL_FAILURE(showAgain());
  EXPECT_TRUE(waitUntil([&] { return !layoutHoldsZebra(); })) << "the removed entry still has a tile\n" << why();
  session->display().type(QStringLiteral("Zebra"));
  ASSERT_FALSE(waitForStillScreen(session->display()).isNull()) << why();
  session->saveScreenshot(QStringLiteral("zebra-gone"));
  EXPECT_EQ(zebraPixels(), 0) << "the removed entry is still drawn\n" << why();
  EXPECT_TRUE(session->running()) << why();
}

TEST_F(AppWatchFlows, AnEntryInstalledWhileHiddenIsATileAtTheNextShowAndLaunches) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  const QString icon = zebraIcon();
  ASSERT_FALSE(icon.isEmpty());
  // The entry's program leaves a mark when it runs.
  const QString mark = session->root() + QStringLiteral("/zebra-ran");
  const QString program = session->root() + QStringLiteral("/zebra-notes");
  ASSERT_TRUE(writeFile(program, "#!/bin/sh\necho ran > '" + mark.toUtf8() + "'\n"));
  ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("APP LOAD: Completed loadApps()"))) << why();

  ASSERT_NO_FATAL_FAILURE(hide());
  ASSERT_TRUE(writeFile(zebra(), "[Desktop Entry]\nType=Application\nName=Zebra Notes\nExec=" + program.toUtf8() +
                                     "\nIcon=" + icon.toUtf8() + "\n"));
  ASSERT_NO_FATAL_FAILURE(showAgain());
  EXPECT_TRUE(waitUntil([&] { return layoutHoldsZebra(); })) << "no tile for the new entry\n" << why();
  session->display().type(QStringLiteral("Zebra"));
  ASSERT_TRUE(waitUntil([&] { return zebraPixels() > 2000; })) << "the new entry's tile is not drawn\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
  waitForStillScreen(session->display());

  session->display().key(QStringLiteral("Return"));
  EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(mark); })) << "the new entry did not start\n" << why();
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the launch left the launcher up\n" << why();
  EXPECT_TRUE(session->running()) << why();
}

}  // namespace
}  // namespace e2e
