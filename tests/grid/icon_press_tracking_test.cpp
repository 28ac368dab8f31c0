/*
 * Checks how a press on a tile becomes notifications. Beginning a press marks the shared state as
 * down and installs one local event monitor, which then turns mouse events into a dragged
 * notification once per press and a released one on every mouse up. The monitor and the press
 * state outlive a single press, so the fixture resets them before each test. The hold timer, the
 * press handler and the darkening of a pressed icon are tested apart from that state, the timer on
 * the virtual clock.
 */
#include "grid/icon_press_tracking.h"

#include "kit/application.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

// Collects the names of the posted notifications in order, so a test can count them after sending
// events.
class IconPressTest : public ::testing::Test {
 protected:
  IconPressTest() {
    // The press state is process-wide; each test starts from a run without a monitor.
    IconPressMouseState::pressState() = {};
    // Resetting the press state leaves the shared down flag alone, so the press is ended
    // separately.
    IconPressMouseState::endPress();
    for (const QString& name : {IconPressNotification::dragged, IconPressNotification::released})
      backend.notificationCenter().addObserver(name, [this](const kit::Notification& n) { posted << n.name; });
  }

  // Events go through the application, because that is where local monitors see them.
  void send(kit::EventType type, QPointF at) { backend.application().sendEvent(kit::Event::mouse(type, at)); }
  int count(const QString& name) const { return int(posted.count(name)); }

  kit::TestBackend backend;
  QStringList posted;
};

// The mouse down records (10, 10) as the start. The drag to (12.9, 10) is 2.9 points away and
// stays silent; the one to (10, 13) is exactly 3 away and posts. Later drags of the same press
// stay silent however far they go.
TEST_F(IconPressTest, DragIsPostedOncePerPressFromThreePoints) {
  IconPressMouseState::beginTilePress();
  EXPECT_TRUE(IconPressMouseState::shared().isDown());
  EXPECT_TRUE(IconPressMouseState::pressState().isTilePressActive);
  EXPECT_EQ(backend.application().monitors().localCount(), 1);

  send(kit::EventType::leftMouseDown, {10, 10});
  // The mouse down clears the tile flag but not the press itself, which lasts until the mouse up.
  EXPECT_FALSE(IconPressMouseState::pressState().isTilePressActive);
  EXPECT_TRUE(IconPressMouseState::shared().isDown());
  send(kit::EventType::leftMouseDragged, {12.9, 10});
  EXPECT_EQ(count(IconPressNotification::dragged), 0);
  send(kit::EventType::leftMouseDragged, {10, 13});
  EXPECT_EQ(count(IconPressNotification::dragged), 1);
  send(kit::EventType::leftMouseDragged, {40, 40});
  EXPECT_EQ(count(IconPressNotification::dragged), 1);

  send(kit::EventType::leftMouseUp, {40, 40});
  EXPECT_FALSE(IconPressMouseState::shared().isDown());
  EXPECT_EQ(count(IconPressNotification::released), 1);
  // The start is forgotten on release, so the next press is not measured from the old point.
  EXPECT_TRUE(IconPressMouseState::pressState().awaitingPressStart);
  EXPECT_EQ(IconPressMouseState::pressState().pressStart, QPointF(0, 0));

  // A second press installs no second monitor.
  IconPressMouseState::beginTilePress();
  EXPECT_EQ(backend.application().monitors().localCount(), 1);
}

// A tile can begin its press without the monitor having seen the mouse down. The first drag then
// serves as the start, and the second is 50 points from it. A recorded start of (0, 0) equals the
// reset value, so the point alone cannot tell whether a start exists.
TEST_F(IconPressTest, FirstDragWithoutASeenMouseDownOnlyRecordsTheStart) {
  IconPressMouseState::beginTilePress();
  send(kit::EventType::leftMouseDragged, {0, 0});
  send(kit::EventType::leftMouseDragged, {50, 0});  // measured from (0, 0)
  EXPECT_EQ(count(IconPressNotification::dragged), 1);
  // No mouse down arrived to clear the flag.
  EXPECT_TRUE(IconPressMouseState::pressState().isTilePressActive);
}

