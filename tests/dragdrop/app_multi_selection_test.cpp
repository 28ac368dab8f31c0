// The multi-selection model: Ctrl-clicks in the grid and folders, the press that clears the
// selection on release and keeps the window open meanwhile, list ranges, the context-menu
// decision, and the start of a group drag.

#include "selection_fixture.h"

#include "grid/grid_notifications.h"
#include "kit/notification_center.h"
#include "listview/launcher_list_transfers.h"

namespace selection_test {
namespace {

using Scope = AppMultiSelection::Scope;

// A selection lives in one scope at a time. The click inside the folder therefore replaces the two
// grid tiles and does not join them, and a second click on the same tile empties the selection
// again.
TEST_F(SelectionTest, ACtrlClickTogglesTheTileAndAnotherScopeStartsOver) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C"});
  const Folder folder = addFolder("Work", {"D", "E"});
  commandClick(apps[0]);
  commandClick(apps[1]);
  EXPECT_EQ(selection->selectedIds(), ids({apps[0], apps[1]}));
  EXPECT_TRUE(selection->hasMouseMonitor());
  EXPECT_EQ(selection->selectionWindow(), window.get());

  commandClick(folder.apps[0], Scope::folder(folder.id));
  EXPECT_EQ(selection->selectedIds(), ids({folder.apps[0]})) << "the folder tile alone, in the folder's scope";
  EXPECT_EQ(selection->scope(), Scope::folder(folder.id));
  EXPECT_EQ(selection->selectedApps().size(), 1);

  commandClick(folder.apps[0], Scope::folder(folder.id));
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  EXPECT_FALSE(selection->hasMouseMonitor()) << "the last tile toggled off removes the monitor";
}

TEST_F(SelectionTest, ClicksThatAreNotSelectionClicksAreLeftToTheTile) {
  const QList<AppInfo> apps = setGrid({"A"});
  const AppInfo empty = makeEmpty();
  struct Case {
    const char* what;
    MouseDragAction action;
    kit::ModifierFlags flags;
    bool emptyTile;
    bool showEmptyIcons;
    bool withEvent;
  };
  // Each row breaks one condition of a valid selection click. Without a current event there are no
  // modifiers to read, so that click is refused as well.
  const Case cases[] = {
      {"plain click", MouseDragAction::multipleAppsSelection, 0, false, true, true},
      {"empty-space drag switches pages", MouseDragAction::switchPages, kit::ModifierFlag::command, false, true, true},
      {"empty-space drag does nothing", MouseDragAction::doNothing, kit::ModifierFlag::command, false, true, true},
      {"hidden empty tile", MouseDragAction::multipleAppsSelection, kit::ModifierFlag::command, true, false, true},
      {"no current event", MouseDragAction::multipleAppsSelection, kit::ModifierFlag::command, false, true, false},
  };
  for (const Case& c : cases) {
    // Both settings are written for each row, so no row depends on what the one before it left
    // behind.
    settings->setMouseDragAction(c.action);
    settings->setShowEmptyIcons(c.showEmptyIcons);
    if (c.withEvent) {
      injectEvent(kit::EventType::leftMouseDown, c.flags);
    } else {
      injected.reset();
    }
    EXPECT_FALSE(selection->handleCommandClick(c.emptyTile ? empty : apps[0], Scope::mainGrid())) << c.what;
    EXPECT_TRUE(selection->selectedIds().isEmpty()) << c.what;
  }
}

// The press only marks the selection for clearing, and the release carries it out. Two separate
// deadlines are involved, one for closing the window by a background click and one for the tile's
// tap.
TEST_F(SelectionTest, APlainClickClearsTheSelectionOnReleaseAndSuppressesTheTapAndTheClose) {
  const QList<AppInfo> apps = setGrid({"A", "B"});
  commandClick(apps[0]);
  commandClick(apps[1]);

  send(kit::EventType::leftMouseDown);
  EXPECT_TRUE(selection->isDeselectPressHeld());
  ASSERT_TRUE(backgroundCloseUntil);
  EXPECT_DOUBLE_EQ(*backgroundCloseUntil, now() + 3600) << "the held press cannot close the window";
  EXPECT_EQ(selection->selectedIds().size(), 2) << "nothing is cleared before the release";

  advance(0.2);
  // The release pulls the close deadline back from an hour to 0.3 s from now and blocks taps for
  // the same 300 ms, so the click that cleared the selection does not also open a tile or close
  // the window.
  send(kit::EventType::leftMouseUp);
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  EXPECT_FALSE(selection->isDeselectPressHeld());
  EXPECT_DOUBLE_EQ(*backgroundCloseUntil, now() + 0.3);
  ASSERT_TRUE(selection->tapSuppressedUntil());
  EXPECT_EQ(*selection->tapSuppressedUntil(), backend.virtualClock().now().addMSecs(300));
  EXPECT_FALSE(selection->hasMouseMonitor());
}

// None of these presses may count as the start of a deselecting click. The release that follows
// each of them shows it, as it would otherwise clear the selection.
TEST_F(SelectionTest, PressesThatKeepTheSelection) {
  const QList<AppInfo> apps = setGrid({"A", "B"});
  auto other = kit::Window::create(QRectF(0, 0, 300, 300));
  struct Case {
    const char* what;
    kit::ModifierFlags flags;
    bool otherWindow;
    bool list;
  };
  const Case cases[] = {
      {"Control-click", kit::ModifierFlag::control, false, false},
      {"Ctrl-press", kit::ModifierFlag::command, false, false},
      {"Shift-press in list mode", kit::ModifierFlag::shift, false, true},
      {"press in another window", 0, true, false},
  };
  for (const Case& c : cases) {
    if (c.list) {
      selection->beginListSelection(apps[0].id, Scope::mainGrid());
    } else {
      // commandClick() toggles, so without this a tile left selected by the previous case would be
      // switched off.
      selection->clearSelection();
      commandClick(apps[0]);
    }
    kit::Event press = kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(10, 10), c.flags);
    // The same plain press in the selection's own window would be held for clearing; only the
    // window differs in the last case.
    press.window = c.otherWindow ? other.get() : window.get();
    selection->handleMonitoredMouse(press);
    EXPECT_FALSE(selection->isDeselectPressHeld()) << c.what;
    selection->handleMonitoredMouse(kit::Event::mouse(kit::EventType::leftMouseUp, QPointF(10, 10)));
    EXPECT_EQ(selection->selectedIds(), ids({apps[0]})) << c.what;
  }
  other->close();
}

