// Folders as a person uses them: renaming one by its title, taking a tile out and undoing at
// once, paging through a large one.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

#include <QJsonObject>

namespace e2e {
namespace {

QStringList folderNames(const QJsonArray& folders) {
  QStringList names;
  for (const QJsonValue& f : folders) names << f.toObject().value(QStringLiteral("name")).toString();
  return names;
}

class FolderFlows : public LauncherFlow {
 protected:
  // Clicks the folder tile in a cell of the main grid and waits until its folder shows.
  void openFolder(int column, int row, const QString& name) {
    waitForStillScreen(session->display());
    const qsizetype mark = session->outputMark();
    session->display().click(places::mainGridTile(column, row));
    ASSERT_TRUE(session->waitForOutput(QStringLiteral("Folder: ") + name, mark)) << why();
    ASSERT_FALSE(waitForStillScreen(session->display()).isNull()) << why();
  }
};

TEST_F(FolderFlows, AFolderRenamedByItsTitleKeepsTheNewNameAndTheProgramRuns) {
  startLauncher();
  openFolder(1, 0, QStringLiteral("Small Folder"));
  const QRect title(places::smallFolderTitle() - QPoint(200, 30), QSize(400, 60));
  const QImage shown = session->display().grab(title);

  session->display().click(places::smallFolderTitle());
  // The title turns into a field with its text selected.
  ASSERT_TRUE(waitUntil([&] { return !samePicture(session->display().grab(title), shown) || !session->running(); }))
      << why();
  session->display().type(QStringLiteral("Renamed Box"));
  session->display().key(QStringLiteral("Return"));

  EXPECT_TRUE(waitUntil([&] {
    return !session->running() || folderNames(session->jsonSetting(QStringLiteral("savedFolders"))).contains(QStringLiteral("Renamed Box"));
  })) << "saved folders: " << folderNames(session->jsonSetting(QStringLiteral("savedFolders"))).join(u',').toStdString();
  ASSERT_TRUE(session->responsive()) << why();
  EXPECT_TRUE(folderNames(session->jsonSetting(QStringLiteral("savedFolders"))).contains(QStringLiteral("Renamed Box")));
  EXPECT_FALSE(folderNames(session->jsonSetting(QStringLiteral("savedFolders"))).contains(QStringLiteral("Small Folder")));
}

TEST_F(FolderFlows, RemoveFromFolderUndoneAtOnceKeepsTheProgramRunning) {
  startLauncher();
  // A folder made here, so that undoing takes it away again while it is open: Safari dropped on
  // Mail, its neighbour.
  session->display().drag(places::mainGridTile(2, 0), places::mainGridTile(3, 0));
  ASSERT_TRUE(waitUntil([&] { return session->jsonSetting(QStringLiteral("savedFolders")).size() == 3; })) << why();
  openFolder(2, 0, QStringLiteral("New folder"));

  session->display().click(places::smallFolderFirstTile(), 3);
  std::optional<QRect> menu;
  ASSERT_TRUE(waitUntil([&] {
    for (const ServerWindow& w : session->display().windowsOf(session->pid())) {
      if (w.frame.topLeft() == places::smallFolderFirstTile()) menu = w.frame;
    }
    return menu.has_value();
  })) << "no menu at the tile\n" << why();
  waitForStillScreen(session->display(), *menu);
  // "Remove from Folder" is the menu's first item; Ctrl+Z follows before the removal has run.
  session->display().moveTo(menu->topLeft() + QPoint(menu->width() / 3, 14));
  session->display().press();
  session->display().release();
  session->display().key(QStringLiteral("ctrl+z"));

  // The removal was due 0.14 s after the choice; the screen settles well after it.
  waitForStillScreen(session->display());
  ASSERT_TRUE(session->responsive()) << why();
}

TEST_F(FolderFlows, TheLargeFolderPagesForthAndBackAndCloses) {
  startLauncher();
  const QImage grid = session->display().grab();
  openFolder(0, 0, QStringLiteral("Large Folder"));
  const QRect box = places::largeFolderBox();
  const QImage first = session->display().grab(box);

  // The wheel turns the folder's pages: three of them for 80 applications.
  const QPoint inside = box.center();
  QList<QImage> pages{first};
  for (int page = 1; page < 3; ++page) {
    session->display().moveTo(inside);
    session->display().click(inside, 5);
    ASSERT_TRUE(waitUntil([&] { return !samePicture(session->display().grab(box), pages.last()); }))
        << "page " << page + 1 << " did not come\n" << why();
    pages << waitForStillScreen(session->display(), box);
    ASSERT_FALSE(samePicture(pages[page], pages[page - 1])) << "page " << page + 1 << " did not stay\n" << why();
  }
  // A page's turn is a slow spring (over two seconds); one turn back shows the second page as it was.
  session->display().click(inside, 4);
  ASSERT_TRUE(waitUntil([&] { return samePicture(session->display().grab(box), pages[1]); }))
      << "page 2 did not come back\n" << why();

  session->display().key(QStringLiteral("Escape"));
  EXPECT_TRUE(waitUntil([&] { return samePicture(session->display().grab(), grid); })) << "the grid did not come back\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
