// Moving records dragged out of the list: what a folder may take, moves into a folder and out of
// the open one, the single animated undo step (after "springCloseFolder" when the open folder
// would be emptied), and the two drop targets that take only this program's own list drag.

#include "listview/launcher_list_fixture.h"

#include "grid/grid_notifications.h"
#include "kit/pasteboard_drag.h"
#include "listview/launcher_list_transfers.h"

using namespace layout_test;

namespace {

class LauncherListTransfersTest : public LauncherListFixture {
 protected:
  LauncherListTransfersTest() {
    apps = tiles("a b c");
    folderA.id = QUuid::createUuid();
    folderA.name = QStringLiteral("A");
    folderA.apps = tiles("p q");
    folderB.id = QUuid::createUuid();
    folderB.name = QStringLiteral("B");
    folderB.apps = tiles("r");
    catalogue->setApps(apps);
    catalogue->setFolders({folderA, folderB});
    transfers = std::make_shared<LauncherListTransfers>(LauncherListTransfers::Environment{
        *catalogue, [this] { ++undoSteps; }, backend.mainQueue(), backend.notificationCenter(), dockDrag});
    closeObserver = backend.notificationCenter().addObserver(GridNotification::springCloseFolder,
                                                             [this](const kit::Notification&) { ++closes; });
    beginObserver = backend.notificationCenter().addObserver(kLauncherListTransferWillBegin,
                                                             [this](const kit::Notification&) { ++begun; });
  }
  ~LauncherListTransfersTest() override {
    backend.notificationCenter().removeObserver(closeObserver);
    backend.notificationCenter().removeObserver(beginObserver);
    launcherListDragApp().reset();
    launcherListDragOthers().clear();
  }
  QStringList folderPaths(const QUuid& id) {
    const auto folder = AppManager::findFolder(id, catalogue->folders());
    return folder ? pathsOf(folder->apps) : QStringList{QStringLiteral("<gone>")};
  }
  Folder current(const Folder& f) { return *AppManager::findFolder(f.id, catalogue->folders()); }
  void startDrag(const AppInfo& app, const QList<AppInfo>& others = {}) {
    launcherListDragApp() = app;
    launcherListDragOthers() = others;
  }
  // A session of the controller, as a row's drag begins one; the records it carries are the
  // test's to set afterwards.
  void beginSession() {
    press(QPointF(30, 30));
    ASSERT_TRUE(dockDrag.beginDragSession(apps[0], {}, std::nullopt, false, false));
  }
  void endSession() { backend.testWindowServer().endDraggingSession({}, kit::DragOperation::copy); }
  kit::DraggingInfo ownDrag() {
    kit::DraggingInfo info;
    info.isFromThisProcess = true;
    return info;
  }