// Dragging an unselected tile while others are selected drops the selection as the drag starts;
// the press that began it was held, and its release must still end the suppression of
// background closes, or background clicks would stop closing the window for an hour.
TEST_F(SelectionTest, AnUnselectedTileDragStillEndsTheCloseSuppressionAtTheRelease) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C"});
  commandClick(apps[0]);
  commandClick(apps[1]);
  send(kit::EventType::leftMouseDown);
  ASSERT_TRUE(selection->isDeselectPressHeld());

  // C is not in the selection, so beginGroupDrag() starts no group and drops A and B. The held
  // press outlives them, which is why the monitor has to stay although nothing is selected.
  EXPECT_FALSE(selection->isGroupDragCandidate(apps[2], Scope::mainGrid()));
  selection->beginGroupDrag(Scope::mainGrid(), apps[2]);
  EXPECT_FALSE(selection->groupDrag());
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  EXPECT_TRUE(selection->hasMouseMonitor()) << "kept until the release it waits for";

  advance(1);
  send(kit::EventType::leftMouseUp);
  // The deadline becomes the present moment, without the 0.3 s that follow an ordinary deselecting
  // click, because the selection was already gone before the release.
  EXPECT_DOUBLE_EQ(*backgroundCloseUntil, now()) << "the suppression ends at the release";
  EXPECT_FALSE(selection->didSuppressBackgroundClose());
  EXPECT_FALSE(selection->hasMouseMonitor());
}

// A modal drag-out swallows the release: hiding the window or leaving the program ends the
// suppression instead.
TEST_F(SelectionTest, HidingTheWindowOrResigningActiveEndsAHeldPress) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C"});
  // Either notification has to be enough by itself. No release is sent in this loop, so the held
  // press, the suppression and the monitor can end only through the post.
  for (const QString& notification : {GridNotification::resetAppButtonState, kit::AppNotification::didResignActive}) {
    selection->clearSelection();
    commandClick(apps[0]);
    commandClick(apps[1]);
    send(kit::EventType::leftMouseDown);
    // Dragging the unselected C empties the selection but leaves the press held, the state in
    // which a swallowed release would keep the window from closing.
    selection->beginGroupDrag(Scope::mainGrid(), apps[2]);
    advance(2);
    backend.notificationCenter().post(notification);
    EXPECT_FALSE(selection->isDeselectPressHeld()) << notification.toStdString();
    EXPECT_FALSE(selection->didSuppressBackgroundClose()) << notification.toStdString();
    EXPECT_DOUBLE_EQ(*backgroundCloseUntil, now()) << notification.toStdString();
    EXPECT_FALSE(selection->hasMouseMonitor()) << notification.toStdString();
  }
}

