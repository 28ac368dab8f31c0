// The drag of a tile inside an open folder, through the tile's gesture on the virtual clock: the
// landing with one undo step or none, the removal from the folder outside the box or at its
// side, edge paging once a second, the Dock below the box, the hand-off to the spring-loaded drag,
// the cancel, a group's flights and release, and stale delayed steps.

#include "folder_tile_drag_fixture.h"

#include <cmath>

namespace {

// --- Geometry -------------------------------------------------------------------------------------

TEST(FolderTileDragGeometry, TheDockZoneAndItsCommitBandFollowTheWindowHeight) {
  struct Case {
    double height, zone, band;
  };
  // The expected values fit a zone of a fifth of the height, at most 200, and a band of 12
  // percent, kept between 60 and 120. At 900 that is 180 and 108; at 1200 the plain products 240
  // and 144 are both capped; at 250 the band would be 30 and is raised to 60, more than the zone
  // itself.
  for (const Case& c : {Case{1200, 200, 120}, Case{1600, 200, 120}, Case{250, 50, 60}, Case{500, 100, 60},
                        Case{900, 180, 108}}) {
    const FolderTileDrag::DockZone z = FolderTileDrag::dockZone(c.height);
    EXPECT_DOUBLE_EQ(z.zone, c.zone) << c.height;
    EXPECT_DOUBLE_EQ(z.commitBand, c.band) << c.height;
  }
}

TEST(FolderTileDragGeometry, TheEdgeBandIsAQuarterCellAndAtLeastTwentyPoints) {
  // A cell of 40 would give 10 and is raised to 20, 80 sits exactly on the limit, and 120 gives
  // 30.
  for (const auto& [cell, band] : {std::pair{40.0, 20.0}, {80.0, 20.0}, {120.0, 30.0}}) {
    FolderTileLayout l;
    l.cellWidth = cell;
    EXPECT_DOUBLE_EQ(FolderTileDrag::edgeBand(l), band) << cell;
  }
}

// --- Landing --------------------------------------------------------------------------------------

TEST_F(FolderTileDragTest, ADropBackOnItsOwnSlotLandsWithoutCommittingALayout) {
  openFolder(QStringLiteral("A B C D"));
  const QString before = folderLayoutText();
  // The first move goes 40 points away to lift the tile, and the second comes back to 2 points
  // from the centre, so the drag is real but its target is the slot it started from.
  pressAndMove(1, {centre(1) + QPointF(40, 0), centre(1) + QPointF(2, 0)});
  ASSERT_TRUE(tileAt(1).isDragging());
  EXPECT_EQ(overlay.draggedAppId(), tileAt(1).app().id);
  EXPECT_TRUE(manager.isDragging());
  EXPECT_EQ(manager.draggedAppId(), tileAt(1).app().id);
  advance(0.1);
  release(centre(1) + QPointF(2, 0));
  advance(0.3);
  // Nothing is stored, no undo step opens and no landing is posted, yet the tile, the manager, the
  // overlay and the preview must all let go of the drag as after any other drop.
  EXPECT_EQ(folderLayoutText(), before);
  EXPECT_EQ(undoSteps, 0);
  EXPECT_TRUE(landedPages.isEmpty());
  EXPECT_FALSE(tileAt(1).isDragging());
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(overlay.draggedApp());
  EXPECT_FALSE(preview->isActive());
  EXPECT_TRUE(removed.isEmpty());
}

TEST_F(FolderTileDragTest, AReorderDropCommitsTheFolderLayoutAsOneUndoStepAndGlidesToItsSlot) {
  openFolder(QStringLiteral("A B C D F"));
  const QString before = folderLayoutText();
  // A to the right half of D's slot.
  pressAndMove(0, {centre(0) + QPointF(60, 0), centre(3) + QPointF(10, 0)});
  advance(0.1);  // the reorder timer
  release(centre(3) + QPointF(10, 0));
  // The lifted icon glides to its new cell, three columns right of its home.
  EXPECT_EQ(folderLayoutText(), before);
  advance(0.25);
  // Slot 3 lies three pitches from slot 0, so the offset is 420. The overlay still carries the
  // icon 0.25 s after the release; by 0.28 s the layout is stored and the overlay is free.
  EXPECT_EQ(overlay.dragOffset(), QPointF(3 * 140, 0));
  advance(0.03);
  EXPECT_EQ(folderLayoutText(), QStringLiteral("B C D A F"));
  EXPECT_EQ(undoSteps, 1);
  EXPECT_EQ(landedPages, QList<int>{0});
  EXPECT_FALSE(overlay.draggedApp());
  EXPECT_FALSE(manager.isDragging());
}

// --- Removal outside the box or at its side --------------------------------------------------------

TEST_F(FolderTileDragTest, AReleaseOutsideTheBoxOrAtItsSideTakesTheAppOutAfterTheDeparture) {
  // The box spans 0 to 980 across and 0 to 300 down, and its side bands are 30 wide. So x = 20 and
  // x = 965 count as the sides although both lie inside, y = 450 is below, and (450, 60) is an
  // ordinary drop. An empty tile stays in the folder wherever it is let go.
  struct Case {
    const char* name;
    QPointF end;
    bool empty;
    bool removes;
  };
  for (const Case& c : {Case{"below the box", {300, 450}, false, true},
                        Case{"at the left side, inside the box", {20, 60}, false, true},
                        Case{"at the right side, inside the box", {965, 60}, false, true},
                        Case{"an empty tile below the box", {300, 450}, true, false},
                        Case{"inside the box", {450, 60}, false, false}}) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the names are cleared here and the undo count at the end of
    // the loop; otherwise one case's removal would be counted in the next.
    removed.clear();
    openFolder(c.empty ? QStringLiteral("A E1 C") : QStringLiteral("A B C"));
    const QString name = tileAt(1).app().name;
    // The release follows the last move with no time between, so no edge page turn can come first
    // and change a side release into a landing.
    pressAndMove(1, {centre(1) + QPointF(30, 30), c.end});
    release(c.end);
    if (c.removes) {
      // The lifted icon grows to 1.35 and fades out first.
      EXPECT_EQ(overlay.departureScale(), 1.35);
      EXPECT_EQ(overlay.departureOpacity(), 0);
      // The two waits bracket the removal: about 0.133 s after the release the app is still in the
      // folder, and by about 0.153 s it is gone.
      advance(7.0 / 75 + 0.04);
      EXPECT_TRUE(removed.isEmpty());
      advance(0.02);
      EXPECT_EQ(removed, QStringList{name});
      EXPECT_EQ(undoSteps, 1);
    } else {
      advance(0.5);
      EXPECT_TRUE(removed.isEmpty());
    }
    EXPECT_FALSE(overlay.draggedApp());
    EXPECT_FALSE(manager.isDragging());
    undoSteps = 0;
  }
}

