// Gesture recognisers on views: distances, durations on the virtual clock, and priorities.

#include "kit/application.h"
#include "kit/gesture.h"
#include "kit/press_hand_over.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <optional>
#include <gtest/gtest.h>

namespace {

using kit::EventType;

// The window sits at the origin, so server points are window points too, and the tile covers 100
// to 180 both ways: (120, 120) is (20, 20) in the tile. The helpers' gestures write to one shared
// log, so its entries show which gesture won.
class GestureTest : public ::testing::Test {
 protected:
  GestureTest() {
    window = kit::Window::create(QRectF(0, 0, 400, 400));
    tile = std::make_shared<kit::View>(QRectF(100, 100, 80, 80));
    window->contentView()->addSubview(tile);
    window->makeKeyAndOrderFront();
  }
  void down(QPointF p) { server.mouse(EventType::leftMouseDown, p); }
  void drag(QPointF p) { server.mouse(EventType::leftMouseDragged, p); }
  void up(QPointF p) { server.mouse(EventType::leftMouseUp, p); }

  // Goes on the tile unless another view is given. The gesture is returned so that a test can
  // replace its handlers, change its priority or remove it.
  std::shared_ptr<kit::DragGesture> addDrag(double distance, kit::View* on = nullptr) {
    auto g = std::make_shared<kit::DragGesture>(distance);
    g->onChanged = [this](const kit::DragValue& v) {
      log << QStringLiteral("drag %1,%2").arg(v.translation.x()).arg(v.translation.y());
    };
    g->onEnded = [this](const kit::DragValue&) { log << "drag end"; };
    (on ? on : tile.get())->addGestureRecognizer(g);
    return g;
  }
  // The entry is logged at the moment the press has lasted long enough, not at the release.
  std::shared_ptr<kit::LongPressGesture> addLongPress(double duration, double distance, kit::GesturePriority priority) {
    auto g = std::make_shared<kit::LongPressGesture>(duration, distance);
    g->setPriority(priority);
    g->onEnded = [this] { log << "long press"; };
    tile->addGestureRecognizer(g);
    return g;
  }
  std::shared_ptr<kit::TapGesture> addTap(int count = 1) {
    auto g = std::make_shared<kit::TapGesture>(count);
    g->onEnded = [this](QPointF p) { log << QStringLiteral("tap %1,%2").arg(p.x()).arg(p.y()); };
    tile->addGestureRecognizer(g);
    return g;
  }

  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  kit::VirtualClock& clock = backend.virtualClock();
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::View> tile;
  QStringList log;
};

TEST_F(GestureTest, DragBeginsAtItsMinimumDistance) {
  struct Case {
    double minimum;
    double moved;
    bool begins;
  };
  // The minimum is inclusive: 10 points begin a drag of minimum 10 and 9.9 do not. With a minimum
  // of 0 no movement is needed.
  for (const Case c : {Case{10, 9.9, false}, Case{10, 10, true}, Case{5, 6, true}, Case{0, 0, true}}) {
    GestureTest::log.clear();
    auto g = addDrag(c.minimum);
    down(QPointF(120, 120));
    drag(QPointF(120 + c.moved, 120));
    up(QPointF(120 + c.moved, 120));
    EXPECT_EQ(GestureTest::log.contains("drag end"), c.begins) << c.minimum << " " << c.moved;
    // The cases share one tile and one log, so each must meet only its own drag.
    tile->removeGestureRecognizer(g.get());
  }
}

TEST_F(GestureTest, DragReportsTranslationFromItsStartInLocalOrScreenSpace) {
  auto g = addDrag(5);
  kit::DragValue last;
  g->onChanged = [&](const kit::DragValue& v) { last = v; };
  // Local space subtracts the tile's origin, so the start is 110 - 100 = 10 each way; the
  // translation is 130 - 110 = 20 by 115 - 110 = 5.
  down(QPointF(110, 110));
  drag(QPointF(130, 115));
  EXPECT_EQ(last.startLocation, QPointF(10, 10));
  EXPECT_EQ(last.translation, QPointF(20, 5));

  up(QPointF(130, 115));
  auto global = std::make_shared<kit::DragGesture>(5, kit::CoordinateSpace::global);
  global->onChanged = [&](const kit::DragValue& v) { last = v; };
  tile->removeGestureRecognizer(g.get());
  tile->addGestureRecognizer(global);
  down(QPointF(110, 110));
  drag(QPointF(120, 110));
  EXPECT_EQ(last.startLocation, QPointF(110, 110));
}

TEST_F(GestureTest, LongPressCompletesAfterItsDurationOnTheVirtualClock) {
  auto g = addLongPress(0.75, 25, kit::GesturePriority::normal);
  QStringList pressing;
  g->onPressingChanged = [&](bool p) { pressing << (p ? "pressing" : "released"); };

  down(QPointF(120, 120));
  // 0.74 s is just short; the further 0.01 reaches exactly 0.75, which is enough, with the button
  // still down.
  clock.advance(0.74);
  EXPECT_TRUE(log.isEmpty());
  clock.advance(0.01);
  EXPECT_EQ(log, QStringList{"long press"});
  up(QPointF(120, 120));
  EXPECT_EQ(pressing, (QStringList{"pressing", "released"}));
}

TEST_F(GestureTest, LongPressFailsWhenReleasedEarlyOrMovedTooFar) {
  addLongPress(0.75, 25, kit::GesturePriority::normal);
  down(QPointF(120, 120));
  clock.advance(0.5);
  up(QPointF(120, 120));
  // Runs the time on past 0.75 s with nothing pressed, so a timer left over from the first press
  // would show in the log.
  clock.advance(1.0);

  down(QPointF(120, 120));
  drag(QPointF(146, 120));  // 26 points away
  clock.advance(1.0);
  up(QPointF(146, 120));
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(GestureTest, HighPriorityLongPressHoldsTheDragBackUntilItFails) {
  addDrag(10);
  addLongPress(0.75, 25, kit::GesturePriority::high);
  addTap();

  down(QPointF(120, 120));
  drag(QPointF(135, 120));  // past the drag's distance, within the long press's
  EXPECT_TRUE(log.isEmpty());
  drag(QPointF(146, 120));  // the long press fails: the drag begins with all of its travel
  up(QPointF(146, 120));
  // The translation counts from the press at 120, not from the point where the long press gave up,
  // hence 26. There is one change only: the 15 points held back earlier are not reported on their
  // own.
  EXPECT_EQ(log, (QStringList{"drag 26,0", "drag end"}));
}

TEST_F(GestureTest, HighPriorityLongPressWinsOverTheDragAndTheTap) {
  addDrag(10);
  addLongPress(0.75, 25, kit::GesturePriority::high);
  addTap();

  down(QPointF(120, 120));
  drag(QPointF(135, 120));
  // At 15 points the press is still within its 25, so it completes here. From then on neither the
  // drag's further travel to 20 points nor the release logs anything.
  clock.advance(0.75);
  drag(QPointF(140, 120));
  up(QPointF(140, 120));
  EXPECT_EQ(log, QStringList{"long press"});
}

TEST_F(GestureTest, AReleaseThatNeitherDraggedNorHeldIsATap) {
  addDrag(10);
  addLongPress(0.75, 25, kit::GesturePriority::high);
  addTap();
  down(QPointF(120, 120));
  drag(QPointF(125, 120));
  clock.advance(0.3);
  // 5 points and 0.3 s are too little for the drag and the long press, so at the release the tap
  // gets its turn.
  up(QPointF(125, 120));
  EXPECT_EQ(log, QStringList{"tap 25,20"});
}

TEST_F(GestureTest, SimultaneousPressTrackerSeesEveryPressAlongsideTheWinner) {
  addDrag(10);
  // With an infinite duration it does not complete, however long the clock runs; it only reports
  // that the press began and ended. Letting go at 30 points does not disturb the drag, which logs
  // on to its own end.
  auto tracker = std::make_shared<kit::LongPressGesture>(kit::LongPressGesture::infinite, 25);
  tracker->setPriority(kit::GesturePriority::simultaneous);
  QStringList pressing;
  tracker->onPressingChanged = [&](bool p) { pressing << (p ? "pressing" : "released"); };
  tile->addGestureRecognizer(tracker);

  down(QPointF(120, 120));
  EXPECT_EQ(pressing, QStringList{"pressing"});
  drag(QPointF(140, 120));
  clock.advance(5);
  EXPECT_EQ(pressing, QStringList{"pressing"});
  drag(QPointF(150, 120));  // beyond its 25 points
  EXPECT_EQ(pressing, (QStringList{"pressing", "released"}));
  up(QPointF(150, 120));
  EXPECT_EQ(log, (QStringList{"drag 20,0", "drag 30,0", "drag end"}));
}

TEST_F(GestureTest, AChildsGestureOutranksItsParentsUnlessTheParentsIsHighPriority) {
  auto parentDrag = addDrag(5, window->contentView());
  // Only onEnded is replaced; onChanged still logs translations, so the last entry is the one that
  // names the winner.
  parentDrag->onEnded = [&](const kit::DragValue&) { log << "parent"; };
  auto childDrag = addDrag(5);
  childDrag->onEnded = [&](const kit::DragValue&) { log << "child"; };

  down(QPointF(120, 120));
  drag(QPointF(130, 120));
  up(QPointF(130, 120));
  EXPECT_EQ(log.last(), "child");

  // Priority may change between presses on a gesture already in place; the same movement now goes
  // to the parent.
  parentDrag->setPriority(kit::GesturePriority::high);
  down(QPointF(120, 120));
  drag(QPointF(130, 120));
  up(QPointF(130, 120));
  EXPECT_EQ(log.last(), "parent");
}

TEST_F(GestureTest, DoubleTapNeedsTwoQuickClicks) {
  addTap(2);
  server.click(QPointF(120, 120));
  EXPECT_TRUE(log.isEmpty());
  clock.advance(0.2);
  server.click(QPointF(121, 120));
  EXPECT_EQ(log.size(), 1);
  // Two seconds break the sequence, so the third click starts afresh and the count stays at 1.
  clock.advance(2);
  server.click(QPointF(121, 120));
  EXPECT_EQ(log.size(), 1);
}

}  // namespace

namespace {

// A drag that another tracker takes over is ended as if released where the pointer is: at once,
// or, when asked from inside the drag's own handler, right after the event being handled; the
// real release that follows finds nothing to end.
TEST_F(GestureTest, EndingTheHostingViewsDragReleasesItAtThePointer) {
  for (const bool fromHandler : {false, true}) {
    SCOPED_TRACE(fromHandler ? "from the handler" : "from outside");
    GestureTest::log.clear();
    auto g = addDrag(10);
    kit::DragValue ended;
    g->onEnded = [&](const kit::DragValue& v) {
      ended = v;
      log << "drag end";
    };
    g->onChanged = [&](const kit::DragValue& v) {
      log << QStringLiteral("drag %1,%2").arg(v.translation.x()).arg(v.translation.y());
      // Reached on the drag to 160, where the translation is exactly 160 - 120 = 40.
      if (fromHandler && v.translation.x() >= 40) window->endHostingViewDrag(QPointF(120, 120));
    };
    window->endHostingViewDrag(QPointF(120, 120));
    EXPECT_TRUE(GestureTest::log.isEmpty()) << "nothing is pressed";
    down(QPointF(120, 120));
    drag(QPointF(160, 120));
    if (!fromHandler) {
      window->endHostingViewDrag(std::nullopt);
      EXPECT_FALSE(GestureTest::log.contains("drag end")) << "no press location: nothing is sent";
      window->endHostingViewDrag(QPointF(120, 120));
    } else {
      EXPECT_FALSE(GestureTest::log.contains("drag end"));
      // The call made inside the handler only leaves the release waiting; running the clock
      // delivers it.
      clock.runUntilIdle();
    }
    EXPECT_EQ(GestureTest::log.count("drag end"), 1);
    // The point passed in is where the press began, while the release happens at the pointer, at
    // 160, so the translation is 40 and not 0.
    EXPECT_EQ(ended.translation, QPointF(40, 0));
    up(QPointF(170, 120));
    EXPECT_EQ(GestureTest::log.count("drag end"), 1);
    // The handlers hold references to this round's ended, so the gesture must leave the tile
    // before the round is over.
    tile->removeGestureRecognizer(g.get());
  }
}

// The release made up for a hand-over is no click: a tap still undecided fails, and a drag
// watching the press from an ancestor (the grid's background clicks) learns that it was handed
// over; a real release is a tap and no hand-over.
TEST_F(GestureTest, AHandedOverReleaseIsNoTap) {
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "handed over" : "released");
    GestureTest::log.clear();
    auto tap = addTap();
    // With a minimum of 0 this drag begins without movement, and simultaneous priority lets it run
    // beside the tap, so it ends with either kind of release.
    auto watch = std::make_shared<kit::DragGesture>(0);
    watch->setPriority(kit::GesturePriority::simultaneous);
    std::optional<bool> watched;  // whether the end was a hand-over
    watch->onEnded = [&](const kit::DragValue&) { watched = kit::isEndingHandedOverPress(); };
    window->contentView()->addGestureRecognizer(watch);
    down(QPointF(120, 120));
    if (handedOver) window->endHostingViewDrag(QPointF(120, 120));
    up(QPointF(120, 120));
    EXPECT_EQ(GestureTest::log.filter(QStringLiteral("tap")).size(), handedOver ? 0 : 1);
    // Empty would mean that the watcher never ended. After a hand-over the real release must not
    // end it again, or true would be overwritten with false.
    ASSERT_TRUE(watched);
    EXPECT_EQ(*watched, handedOver);
    EXPECT_FALSE(kit::isEndingHandedOverPress()) << "only while the release is handled";
    tile->removeGestureRecognizer(tap.get());
    window->contentView()->removeGestureRecognizer(watch.get());
  }
}

}  // namespace