// Records the list moves into or out of a folder leave the selection behind before they move.
TEST_F(SelectionTest, AListTransferClearsTheSelection) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C"});
  commandClick(apps[0]);
  commandClick(apps[2]);
  ASSERT_EQ(selection->selectedIds().size(), 2);
  // Only the notification is posted, so the clearing rests on the selection listening for it and
  // not on a call from the list.
  backend.notificationCenter().post(kLauncherListTransferWillBegin);
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

TEST_F(SelectionTest, AGroupDragKeepsItsSelectionUntilItEnds) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D"});
  // Clicked in the order B, D, C on purpose: the member paths must come out as B, C, D, by place
  // in the grid and not by click.
  commandClick(apps[1]);
  commandClick(apps[3]);
  commandClick(apps[2]);
  ASSERT_TRUE(selection->isGroupDragCandidate(apps[2], Scope::mainGrid()));
  selection->beginGroupDrag(Scope::mainGrid(), apps[2]);
  ASSERT_TRUE(selection->groupDrag());
  // A reference into the optional, valid only until the drag is set to nullopt below.
  const AppMultiSelection::GroupDrag& drag = *selection->groupDrag();
  EXPECT_EQ(drag.anchorId, apps[2].id);
  EXPECT_EQ(drag.memberPaths, (QStringList{apps[1].path, apps[2].path, apps[3].path})) << "in grid order";
  EXPECT_EQ(drag.originalIndex, 2);
  // Three members less the anchor give two icons. A follower is likewise a member other than the
  // anchor.
  EXPECT_EQ(drag.stackIcons.size(), 2);
  EXPECT_TRUE(selection->isGroupDragFollower(apps[1].id));
  EXPECT_FALSE(selection->isGroupDragFollower(apps[2].id));

  // Both ways of clearing are tried while the drag runs, and neither may take effect, because the
  // drag still needs its members. The same clearSelection() works again once the drag has ended.
  backend.notificationCenter().post(GridNotification::resetAppButtonState);
  selection->clearSelection();
  EXPECT_EQ(selection->selectedIds().size(), 3);

  selection->setGroupDrag(std::nullopt);
  EXPECT_EQ(flightResets, 1) << "the end of a group drag resets the flights";
  selection->clearSelection();
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

TEST_F(SelectionTest, EmptyTilesNeverTravelInAGroup) {
  const QList<AppInfo> apps = setGrid({"A"});
  AppInfo empty = makeEmpty();
  catalogue->setApps({apps[0], empty});
  commandClick(apps[0]);
  commandClick(empty);
  // Two tiles are selected but only A can travel, and a group needs at least two that can.
  // Starting the drag anyway drops the selection, as it does for an unselected tile.
  EXPECT_FALSE(selection->isGroupDragCandidate(apps[0], Scope::mainGrid()));
  selection->beginGroupDrag(Scope::mainGrid(), apps[0]);
  EXPECT_FALSE(selection->groupDrag());
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

// The return value chooses the menu: true needs a tile inside a selection of two or more.
// Preparing the menu also changes state, as a tile outside the selection clears it, while a single
// selected tile gets the ordinary menu and stays selected.
TEST_F(SelectionTest, TheContextMenuShowsTheBulkMenuOnlyInsideASelectionOfSeveral) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C"});
  commandClick(apps[0]);
  commandClick(apps[1]);
  EXPECT_TRUE(selection->prepareContextMenu(apps[1].id));
  EXPECT_EQ(selection->selectedIds().size(), 2);
  EXPECT_FALSE(selection->prepareContextMenu(apps[2].id));
  EXPECT_TRUE(selection->selectedIds().isEmpty()) << "a menu outside the selection clears it";
  commandClick(apps[0]);
  EXPECT_FALSE(selection->prepareContextMenu(apps[0].id));
  EXPECT_EQ(selection->selectedIds(), ids({apps[0]})) << "the single selected tile keeps its selection";

  // C is not selected here, so the highlight comes from the open menu alone and goes away with it.
  selection->setContextMenuAppId(apps[2].id);
  EXPECT_TRUE(selection->isHighlighted(apps[2].id));
  selection->clearContextMenuApp();
  EXPECT_FALSE(selection->isHighlighted(apps[2].id));
}

