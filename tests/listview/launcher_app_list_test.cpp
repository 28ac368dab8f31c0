// The launcher-style list: how a changed list comes on screen (fades, commit, slides, a newer
// change cancelling an older one), the rows' selection inputs, the reorder arithmetic (pointer to
// index, drop index, automatic scrolling), the single move at the end of a reorder, and records
// that share an id.

#include "listview/launcher_list_fixture.h"

#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/event.h"

#include <algorithm>

using namespace layout_test;

namespace {

class LauncherAppListTest : public LauncherListFixture {
 protected:
  QList<AppInfo> abcd = tiles("a b c d");
  QList<AppInfo> pick(const QString& paths) {
    QList<AppInfo> out;
    for (const QString& p : keysFromText(paths)) {
      for (const AppInfo& app : abcd) {
        if (app.path == p) out << app;
      }
    }
    return out;
  }
  double offsetOf(const QString& path) {
    for (const AppInfo& app : abcd) {
      if (app.path == path) return list->rowOffsets().value(app.id, 0);
    }
    return 0;
  }
  bool isLeaving(const QString& path) {
    for (const AppInfo& app : abcd) {
      if (app.path == path) return list->leavingIds().contains(app.id);
    }
    return false;
  }
  void advance(double s) { backend.virtualClock().advance(s); }
};

TEST_F(LauncherAppListTest, AReorderOnlySlidesAtOnceWithoutFading) {
  show(request(abcd));
  auto r = request(pick("b a c d"));
  list->setRequest(r);
  // Committed at once, drawn where the rows were.
  EXPECT_EQ(displayedPaths(), keysFromText("b a c d"));
  EXPECT_EQ(offsetOf("b"), 56);
  EXPECT_EQ(offsetOf("a"), -56);
  EXPECT_TRUE(list->leavingIds().isEmpty());
  advance(0.029);
  EXPECT_EQ(offsetOf("b"), 56);
  advance(0.002);
  EXPECT_TRUE(list->rowOffsets().isEmpty());
}

TEST_F(LauncherAppListTest, ARemovalFadesThenCommitsThenSlides) {
  show(request(abcd));
  list->setRequest(request(pick("a c d")));
  EXPECT_EQ(displayedPaths(), keysFromText("a b c d"));
  advance(0.049);
  EXPECT_FALSE(isLeaving("b"));
  advance(0.002);
  EXPECT_TRUE(isLeaving("b"));
  advance(0.148);  // 0.199 s
  EXPECT_EQ(displayedPaths(), keysFromText("a b c d"));
  advance(0.002);  // 0.201 s: committed; the rows below b drawn a slot lower
  EXPECT_EQ(displayedPaths(), keysFromText("a c d"));
  EXPECT_FALSE(isLeaving("b"));
  EXPECT_EQ(offsetOf("c"), 56);
  EXPECT_EQ(offsetOf("d"), 56);
  advance(0.031);
  EXPECT_TRUE(list->rowOffsets().isEmpty());
}

TEST_F(LauncherAppListTest, ASecondChangeWithinTheFadeDropsTheFirstOnesSteps) {
  show(request(abcd));
  list->setRequest(request(pick("a c d")));
  advance(0.1);
  EXPECT_TRUE(isLeaving("b"));
  // b comes back, d goes: judged again from the rows as displayed now.
  list->setRequest(request(pick("a b c")));
  advance(0.06);
  EXPECT_TRUE(isLeaving("d"));
  EXPECT_FALSE(isLeaving("b"));
  advance(0.05);  // the first change's commit time has passed: nothing of it ran
  EXPECT_EQ(displayedPaths(), keysFromText("a b c d"));
  advance(0.1);
  EXPECT_EQ(displayedPaths(), keysFromText("a b c"));
}

TEST_F(LauncherAppListTest, ANewRecordShowsAtTheEndUntilItsCommit) {
  auto r = request(abcd);
  show(r);
  const AppInfo e = tile("e");
  QList<AppInfo> withE = pick("a b");
  withE << e << pick("c d");
  // With a leaving row the commit waits: the new record stands last meanwhile.
  withE.removeAt(1);
  list->setRequest(request(withE));
  EXPECT_EQ(displayedPaths(), keysFromText("a b c d e"));
  advance(0.21);
  EXPECT_EQ(displayedPaths(), keysFromText("a e c d"));
  EXPECT_EQ(list->rowOffsets().value(e.id), (4 - 1) * 56);
}

TEST_F(LauncherAppListTest, WithoutAnimationEveryChangeIsImmediate) {
  auto r = request(abcd);
  r.animatesChanges = false;
  show(r);
  auto next = request(pick("d a"));
  next.animatesChanges = false;
  list->setRequest(next);
  EXPECT_EQ(displayedPaths(), keysFromText("d a"));
  EXPECT_TRUE(list->rowOffsets().isEmpty());
}

TEST_F(LauncherAppListTest, RowInputsShowSelectionPreselectionAndJoins) {
  auto r = request(abcd);
  r.selectedIndex = 1;
  r.isSelectionPreselect = true;
  show(r);
  const QList<AppInfo> shown = list->displayItems();
  EXPECT_TRUE(list->rowInputs(shown, 1).isPreselected);
  EXPECT_FALSE(list->rowInputs(shown, 1).isSelected);
  // The preselected row inside the multi-selection is drawn selected.
  selected = {abcd[1].id, abcd[2].id};
  const auto b = list->rowInputs(shown, 1);
  const auto c = list->rowInputs(shown, 2);
  EXPECT_TRUE(b.isSelected);
  EXPECT_FALSE(b.isPreselected);
  EXPECT_TRUE(b.joinsBelow);
  EXPECT_FALSE(b.joinsAbove);
  EXPECT_TRUE(c.joinsAbove);
  EXPECT_TRUE(b.bulkMenuFolders.has_value());
  EXPECT_EQ(list->draggedGroup(abcd[2]).size(), 2);
  // Another scope's selection is not this list's.
  scope = LauncherListScope{QUuid::createUuid()};
  EXPECT_FALSE(list->rowInputs(shown, 2).isSelected);
  // One selected record: no bulk menu, a drag carries the row alone.
  scope = {};
  selected = {abcd[2].id};
  EXPECT_FALSE(list->rowInputs(shown, 2).bulkMenuFolders.has_value());
  EXPECT_EQ(list->draggedGroup(abcd[2]).size(), 1);
  // An index beyond the end selects nothing.
  selected.clear();
  auto far = request(abcd);
  far.selectedIndex = 9;
  list->setRequest(far);
  for (int p = 0; p < 4; ++p) EXPECT_FALSE(list->rowInputs(list->displayItems(), p).isSelected);
}

TEST(LauncherAppListArithmeticTest, PointerToIndex) {
  struct Case {
    double y;
    int count;
    int index;
  };
  const Case cases[] = {{-100, 4, 0}, {6, 4, 0},  {33.9, 4, 0}, {34, 4, 1}, {62, 4, 1},
                        {90, 4, 2},   {6 + 4 * 56, 4, 4}, {5000, 4, 4}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(LauncherAppList::reorderIndexFor(c.y, c.count), c.index) << c.y;
}

TEST_F(LauncherAppListTest, DropIndexIgnoresMovesThatChangeNothing) {
  show(request(abcd));
  struct Case {
    const char* dragged;
    int index;
    std::optional<int> drop;
  };
  const Case cases[] = {
      {"b", 1, std::nullopt}, {"b", 2, std::nullopt}, {"b", 0, 0}, {"b", 3, 3},
      {"b c", 1, std::nullopt}, {"b c", 2, std::nullopt}, {"b c", 3, std::nullopt}, {"b c", 4, 4},
      {"a c", 1, 1}, {"a c", 0, 0},
  };
  // The reorder state is reached through a tick over a list in a window: set it directly.
  for (const Case& c : cases) {
    list->endReorder();
    const QList<AppInfo> group = pick(QString::fromUtf8(c.dragged));
    selected.clear();
    for (const AppInfo& app : group) selected.insert(app.id);
    list->beginReorder(group.first());
    const double y = list->viewportFrame().top() + 6 + c.index * 56;
    list->reorderTick(0, y, 0);
    EXPECT_EQ(list->reorderIndex(), c.index) << c.dragged;
    EXPECT_EQ(list->dropIndex(), c.drop) << c.dragged << " at " << c.index;
    EXPECT_EQ(list->dropIndicatorFrame().has_value(), c.drop.has_value());
  }
  list->endReorder();
}

TEST(LauncherAppListArithmeticTest, AutomaticScrollingSpeeds) {
  // A viewport from 100 to 500: the top zone ends at 148, the bottom one starts at 437.
  struct Case {
    const char* name;
    double y;
    double held;
    double direction;
    double distance;  // over 0.1 s
    double heldAfter;
  };
  const Case cases[] = {
      {"at the top zone's edge", 148, 0.4, -1, 0, 0},
      {"one point into it", 147, 0, -1, -(540.0 / 2304 + 60) * (1 + 0.1 / 1.5) * 0.1, 0.1},
      {"deep at the top", 50, 0, -1, -600 * (1 + 0.1 / 1.5) * 0.1, 0.1},
      {"held long", 50, 5, -1, -600 * 3 * 0.1, 5.1},
      {"reversing restarts", 500, 2, -1, 600 * (1 + 0.1 / 1.5) * 0.1, 0.1},
      {"middle", 300, 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    double held = c.held, direction = c.direction;
    const double d = LauncherAppList::autoScrollDistance(100, 500, c.y, 0.1, held, direction);
    EXPECT_NEAR(d, c.distance, 1e-9) << c.name;
    EXPECT_NEAR(held, c.heldAfter, 1e-9) << c.name;
  }
}

TEST_F(LauncherAppListTest, TheReleaseAndTheRowsEndMakeOneMove) {
  show(request(abcd));
  list->reorderDragChanged(abcd[0], 10);
  ASSERT_TRUE(list->isReordering());
  backend.simulatedScreens().setPointerLocation(QPointF(50, 6 + 3 * 56));
  advance(1.0 / 60);  // two ticks of the session
  EXPECT_EQ(list->reorderIndex(), 3);
  // The release reaches the monitor, which ends the reorder on the next turn; the row's own end
  // comes too.
  kit::application().sendEvent(kit::Event::mouse(kit::EventType::leftMouseUp, QPointF(50, 174)));
  list->endReorder();
  advance(0.01);
  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(moves.first().first, QStringList{"a"});
  EXPECT_EQ(moves.first().second, 3);
  EXPECT_FALSE(list->isReordering());
}

TEST_F(LauncherAppListTest, OnlyTheRowsNearTheVisiblePartExist) {
  show(request(numberedTiles(1000)), QSizeF(600, 400));
  EXPECT_LT(list->builtRowCount(), 15u);
  EXPECT_EQ(list->scrollView()->documentHeight(), 1000 * 56 + 12 + 15);
  list->scrollView()->scrollToY(56 * 500);
  EXPECT_LT(list->builtRowCount(), 15u);
  EXPECT_NE(list->rowView(list->displayItems().at(502).id), nullptr);
  EXPECT_EQ(list->rowView(list->displayItems().at(0).id), nullptr);
}

TEST_F(LauncherAppListTest, RecordsSharingAnIdShowTheFirstOnceWithOneLineAndNoStrayRows) {
  AppInfo again = abcd[0];
  again.path = "a again";
  const QList<AppInfo> repeating{abcd[0], abcd[1], again, abcd[2]};
  const QString line = "LAUNCHER LIST: Records of 1 ids share their id with an earlier record (" +
                       abcd[0].id.toString(QUuid::WithoutBraces) + ")";
  const auto rowViews = [&] {
    return std::count_if(list->documentView()->subviews().cbegin(), list->documentView()->subviews().cend(),
                         [](const kit::ViewPtr& view) { return dynamic_cast<LauncherAppListRow*>(view.get()); });
  };
  const struct {
    const char* label;
    bool repeatsFromTheStart;
  } cases[] = {{"repeats in the first request", true}, {"repeats in a later request", false}};
  for (const auto& c : cases) {
    const qsizetype linesBefore = LogManager::shared().getAllLogs().count(line);
    show(request(c.repeatsFromTheStart ? repeating : abcd));
    for (int refresh = 0; refresh < 4; ++refresh) {
      list->setRequest(request(repeating));
      advance(0.5);
      list->scrollView()->scrollToY(refresh % 2 ? 0 : 10);
      list->setNeedsLayout();
      list->layoutSubtreeIfNeeded();
    }
    EXPECT_EQ(displayedPaths(), keysFromText("a b c")) << c.label;
    EXPECT_EQ(list->builtRowCount(), 3u) << c.label;
    EXPECT_EQ(rowViews(), 3) << c.label << ": every row view is one the list keeps";
    ASSERT_NE(list->rowView(abcd[0].id), nullptr) << c.label;
    EXPECT_EQ(list->rowView(abcd[0].id)->inputs().app.path, "a") << c.label << ": the first record of the id";
    EXPECT_EQ(LogManager::shared().getAllLogs().count(line), linesBefore + 1) << c.label << ": one line";
    list->removeFromSuperview();
  }

  // The selected index and a move's destination still mean the creator's list.
  auto selectingRepeat = request(repeating);
  selectingRepeat.selectedIndex = 2;
  list->setRequest(selectingRepeat);
  EXPECT_TRUE(list->rowInputs(list->displayItems(), 0).isSelected) << "the repeat selects its first record";
  auto selectingLast = request(repeating);
  selectingLast.selectedIndex = 3;
  list->setRequest(selectingLast);
  EXPECT_TRUE(list->rowInputs(list->displayItems(), 2).isSelected);
  show(request(repeating));
  const struct {
    int dragged;  // index among the rows shown
    int boundary;
    int destination;
  } moveCases[] = {{0, 2, 3}, {2, 0, 0}, {0, 3, 4}};
  for (const auto& m : moveCases) {
    moves.clear();
    selected.clear();
    list->beginReorder(list->displayItems().at(m.dragged));
    list->reorderTick(0, list->viewportFrame().top() + 6 + m.boundary * 56, 0);
    list->endReorder();
    ASSERT_EQ(moves.size(), 1) << m.dragged << " to " << m.boundary;
    EXPECT_EQ(moves.first().second, m.destination) << m.dragged << " to " << m.boundary;
  }
}

TEST_F(LauncherAppListTest, ZoomAnchorIsTheMiddleOfTheVisiblePart) {
  show(request(numberedTiles(100)), QSizeF(600, 400));
  EXPECT_EQ(list->zoomAnchor(), QPointF(0.5, 0.5));
  list->setZoomScale(1.2);
  list->scrollView()->scrollToY(1000);
  EXPECT_NEAR(list->zoomAnchor().y(), (200 + 1000) / (100 * 56.0 + 12), 1e-9);
}

}  // namespace