TEST_F(FolderTileDragTest, ARemovalDueAfterANewDragBeganLeavesThatDragAlone) {
  openFolder(QStringLiteral("A B C"));
  pressAndMove(1, {centre(1) + QPointF(30, 30), {300, 450}});
  // This leaves a delayed removal pending. The press below comes at the same clock time, so the
  // new drag is already running when the removal falls due during the 0.2 s wait.
  release({300, 450});
  // Another tile is lifted before the removal comes: the removal takes B out and nothing else.
  mouse(kit::EventType::leftMouseDown, centre(0));
  mouse(kit::EventType::leftMouseDragged, centre(0) + QPointF(40, 0));
  advance(0.2);
  EXPECT_EQ(removed, QStringList{QStringLiteral("B")});
  // The late step may take B out, but it must not clear the manager, overlay or preview, which by
  // now belong to A's drag.
  EXPECT_TRUE(manager.isDragging());
  EXPECT_EQ(manager.draggedAppId(), tileAt(0).app().id);
  EXPECT_EQ(overlay.draggedAppId(), tileAt(0).app().id);
  EXPECT_TRUE(preview->isActive());
}

// --- Edge paging ------------------------------------------------------------------------------------

TEST_F(FolderTileDragTest, HoldingAtASideTurnsOnePageASecond) {
  struct Case {
    const char* name;
    int page;
    QPointF at;
    QList<int> targets;  // after 2.5 s
  };
  // Seventeen tiles fill page 0 with 14 and page 1 with 3. Holding right from page 0 goes to 1
  // after one second and to 2 after two, one past the last stored page; holding left stops at page
  // 0.
  for (const Case& c : {Case{"left on the first page", 0, {10, 60}, {}},
                        Case{"left on the second page", 1, {10, 60}, {0}},
                        Case{"right on the first page", 0, {970, 60}, {1, 2}}}) {
    SCOPED_TRACE(c.name);
    edgeTargets.clear();
    openFolder(QStringLiteral("A B C D F G H I J K L M N O P Q R"), c.page);  // 17 tiles, pages of 14
    pressAndMove(0, {centre(0) + QPointF(40, 0), c.at});
    // Just short of a second nothing has turned; the next wait brings the total to 2.55 s, enough
    // for two turns but not a third.
    advance(0.95);
    EXPECT_TRUE(edgeTargets.isEmpty());
    advance(1.6);
    EXPECT_EQ(edgeTargets, c.targets);
    // Cancelling before the release keeps the case from landing or removing its tile, and the wait
    // after it lets delayed steps run out before the next folder is opened.
    kit::notificationCenter().post(QStringLiteral("CancelDragDropDrag"));
    release(c.at);
    advance(1.0);
  }
}