// The list keeps a fixed anchor and a moving cursor. An extending step selects everything between
// the two, and a plain step selects only the row it lands on.
TEST_F(SelectionTest, ArrowKeysMoveAndExtendTheListSelection) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D", "E"});
  QList<QUuid> order;
  for (const AppInfo& app : apps) order << app.id;
  struct Step {
    int step;
    bool extend;
    QList<int> selected;
    int cursor;
  };
  struct Case {
    const char* what;
    int start;
    QList<Step> steps;
  };
  // Starting at row 1, two extending steps down give 1 to 2 and then 1 to 3, and one step up
  // shrinks the range to 1 to 2 again. At either end the cursor stays on the last valid row, so
  // Shift+down on row 4 leaves 3 to 4 as it was.
  const Case cases[] = {
      {"down on the last row stays there, alone", 4, {{+1, false, {4}, 4}}},
      {"Shift+down on the last row keeps the range", 3, {{+1, true, {3, 4}, 4}, {+1, true, {3, 4}, 4}}},
      {"the range is recomputed from the anchor",
       1,
       {{+1, true, {1, 2}, 2}, {+1, true, {1, 2, 3}, 3}, {-1, true, {1, 2}, 2}}},
      {"up past the first row", 0, {{-1, true, {0}, 0}, {-1, false, {0}, 0}}},
  };
  for (const Case& c : cases) {
    selection->beginListSelection(order[c.start], Scope::mainGrid());
    for (const Step& s : c.steps) {
      // True even when the cursor cannot move: the key counts as handled as long as there is a
      // list selection.
      EXPECT_TRUE(selection->extendListSelection(s.step, s.extend, order)) << c.what;
      QSet<QUuid> expected;
      for (int i : s.selected) expected.insert(order[i]);
      EXPECT_EQ(selection->selectedIds(), expected) << c.what;
      EXPECT_EQ(selection->listCursorId(), order[s.cursor]) << c.what;
    }
  }
  selection->clearSelection();
  EXPECT_FALSE(selection->extendListSelection(1, true, order)) << "no list selection";
}

TEST_F(SelectionTest, ShiftAndCtrlClicksInTheList) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D"});
  QList<QUuid> order;
  for (const AppInfo& app : apps) order << app.id;
  // The selection reads the modifiers from the current event, so one is injected for the click and
  // removed again, which keeps its flags out of the calls that follow.
  const auto click = [&](int index, kit::ModifierFlags flags) {
    injectEvent(kit::EventType::leftMouseDown, flags);
    const bool taken = selection->handleListClick(apps[index], Scope::mainGrid(), order);
    injected.reset();
    return taken;
  };
  EXPECT_FALSE(click(1, 0)) << "a plain click opens the row";
  EXPECT_TRUE(click(1, kit::ModifierFlag::command));
  // The Ctrl-click made row 1 the anchor, so Shift on row 3 selects rows 1 to 3.
  EXPECT_TRUE(click(3, kit::ModifierFlag::shift));
  EXPECT_EQ(selection->selectedIds(), ids({apps[1], apps[2], apps[3]}));

  // A grid selection in the same scope: Shift alone is not taken, Shift+Ctrl starts over.
  selection->clearSelection();
  commandClick(apps[0]);
  // A grid click leaves no list anchor to measure a range from, so Shift alone is refused and the
  // selection stays. With Ctrl added the click is taken, and row 2 replaces the grid tile.
  EXPECT_FALSE(click(2, kit::ModifierFlag::shift));
  EXPECT_EQ(selection->selectedIds(), ids({apps[0]}));
  EXPECT_TRUE(click(2, kit::ModifierFlag::shift | kit::ModifierFlag::command));
  EXPECT_EQ(selection->selectedIds(), ids({apps[2]}));
}

TEST_F(SelectionTest, SelectAllTakesEveryRow) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C"});
  QList<QUuid> order;
  for (const AppInfo& app : apps) order << app.id;
  // The empty list runs first, while nothing is selected, to show that it starts no selection.
  selection->selectAllInList({}, Scope::mainGrid());
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  selection->selectAllInList(order, Scope::mainGrid());
  EXPECT_EQ(selection->selectedIds(), ids(apps));
  // The first row becomes the anchor, the fixed end from which later range steps are measured.
  EXPECT_EQ(selection->listAnchorId(), order.first());
  EXPECT_TRUE(selection->hasMouseMonitor());
}

}  // namespace
}  // namespace selection_test
