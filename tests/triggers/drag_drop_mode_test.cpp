// The drag-and-drop (jiggle) mode: its two ways in (Option in the launcher window, immediately or
// after 0.2 s when the open shortcut uses Option; click-and-hold), what leaving it releases, the
// way out from anywhere, and the Force Touch suppression windows.

#include "triggers/global_event_manager.h"

#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

namespace MF = kit::ModifierFlag;

// Drives a GlobalEventManager through its hooks, a test window and a virtual clock. Hooks and
// notification observer write into the same list, steps, so a test can check the order across
// both; changes of the mode itself are collected in published.
class DragDropModeTest : public ::testing::Test {
 protected:
  DragDropModeTest() {
    GlobalEventHooks h;
    // The hooks read the fixture's fields when they are called, so a test changes the manager's
    // surroundings by assigning to shortcut, dragging or pressed.
    h.openShortcut = [this] { return shortcut; };
    h.isDragging = [this] { return dragging; };
    h.draggedAppId = [this] { return pressed; };
    // Clears the pressed tile too, so the manager finds none when it asks again.
    h.cancelDrag = [this] {
      steps << "cancel drag";
      pressed.reset();
    };
    h.endDragging = [this] { steps << "end dragging"; };
    h.clearDropTarget = [this] { steps << "clear drop target"; };
    manager = std::make_unique<GlobalEventManager>(std::move(h));
    kit::notificationCenter().addObserver(QStringLiteral("CancelDragDropDrag"),
                                          [this](const kit::Notification&) { steps << "CancelDragDropDrag"; });
    unsubscribe = manager->observeDragDropMode([this](bool on) { published << on; });
    window = kit::Window::create(QRectF(0, 0, 600, 400));
    // The title is what makes this the launcher's window: under the title "Settings" the same
    // window no longer lets Option in.
    window->setTitle(QStringLiteral("Tilefold"));
    window->makeKeyAndOrderFront();
    manager->initializeMonitors();
  }

  // Option pressed or released in the launcher window, the modifier state following it.
  void option(bool down) {
    // The state is set before the event goes out, so a handler that asks the window server sees
    // the same modifiers that the event carries.
    backend.testWindowServer().setModifierFlags(down ? MF::option : 0);
    backend.testWindowServer().send(kit::Event::flagsChangedEvent(down ? MF::option : 0, kit::KeyCode::option),
                                    window.get());
    // Runs the work that is already due. The 0.2 s delay must still be waiting afterwards, which
    // the tests of the delayed entry rely on.
    backend.virtualClock().runUntilIdle();
  }
  void mouseMode(bool on) {
    manager->setMouseDragDropMode(on);
    backend.virtualClock().runUntilIdle();
  }

  // Declared first so that it is built before the manager and the window and destroyed after them.
  kit::TestBackend backend;
  std::unique_ptr<GlobalEventManager> manager;
  std::shared_ptr<kit::Window> window;
  OpenShortcutType shortcut = OpenShortcutType::none;
  bool dragging = false;
  std::optional<QUuid> pressed;
  QStringList steps;
  QList<bool> published;
  std::function<void()> unsubscribe;
};

TEST_F(DragDropModeTest, OptionEntersAtOnceOrAfterTheDelayWhenTheShortcutUsesIt) {
  option(true);
  EXPECT_TRUE(manager->isDragDropModeActive);
  EXPECT_TRUE(manager->isJiggleModeActive);
  option(false);
  EXPECT_FALSE(manager->isDragDropModeActive);

  shortcut = OpenShortcutType::leftCmdLeftOpt;
  option(true);
  // At 0.19 s the delay has not run out. The release must cancel it, or the further second would
  // reach 0.2 s and switch the mode on.
  backend.virtualClock().advance(0.19);
  option(false);  // released before 0.2 s: never entered
  backend.virtualClock().advance(1);
  EXPECT_FALSE(manager->isDragDropModeActive);
  option(true);
  backend.virtualClock().advance(0.2);
  EXPECT_TRUE(manager->isDragDropModeActive);
  // One entry per real change: on, off, then on after the full delay. The attempt released too
  // early publishes nothing, and neither does registering the observer.
  EXPECT_EQ(published, (QList<bool>{true, false, true}));

  // A window that is not the launcher's does not count.
  option(false);
  // Option is released first, so the press below is a fresh one and only the title can keep the
  // mode off.
  window->setTitle(QStringLiteral("Settings"));
  shortcut = OpenShortcutType::none;
  option(true);
  EXPECT_FALSE(manager->isDragDropModeActive);
}