TEST_F(FolderTileDragTest, AReleaseAtTheSideAfterAnEdgePageTurnLandsInsteadOfRemoving) {
  openFolder(QStringLiteral("A B C D F G H I J K L M N O P Q R"));
  pressAndMove(2, {centre(2) + QPointF(40, 0), {970, 60}});
  // The page turn is what makes the difference: the same release point, without a turn before it,
  // takes the app out of the folder.
  advance(1.0);
  ASSERT_EQ(edgeTargets, QList<int>{1});
  release({970, 60});
  advance(0.5);
  EXPECT_TRUE(removed.isEmpty());
  EXPECT_EQ(undoSteps, 1);  // it landed on the second page
  EXPECT_FALSE(overlay.draggedApp());
}

// --- The Dock -----------------------------------------------------------------------------------------

TEST_F(FolderTileDragTest, BelowTheBoxTheDockArmsAfterOneSecondAndTheBottomBandStartsTheSystemDrag) {
  openFolder(QStringLiteral("A B C"));
  const QPointF below(300, 500);     // under the box, above the Dock zone (140 points)
  // For the window's height of 700 the commit band is 84 points, so it begins at y = 616 and this
  // point lies well inside it.
  const QPointF bottom(300, 690);    // 10 points above the window's bottom
  pressAndMove(0, {centre(0) + QPointF(30, 30), below});
  EXPECT_TRUE(drag->hasDockHoldTimer());
  advance(0.9);
  EXPECT_FALSE(drag->state().isFolderDockArmed);
  advance(0.15);
  EXPECT_TRUE(drag->state().isFolderDockArmed);
  // The simulated pointer has to move along with the event, as pressAndMove does, so that code
  // reading either one sees the same place.
  backend.simulatedScreens().setPointerLocation(bottom);
  mouse(kit::EventType::leftMouseDragged, bottom);
  // The tile's own drag ends as soon as the band is reached. The clock then runs until idle so
  // that the system drag has started before the list is checked.
  EXPECT_TRUE(tileAt(0).dragWasCancelled());
  EXPECT_FALSE(manager.isDragging());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(dockDrags, QStringList{QStringLiteral("A")});
  advance(0.22);
  EXPECT_FALSE(overlay.draggedApp());  // released 0.22 s later
  // The drag ended below the box, where a plain release removes the app; handing it to the Dock
  // must leave it in the folder.
  EXPECT_TRUE(removed.isEmpty());
}

