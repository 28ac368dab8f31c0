// The end of a group drag: settling after a cancel and after a drop elsewhere, folder tiles that
// leave a group dropped into a folder, and the hand-over to the spring-loaded drag.

#include "dragdrop/app_group_drag.h"

#include "dragdrop/group_drag_flights.h"
#include "selection_fixture.h"

namespace {

using Scope = AppMultiSelection::Scope;

class GroupDragEndTest : public selection_test::SelectionTest {
 protected:
  // The environment holds plain pointers to the base fixture's selection and catalogue, so both
  // must outlive the group drag. The tests drive the drag through the selection and read its
  // result from the catalogue.
  GroupDragEndTest() {
    AppGroupDrag::Environment env;
    env.selection = selection.get();
    env.catalogue = catalogue.get();
    env.flights = &flights;
    group = std::make_unique<AppGroupDrag>(env);
  }

  QStringList names() const {
    QStringList out;
    for (const AppInfo& app : catalogue->apps()) out << app.name;
    return out;
  }
  // Selects `picked` and starts a group drag of `anchor`.
  void dragGroup(const QList<AppInfo>& picked, const AppInfo& anchor) {
    // The clicks have to come first, as a drag of a tile outside the selection starts no group.
    // ASSERT_TRUE leaves only this helper on failure; the calling test runs on.
    for (const AppInfo& app : picked) commandClick(app);
    selection->beginGroupDrag(Scope::mainGrid(), anchor);
    ASSERT_TRUE(selection->groupDrag());
  }
  // Stands in for the drop of the anchor. `to` counts in the list after the tile is taken out, so
  // 5 puts a tile at the end of a grid of six. The name must exist, since the search result is
  // used unchecked, and the tile is copied before erase() invalidates the iterator.
  void moveInGrid(const QString& name, int to) {
    QList<AppInfo> apps = catalogue->apps();
    const auto it = std::find_if(apps.begin(), apps.end(), [&](const AppInfo& a) { return a.name == name; });
    const AppInfo moved = *it;
    apps.erase(it);
    apps.insert(to, moved);
    catalogue->setApps(apps);
  }

  // Declared before `group`, which keeps a pointer to it, so that it is destroyed after it.
  GroupDragFlights flights;
  std::unique_ptr<AppGroupDrag> group;
};

TEST_F(GroupDragEndTest, SettlingAfterACancelMovesNothingAndClearsTheSelection) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D", "E", "F"});
  dragGroup({apps[0], apps[2], apps[4]}, apps[2]);
  // Emptied by hand so that the comparison with the default below can hold only if the end of the
  // drag sets the animation again.
  selection->groupHidingAnimation.reset();  // the drag started its flights
  group->endGroupDragSoon();
  // 0.04 s is short of the delay and 0.06 s past it. C still stands at its original index 2 then,
  // which is what makes this a cancel and leaves the order alone.
  advance(0.04);
  EXPECT_TRUE(selection->groupDrag()) << "settles 0.05 s later";
  advance(0.02);
  EXPECT_EQ(names(), (QStringList{"A", "B", "C", "D", "E", "F"}));
  EXPECT_FALSE(selection->groupDrag());
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  EXPECT_EQ(selection->groupHidingAnimation, AppMultiSelection::kDefaultGroupHidingAnimation) << "followers return animated";
  EXPECT_EQ(flightResets, 1);
  group->settleGroupDrag();  // a drag that already ended is not settled twice
  EXPECT_EQ(flightResets, 1);
}

TEST_F(GroupDragEndTest, AfterADropElsewhereTheMembersFollowTheAnchorInOneMove) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D", "E", "F"});
  dragGroup({apps[0], apps[2], apps[4]}, apps[2]);
  // The grid now reads A, B, D, E, F, C. Settling has to bring A in front of C and E behind it, so
  // that the three stand together in their old order.
  moveInGrid(QStringLiteral("C"), 5);  // the anchor was dropped at the end
  group->settleGroupDrag();
  const QStringList order = names();
  const int anchor = int(order.indexOf(QStringLiteral("C")));
  // A belongs in front of C, so C cannot be first. A missing C gives -1 and fails here as well.
  ASSERT_GE(anchor, 1);
  EXPECT_EQ(order.mid(order.indexOf(QStringLiteral("A")), 3), (QStringList{"A", "C", "E"}));
  EXPECT_FALSE(selection->groupDrag());
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

