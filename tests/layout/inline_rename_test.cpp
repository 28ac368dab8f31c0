// Inline renaming: what a commit stores and records, and how a click outside ends a rename in
// compact mode.

#include "grid_editing_support.h"

#include "kit/event.h"
#include "kit/view_text_field.h"

using namespace layout_test;

namespace {

// Drives renames from beginRenaming through a draft or a commit to their end, and checks the
// stored custom names, the undo stack and the posted notifications. The fixture counts two
// notifications: HotCornersSettingsChanged tells a stored name from a dropped one, and
// RefocusSearchField shows that a rename has ended. The refocus arrives after a short delay, so
// tests advance the virtual clock before they read its count.
class InlineRenameTest : public GridEditingFixture {
 protected:
  InlineRenameTest() {
    backend.notificationCenter().addObserver("RefocusSearchField", [this](const kit::Notification&) { ++refocus; });
    backend.notificationCenter().addObserver("HotCornersSettingsChanged",
                                             [this](const kit::Notification&) { ++hotCorners; });
  }
  int refocus = 0;
  int hotCorners = 0;
};

TEST_F(InlineRenameTest, BlankNameClearsTheCustomNameOnEveryTileOfThePathInOneStep) {
  AppInfo notes = bundle("Notes");
  notes.customName = "Jottings";
  // The copy shares the path but gets its own id and sits in a folder. The commit names the first
  // tile's id, so it can reach this one through the path alone.
  AppInfo copy = notes;
  copy.id = QUuid::createUuid();
  GridUndoHistory& h = start({notes, bundle("Mail")}, {folder("Work", {copy})});
  showMainWindow();

  catalogue->beginRenaming(notes, false);
  catalogue->commitRename(notes.id, "   ");
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(catalogue->apps()[0].customName);
  EXPECT_FALSE(catalogue->folders()[0].apps[0].customName);
  // Two tiles changed, but they make one step, which is why the single undo below brings both
  // names back.
  EXPECT_EQ(h.undoStack().size(), 1);
  EXPECT_FALSE(catalogue->renamingAppId);
  // Running until idle does not move past the refocus delay: the count is still 0 here and becomes
  // 1 once the clock advances by 0.05.
  EXPECT_EQ(refocus, 0);
  backend.virtualClock().advance(0.05);
  EXPECT_EQ(refocus, 1);

  h.undo();
  EXPECT_EQ(catalogue->apps()[0].customName, "Jottings");
  EXPECT_EQ(catalogue->folders()[0].apps[0].customName, "Jottings");
}

TEST_F(InlineRenameTest, CommitOfTheShownNameStoresButRecordsNoStep) {
  AppInfo notes = bundle("Notes");
  GridUndoHistory& h = start({notes});
  catalogue->beginRenaming(notes, false);
  // The text equals the name already shown. It still becomes a custom name and is announced, while
  // the undo stack stays empty.
  catalogue->commitRename(notes.id, "Notes");
  backend.virtualClock().advance(0.05);
  EXPECT_EQ(catalogue->apps()[0].customName, "Notes");
  EXPECT_TRUE(h.undoStack().isEmpty());
  EXPECT_EQ(hotCorners, 1);
  EXPECT_EQ(refocus, 1);

  // A reload gave the tile a new id while the field was open: the path still matches.
  catalogue->beginRenaming(catalogue->apps()[0], false);
  // Taken as a copy before the ids are replaced, so the commit below passes an id that no tile
  // carries any more.
  const QUuid oldId = *catalogue->renamingAppId;
  QList<AppInfo> apps = catalogue->apps();
  apps[0].id = QUuid::createUuid();
  catalogue->setApps(apps);
  catalogue->commitRename(oldId, "Notebook");
  EXPECT_EQ(catalogue->apps()[0].customName, "Notebook");
}

TEST_F(InlineRenameTest, FolderAndEmptyTilesAreNotRenamedAndEndingNothingPostsNothing) {
  Folder work = folder("Work", bundles("W"));
  start({AppManager::makeFolderTile(work), catalogue->makeEmptyIcon(std::nullopt)}, {work});
  for (const AppInfo& t : catalogue->apps()) {
    catalogue->beginRenaming(t, false);
    EXPECT_FALSE(catalogue->renamingAppId);
  }
  catalogue->endRenaming();
  // Far longer than the 0.05 that is enough for a refocus in the other tests, so a late post would
  // be counted here.
  backend.virtualClock().advance(1);
  EXPECT_EQ(refocus, 0);
}

TEST_F(InlineRenameTest, CompactClickOutsideKeepsAChangedDraftAndInsideGoesOn) {
  // The settings read this flag through a callback, so it has to be set before beginRenaming
  // decides whether to install the click monitor.
  compact = true;
  AppInfo notes = bundle("Notes");
  GridUndoHistory& h = start({notes});
  kit::Window& main = showMainWindow();
  auto field = std::make_shared<kit::TextField>();
  // Covers x from 10 to 110 and y from 10 to 30, so (20, 15) falls inside and (500, 400) outside.
  field->setFrame(QRectF(10, 10, 100, 20));
  main.contentView()->addSubview(field);
  ASSERT_TRUE(main.makeFirstResponder(field.get()));
  const auto click = [&](QPointF at) {
    for (kit::EventType type : {kit::EventType::leftMouseDown, kit::EventType::leftMouseUp}) {
      kit::Event e = kit::Event::mouse(type, at);
      e.window = &main;
      backend.application().sendEvent(e);
    }
    backend.virtualClock().runUntilIdle();
  };

  catalogue->beginRenaming(notes, false);
  ASSERT_TRUE(catalogue->renameClickMonitor);
  catalogue->renamingDraft = "Notebook";
  click({20, 15});  // inside the field
  EXPECT_TRUE(catalogue->renamingAppId);
  click({500, 400});  // an empty part of the window
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_FALSE(catalogue->renameClickMonitor);
  EXPECT_EQ(catalogue->apps()[0].customName, "Notebook");
  EXPECT_EQ(h.undoStack().size(), 1);

  // A draft equal to the shown name is dropped: nothing stored, nothing posted.
  hotCorners = 0;
  catalogue->beginRenaming(catalogue->apps()[0], false);
  catalogue->renamingDraft = "Notebook";
  click({500, 400});
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_EQ(hotCorners, 0);
  backend.virtualClock().advance(0.05);
  // Each of the two outside clicks ended a rename and gave the focus back, even the one that
  // dropped its draft: 1 + 1 = 2.
  EXPECT_EQ(refocus, 2);
}

TEST_F(InlineRenameTest, FullScreenInstallsNoMonitorAndEndingDropsTheDraft) {
  AppInfo notes = bundle("Notes");
  start({notes});
  catalogue->beginRenaming(notes, false);
  EXPECT_FALSE(catalogue->renameClickMonitor);
  catalogue->renamingDraft = "Notebook";
  // Ending is not committing: the changed draft is discarded and the tile keeps no custom name.
  catalogue->endRenaming();
  EXPECT_FALSE(catalogue->apps()[0].customName);
  EXPECT_FALSE(catalogue->renamingDraft);
}

}  // namespace
