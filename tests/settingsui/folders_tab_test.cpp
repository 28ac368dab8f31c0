/*
 * Drives the folders tab of the settings window over the fixture's catalogue and checks the folder
 * order, the state of the rows and the sheets asked for. A test places a FoldersTabView in the
 * window and acts on it through its own methods or through simulated mouse input, with a clock the
 * test moves by hand. The folder order is read back from the catalogue and not from the rows, so a
 * row that merely looks moved does not pass.
 */
#include "kit/notification_center.h"
#include "settingsui/folder_row_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/folders_tab_view.h"
#include "settings_tab_fixture.h"

namespace {

class FoldersTabTest : public SettingsTabFixture {
 protected:
  void SetUp() override {
    loadCatalogue({"Alpha", "Beta", "Gamma", "Delta"});
    settings->setAiSortingCollapsedInSettings(true);
  }
  void makeFolders() {
    catalogue->createFolder(QStringLiteral("A"), {app("Alpha")}, true);
    catalogue->createFolder(QStringLiteral("B"), {app("Beta")}, true);
    catalogue->createFolder(QStringLiteral("C"), {app("Gamma")}, true);
    settings->setFoldersListSortOption(FoldersListSortOption::custom);
  }
  std::shared_ptr<FoldersTabView> tab() { return place(std::make_shared<FoldersTabView>(context()), QRectF(0, 0, 400, 480)); }
  QString order() const {
    QStringList out;
    for (const Folder& f : catalogue->folders()) out << f.name;
    return out.join(QLatin1Char(' '));
  }
  // An unknown name gives the shared empty Folder instead of failing, so a misspelt or already
  // deleted name goes unnoticed here and shows up later, in what is done with its id.
  const Folder& folder(const QString& name) const {
    for (const Folder& f : catalogue->folders()) {
      if (f.name == name) return f;
    }
    static Folder none;
    return none;
  }
};

// Dropping a dragged folder on a row or after the last; onto its own place nothing moves. A drop
// that moves sets the sort to Custom and announces the order.
TEST_F(FoldersTabTest, DropExamples) {
  struct Case {
    QString dragged;
    int target;
    QString order;
    bool moved;
  };
  // A target is the gap before the row of that index, counted while the dragged row still stands
  // in the list; 3 is the gap after the last row. A on 2 thus lands before C and gives B A C. B on
  // 1 and B on 2 name the gaps on either side of B itself, so nothing moves.
  const Case cases[] = {{"A", 2, "B A C", true}, {"A", 3, "B C A", true}, {"C", 0, "C A B", true},
                        {"B", 1, "A B C", false}, {"B", 2, "A B C", false}};
  for (const Case& c : cases) {
    catalogue->setFolders({});
    makeFolders();
    // A B C is alphabetical already, so the order stays as it was, but a drop that moves now has
    // an option to switch back to Custom.
    settings->setFoldersListSortOption(FoldersListSortOption::alphabetical);
    auto view = tab();
    int announced = 0;
    // The observer refers to this pass's counter, so it must be removed before the pass ends.
    const quint64 token = kit::notificationCenter().addObserver(QStringLiteral("folderOrderChanged"),
                                                               [&](const kit::Notification&) { ++announced; });
    view->beginFolderDrag(folder(c.dragged), 0);
    view->dropEntered(c.target);
    EXPECT_EQ(view->shownDropIndicator(), c.target);
    EXPECT_FALSE(view->rowFor(folder(c.dragged).id)->showsButtons());
    EXPECT_EQ(view->performDrop(c.target), c.moved);
    view->endFolderDrag();
    EXPECT_EQ(order(), c.order) << c.dragged.toStdString() << " on " << c.target;
    EXPECT_EQ(announced, c.moved ? 1 : 0);
    EXPECT_EQ(settings->foldersListSortOption(), c.moved ? FoldersListSortOption::custom : FoldersListSortOption::alphabetical);
    EXPECT_FALSE(view->draggedFolderId());
    EXPECT_FALSE(view->shownDropIndicator());
    kit::notificationCenter().removeObserver(token);
    view->removeFromSuperview();
  }
  auto view = tab();
  EXPECT_FALSE(view->performDrop(1)) << "no dragged folder";
}

// A row dragged with the mouse lands where the pointer lets it go.
TEST_F(FoldersTabTest, ARowDraggedWithTheMouseReorders) {
  makeFolders();
  auto view = tab();
  FolderRowView* a = view->rowFor(folder("A").id);
  FolderRowView* c = view->rowFor(folder("C").id);
  press(*a, {100, 20});
  drag(*a, {100, 30});
  // The point 20 below C's lower edge goes through the space shared by both rows into A's own
  // coordinates, because the row that was pressed keeps receiving the drag.
  drag(*a, a->convertPointFrom(c->convertPointTo({100, c->bounds().height() + 20}, nullptr), nullptr));
  EXPECT_EQ(view->shownDropIndicator(), 3);
  release(*a, a->convertPointFrom(c->convertPointTo({100, c->bounds().height() + 20}, nullptr), nullptr));
  EXPECT_EQ(order(), QStringLiteral("B C A"));
  EXPECT_FALSE(view->draggedFolderId());
}

// A second delete within 0.12 s replaces the first: only the second folder goes, the first row
// comes back.
TEST_F(FoldersTabTest, QuickDeletesDeleteOnlyTheLast) {
  makeFolders();
  auto view = tab();
  view->deleteFolder(folder("A"));
  EXPECT_TRUE(view->rowFor(folder("A").id)->isBeingDeleted());
  EXPECT_FALSE(view->rowFor(folder("A").id)->showsButtons());
  // B is deleted at 0.05 s, before A's 0.12 s are over. The next advance ends at 0.25 s, past the
  // moment when either delete would have run.
  advance(0.05);
  click(view->rowFor(folder("B").id)->deleteButton(), {5, 5});
  advance(0.2);
  EXPECT_EQ(order(), QStringLiteral("A C"));
  ASSERT_NE(view->rowFor(folder("A").id), nullptr);
  EXPECT_FALSE(view->rowFor(folder("A").id)->isBeingDeleted());
  EXPECT_EQ(view->folderCountText(), QStringLiteral("2 folders"));
}

// The tab is placed before any folder exists, so the texts checked here must follow the catalogue
// without the view being built again.
TEST_F(FoldersTabTest, CountsSortAndEmptyState) {
  auto view = tab();
  EXPECT_TRUE(view->showsEmptyState());
  catalogue->createFolder(QStringLiteral("Zeta"), {app("Alpha")}, true);
  EXPECT_FALSE(view->showsEmptyState());
  EXPECT_EQ(view->folderCountText(), QStringLiteral("1 folder"));
  EXPECT_EQ(view->rowFor(catalogue->folders()[0].id)->countText(), QStringLiteral("1 app"));
  catalogue->createFolder(QStringLiteral("Eta"), {app("Beta"), app("Gamma")}, true);
  // Starting from Custom makes the choice of Alphabetical a real change, which has to put Eta
  // before the earlier Zeta.
  settings->setFoldersListSortOption(FoldersListSortOption::custom);
  view->selectFoldersSortOption(FoldersListSortOption::alphabetical);
  EXPECT_EQ(order(), QStringLiteral("Eta Zeta"));
  EXPECT_EQ(view->sortButton().title(), QStringLiteral("Alphabetical"));
  view->newFolderButton()->performClick();
  EXPECT_EQ(sheetRequests, QStringList{"create"});
  view->rowFor(folder("Eta").id)->editButton().performClick();
  EXPECT_EQ(sheetRequests, (QStringList{"create", "edit"}));
  ASSERT_TRUE(lastSheet);
  EXPECT_NE(lastSheet([] {}), nullptr);
}

}  // namespace