TEST_F(DragDropModeTest, TheTwoWaysHoldTheModeTogether) {
  // Option during a tile drag changes nothing.
  dragging = true;
  // A drag in progress blocks both ways in, the hold just as much as Option.
  option(true);
  EXPECT_FALSE(manager->isDragDropModeActive);
  mouseMode(true);
  EXPECT_FALSE(manager->isDragDropModeActive);
  dragging = false;
  option(false);

  mouseMode(true);
  option(true);
  option(false);
  EXPECT_TRUE(manager->isDragDropModeActive);  // the hold still stands
  // The mode never ended between these calls, so nothing was released.
  EXPECT_TRUE(steps.isEmpty());
  // Releasing Option without the hold lets a pressed tile go.
  mouseMode(false);
  option(true);
  // The tile is pressed after the mode is on, so the steps that follow come from leaving the mode:
  // the notification first, then the hook.
  pressed = QUuid::createUuid();
  option(false);
  EXPECT_EQ(steps, (QStringList{"CancelDragDropDrag", "cancel drag"}));
  // Unchanged inputs publish nothing.
  published.clear();
  // The inputs are the same as at the last evaluation, so the result is the same and observers
  // hear nothing.
  manager->updateDragDropMode();
  EXPECT_TRUE(published.isEmpty());
}

TEST_F(DragDropModeTest, ExitingLeavesBothWaysAndCancelsThePendingOption) {
  shortcut = OpenShortcutType::rightCmdRightOpt;
  mouseMode(true);
  option(true);  // the delayed activation waits
  pressed = QUuid::createUuid();
  // At this point the hold has the mode on and the Option delay is still pending; leaving has to
  // end the one and drop the other.
  manager->exitDragDropMode();
  EXPECT_FALSE(manager->isDragDropModeActive || manager->isMouseDragDropModeActive || manager->isOptionDragDropModeActive);
  EXPECT_EQ(steps, (QStringList{"CancelDragDropDrag", "cancel drag"}));
  // Option is still down and one second is well past the 0.2 s delay, so a delay left pending
  // would switch the mode on again here.
  backend.virtualClock().advance(1);
  EXPECT_FALSE(manager->isDragDropModeActive);
}

TEST_F(DragDropModeTest, CancelIconDragAnswersWhetherThereWasOne) {
  EXPECT_FALSE(manager->cancelIconDrag());
  EXPECT_TRUE(steps.isEmpty());
  // Each pass sets exactly one sign of a drag and clears the other two: the session flag, the
  // dragging hook, then a pressed tile. Any one of them is enough for the answer true.
  for (int way = 0; way < 3; ++way) {
    steps.clear();
    manager->isIconDragSessionActive = way == 0;
    dragging = way == 1;
    pressed = way == 2 ? std::optional(QUuid::createUuid()) : std::nullopt;
    EXPECT_TRUE(manager->cancelIconDrag());
    // Unlike leaving the mode, this path ends the drag and clears the drop target, and "cancel
    // drag" is not among the steps.
    EXPECT_EQ(steps, (QStringList{"CancelDragDropDrag", "end dragging", "clear drop target"}));
  }
}

TEST_F(DragDropModeTest, ForceTouchSuppressesOneTapAndClickAndHoldForAWhile) {
  const double now = backend.virtualClock().mediaTime();
  // Deadlines are points on the virtual clock's media time, so the test moves past them without
  // waiting.
  manager->forceTouch.suppressIconTapAfterForceTouchUntil = now + 0.5;
  EXPECT_TRUE(manager->shouldSuppressIconTap());
  EXPECT_FALSE(manager->shouldSuppressIconTap());  // consumed
  // Set anew because the tap above used it up. This time 0.6 s pass against a window of 0.5 s, so
  // it lapses without having suppressed a tap.
  manager->forceTouch.suppressIconTapAfterForceTouchUntil = now + 0.5;
  backend.virtualClock().advance(0.6);
  EXPECT_FALSE(manager->shouldSuppressIconTap());

  // The flag suppresses by itself, with no deadline set.
  manager->forceTouch.isForceTouchIconPressActive = true;
  EXPECT_TRUE(manager->shouldSuppressMouseDragDrop());
  manager->forceTouch.isForceTouchIconPressActive = false;
  manager->forceTouch.suppressMouseDragDropAfterForceTouchUntil = backend.virtualClock().mediaTime() + 0.4;
  EXPECT_TRUE(manager->shouldSuppressMouseDragDrop());
  EXPECT_TRUE(manager->shouldSuppressMouseDragDrop());  // stays during its window
  // Half a second is past the 0.4 s window. The query that finds the deadline expired also removes
  // it, as the last expectation shows.
  backend.virtualClock().advance(0.5);
  EXPECT_FALSE(manager->shouldSuppressMouseDragDrop());
  EXPECT_FALSE(manager->forceTouch.suppressMouseDragDropAfterForceTouchUntil.has_value());
}

}  // namespace
