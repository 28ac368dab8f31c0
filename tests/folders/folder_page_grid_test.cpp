// One page of an open folder: where its cells go, what every tile is given, how a reflow
// animates, the removal hook and the delete-badge rule.

#include "folders/folder_page_grid.h"
#include "folders/folder_view_fixture.h"
#include "kit/alert.h"
#include "kit/paths.h"
#include "kit/window_server_testing.h"

#include <QDir>

namespace {

using namespace folder_view_test;

class FolderPageGridTest : public FolderViewTest {
 protected:
  // Gives a column stride of 100 + 10 = 110 and a row stride of 120 + 20 = 140, from which the
  // expected frames below follow.
  FolderLayoutInfo layout() const {
    FolderLayoutInfo l;
    l.cellWidth = 100;
    l.columnSpacing = 10;
    l.spacing = 20;
    l.rowHeight = 120;
    l.iconSize = 50;
    l.fontSize = 12;
    return l;
  }
  // Every cell holds an app and an empty gap name. A gap is the reverse, no app and a name, and
  // tests insert it themselves.
  static QList<GridPageCell> cellsOf(const QList<AppInfo>& page) {
    QList<GridPageCell> cells;
    for (const AppInfo& a : page) cells.append(GridPageCell{a, {}});
    return cells;
  }
};

TEST_F(FolderPageGridTest, CellsFillSevenCentredColumnsAndGapsKeepTheirPlace) {
  FolderDetailView& v = open(addFolder(apps(9)));
  FolderPageGrid grid(v);
  grid.setFrame(QRectF(0, 0, 860, 300));  // 7 x 100 + 6 x 10 = 760, centred: 50 on each side
  QList<GridPageCell> cells = cellsOf(v.cachedPages[0]);
  // The gap pushes the other eight apps one place on, so nine apps take up slots 0 to 9. Slot 9 is
  // the third column of the second row: x = 50 + 2 x 110 = 270, y = 140.
  cells.insert(1, GridPageCell{std::nullopt, QStringLiteral("drop")});
  grid.apply(cells, layout(), 0);

  struct Case {
    int slot;
    QRectF frame;
  };
  const Case cases[] = {
      {0, {50, 0, 100, 120}},    // first app
      {1, {160, 0, 100, 120}},   // the gap keeps a cell's place
      {6, {710, 0, 100, 120}},   // the seventh place, last of the row
      {7, {50, 140, 100, 120}},  // the second row starts at the left
      {9, {270, 140, 100, 120}},
  };
  for (const Case& c : cases) {
    // Views are looked up by identity and not by position: the slot gives the identity, and the
    // identity gives the view.
    kit::View* child = grid.cellView(grid.identities()[c.slot]);
    ASSERT_NE(child, nullptr) << c.slot;
    EXPECT_EQ(child->frame(), c.frame) << c.slot;
  }
  EXPECT_EQ(grid.identities()[1], QStringLiteral("gdrop"));
  auto* afterGap = dynamic_cast<FolderAppButton*>(grid.cellView(grid.identities()[2]));
  ASSERT_NE(afterGap, nullptr);
  EXPECT_EQ(afterGap->config().slotIndex, 2) << "the slot counts the gap";
  // The gap has a view of its own to hold the place, but that view is not an app tile.
  EXPECT_EQ(dynamic_cast<FolderAppButton*>(grid.cellView(grid.identities()[1])), nullptr);

  grid.apply({}, layout(), 0);
  EXPECT_TRUE(grid.identities().isEmpty());
  EXPECT_TRUE(grid.subviews().empty());
}

TEST_F(FolderPageGridTest, EveryTileIsGivenItsIndexAcrossPagesAndTheFolderState) {
  FolderDetailView& v = open(addFolder(apps(40)));  // pages of 35 and 5
  ASSERT_EQ(v.cachedPages.size(), 2);
  // Tiles of page 1 are expected to be on the current page and those of page 0 not to be, which
  // matches this settled page.
  v.settledFolderPage = 1;
  v.selectedAppIndex = 37;
  v.animatingAppIndex = 36;
  struct Case {
    // The app index counts across pages: slot 1 of page 1 is 35 + 1 = 36, and slot 2 is 37.
    // Selection and animation are compared with that index, not with the slot.
    int page;
    int slot;
    int appIndex;
    bool selected;
    bool animates;
    bool onCurrentPage;
  };
  const Case cases[] = {
      {0, 2, 2, false, false, false},
      {1, 1, 36, false, true, true},
      {1, 2, 37, true, false, true},
  };
  for (const Case& c : cases) {
    const FolderAppButton::Config config =
        folderAppButtonConfig(v, c.page, c.slot, v.cachedPages[c.page][c.slot], layout());
    EXPECT_EQ(config.appIndex, c.appIndex);
    EXPECT_EQ(config.isSelected, c.selected) << c.appIndex;
    EXPECT_EQ(config.shouldAnimate, c.animates) << c.appIndex;
    EXPECT_EQ(config.isOnCurrentPage, c.onCurrentPage) << c.appIndex;
    // A tile gets the apps of the whole folder, not just the 35 or 5 of its page.
    EXPECT_EQ(config.folderApps.size(), 40);
    EXPECT_FALSE(config.isOverlay);
    EXPECT_FALSE(config.shouldRemove);
  }
  v.selectedAppIndex.reset();
  EXPECT_FALSE(folderAppButtonConfig(v, 0, 0, v.cachedPages[0][0], layout()).isSelected) << "none selects nothing";

  // The tile's launch runs the folder's close.
  folderAppButtonConfig(v, 0, 0, v.cachedPages[0][0], layout()).onAppLaunch();
  EXPECT_TRUE(v.isClosing);
}

TEST_F(FolderPageGridTest, AReorderAnimatesAsTheFolderAsksAndTheRemovalHookSuppressesOneTurn) {
  FolderDetailView& v = open(addFolder(apps(3)));
  FolderPageGrid grid(v);
  // Both flags are captured by reference, so the cases switch the service answers without
  // installing the callbacks again.
  bool previewHolds = false;
  bool dropMode = false;
  services.folderDragPreviewHoldsOriginalLayout = [&] { return previewHolds; };
  services.isDragDropModeActive = [&] { return dropMode; };
  struct Case {
    const char* name;
    bool suppressInitial;
    bool suppressNext;
    bool dragging;
    bool previewHolds;
    std::optional<double> duration;
  };
  // Either suppress flag turns the animation off, and so does a drag. The exception is a drag
  // whose preview holds the original layout, which reflows over 0.26 seconds instead of the usual
  // 0.2.
  const Case cases[] = {
      {"at rest", false, false, false, false, 0.2},
      {"a drag inside the folder reflows", false, false, true, true, 0.26},
      {"opening", true, false, false, false, std::nullopt},
      {"after a removal", false, true, false, false, std::nullopt},
      {"a tile is dragged", false, false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // All the inputs are written for every case, so nothing is left over from the one before.
    v.suppressInitialGridAnimations = c.suppressInitial;
    v.suppressNextFolderReflowAnimation = c.suppressNext;
    v.folderDragManager.setDragging(c.dragging);
    previewHolds = c.previewHolds;
    EXPECT_EQ(grid.cellsAnimationDuration(), c.duration) << c.name;
  }

  // The last case left a drag running, which alone gives no duration and would hide whether the
  // removal itself suppresses anything.
  v.folderDragManager.setDragging(false);
  v.suppressInitialGridAnimations = false;
  v.suppressNextFolderReflowAnimation = false;
  dropMode = true;
  v.removeApp(v.cachedFolderApps[1]);
  EXPECT_EQ(removed, QStringList{"App1"});
  EXPECT_EQ(grid.cellsAnimationDuration(), std::nullopt) << "the removal's own reflow";
  // The suppression lasts until the queued work has run, long enough for the removal's own reflow
  // and no longer.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(grid.cellsAnimationDuration(), 0.2) << "after the main queue has turned";
  dropMode = false;
  // Counts on cachedFolderApps still holding all three entries: the removal above was reported
  // through the hook, and no refresh has followed.
  v.removeApp(v.cachedFolderApps[2]);
  EXPECT_EQ(grid.cellsAnimationDuration(), 0.2) << "outside drag-and-drop mode nothing is suppressed";
}

TEST_F(FolderPageGridTest, DeleteBadgeOnlyForDeletableAppsInDragAndDropMode) {
  FolderDetailView& v = open(addFolder(apps(1)));
  bool dropMode = true;
  services.isDragDropModeActive = [&] { return dropMode; };
  const auto tile = [](const QString& name, const QString& path, bool empty = false) {
    AppInfo a;
    a.name = name;
    a.path = path;
    a.isEmptyIcon = empty;
    return a;
  };
  struct Case {
    AppInfo app;
    bool dropMode;
    bool badge;
  };
  // The badge needs drag-and-drop mode and an app that may be deleted. System paths, the
  // launcher's own bundle, empty icons and folder entries get none. The entry named Browser is
  // refused for its Safari.app path, so neither the shown name nor a folder outside the system is
  // enough.
  const Case cases[] = {
      {tile("Notes", "/Applications/Notes.app"), true, true},
      {tile("Notes", "/Applications/Notes.app"), false, false},
      {tile("Terminal", "/System/Applications/Utilities/Terminal.app"), true, false},
      {tile("Finder", "/System/Library/CoreServices/Finder.app"), true, false},
      {tile("Browser", "/Users/me/Applications/Safari.app"), true, false},
      {tile("Tilefold", "/Applications/Tilefold.app"), true, false},
      {tile("", "", true), true, false},
      {tile("Work", "folder_1234"), true, false},
  };
  for (const Case& c : cases) {
    dropMode = c.dropMode;
    EXPECT_EQ(v.showsDeleteBadge(c.app), c.badge) << c.app.path.toStdString() << " drop mode " << c.dropMode;
  }
}

// A tile's removal runs once its animation has played; an undo right after the choice may close
// the folder meanwhile. The change reaches the folder view only while the view exists.
TEST_F(FolderPageGridTest, ATilesDelayedRemovalReachesTheFolderViewOnlyWhileItExists) {
  const QString bundle = kit::paths().home + QStringLiteral("/Apps/Chess.app");
  ASSERT_TRUE(QDir().mkpath(bundle));
  struct Case {
    const char* name;
    std::function<void(FolderAppButton&)> act;
    // Whether the folder view is destroyed between the user's choice and the end of the tile's
    // animation.
    bool viewGoes;
    QStringList removed;
  };
  const Case cases[] = {
      {"remove from folder, the view stays", [](FolderAppButton& t) { t.removeFromFolder(); }, false, {"Chess"}},
      {"remove from folder, the view goes", [](FolderAppButton& t) { t.removeFromFolder(); }, true, {}},
      {"delete, the view stays",
       [this](FolderAppButton& t) {
         // The answer is queued before the call because confirmDelete shows its alert straight
         // away and needs a response waiting.
         backend.testWindowServer().queueAlertResponse(kit::Alert::firstButtonReturn);
         t.confirmDelete();
       },
       false, {"Chess"}},
      {"delete, the view goes",
       [this](FolderAppButton& t) {
         backend.testWindowServer().queueAlertResponse(kit::Alert::firstButtonReturn);
         t.confirmDelete();
       },
       true, {}},
  };
  for (const Case& c : cases) {
    // Made again for each case, since a delete case may have taken the bundle away.
    ASSERT_TRUE(QDir().mkpath(bundle)) << c.name;
    removed.clear();
    QList<AppInfo> folderApps = apps(2);
    folderApps[0].name = QStringLiteral("Chess");
    folderApps[0].path = bundle;
    FolderDetailView& v = open(addFolder(folderApps));
    // The grid is held apart from the view, so the tile and its pending animation live on when the
    // view is reset.
    auto grid = std::make_shared<FolderPageGrid>(v);
    grid->apply(cellsOf(v.cachedPages[0]), layout(), 0);
    auto* tile = dynamic_cast<FolderAppButton*>(grid->cellView(grid->identities()[0]));
    ASSERT_NE(tile, nullptr) << c.name;
    c.act(*tile);
    if (c.viewGoes) view.reset();
    // Long enough for the removal animation to end. In the cases where the view went, the late
    // callback must then find it gone and report nothing.
    backend.virtualClock().advance(0.3);
    EXPECT_EQ(removed, c.removed) << c.name;
  }
}

}  // namespace