TEST_F(FolderTileDragTest, TheDockNeverArmsForAShortVisitAnEmptyTileOrADragStartedInDropMode) {
  struct Case {
    const char* name;
    const char* paths;
    bool dropMode;
    bool backWithinASecond;
  };
  // Each case fails a different condition: the hold is broken off after 0.5 s, the tile has no app
  // to offer, or drop mode is on when the drag begins. The 1.5 s wait is longer than the
  // one-second hold, so a timer that wrongly survived would show.
  for (const Case& c : {Case{"back above within a second", "A B", false, true},
                        Case{"an empty tile", "E1 B", false, false},
                        Case{"drag-and-drop mode at the start", "A B", true, false}}) {
    SCOPED_TRACE(c.name);
    openFolder(QString::fromLatin1(c.paths));
    // Set before the press, because the case is about the mode in force when the drag starts.
    dropMode = c.dropMode;
    pressAndMove(0, {centre(0) + QPointF(30, 30), {300, 500}});
    if (c.backWithinASecond) {
      advance(0.5);
      backend.simulatedScreens().setPointerLocation({300, 100});
      mouse(kit::EventType::leftMouseDragged, {300, 100});
    }
    advance(1.5);
    EXPECT_FALSE(drag->state().isFolderDockArmed);
    EXPECT_FALSE(catalogue->dockActivationVisible);
    // Let go inside the box, so that the case ends as a normal drop and not as a removal.
    release({300, 100});
    advance(1.0);
    dropMode = false;
  }
  EXPECT_TRUE(dockDrags.isEmpty());
}

// --- Hand-off and cancel ------------------------------------------------------------------------------

TEST_F(FolderTileDragTest, OutsideTheBoxTheSpringCloseIsArmedAndItsHandOffTakesTheDragOver) {
  openFolder(QStringLiteral("A B C"));
  std::optional<double> armedDelay;
  FolderTileDragPeers::Handoff handoff;
  int cancels = 0;
  // Put in place after the fixture has built the drag, so the test relies on the drag reading
  // these peers when it needs them. The hand-off is kept and called by hand instead of waiting out
  // the delay.
  seams.armSpringClose = [&](double delay, FolderTileDragPeers::Handoff h) {
    armedDelay = delay;
    handoff = std::move(h);
  };
  seams.cancelSpringClose = [&] { ++cancels; };
  pressAndMove(1, {centre(1) + QPointF(30, 30)});
  // Set while the pointer is still inside the box, so the overlay can place the lifted icon when
  // the hand-off is made. The numbers agree with the fixture's layout: cells of 120, a pitch of
  // 140 both ways and seven columns.
  overlay.setHostGeometry({QRectF(0, 0, 980, 300), 120, 140, 140, 7});
  backend.simulatedScreens().setPointerLocation({300, 450});
  mouse(kit::EventType::leftMouseDragged, {300, 450});
  ASSERT_EQ(armedDelay, 0.4);
  ASSERT_TRUE(handoff);
  const std::optional<FolderDragHandoff> taken = handoff();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->app.name, QStringLiteral("B"));
  EXPECT_EQ(taken->homeFolderId, folder.id);
  EXPECT_EQ(taken->copyCenter, *overlay.liftedIconCenter(120));
  EXPECT_TRUE(tileAt(1).dragWasCancelled());
  // The first call gave the drag away, so a second one has to come back empty or two drags would
  // carry the same app.
  EXPECT_FALSE(handoff());  // once
  // The release only clears the flag; 0.4 s later the drag's own state ends.
  release({300, 450});
  EXPECT_FALSE(tileAt(1).dragWasCancelled());
  EXPECT_TRUE(removed.isEmpty());
  advance(0.41);
  EXPECT_FALSE(tileAt(1).isDragging());
  EXPECT_FALSE(manager.isDragging());
  EXPECT_TRUE(removed.isEmpty());
}

