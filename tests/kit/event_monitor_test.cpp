// Local and global event monitors, and the application's dispatch around them.

#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using kit::Event;
using kit::EventType;

// Records what reaches it.
class RecordingView : public kit::View {
 public:
  // One entry for each event delivered, in order of arrival; keys carry their code, so a replaced
  // key can be told from the one typed.
  QStringList seen;
  bool mouseDown(const Event&) override { return record("down"); }
  bool mouseUp(const Event&) override { return record("up"); }
  bool keyDown(const Event& e) override { return record(QStringLiteral("key %1").arg(e.keyCode)); }
  bool scrollWheel(const Event&) override { return record("scroll"); }
  bool acceptsFirstResponder() const override { return true; }

 private:
  bool record(const QString& what) {
    seen << what;
    return true;
  }
};

// The window spans 100 to 500 across and 100 to 400 vertically in server coordinates, and the view
// fills it, so a click at (150, 150) lands on the view while (900, 700) misses the window. The
// view is also first responder, which is how typed keys reach it.
class EventMonitorTest : public ::testing::Test {
 protected:
  EventMonitorTest() {
    window = kit::Window::create(QRectF(100, 100, 400, 300));
    view = std::make_shared<RecordingView>();
    view->setFrame(QRectF(0, 0, 400, 300));
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(view.get());
  }

  // Must come before server and app, which are references taken from it. Members are built in the
  // order declared, so it also exists before the constructor body creates the window, and it goes
  // away after window and view.
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  kit::Application& app = backend.application();
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<RecordingView> view;
};

TEST_F(EventMonitorTest, LocalMonitorSeesEventsFirstAndCanConsumeThem) {
  QStringList order;
  // What a monitor returns is what gets passed on: the event itself here, nothing at all from the
  // one below, which so consumes the key.
  app.addLocalMonitor(kit::EventMasks::leftMouseDown, [&](const Event& e) -> std::optional<Event> {
    order << "monitor";
    return e;
  });
  const kit::MonitorToken eater = app.addLocalMonitor(kit::EventMasks::keyDown, [](const Event&) -> std::optional<Event> {
    return std::nullopt;
  });

  // A click is a press and a release, yet the mask covers only the press, so the monitor logs once
  // while the view records both.
  server.click(QPointF(150, 150));
  server.typeKey(kit::KeyCode::escape);

  EXPECT_EQ(order, QStringList{"monitor"});
  EXPECT_EQ(view->seen, (QStringList{"down", "up"}));  // the key was consumed

  app.removeMonitor(eater);
  server.typeKey(kit::KeyCode::escape);
  EXPECT_EQ(view->seen.last(), "key 53");
}

TEST_F(EventMonitorTest, MonitorsRunInOrderAndSeeTheEventTheOneBeforePassedOn) {
  std::vector<quint16> seenBySecond;
  app.addLocalMonitor(kit::EventMasks::keyDown, [](const Event& e) -> std::optional<Event> {
    // The monitor gets a const event, so it changes a copy. The space typed below becomes return,
    // code 36, for the next monitor and for the view.
    Event replaced = e;
    replaced.keyCode = kit::KeyCode::returnKey;
    return replaced;
  });
  app.addLocalMonitor(kit::EventMasks::keyDown, [&](const Event& e) -> std::optional<Event> {
    seenBySecond.push_back(e.keyCode);
    return e;
  });

  server.typeKey(kit::KeyCode::space);

  EXPECT_EQ(seenBySecond, std::vector<quint16>{kit::KeyCode::returnKey});
  EXPECT_EQ(view->seen, QStringList{"key 36"});
}

TEST_F(EventMonitorTest, MonitorRemovedByAnEarlierOneInTheSameEventDoesNotRun) {
  int secondRuns = 0;
  // Declared ahead of the first monitor, whose lambda captures it by reference and reads it only
  // when the scroll arrives; by then it holds the second monitor's token instead of this 0.
  kit::MonitorToken second = 0;
  app.addLocalMonitor(kit::EventMasks::scrollWheel, [&](const Event& e) -> std::optional<Event> {
    app.removeMonitor(second);
    return e;
  });
  second = app.addLocalMonitor(kit::EventMasks::scrollWheel, [&](const Event& e) -> std::optional<Event> {
    ++secondRuns;
    return e;
  });

  server.scroll(QPointF(200, 200), 0, -3, true, kit::EventPhase::began);

  EXPECT_EQ(secondRuns, 0);
  // Removing a monitor in mid-event takes away the monitor, not the event.
  EXPECT_EQ(view->seen, QStringList{"scroll"});
}

TEST_F(EventMonitorTest, DidUpdateFollowsEveryDispatchedEventEvenAConsumedOne) {
  int updates = 0;
  backend.notificationCenter().addObserver(kit::AppNotification::didUpdate, [&](const kit::Notification&) { ++updates; });
  app.addLocalMonitor(kit::EventMasks::keyDown, [](const Event&) -> std::optional<Event> { return std::nullopt; });

  server.click(QPointF(150, 150));
  server.key(EventType::keyDown, kit::KeyCode::tab);

  // The click gives two, for press and release, and the consumed key down gives the third.
  EXPECT_EQ(updates, 3);
}

TEST_F(EventMonitorTest, GlobalMonitorsSeeOnlyEventsOfOtherProgramsAndOnlyWatchableKinds) {
  std::vector<EventType> seen;
  const auto token = app.addGlobalMonitor(kit::EventMasks::mouseMoved | kit::EventMasks::leftMouseDown,
                                          [&](const Event& e) { seen.push_back(e.type); });
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(server.watchedGlobalEvents(), kit::EventMasks::mouseMoved | kit::EventMasks::leftMouseDown);

  server.mouse(EventType::leftMouseDown, QPointF(150, 150));  // inside the program's window
  server.mouse(EventType::leftMouseUp, QPointF(150, 150));
  server.mouse(EventType::mouseMoved, QPointF(900, 700));      // outside it
  server.mouse(EventType::leftMouseDown, QPointF(900, 700));

  // The press at (150, 150) is in the mask but falls on the program's own window; the release
  // there is outside the mask as well. The two events at (900, 700) remain, in the order sent.
  EXPECT_EQ(seen, (std::vector<EventType>{EventType::mouseMoved, EventType::leftMouseDown}));
  EXPECT_FALSE(app.addGlobalMonitor(kit::EventMasks::magnify, [](const Event&) {}).has_value());

  app.removeMonitor(*token);
  EXPECT_EQ(server.watchedGlobalEvents(), 0u);
}

TEST_F(EventMonitorTest, NoGlobalMonitorWhereThePlatformCannotWatch) {
  server.setGlobalEventsAvailable(0);
  EXPECT_FALSE(app.addGlobalMonitor(kit::EventMasks::mouseMoved, [](const Event&) {}).has_value());
}

TEST_F(EventMonitorTest, ModifierFlagsAndPointerNow) {
  server.setModifierFlags(kit::ModifierFlag::option);
  server.mouse(EventType::mouseMoved, QPointF(120, 130));
  EXPECT_EQ(app.currentModifierFlags(), kit::ModifierFlag::option);
  EXPECT_EQ(app.mouseLocation(), QPointF(120, 130));
  // Window coordinates are measured from the window's origin: 120 - 100 = 20 and 130 - 100 = 30.
  EXPECT_EQ(window->mouseLocationOutsideOfEventStream(), QPointF(20, 30));
}

}  // namespace