TEST_F(GroupDragEndTest, FolderTilesLeaveAGroupThatGoesIntoAFolder) {
  QList<AppInfo> apps = setGrid({"A", "B", "C"});
  AppInfo folderTile = makeApp(QStringLiteral("Folder"));
  // The "folder_" prefix with a UUID in the path is what marks this tile as a folder.
  folderTile.path = QStringLiteral("folder_") + uuidString(QUuid::createUuid());
  apps.insert(1, folderTile);
  catalogue->setApps(apps);

  struct Case {
    const char* what;
    QList<int> picked;  // indices into apps
    QStringList paths;  // expected; empty: the anchor's own path
    bool dissolves;
  };
  // After the insertion the indices are A 0, Folder 1, B 2 and C 3. Picking 0, 1 and 3 leaves A
  // and C, still a group. Picking 0 and 1 leaves A alone, which is too few, so the group dissolves
  // and A is dragged by itself.
  const Case cases[] = {
      {"two apps stay", {0, 1, 3}, {apps[0].path, apps[3].path}, false},
      {"one app would stay", {0, 1}, {apps[0].path}, true},
  };
  for (const Case& c : cases) {
    QList<AppInfo> picked;
    for (int i : c.picked) picked << apps[i];
    dragGroup(picked, apps[0]);
    EXPECT_EQ(group->dragPaths(apps[0]), c.paths) << c.what;
    EXPECT_EQ(!selection->groupDrag(), c.dissolves) << c.what;
    if (!c.dissolves) {
      EXPECT_FALSE(selection->groupDrag()->containsFolder) << c.what;
      EXPECT_FALSE(selection->groupDrag()->memberIds.contains(folderTile.id)) << c.what;
      // The stack holds the members other than the anchor, so two members give one icon.
      EXPECT_EQ(selection->groupDrag()->stackIcons.size(), 1) << c.what;
    } else {
      EXPECT_TRUE(selection->selectedIds().isEmpty()) << c.what;
    }
    // The drag has to end first: while one is running, clearSelection() does nothing, and the next
    // case would toggle tiles that are still selected.
    selection->setGroupDrag(std::nullopt);
    selection->clearSelection();
  }
  EXPECT_EQ(group->dragPaths(apps[2]), QStringList{apps[2].path}) << "no group: the tile's own path";
}

TEST_F(GroupDragEndTest, AHandedOverDragKeepsItsMembersFlightsAndSettlesWithoutADrop) {
  const QList<AppInfo> apps = setGrid({"A", "B", "C", "D"});
  dragGroup({apps[0], apps[1], apps[3]}, apps[0]);
  GroupDragFlights::Flight b, stray;
  b.id = apps[1].id;
  stray.id = QUuid::createUuid();
  // One flight belongs to member B, the other to an ID that is not in the group. The hand-over
  // must drop the second and leave the first in the air.
  flights.startGather({b, stray}, apps[0].id, std::nullopt);

  EXPECT_EQ(group->handOverGroupDrag(apps[0]), (QStringList{apps[0].path, apps[1].path, apps[3].path}));
  EXPECT_TRUE(selection->isGroupDragHandedOver);
  EXPECT_EQ(flights.flights().size(), 1) << "only the members keep flying";
  group->endGroupDragSoon();
  // Twice the usual settling delay, so a drag that still obeyed endGroupDragSoon() would be over
  // by now.
  advance(0.1);
  EXPECT_TRUE(selection->groupDrag()) << "the spring-loaded drag ends a handed-over drag";

  moveInGrid(QStringLiteral("A"), 3);
  // The grid reads B, C, D, A at this point. Even with false the members follow the anchor to its
  // new place, which leaves C first and A, B, D behind it.
  group->finishHandedOverGroupDrag(false);
  EXPECT_FALSE(selection->isGroupDragHandedOver);
  EXPECT_FALSE(selection->groupDrag());
  EXPECT_EQ(names().mid(1), (QStringList{"A", "B", "D"}));
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

}  // namespace
