// Reordering folder buttons by press and drag: which presses are taken, the click that stays a
// click, the target index and offsets of a drag, the settle and the commit, the cancels, and the
// auto-scroll near the bar's edges.

#include "bars/folder_bar_reorder.h"
#include "kit/application.h"
#include "kit/scroll_view.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

// A view that counts the mouse-downs it receives (the button under a replayed press).
class PressCounter : public kit::View {
 public:
  bool mouseDown(const kit::Event&) override {
    ++presses;
    return true;
  }
  int presses = 0;
};

class FolderBarReorderTest : public ::testing::Test {
 protected:
  FolderBarReorderTest() {
    FolderBarReorder::Environment env;
    env.compactMode = [this] { return compact; };
    env.folderIds = [this] { return ids; };
    env.isBlocked = [this] { return blocked; };
    env.isMainWindow = [](const kit::Window&) { return true; };
    env.moveFolder = [this](const QUuid& id, int index) { moves.append({id, index}); };
    env.releaseEnded = [this](const kit::Event&) { ++releases; };
    reorder = std::make_unique<FolderBarReorder>(std::move(env));

    window = kit::Window::create(QRectF(0, 0, 600, 200));
    auto content = std::make_shared<kit::View>(QRectF(0, 0, 600, 200));
    window->setContentView(content);
    scroll = std::make_shared<kit::ScrollView>();
    scroll->setFrame(QRectF(50, 0, 400, 44));
    document = std::make_shared<PressCounter>();
    scroll->setDocumentView(document);
    content->addSubview(scroll);
    // Buttons of 120, 160, 120 and 120 points, 8 apart, starting 8 in.
    double x = 8;
    for (const double w : {120.0, 160.0, 120.0, 120.0}) {
      const QUuid id = QUuid::createUuid();
      ids.append(id);
      auto marker = std::make_shared<FolderBarReorderMarker>(*reorder);
      marker->setFrame(QRectF(x, 4, w, 36));
      document->addSubview(marker);
      marker->configure(id, FolderBarReorder::Bar::main, 0);
      markers.append(marker);
      x += w + 8;
    }
    scroll->setDocumentWidth(x);
    content->layoutSubtreeIfNeeded();
    window->makeKeyAndOrderFront();
  }
  // The markers go before the controller they are registered with; the backend keeps the window.
  ~FolderBarReorderTest() override { window->setContentView(nullptr); }

  // A press at a point of the document (window coordinates follow the scroll view's place).
  kit::Event press(double docX, kit::ModifierFlags flags = 0, int clicks = 1) {
    kit::Event e = kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(50 + docX - scroll->offsetX(), 20), flags, clicks);
    e.window = window.get();
    return e;
  }
  kit::Event at(kit::EventType type, double windowX) {
    kit::Event e = kit::Event::mouse(type, QPointF(windowX, 20));
    e.window = window.get();
    return e;
  }

  kit::TestBackend backend;
  std::unique_ptr<FolderBarReorder> reorder;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::ScrollView> scroll;
  std::shared_ptr<PressCounter> document;
  QList<std::shared_ptr<FolderBarReorderMarker>> markers;
  QList<QUuid> ids;
  QList<std::pair<QUuid, int>> moves;
  bool compact = true;
  bool blocked = false;
  int releases = 0;
};

TEST_F(FolderBarReorderTest, OnlyAPlainSinglePressOnAButtonInCompactModeIsTaken) {
  struct Case {
    const char* what;
    kit::ModifierFlags flags;
    int clicks;
    bool compact, blocked;
    int folders;
    double x;
    bool taken;
  };
  using namespace kit::ModifierFlag;
  const Case cases[] = {
      {"a plain press", 0, 1, true, false, 4, 60, true},
      {"Command is allowed", command, 1, true, false, 4, 60, true},
      {"Shift", shift, 1, true, false, 4, 60, false},
      {"Control", control, 1, true, false, 4, 60, false},
      {"Option", option, 1, true, false, 4, 60, false},
      {"a double click", 0, 2, true, false, 4, 60, false},
      {"outside compact mode", 0, 1, false, false, 4, 60, false},
      {"a drag, a rename or drag-and-drop mode", 0, 1, true, true, 4, 60, false},
      {"one folder", 0, 1, true, false, 1, 60, false},
      {"between two buttons", 0, 1, true, false, 4, 130, false},
  };
  const QList<QUuid> all = ids;
  for (const Case& c : cases) {
    compact = c.compact;
    blocked = c.blocked;
    ids = all.mid(0, c.folders);
    EXPECT_EQ(reorder->handlePress(press(c.x, c.flags, c.clicks)), c.taken) << c.what;
    reorder->finishSession(false);
    EXPECT_FALSE(reorder->hasSession()) << c.what;
  }
  // A window that is not key.
  ids = all;
  compact = true;
  blocked = false;
  window->orderOut();
  EXPECT_FALSE(reorder->handlePress(press(60)));
}