  std::shared_ptr<LauncherListTransfers> transfers;
  QList<AppInfo> apps;
  Folder folderA, folderB;
  int undoSteps = 0;
  // Announcements that a transfer begins (the multi-selection clears on them).
  int begun = 0;
  int closes = 0;
  kit::ObserverToken closeObserver = 0;
  kit::ObserverToken beginObserver = 0;
};

TEST_F(LauncherListTransfersTest, WhatAFolderMayTake) {
  const AppInfo folderTile = tile("folder_" + folderA.id.toString(QUuid::WithoutBraces));
  AppInfo noPath = tile("x");
  noPath.path.clear();
  struct Case {
    const char* name;
    AppInfo app;
    std::optional<Folder> folder;
    bool takes;
  };
  const Case cases[] = {
      {"folder tile", folderTile, std::nullopt, false},
      {"empty tile", tile("empty_icon_1"), std::nullopt, false},
      {"no path", noPath, std::nullopt, false},
      {"any folder", apps[0], std::nullopt, true},
      {"a new app", apps[0], folderA, true},
      {"already held", folderA.apps[0], folderA, false},
  };
  for (const Case& c : cases) EXPECT_EQ(launcherListCanAddToFolder(c.app, c.folder), c.takes) << c.name;
}

TEST_F(LauncherListTransfersTest, MovesIntoFoldersAndBetweenThem) {
  transfers->moveAppsIntoFolder({apps[0]}, folderB.id);
  EXPECT_EQ(folderPaths(folderB.id), keysFromText("r a"));
  // Already there, or from another folder into one that holds it: nothing.
  transfers->moveAppsIntoFolder({folderB.apps[0]}, folderB.id);
  EXPECT_EQ(folderPaths(folderB.id), keysFromText("r a"));
  // From A to B: out of A without going back to the grid, onto the end of B.
  transfers->moveAppsIntoFolder({folderA.apps[0]}, folderB.id);
  EXPECT_EQ(folderPaths(folderA.id), keysFromText("q"));
  EXPECT_EQ(folderPaths(folderB.id), keysFromText("r a p"));
  // A folder that does not exist takes nothing.
  transfers->moveAppsIntoFolder({apps[1]}, QUuid::createUuid());
  EXPECT_EQ(pathsOf(catalogue->apps()).count(QStringLiteral("b")), 1);
}

TEST_F(LauncherListTransfersTest, ATransferIsOneAnimatedUndoStepAnnouncedBeforeItRuns) {
  int begunWhenRun = -1;
  transfers->performFolderTransfer({}, [&] { begunWhenRun = begun; });
  EXPECT_EQ(begunWhenRun, 1);
  EXPECT_EQ(undoSteps, 1);
  transfers->performFolderTransfer({apps[0]},
                                    [this] { transfers->moveAppsIntoFolder({apps[0]}, folderB.id); });
  EXPECT_EQ(folderPaths(folderB.id), keysFromText("r a"));
  EXPECT_EQ(undoSteps, 2);
  EXPECT_EQ(begun, 2);
  EXPECT_EQ(closes, 0);
}

TEST_F(LauncherListTransfersTest, EmptyingTheOpenFolderClosesItFirst) {
  catalogue->setCurrentlyOpenFolder(folderA);
  // Some of it: at once.
  transfers->performFolderTransfer({folderA.apps[0]},
                                    [this] { transfers->removeAppsFromFolder({folderA.apps[0]}, folderA.id); });
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(folderPaths(folderA.id), keysFromText("q"));
  // The rest of it: "springCloseFolder" now, the move 0.75 s later.
  const AppInfo q = folderA.apps[1];
  transfers->performFolderTransfer({q}, [this, q] { transfers->removeAppsFromFolder({q}, folderA.id); });
  EXPECT_EQ(closes, 1);
  backend.virtualClock().advance(0.74);
  EXPECT_TRUE(folderPaths(folderA.id).contains(QStringLiteral("q")));
  backend.virtualClock().advance(0.02);
  EXPECT_FALSE(folderPaths(folderA.id).contains(QStringLiteral("q")));
}

TEST_F(LauncherListTransfersTest, ChipDropTakesTheListDragOnce) {
  startDrag(apps[0], {folderB.apps[0], tile("empty_icon_2")});
  EXPECT_TRUE(transfers->dropDragOnFolder(current(folderB)));
  EXPECT_FALSE(launcherListDragApp().has_value());
  EXPECT_TRUE(launcherListDragOthers().isEmpty());
  // A later drop finds nothing.
  EXPECT_FALSE(transfers->dropDragOnFolder(current(folderB)));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(folderPaths(folderB.id), keysFromText("r a"));
  // Everything refused: false, and the drag is cleared all the same.
  startDrag(folderB.apps[0]);
  EXPECT_FALSE(transfers->dropDragOnFolder(current(folderB)));
  EXPECT_FALSE(launcherListDragApp().has_value());
}

TEST_F(LauncherListTransfersTest, HeaderTakesOnlyOwnDragsWhileAFolderIsOpen) {
  LauncherHeaderDropZone zone(transfers);
  zone.setFrame(QRectF(0, 0, 600, 56));
  beginSession();
  startDrag(folderA.apps[0], {apps[1]});
  // No folder open: no operation, no drop.
  EXPECT_EQ(zone.draggingEntered(ownDrag()), kit::DragOperation::none);
  EXPECT_FALSE(zone.performDragOperation(ownDrag()));
  catalogue->setCurrentlyOpenFolder(folderA);
  EXPECT_EQ(zone.draggingUpdated(ownDrag()), kit::DragOperation::move);
  // Another program's drag is refused even now.
  kit::DraggingInfo foreign;
  foreign.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/Applications/Other.app"))};
  EXPECT_EQ(zone.draggingEntered(foreign), kit::DragOperation::none);
  EXPECT_FALSE(zone.performDragOperation(foreign));
  // The mixed drag: only the open folder's record goes back to the grid.
  EXPECT_TRUE(zone.performDragOperation(ownDrag()));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(folderPaths(folderA.id), keysFromText("q"));
  // The zone takes the pointer during a session only; outside one clicks pass through.
  EXPECT_EQ(zone.hitTest(QPointF(10, 10)), &zone);
  endSession();
  EXPECT_EQ(zone.hitTest(QPointF(10, 10)), nullptr);
  // A drag of this program that the controller did not begin is not the list's.
  startDrag(folderA.apps[0]);
  EXPECT_EQ(zone.draggingEntered(ownDrag()), kit::DragOperation::none);
  EXPECT_FALSE(zone.performDragOperation(ownDrag()));
}

TEST_F(LauncherListTransfersTest, AWindowOffersDragsToTheZoneUnderThePointer) {
  auto zone = std::make_shared<LauncherHeaderDropZone>(transfers);
  zone->setFrame(QRectF(0, 0, 600, 56));
  window->contentView()->addSubview(zone);
  catalogue->setCurrentlyOpenFolder(folderA);
  beginSession();
  startDrag(folderA.apps[0]);
  kit::DraggingInfo info = ownDrag();
  info.locationInWindow = QPointF(100, 20);
  EXPECT_EQ(window->draggingMoved(info), kit::DragOperation::move);
  info.locationInWindow = QPointF(100, 200);
  EXPECT_EQ(window->draggingMoved(info), kit::DragOperation::none);
  info.locationInWindow = QPointF(100, 20);
  EXPECT_TRUE(window->performDrop(info));
}

}  // namespace
