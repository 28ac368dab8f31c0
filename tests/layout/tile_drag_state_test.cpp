// Drag state and the catalogue edits of a drop: a tile into a folder, and a group gathered at
// its anchor.

#include "grid_editing_support.h"

using namespace layout_test;

namespace {

class TileDragTest : public GridEditingFixture {
 protected:
  TileDragTest() {
    backend.notificationCenter().addObserver("HotCornersSettingsChanged",
                                             [this](const kit::Notification&) { ++hotCorners; });
  }
  QString pathOf(const QString& name) const { return backend.root() + "/Applications/" + name + ".app"; }
  QStringList pathsFor(const QString& names) const {
    QStringList out;
    for (const QString& n : keysFromText(names)) out.append(pathOf(n));
    return out;
  }
  qint64 emptyCount() { return backend.standardUserDefaults().integer(AppManager::emptyIconsCountKey); }
  int hotCorners = 0;
};

TEST_F(TileDragTest, DragFlagsAndWhenPagesAreRebuilt) {
  start(bundles("A B"));
  const QUuid id = catalogue->apps()[0].id;
  int pageRebuilds = 0;
  QObject::connect(catalogue.get(), &AppManager::pagesChanged, [&] { ++pageRebuilds; });
  catalogue->setDraggedApp(id);
  EXPECT_FALSE(catalogue->isDragging);
  catalogue->beginDragging(id);
  catalogue->clearDropTarget();
  EXPECT_TRUE(catalogue->isDragging);
  EXPECT_FALSE(catalogue->draggedAppId);
  catalogue->cancelDrag();
  EXPECT_FALSE(catalogue->isDragging);
  const int afterCancel = pageRebuilds;
  EXPECT_GE(afterCancel, 1);
  catalogue->cancelDrag();  // no drag: the pages stay
  EXPECT_EQ(pageRebuilds, afterCancel);
  catalogue->endDragging();  // always rebuilds
  EXPECT_GT(pageRebuilds, afterCancel);
}

struct GroupCase {
  const char* label;
  QString grid;  // after the drop, anchor already in place
  QString members;
  QString anchor;
  QString expected;
};

TEST_F(TileDragTest, GroupGathersAtTheAnchorInSelectionOrder) {
  const GroupCase cases[] = {
      {"anchor first in the selection", "A E B C D F", "E B", "E", "A E B C D F"},
      {"anchor second in the selection", "A E B C D F", "B E", "E", "A B E C D F"},
      {"a member that is gone is skipped", "A E B C D F", "B X E", "E", "A B E C D F"},
      {"only the anchor found: no change", "A E B C D F", "X E", "E", "A E B C D F"},
  };
  for (const auto& c : cases) {
    catalogue->setApps(bundles(c.grid));
    catalogue->moveApps(pathsFor(c.members), pathOf(c.anchor), std::nullopt);
    EXPECT_EQ(names(), c.expected) << c.label;
  }
}

TEST_F(TileDragTest, GroupFromAnotherPageKeepsThePagesShape) {
  // Page 0 full with empty tiles at slots 31, 32 and 34; the anchor dropped at slot 33.
  const auto pageZero = [this](bool withEmpties) {
    QList<AppInfo> tiles;
    for (int i = 0; i < 35; ++i) {
      const bool empty = withEmpties && (i == 31 || i == 32 || i == 34);
      tiles.append(empty ? catalogue->makeEmptyIcon(std::nullopt) : bundle(QString("p%1").arg(i)));
    }
    tiles[33] = bundle("Anchor");
    return tiles + bundles("M1 M2 M3 Q");
  };
  const QStringList members = pathsFor("Anchor M1 M2 M3");

  backend.standardUserDefaults().set(AppManager::emptyIconsCountKey, 3);
  catalogue->setApps(pageZero(true));
  catalogue->moveApps(members, pathOf("Anchor"), std::nullopt);
  EXPECT_EQ(namesOf(catalogue->apps().mid(31)), "Anchor M1 M2 M3 _ _ _ Q");
  EXPECT_EQ(emptyCount(), 3);

  catalogue->setApps(pageZero(false));
  catalogue->moveApps(members, pathOf("Anchor"), std::nullopt);
  EXPECT_EQ(namesOf(catalogue->apps().mid(30)), "p30 Anchor M1 M2 M3 p31 p32 p34 _ _ _ Q");
  EXPECT_EQ(emptyCount(), 6);
}

TEST_F(TileDragTest, GroupBetweenGridAndFolder) {
  Folder work = folder("Work", bundles("W1 B W2"));  // B already dropped into the folder
  start(bundles("A C D") << AppManager::makeFolderTile(work), {work});
  catalogue->moveApps(pathsFor("B C D"), pathOf("B"), std::nullopt);
  EXPECT_EQ(names(), "A Work");
  EXPECT_EQ(namesOf(catalogue->folders()[0].apps), "W1 B C D W2");

  // Out again: the members leave the folder one by one, and the emptied folder goes.
  Folder solo = folder("Solo", bundles("S2"));  // S1 already dragged out
  catalogue->setFolders({solo});
  catalogue->setApps(bundles("A S1") << AppManager::makeFolderTile(solo));
  catalogue->moveApps(pathsFor("S1 S2"), pathOf("S1"), solo.id);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(names(), "A S1 S2");
  EXPECT_TRUE(catalogue->folders().isEmpty());
}

TEST_F(TileDragTest, MoveIntoFolderTakesEveryCopyOffTheGridAndAddsOnce) {
  Folder work = folder("Work", bundles("W"));
  AppInfo a = bundle("A");
  AppInfo sameId = bundle("Other");
  sameId.id = a.id;
  start(QList<AppInfo>{a, bundle("B"), sameId, a} << AppManager::makeFolderTile(work), {work});
  hotCorners = 0;
  EXPECT_TRUE(catalogue->moveAppIntoFolder(a, work.id));
  EXPECT_EQ(names(), "B Work");
  EXPECT_EQ(namesOf(catalogue->folders()[0].apps), "W A");
  EXPECT_EQ(hotCorners, 2);

  // A tile the folder already holds leaves the grid but is not added twice.
  AppInfo again = catalogue->folders()[0].apps[1];
  again.id = QUuid::createUuid();
  catalogue->setApps(QList<AppInfo>{again} + catalogue->apps());
  EXPECT_TRUE(catalogue->moveAppIntoFolder(again, work.id));
  EXPECT_EQ(names(), "B Work");
  EXPECT_EQ(namesOf(catalogue->folders()[0].apps), "W A");
  // Once more, with the tile neither on the grid nor new to the folder: nothing moved.
  EXPECT_FALSE(catalogue->moveAppIntoFolder(again, work.id));

  // A folder tile, or a folder no one has: nothing changes, nothing is posted.
  hotCorners = 0;
  EXPECT_FALSE(catalogue->moveAppIntoFolder(catalogue->apps()[1], work.id));
  EXPECT_FALSE(catalogue->moveAppIntoFolder(catalogue->apps()[0], QUuid::createUuid()));
  EXPECT_EQ(names(), "B Work");
  EXPECT_EQ(hotCorners, 0);
}

}  // namespace
