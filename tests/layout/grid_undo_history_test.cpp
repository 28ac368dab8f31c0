// The undo history: what records a step, how deep it goes, what empties it, who gets the Edit
// commands, and the departure when the page shown would vanish.

#include "grid_editing_support.h"

#include "kit/menu.h"
#include "kit/view_text_field.h"

using namespace layout_test;

namespace {

class GridUndoHistoryTest : public GridEditingFixture {
 protected:
  // Swaps the first tile with the one at `index`.
  void swapFirstWith(int index) {
    act([index](QList<AppInfo>& apps) { apps.swapItemsAt(0, index); });
  }
};

TEST_F(GridUndoHistoryTest, TenStepsDeepAndAMoveBackRecordsNothing) {
  GridUndoHistory& h = start(bundles("A B C D E F G H I J K L"));
  showMainWindow();
  QStringList states{names()};
  for (int i = 1; i <= 11; ++i) {
    swapFirstWith(i);
    states.append(names());
  }
  EXPECT_EQ(h.undoStack().size(), 10);
  EXPECT_TRUE(h.canUndo());
  for (int i = 0; i < 11; ++i) h.undo();
  EXPECT_EQ(names(), states[1]);  // the first move stays: it fell off the stack
  EXPECT_FALSE(h.canUndo());
  EXPECT_EQ(h.redoStack().size(), 10);

  // A change that ends where it began keeps the redo stack.
  act([](QList<AppInfo>& apps) { apps.swapItemsAt(1, 2); apps.swapItemsAt(1, 2); });
  EXPECT_EQ(h.undoStack().size(), 0);
  EXPECT_EQ(h.redoStack().size(), 10);
  h.redo();
  EXPECT_EQ(names(), states[2]);
  // A new step empties it.
  swapFirstWith(5);
  EXPECT_TRUE(h.redoStack().isEmpty());
  EXPECT_FALSE(h.canRedo());
}

TEST_F(GridUndoHistoryTest, OneStepPerTurnNothingBeforeTheFirstLoadOrWhileRestoring) {
  GridUndoHistory& h = start(bundles("A B C"));
  showMainWindow();
  h.beginChange();
  h.beginChange();
  QList<AppInfo> apps = catalogue->apps();
  apps.swapItemsAt(0, 1);
  catalogue->setApps(apps);
  apps.swapItemsAt(1, 2);
  catalogue->setApps(apps);
  catalogue->rebuildPages();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(h.undoStack().size(), 1);
  h.undo();
  EXPECT_EQ(names(), "A B C");

  // A catalogue that has not finished its first load records nothing.
  auto fresh = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
  GridUndoHistory early(*fresh, {});
  early.beginChange();
  EXPECT_FALSE(early.hasPendingSnapshot());
}

TEST_F(GridUndoHistoryTest, EmptyTileEditsAndNameRestoresEmptyTheHistory) {
  GridUndoHistory& h = start(bundles("A B C"));
  showMainWindow();
  swapFirstWith(1);
  h.undo();
  swapFirstWith(2);
  ASSERT_TRUE(h.canUndo());
  catalogue->addEmptyIcon();
  EXPECT_TRUE(h.undoStack().isEmpty());
  EXPECT_TRUE(h.redoStack().isEmpty());
  EXPECT_FALSE(h.canUndo());

  swapFirstWith(1);
  catalogue->restoreOriginalNames();
  EXPECT_TRUE(h.undoStack().isEmpty());
}

TEST_F(GridUndoHistoryTest, TextFieldsUndoTheirTextFirst) {
  GridUndoHistory& h = start(bundles("A B C"));
  kit::Window& main = showMainWindow();
  swapFirstWith(1);
  auto field = std::make_shared<kit::TextField>();
  main.contentView()->addSubview(field);
  ASSERT_TRUE(main.makeFirstResponder(field.get()));

  // An empty search field leaves the command to the layout.
  EXPECT_EQ(h.editingTextView(), nullptr);
  // Typed text is undone first, then the layout.
  field->keyDown(kit::Event::key(kit::EventType::keyDown, 7, 0, "x"));
  ASSERT_EQ(field->text(), "x");
  EXPECT_EQ(h.editingTextView(), field.get());
  h.undo();
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(names(), "B A C");
  h.undo();
  EXPECT_EQ(names(), "A B C");

  // During a rename the field owns the command even with nothing to undo: the layout waits.
  swapFirstWith(1);
  catalogue->renamingAppId = catalogue->apps()[0].id;
  h.undo();
  EXPECT_EQ(names(), "B A C");
  catalogue->renamingAppId.reset();

  // In another window the field keeps its own undo and the layout history does not act.
  auto settings = kit::Window::create(QRectF(0, 0, 400, 300));
  settings->setTitle("Settings");
  settings->makeKeyAndOrderFront();
  EXPECT_FALSE(h.isGridUndoAvailable());
  h.undo();
  EXPECT_EQ(names(), "B A C");
}

TEST_F(GridUndoHistoryTest, NothingIsUndoneDuringADragOrAFolderBarReorder) {
  GridUndoHistory& h = start(bundles("A B C"));
  showMainWindow();
  swapFirstWith(1);
  bool reordering = false;
  h.environment().folderBarReorderActive = [&] { return reordering; };

  catalogue->beginDragging(catalogue->apps()[0].id);
  h.undo();
  EXPECT_EQ(names(), "B A C");
  catalogue->endDragging();
  reordering = true;
  h.undo();
  EXPECT_EQ(names(), "B A C");
  reordering = false;
  h.undo();
  EXPECT_EQ(names(), "A B C");
}

TEST_F(GridUndoHistoryTest, EditMenuItemsFollowTheHistory) {
  GridUndoHistory& h = start(bundles("A B C"));
  showMainWindow();
  GridUndoCommands commands(h);
  auto edit = kit::Menu::create("Edit");
  commands.install(*edit);
  EXPECT_EQ(commands.undoItem()->title(), "Undo");
  EXPECT_EQ(commands.redoItem()->title(), "Redo");
  EXPECT_FALSE(commands.undoItem()->isEnabled());

  swapFirstWith(1);
  EXPECT_TRUE(commands.undoItem()->isEnabled());
  EXPECT_TRUE(edit->performKeyEquivalent(kit::Event::key(kit::EventType::keyDown, 6, kit::ModifierFlag::command, "z")));
  EXPECT_EQ(names(), "A B C");
  EXPECT_TRUE(commands.redoItem()->isEnabled());
  EXPECT_TRUE(edit->performKeyEquivalent(
      kit::Event::key(kit::EventType::keyDown, 6, kit::ModifierFlag::command | kit::ModifierFlag::shift, "Z")));
  EXPECT_EQ(names(), "B A C");
}

TEST_F(GridUndoHistoryTest, UndoFromAPageThatVanishesDepartsThenRestores) {
  rows = 1;  // seven tiles a page
  GridUndoHistory& h = start(bundles("A B C D E F G H I J K L M N O P Q R S T U"));  // three pages
  showMainWindow();
  // The step moves the last tile onto a fourth page; the user then looks at that page.
  store->moveItems({catalogue->apps().last().path}, 2);
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(pageSizes(catalogue->pages()), (QList<int>{7, 7, 6, 1}));
  ASSERT_EQ(h.undoStack().size(), 1);
  catalogue->pageState().setCurrentPage(3);
  QList<int> switches;
  backend.notificationCenter().addObserver("MainPageSwitch", [&](const kit::Notification& n) {
    switches.append(n.object.toInt());
  });

  h.undo();
  EXPECT_TRUE(h.isRestoring());
  backend.virtualClock().advance(0.12);
  EXPECT_EQ(switches, (QList<int>{2}));
  EXPECT_EQ(catalogue->pages().size(), 4);  // the restore waits for the departure
  backend.virtualClock().advance(0.5);
  EXPECT_EQ(pageSizes(catalogue->pages()), (QList<int>{7, 7, 7}));
  EXPECT_FALSE(h.isRestoring());
  EXPECT_EQ(catalogue->pageState().currentPage(), 2);
}

TEST_F(GridUndoHistoryTest, UndoShowsThePageOfTheChange) {
  rows = 1;
  GridUndoHistory& h = start(bundles("A B C D E F G H I J K L M N O P"));
  showMainWindow();
  const AppInfo onPageTwo = catalogue->apps()[15];
  catalogue->commitRename(onPageTwo.id, "Renamed");
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(catalogue->pageState().currentPage(), 0);
  QList<int> switches;
  backend.notificationCenter().addObserver("MainPageSwitch", [&](const kit::Notification& n) {
    switches.append(n.object.toInt());
  });
  h.undo();
  EXPECT_FALSE(catalogue->apps()[15].customName);
  EXPECT_TRUE(switches.isEmpty());  // on the next turn
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(switches, (QList<int>{2}));
}

}  // namespace