TEST_F(FolderTileDragTest, ACancelPutsTheIconBackAndReleasesTheOverlay) {
  openFolder(QStringLiteral("A B C"));
  pressAndMove(0, {centre(0) + QPointF(60, 0), centre(2)});
  kit::notificationCenter().post(QStringLiteral("CancelDragDropDrag"));
  EXPECT_TRUE(tileAt(0).dragWasCancelled());
  // The preview and the manager end at once and the offset is already zero, but the overlay keeps
  // the app while the icon travels home: still there after 0.21 s, gone by 0.23 s.
  EXPECT_FALSE(preview->isActive());
  EXPECT_FALSE(manager.isDragging());
  EXPECT_EQ(overlay.dragOffset(), QPointF());
  advance(0.21);
  EXPECT_TRUE(overlay.draggedApp());
  advance(0.02);
  EXPECT_FALSE(overlay.draggedApp());
  EXPECT_FALSE(tileAt(0).isDragging());
  // The rest of the gesture is ignored; its end only clears the flag.
  mouse(kit::EventType::leftMouseDragged, centre(3));
  release(centre(3));
  EXPECT_FALSE(tileAt(0).dragWasCancelled());
  advance(0.5);
  EXPECT_EQ(undoSteps, 0);
}

TEST_F(FolderTileDragTest, ATileThatLeavesMidDragEndsItsDrag) {
  openFolder(QStringLiteral("A B C"));
  pressAndMove(0, {centre(0) + QPointF(60, 0)});
  ASSERT_TRUE(manager.isDragging());
  // No release is ever sent, so leaving the window must itself end the drag. The end may be
  // queued, which is why the clock runs before the checks.
  tileAt(0).removeFromSuperview();
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(overlay.draggedApp());
  EXPECT_FALSE(preview->isActive());
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(drag->state().active);
}

// --- Group drags --------------------------------------------------------------------------------------

TEST_F(FolderTileDragTest, AGroupDragFliesTheOthersAndOnlyTheFirstTwoTakeStackPlaces) {
  openFolder(QStringLiteral("A B C D F G"));
  // Picks A, C, D and G. A is the tile pressed, so the other three fly to it, and the third of
  // them gets no stack place.
  select({0, 2, 3, 5});
  pressAndMove(0, {centre(0) + QPointF(60, 0)});
  ASSERT_TRUE(selection->groupDrag());
  EXPECT_EQ(preview->keys(), QStringList({"A", "C", "D", "G"}));
  ASSERT_EQ(flights.flights().size(), 3);
  EXPECT_EQ(flights.flights()[0].stackIndex, 0);
  EXPECT_EQ(flights.flights()[1].stackIndex, 1);
  EXPECT_EQ(flights.flights()[2].stackIndex, std::nullopt);
  EXPECT_EQ(flights.flights()[0].gatherFrom, QPointF(2 * 140, 0));  // C two cells right of A
  EXPECT_EQ(flights.phase(), GroupDragFlights::Phase::gather);

  // Dropped after B: the group lands together, the stack flies to the members' cells.
  backend.simulatedScreens().setPointerLocation(centre(1) + QPointF(10, 0));
  mouse(kit::EventType::leftMouseDragged, centre(1) + QPointF(10, 0));
  advance(0.1);
  release(centre(1) + QPointF(10, 0));
  EXPECT_EQ(flights.phase(), GroupDragFlights::Phase::release);
  advance(0.38);
  EXPECT_EQ(folderLayoutText(), QStringLiteral("B A C D G F"));
  // Four tiles moved, but the landing is a single undo step, and it also clears the selection.
  EXPECT_EQ(undoSteps, 1);
  EXPECT_FALSE(selection->groupDrag());
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

// --- One-page moves -----------------------------------------------------------------------------------

TEST_F(FolderTileDragTest, TheMenuMovesAnAppOnePageButNeverBeforeTheFirst) {
  openFolder(QStringLiteral("A B C D F G H I J K L M N O P Q R"));
  const QString before = folderLayoutText();
  // A is on page 0, so there is no page to move back to and the stored layout must stay exactly as
  // it was.
  drag->moveApps(tileAt(0), -1);
  EXPECT_EQ(folderLayoutText(), before);
  drag->moveApps(tileAt(0), 1);
  const auto stored = store->currentFolderLayout(folder.id);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->pages.size(), 2);
  // Page 1 held P, Q and R; A goes in front of them, and no third page appears.
  EXPECT_EQ(stored->pages[1].first(), QStringLiteral("A"));
}

}  // namespace