TEST_F(IconPressTest, EveryMouseUpReleasesOnceTheMonitorExists) {
  IconPressMouseState::beginTilePress();
  send(kit::EventType::leftMouseUp, {1, 1});
  send(kit::EventType::leftMouseUp, {1, 1});  // no press in progress: still posted
  EXPECT_EQ(count(IconPressNotification::released), 2);
  // Drags with the button up measure nothing.
  send(kit::EventType::leftMouseDragged, {0, 0});
  send(kit::EventType::leftMouseDragged, {50, 0});
  EXPECT_EQ(count(IconPressNotification::dragged), 0);
}

// While a call is pending a new schedule is ignored, even one with a shorter delay, so "second"
// never runs. Firing or cancelling frees the timer for the next schedule.
TEST_F(IconPressTest, HoldTimerKeepsTheFirstScheduleUntilCancelled) {
  QStringList fired;
  IconPressHoldTimer timer;
  timer.schedule(0.1, [&] { fired << "first"; });
  timer.schedule(0.05, [&] { fired << "second"; });
  backend.virtualClock().advance(0.2);
  EXPECT_EQ(fired, QStringList{"first"});
  EXPECT_FALSE(timer.isPending());

  timer.schedule(0.1, [&] { fired << "cancelled"; });
  timer.cancel();
  timer.schedule(0.1, [&] { fired << "after cancel"; });
  backend.virtualClock().advance(0.2);
  EXPECT_EQ(fired, (QStringList{"first", "after cancel"}));

  // A delay of zero neither runs the action at once nor queues it.
  timer.schedule(0, [&] { fired << "immediate"; });  // nothing scheduled
  EXPECT_FALSE(timer.isPending());
  backend.virtualClock().advance(1);
  EXPECT_EQ(fired.size(), 2);
}

// Destroying the timer does not cancel it, so an action must not refer to anything that dies with
// the tile. Here fired is declared outside the inner block for that reason.
TEST_F(IconPressTest, HoldTimerOfAVanishedTileStillRuns) {
  bool fired = false;
  {
    IconPressHoldTimer timer;
    timer.schedule(0.1, [&] { fired = true; });
  }
  backend.virtualClock().advance(0.2);
  EXPECT_TRUE(fired);
}

// Both flags must be true; either one alone runs nothing.
TEST_F(IconPressTest, PressBeganHandlerRunsOnlyOnEnabledPressStart) {
  int runs = 0;
  const auto action = [&] { ++runs; };
  pressBeganHandler(true, true, action);
  pressBeganHandler(true, false, action);
  pressBeganHandler(false, true, action);
  EXPECT_EQ(runs, 1);
}

TEST(IconPressDarkeningTest, DarkensOpaquePixelsAlikeAndLeavesInactiveContentAlone) {
  // An opaque square from 5 to 14 with a transparent border, so the two styles can be told apart
  // outside the icon's shape.
  QImage icon(20, 20, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) icon.setPixel(x, y, qRgb(200, 100, 50));

  for (const auto style : {IconPressDarkening::Style::multiply(), IconPressDarkening::Style::overlay(4)}) {
    const IconPressDarkening idle{false, style};
    EXPECT_EQ(idle.applied(icon), icon);
    const QImage dark = IconPressDarkening{true, style}.applied(icon);
    const QColor c = dark.pixelColor(10, 10);
    // Both styles must darken alike: 200 * 0.476 = 95.2 and 100 * 0.476 = 47.6, with 1.5 left for
    // rounding.
    EXPECT_NEAR(c.red(), 200 * 0.476, 1.5);
    EXPECT_NEAR(c.green(), 100 * 0.476, 1.5);
    EXPECT_EQ(c.alpha(), 255);
  }
  // Multiplying follows the icon's shape; the overlay fills its rounded rectangle.
  EXPECT_EQ(qAlpha(IconPressDarkening{true, IconPressDarkening::Style::multiply()}.applied(icon).pixel(1, 10)), 0);
  EXPECT_GT(qAlpha(IconPressDarkening{true, IconPressDarkening::Style::overlay(4)}.applied(icon).pixel(1, 10)), 0);
  // When inactive, both colours are neutral: multiplying by white changes nothing, and neither
  // does a fully transparent overlay.
  EXPECT_EQ(IconPressDarkening{}.multiplyColor(), QColor(Qt::white));
  EXPECT_EQ(IconPressDarkening{}.overlayColor().alpha(), 0);
}

}  // namespace
