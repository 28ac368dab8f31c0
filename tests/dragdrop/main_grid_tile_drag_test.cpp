// The main-grid tile drag: its geometry (edge zones, the Dock band, the slot under the icon, the
// reflow of a drop), and whole drags through the tile's gesture on the virtual clock: a reorder
// with one undo step or none, a new folder from a tile resting on another, a drop into a folder,
// the dwell and lock times, edge paging once a second, the drag out to the Dock, a tile that goes
// mid-drag, and stale delayed steps.

#include "tile_drag_fixture.h"

#include "kit/application.h"

#include <QDir>
#include <cmath>
#include <limits>

namespace {

QList<AppInfo> apps(const char* paths) { return layout_test::tiles(QString::fromLatin1(paths)); }
using Hover = MainGridTileDrag::SlotHover;

// --- Geometry -------------------------------------------------------------------------------------

TEST(TileDragGeometry, EdgeZoneIsAQuarterCellAndAtLeastTwentyPoints) {
  struct Case {
    double cellWidth;
    double dx;
    int side;
  };
  // Slot 0's icon centre lies at cellWidth / 2; the grid is 7 cells and 6 gaps of 10 wide (620 for
  // cells of 80, whose zone ends 20 points in).
  for (const Case& c : {Case{80, -20, -1}, Case{80, -19.5, 0}, Case{120, -30, -1}, Case{120, -29, 0},
                        Case{80, 560, 1}, Case{80, 559, 0},
                        Case{80, std::numeric_limits<double>::quiet_NaN(), 0}}) {
    LayoutInfo l;
    l.cellWidth = c.cellWidth;
    l.columnSpacing = 10;
    EXPECT_EQ(MainGridTileDrag::edgeSide(l, 0, c.dx), c.side) << c.cellWidth << " " << c.dx;
  }
}

TEST(TileDragGeometry, DockBandHeightFollowsTheWindowHeight) {
  // The band is 0.12 of the height, kept between 50 and 120: 500 gives 60, 1600 would give 192 and
  // is cut to 120, and 250 would give 30 and is raised to 50.
  for (const auto& [height, band] : {std::pair{1000.0, 120.0}, {1600.0, 120.0}, {500.0, 60.0}, {250.0, 50.0}}) {
    EXPECT_DOUBLE_EQ(MainGridTileDrag::dockBandHeight(height), band) << height;
  }
}

TEST(TileDragGeometry, TheSlotUnderTheIconClampsToThePageAndTellsTheSide) {
  LayoutInfo l;
  l.cellWidth = 100;
  l.rowHeight = 100;
  l.columnSpacing = 20;
  l.spacing = 20;
  l.iconSize = 60;
  struct Case {
    QPointF centre;
    std::optional<Hover> hover;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Columns repeat every 120 points and the icon fills 20 to 80 of its cell. The last number of a
  // hover is 0 on the left half of the icon, 1 on the right half and 2 off the icon. The point
  // (2000, 2000) clamps to row 1, column 6, which is slot 7 + 6 = 13. A centre that is not a
  // number gives no slot.
  for (const Case& c : {Case{{40, 50}, Hover{3, 0, 0}}, Case{{60, 50}, Hover{3, 0, 1}},
                        Case{{-500, -500}, Hover{3, 0, 2}},     // above and left: row 0, column 0
                        Case{{170, 95}, Hover{3, 1, 2}},        // between the rows
                        Case{{2000, 2000}, Hover{3, 13, 2}},    // beyond: the last row and column
                        Case{{nan, 50}, std::nullopt}}) {
    EXPECT_EQ(MainGridTileDrag::slotUnder(l, c.centre, 3, 2), c.hover) << c.centre.x() << "," << c.centre.y();
  }
  EXPECT_EQ(MainGridTileDrag::slotUnder(l, {2000, 2000}, 0, 0), (Hover{0, 6, 2})) << "no rows: row 0";
}

TEST(TileDragGeometry, ADropMovesTheKeysToTheHoveredSlotAndReflows) {
  struct Case {
    const char* before;
    const char* keys;
    Hover hover;
    const char* after;
  };
  // The hovered slot is counted with the dragged tiles still in place. Taking A out of "A B C D"
  // leaves "B C D", and side 1 of slot 2 puts it behind C. Sides 0 and 2 insert before the tile, a
  // slot past the last tile appends, and hovering the tile's own slot changes nothing. Several
  // keys land together in their order. Pages hold 4 here, so no case spills over, and a page that
  // lost a tile is not refilled from the next.
  for (const Case& c : {Case{"A B C D", "A", {0, 2, 1}, "B C A D"},
                        Case{"A B C D", "A", {0, 0, 1}, "A B C D"},
                        Case{"A B C D", "D", {0, 0, 0}, "D A B C"},
                        Case{"A B C | D E F", "A", {1, 3, 0}, "B C | D E F A"},
                        Case{"A B C | D E F", "D", {0, 1, 2}, "A D B C | E F"},
                        Case{"A B C | D", "A C", {1, 0, 0}, "B | A C D"}}) {
    const GridPageLayout before = layout_test::layoutFromText(QString::fromLatin1(c.before), 4);
    const QStringList keys = layout_test::keysFromText(QString::fromLatin1(c.keys));
    EXPECT_EQ(layout_test::textOf(MainGridTileDrag::movedLayout(before, keys, c.hover)), QString::fromLatin1(c.after))
        << c.before << " moving " << c.keys;
  }
}

// --- Whole drags ----------------------------------------------------------------------------------

TEST_F(TileDragTest, ATileDroppedBesideAnotherReordersTheGridAsOneUndoStep) {
  showGrid(apps("A B C D F"));
  // Between C's and D's icons, on the right half of C's slot.
  pressAndMove(0, {{390, 60}, {400, 60}});
  ASSERT_TRUE(tileAt(0).isDragging());
  EXPECT_TRUE(manager.isDragging());
  EXPECT_EQ(manager.draggedAppId(), tileAt(0).app().id);
  EXPECT_EQ(manager.dragSourcePageIndex(), 0);
  EXPECT_EQ(catalogue->draggedAppId, tileAt(0).app().id);
  EXPECT_TRUE(catalogue->isDragging);
  EXPECT_EQ(tileAt(0).dragStartGlobalIndex(), 0);

  release({400, 60});
  // These two steps bracket the settle time: at 0.27 s the old order must stand, at 0.29 s the
  // drop must be committed.
  advance(0.27);
  EXPECT_EQ(mainLayoutText(), QStringLiteral("A B C D F")) << "committed only after the icon settles";
  advance(0.02);
  EXPECT_EQ(mainLayoutText(), QStringLiteral("B C A D F"));
  EXPECT_EQ(undoSteps, 1);
  // The manager, the catalogue, the tile and the drag each keep their own record of the drag. All
  // must be cleared once the drop is committed, or a later drag would start from stale state.
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(catalogue->draggedAppId.has_value());
  EXPECT_FALSE(tileAt(0).isDragging());
  EXPECT_FALSE(drag->state().active);
}

TEST_F(TileDragTest, ADropThatChangesNothingRecordsNoUndoStepAndAShortMoveIsATap) {
  showGrid(apps("A B C D F"));
  // The press stays a possible hold until the pointer has moved 25 points.
  pressAndMove(0, {{90, 60}, {62, 60}});
  ASSERT_TRUE(tileAt(0).isDragging());
  release({62, 60});
  advance(0.5);
  EXPECT_EQ(mainLayoutText(), QStringLiteral("A B C D F"));
  EXPECT_EQ(undoSteps, 0);
  EXPECT_FALSE(manager.isDragging());

  pressAndMove(1, {{205, 60}});  // 5 points
  EXPECT_FALSE(tileAt(1).isDragging());
  release({205, 60});
  EXPECT_FALSE(manager.isDragging());
}

TEST_F(TileDragTest, ATileRestingOnAnotherMakesANewFolderInItsSlotAsOneUndoStep) {
  showGrid(apps("A B C D F"));
  // Copies are taken because both tiles leave the grid when the folder is made, while their ids
  // and paths are compared afterwards.
  const AppInfo a = tileAt(0).app(), c = tileAt(2).app();
  pressAndMove(0, {{330, 60}, {340, 60}, {341, 60}});
  // The second look at C after its dwell takes it: the icon shrinks and the lock timer runs.
  ASSERT_TRUE(drag->state().targetAppUnderHover.has_value());
  EXPECT_EQ(drag->state().targetAppUnderHover->id, c.id);
  EXPECT_TRUE(drag->liftedIcon().isIconShrunk);
  advance(0.5);
  ASSERT_TRUE(drag->state().lockedTarget.has_value());

  release({341, 60});
  ASSERT_EQ(printed.size(), 1);
  EXPECT_EQ(printed.first(), QStringLiteral("Drag: Completing folder operation with target: 'C' (locked: true), hovering: true)"));
  // The fold-in ends between 0.22 and 0.24 s after the release, and the folder must not exist
  // before that.
  advance(0.22);
  EXPECT_TRUE(catalogue->folders().isEmpty()) << "the icon folds in first";
  advance(0.02);
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(catalogue->folders().size(), 1);
  const Folder& folder = catalogue->folders().first();
  EXPECT_EQ(folder.name, QStringLiteral("New folder"));
  EXPECT_EQ(layout_test::pathsOf(folder.apps), (QStringList{a.path, c.path}));
  // A and C both leave "A B C D F" and the folder takes C's place. With A gone from before it,
  // that is slot 1, behind B, not C's old slot 2.
  EXPECT_EQ(store->mainLayout().position(QStringLiteral("folder_") + uuidString(folder.id)), (GridPosition{0, 1}));
  EXPECT_EQ(undoSteps, 1);
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(catalogue->draggedAppId.has_value());
}

TEST_F(TileDragTest, ATileDroppedOnAFolderTileGoesIntoThatFolder) {
  showGrid(apps("A B C"));
  const Folder folder = catalogue->createFolder(QStringLiteral("Work"), {layout_test::tile(QStringLiteral("X"))}, false);
  catalogue->addFolderTile(folder, 2);
  // The new folder tile reaches the grid through queued work, so the queue runs and the tiles are
  // placed again before one is looked up by its slot.
  backend.virtualClock().runUntilIdle();
  placeTiles(0);
  ASSERT_TRUE(tileAt(2).app().isFolderTile());
  const AppInfo a = tileAt(0).app();

  pressAndMove(0, {{330, 60}, {340, 60}, {341, 60}});
  ASSERT_TRUE(drag->state().targetAppUnderHover.has_value());
  EXPECT_FALSE(drag->liftedIcon().isIconShrunk) << "over a folder the icon keeps its size";
  // A folder locks after 0.15 s, where a plain tile needs 0.5 s.
  advance(0.15);
  EXPECT_TRUE(drag->state().lockedTarget.has_value());
  release({341, 60});
  advance(0.25);
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(catalogue->folders().size(), 1);
  // The dropped app goes behind those already in the folder and leaves the main grid, both within
  // one undo step.
  EXPECT_EQ(layout_test::pathsOf(catalogue->folders().first().apps), (QStringList{QStringLiteral("X"), a.path}));
  EXPECT_FALSE(store->mainLayout().position(a.path).has_value());
  EXPECT_EQ(undoSteps, 1);
}

TEST_F(TileDragTest, AFolderTileWhoseFolderIsGoneArmsNoSpringAndMakesNoFolder) {
  // Path and category mark this as a folder tile, but its id is freshly made, so the catalogue has
  // no folder for it.
  AppInfo ghost = layout_test::tile(QStringLiteral("folder_") + uuidString(QUuid::createUuid()));
  ghost.category = QStringLiteral("Folder");
  showGrid({layout_test::tile(QStringLiteral("A")), layout_test::tile(QStringLiteral("B")), ghost});
  int arms = 0;
  seams.armSpringOpen = [&arms](const Folder&, SpringHandoffClosure) { ++arms; };
  pressAndMove(0, {{330, 60}, {340, 60}, {341, 60}});
  // Long enough for either lock time, 0.15 s for a folder or 0.5 s for a tile, so a target that
  // was wrongly accepted would have locked by now.
  advance(0.6);
  release({341, 60});
  advance(0.5);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(arms, 0);
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_TRUE(store->mainLayout().position(QStringLiteral("A")).has_value()) << "the tile stays in the grid";
}

TEST_F(TileDragTest, TheDwellAndTheLockTakeTheirTimes) {
  struct Case {
    bool folderTarget;
    bool inDropMode;
    double lock;
  };
  for (const Case& c : {Case{false, false, 0.5}, Case{true, false, 0.15}, Case{false, true, 0.5}}) {
    SCOPED_TRACE(testing::Message() << "folder " << c.folderTarget << " drop mode " << c.inDropMode);
    dropMode = c.inDropMode;
    QList<AppInfo> list = apps("A B C");
    showGrid(list);
    if (c.folderTarget) {
      const Folder folder = catalogue->createFolder(QStringLiteral("Work"), {layout_test::tile(QStringLiteral("X"))}, false);
      catalogue->addFolderTile(folder, 2);
      backend.virtualClock().runUntilIdle();
      placeTiles(0);
    }
    // Just two points are sent, so there is no further move to take the candidate after its dwell.
    // Outside drag-and-drop mode the timer has to do it.
    pressAndMove(0, {{330, 60}, {340, 60}});
    if (c.inDropMode) {
      EXPECT_TRUE(drag->state().targetAppUnderHover.has_value()) << "no dwell in drag-and-drop mode";
    } else {
      EXPECT_FALSE(drag->state().targetAppUnderHover.has_value());
      EXPECT_TRUE(drag->state().pendingHoverCandidate.has_value());
      // The pending timer takes the candidate once the pointer rests.
      advance(c.folderTarget ? 0.06 : 0.09);
      EXPECT_TRUE(drag->state().targetAppUnderHover.has_value());
    }
    // The lock time runs from the moment the target was taken. In the cases with a dwell that lies
    // a little before this point, and it must be less than 0.01 s before, or the lock would
    // already be set at the next check.
    advance(c.lock - 0.01);
    EXPECT_FALSE(drag->state().lockedTarget.has_value());
    advance(0.02);
    EXPECT_TRUE(drag->state().lockedTarget.has_value());
    release({340, 60});
    // The drop has to run to its end and its folder be removed before the next case, which
    // otherwise would begin with a drag under way or a folder left over.
    advance(1);
    backend.virtualClock().runUntilIdle();
    catalogue->setFolders({});
  }
}

TEST_F(TileDragTest, HoldingAtTheRightEdgeTurnsAPageEverySecondAndTheLeftEdgeOfTheFirstPageNone) {
  // Sixteen tiles fill the first page and put two on the second, so page 1 exists as a target to
  // the right while nothing lies to the left.
  showGrid(apps("A B C D F G H I J K L M N O P Q"));  // two pages of 14
  QList<int> targets;
  const auto token = backend.notificationCenter().addObserver(
      QStringLiteral("MainGridDragEdgeSwitch"),
      [&targets](const kit::Notification& n) { targets << n.userInfo.value(QStringLiteral("targetPage")).toInt(); });
  pressAndMove(0, {{-20, 100}, {-30, 100}});
  // Two page turns would fit in this time if the left edge of the first page allowed them.
  advance(2.5);
  EXPECT_TRUE(targets.isEmpty()) << "no page before the first";
  mouse(kit::EventType::leftMouseDragged, {950, 100});
  // The first turn comes a full second after the pointer enters the edge, not on entry: none at
  // 0.99 s, one at 1.01 s. The next follows a second later without a mouse move.
  advance(0.99);
  EXPECT_TRUE(targets.isEmpty());
  advance(0.02);
  EXPECT_EQ(targets, QList<int>{1});
  advance(1.0);
  EXPECT_EQ(targets, (QList<int>{1, 1})) << "the grid's page stays where the test left it";
  mouse(kit::EventType::leftMouseDragged, {500, 100});
  advance(3);
  EXPECT_EQ(targets.size(), 2) << "leaving the edge stops the flips";
  release({500, 100});
  advance(1);
  // The observer writes to a local list by reference, so it must be removed before the list goes
  // out of scope.
  backend.notificationCenter().removeObserver(token);
}

TEST_F(TileDragTest, TheBandAtTheBottomHandsTheApplicationToTheDockAndEndsTheTileDrag) {
  const QString bundle = backend.root() + QStringLiteral("/Applications/Sample.app");
  QDir().mkpath(bundle);
  const QList<AppInfo> grid{layout_test::tile(bundle), layout_test::tile(QStringLiteral("B"))};
  showGrid(grid);
  settings->setDraggingIconsToDock(true);
  int sessions = 0;
  seams.beginDockDragSession = [&](DraggableAppButton&, const AppInfo& app, const QList<AppInfo>&,
                                   std::optional<bool>, bool, bool) {
    ++sessions;
    // The tile's drag has ended before the modal session starts.
    EXPECT_FALSE(manager.isDragging());
    EXPECT_FALSE(tileAt(0).dragWasCancelled()) << "the gesture was ended as if released";
    EXPECT_EQ(app.path, bundle);
  };
  // The window is 700 tall: the band is the lowest 84 points (0.6 of a fifth of the height).
  pressAndMove(0, {{300, 400}, {300, 570}});
  EXPECT_TRUE(manager.isDragging());
  // The band starts at 700 - 84 = 616, so 615 still belongs to the grid and 617 is inside.
  mouse(kit::EventType::leftMouseDragged, {300, 615});
  EXPECT_TRUE(manager.isDragging());
  mouse(kit::EventType::leftMouseDragged, {300, 617});
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(catalogue->draggedAppId.has_value());
  // Entering the band ends the drag within the mouse event, but the session starts in a delayed
  // step, so none has begun yet.
  EXPECT_EQ(sessions, 0);
  advance(0.01);
  EXPECT_EQ(sessions, 1);
  EXPECT_FALSE(drag->liftedIcon().isLifted) << "the lifted icon glides back to its cell";
  // The tile counts as dragged until its lifted icon is back in the cell; only then is the icon's
  // app cleared too.
  advance(0.22);
  EXPECT_FALSE(tileAt(0).isDragging());
  EXPECT_FALSE(drag->liftedIcon().appId.has_value());
  // The button comes up after the tile's drag has ended. This late release must neither move a
  // tile nor record an undo step.
  release({300, 617});
  EXPECT_EQ(mainLayoutText(), layout_test::textOf(QList<QStringList>{{bundle, QStringLiteral("B")}}));
  EXPECT_EQ(undoSteps, 0);
}

TEST_F(TileDragTest, WithoutTheSettingOrInDragAndDropModeTheDragNeverLeaves) {
  // The first round has the setting off, the second has it on but in drag-and-drop mode, so each
  // condition is shown to hold the drag back by itself. The pointer goes to 690, deep inside the
  // band that starts at 616.
  for (const bool settingOn : {false, true}) {
    showGrid(apps("A B"));
    settings->setDraggingIconsToDock(settingOn);
    dropMode = settingOn;
    pressAndMove(0, {{300, 400}, {300, 690}});
    EXPECT_TRUE(manager.isDragging()) << settingOn;
    release({300, 690});
    // Lets the drop settle before the next round builds a new grid.
    advance(1);
  }
}

TEST_F(TileDragTest, ATileGoneMidDragEndsItsDrag) {
  showGrid(apps("A B C"));
  pressAndMove(0, {{390, 60}, {400, 60}});
  ASSERT_TRUE(manager.isDragging());
  tiles.at(0)->removeFromSuperview();
  advance(0);  // the drag ends once the page that dropped the tile has finished rebuilding
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(catalogue->draggedAppId.has_value());
  EXPECT_FALSE(drag->state().active);
  // Waits well past the settle time of a drop, so a commit still pending from the ended drag would
  // show up as an undo step.
  advance(1);
  EXPECT_EQ(undoSteps, 0);
}

TEST_F(TileDragTest, ANewDragVoidsThePendingFolderDropOfTheLastOne) {
  showGrid(apps("A B C D"));
  pressAndMove(0, {{330, 60}, {340, 60}, {341, 60}});
  // The target locks here, so the release starts a folder drop whose last step is still to come
  // when the new drag begins.
  advance(0.5);
  release({341, 60});
  // Within the fold-in, the same tile starts a new drag.
  advance(0.1);
  // The drag is started directly instead of through the mouse, 0.1 s into a fold-in of more than
  // 0.22 s.
  drag->beginDrag(tileAt(0), QPointF(20, 0), false);
  // This passes the moment the old folder step falls due. It must find itself stale: acting would
  // make a folder from a tile that is being dragged again.
  advance(0.3);
  EXPECT_TRUE(catalogue->folders().isEmpty());
  EXPECT_EQ(undoSteps, 0);
  EXPECT_TRUE(manager.isDragging()) << "the void step did not end the new drag";
  // The drag began without a mouse press, so there is no release to end it and it is completed by
  // the same direct route.
  drag->completeDrag(tileAt(0));
  advance(1);
  EXPECT_FALSE(manager.isDragging());
}

}  // namespace