TEST_F(FolderBarReorderTest, APressThatMovesLessThanSixPointsIsAClickOnTheButton) {
  // Through the application: the press is held, the release hands it to the button.
  backend.application().sendEvent(press(60));
  EXPECT_TRUE(reorder->hasSession());
  EXPECT_EQ(document->presses, 0);
  backend.application().sendEvent(at(kit::EventType::leftMouseDragged, 110 + 5.9));
  EXPECT_FALSE(reorder->hasStartedDrag());
  backend.application().sendEvent(at(kit::EventType::leftMouseUp, 115.9));
  EXPECT_FALSE(reorder->hasSession());
  EXPECT_EQ(document->presses, 1);
  EXPECT_TRUE(moves.isEmpty());

  // Escape before the drag started drops the press: the button never sees it.
  backend.application().sendEvent(press(60));
  kit::Event escape = kit::Event::key(kit::EventType::keyDown, kit::KeyCode::escape);
  escape.window = window.get();
  backend.application().sendEvent(escape);
  EXPECT_FALSE(reorder->hasSession());
  EXPECT_EQ(document->presses, 1);
}

TEST_F(FolderBarReorderTest, TheDraggedButtonPassesAnotherWhenItsCentreCrossesTheMidpoint) {
  // Pressing the first button (8 ... 128) at x 60 of the document (window x 110).
  ASSERT_TRUE(reorder->handlePress(press(60)));
  reorder->pointerMoved(110 + 6);
  ASSERT_TRUE(reorder->hasStartedDrag());
  EXPECT_EQ(reorder->draggedFolderId(), ids[0]);
  // Its centre starts at 68; passing the 160-wide second button needs a centre beyond
  // 8 + 80 + (120 + 8) / 2 = 152, a move of 84.
  struct Case {
    double dx;
    int target;
  };
  for (const Case& c : {Case{83.9, 0}, Case{84.1, 1}, Case{232.1, 2}, Case{360.1, 3}, Case{-50, 0}, Case{1000, 3}}) {
    reorder->pointerMoved(110 + c.dx);
    EXPECT_EQ(reorder->targetIndex(), c.target) << c.dx;
  }
  // Dragged to the end: it stops at the last button's right edge (8 + 520 + 24 = 552 - 120).
  EXPECT_DOUBLE_EQ(reorder->offset(ids[0]), 424);
  // The others close up to the left of the hole.
  EXPECT_DOUBLE_EQ(reorder->offset(ids[1]), -128);
  EXPECT_DOUBLE_EQ(reorder->offset(ids[3]), -128);

  // The release settles for 0.2 s, then moves the folder once and clears the offsets.
  reorder->handleDragEvent(at(kit::EventType::leftMouseUp, 110 + 1000));
  EXPECT_EQ(releases, 1);
  EXPECT_TRUE(reorder->isSettling());
  EXPECT_FALSE(reorder->handlePress(press(400)));  // no press during the settle
  backend.virtualClock().advance(0.19);
  EXPECT_TRUE(moves.isEmpty());
  backend.virtualClock().advance(0.02);
  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(moves[0], std::make_pair(ids[0], 3));
  EXPECT_TRUE(reorder->offsets().isEmpty());
  EXPECT_FALSE(reorder->draggedFolderId());
  EXPECT_FALSE(reorder->hasSession());
}

TEST_F(FolderBarReorderTest, EscapeOrTheWindowLosingKeySlidesEverythingBack) {
  for (const bool byEscape : {true, false}) {
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(reorder->handlePress(press(200)));
    reorder->pointerMoved(250 + 150);
    ASSERT_TRUE(reorder->hasStartedDrag());
    EXPECT_FALSE(reorder->offsets().isEmpty());
    if (byEscape) {
      reorder->handleDragEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::escape));
    } else {
      window->orderOut();  // resigns key
    }
    EXPECT_TRUE(reorder->offsets().isEmpty()) << byEscape;
    backend.virtualClock().advance(0.25);
    EXPECT_FALSE(reorder->hasSession()) << byEscape;
  }
  EXPECT_TRUE(moves.isEmpty());
}

TEST_F(FolderBarReorderTest, NearAnEdgeTheBarScrollsFasterTheDeeperThePointer) {
  ASSERT_TRUE(reorder->handlePress(press(200)));
  reorder->pointerMoved(250 + 10);
  ASSERT_TRUE(reorder->hasStartedDrag());
  // The visible part is window x 50 ... 450; 30 points inside the right zone: 3.5 points a tick.
  struct Case {
    double windowX;
    double step;
  };
  for (const Case& c : {Case{450 - 30, 3.5}, Case{450, 7}, Case{600, 7}, Case{300, 0}}) {
    const double before = scroll->offsetX();
    reorder->pointerMoved(c.windowX);
    reorder->autoScrollTick();
    EXPECT_NEAR(scroll->offsetX() - before, c.step, 1e-9) << c.windowX;
  }
  // At the end of the content it stops.
  for (int i = 0; i < 100; ++i) {
    reorder->pointerMoved(600);
    reorder->autoScrollTick();
  }
  EXPECT_DOUBLE_EQ(scroll->offsetX(), scroll->maxOffsetX());
  reorder->finishSession(false);
}

}  // namespace
