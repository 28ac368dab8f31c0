// The transparent right-click view: which events it claims, how it opens the menu, and the
// target that survives updates.

#include "grid/context_menu_installer.h"
#include "kit/application.h"
#include "kit/menu.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Lays a transparent view over a tile that records its events, sends input through the test server
// or the application, and checks what reaches the tile and what opens the menu. Each test builds
// an installer from callbacks and installs it on the tile with the fixture's overlay pointer. The
// first install fills that pointer; another with the same pointer updates the view in place. The
// tile's record, the open and close log and the server's list of shown menus together tell where
// an event went.
class RecordingTile : public kit::View {
 public:
  QStringList received;
  bool mouseDown(const kit::Event&) override { return record("down"); }
  bool mouseDragged(const kit::Event&) override { return record("dragged"); }
  bool mouseUp(const kit::Event&) override { return record("up"); }
  bool scrollWheel(const kit::Event&) override { return record("scroll"); }
  bool otherMouseDown(const kit::Event&) override { return record("other"); }

 private:
  // Returning true reports the event as handled by the tile.
  bool record(const char* what) {
    received << QString::fromLatin1(what);
    return true;
  }
};

// The action is empty when the target is made; syncTarget fills it in, and replaces it on a later
// install.
struct Actions : ContextMenuTarget {
  std::function<void()> run;
};

class ContextMenuInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = kit::Window::create(QRectF(0, 0, 300, 300));
    tile = std::make_shared<RecordingTile>();
    tile->setFrame(QRectF(10, 10, 100, 100));
    window->contentView()->addSubview(tile);
    window->makeKeyAndOrderFront();
  }

  // An installer whose menu has one item, "Run", that calls the target's current action.
  StableAppKitContextMenuInstaller installer(std::function<void()> action) {
    StableAppKitContextMenuInstaller made;
    made.makeTarget = [this] {
      ++targetsMade;
      return std::make_shared<Actions>();
    };
    // The action is captured by value, so each installer carries its own into whichever target it
    // is given. The cast holds because makeTarget creates nothing but Actions.
    made.syncTarget = [action](ContextMenuTarget& target) { static_cast<Actions&>(target).run = action; };
    made.buildMenu = [](const std::shared_ptr<ContextMenuTarget>& target) {
      auto menu = kit::Menu::create(QStringLiteral("Tile"));
      // The item holds the target weakly: it does not keep it alive, and choosing it after the
      // target has gone does nothing. The action is looked up when the item is chosen, so an open
      // menu would run the latest one.
      std::weak_ptr<Actions> weak = std::static_pointer_cast<Actions>(target);
      menu->addItem(QStringLiteral("Run"), [weak](kit::MenuItem&) {
        if (auto strong = weak.lock()) strong->run();
      });
      return menu;
    };
    made.onMenuOpen = [this] { log << QStringLiteral("open"); };
    made.onMenuClose = [this] { log << QStringLiteral("close"); };
    return made;
  }

  // Declared first, and so destroyed last, after the window and views below. The server is a
  // reference into it and has to follow it.
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<RecordingTile> tile;
  // Null until the first install; keeping it between installs is what turns the second into an
  // update.
  std::shared_ptr<PassThroughRightClickNSView> overlay;
  QStringList log;
  int targetsMade = 0;
};

TEST_F(ContextMenuInstallerTest, OnlyRightClicksAndControlClicksAreClaimed) {
  installer([] {}).install(*tile, overlay);
  ASSERT_EQ(overlay->frame(), tile->bounds());
  const QPointF inside(50, 50);

  server.mouse(kit::EventType::leftMouseDown, inside);
  server.mouse(kit::EventType::leftMouseDragged, inside + QPointF(20, 0));
  server.mouse(kit::EventType::leftMouseUp, inside + QPointF(20, 0));
  kit::Event scroll = kit::Event::scroll(inside, 0, 3, true);
  // This event is built by hand and bypasses the server, so the window it belongs to has to be
  // filled in here.
  scroll.window = window.get();
  backend.application().sendEvent(scroll);
  server.mouse(kit::EventType::otherMouseDown, inside);
  EXPECT_EQ(tile->received, (QStringList{"down", "dragged", "up", "scroll", "other"}));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(server.shownMenus().isEmpty());

  server.mouse(kit::EventType::rightMouseDown, inside);
  server.mouse(kit::EventType::rightMouseUp, inside);
  // The flags stay in force until they are set back to 0, so they cover both the press and the
  // release.
  server.setModifierFlags(kit::ModifierFlag::control);
  server.mouse(kit::EventType::leftMouseDown, inside);
  server.mouse(kit::EventType::leftMouseUp, inside);
  server.setModifierFlags(0);
  // One menu for the right click and one for the control click: the releases open none.
  EXPECT_EQ(server.shownMenus(), (QStringList{"Tile", "Tile"}));
  EXPECT_EQ(log, (QStringList{"open", "close", "open", "close"}));
  EXPECT_EQ(tile->received.size(), 5) << "the tile saw none of the menu clicks";
}

TEST_F(ContextMenuInstallerTest, HitTestingFollowsTheCurrentEvent) {
  installer([] {}).install(*tile, overlay);
  const QPointF inside(50, 50);  // in the tile's coordinates, the overlay's superview
  EXPECT_EQ(overlay->hitTest(inside), nullptr) << "no event is being dispatched";

  struct Case {
    kit::EventType type;
    kit::ModifierFlags flags;
    bool claimed;
  };
  // Left-button events are claimed only with control held, right-button events with no modifier at
  // all, and moves, other buttons and scrolling are left to the tile.
  const Case cases[] = {
      {kit::EventType::leftMouseDown, 0, false},
      {kit::EventType::leftMouseDragged, 0, false},
      {kit::EventType::leftMouseUp, 0, false},
      {kit::EventType::leftMouseDown, kit::ModifierFlag::control, true},
      {kit::EventType::leftMouseDragged, kit::ModifierFlag::control, true},
      {kit::EventType::rightMouseDown, 0, true},
      {kit::EventType::rightMouseDragged, 0, true},
      {kit::EventType::rightMouseUp, 0, true},
      {kit::EventType::mouseMoved, 0, false},
      {kit::EventType::otherMouseDown, 0, false},
      {kit::EventType::scrollWheel, 0, false},
  };
  for (const Case& c : cases) {
    // A marker that is neither null nor the overlay, so a row fails if the monitor never ran,
    // whichever answer it expects. It is compared but never dereferenced.
    kit::View* answer = reinterpret_cast<kit::View*>(1);
    // Ask while the event is the application's current one, as the window does.
    kit::MonitorToken token = backend.application().addLocalMonitor(kit::EventMasks::any, [&](const kit::Event& e) {
      answer = overlay->hitTest(inside);
      return std::optional<kit::Event>(e);
    });
    // With the tile's origin at (10, 10), this window point is the (50, 50) that the monitor asks
    // about.
    kit::Event event = kit::Event::mouse(c.type, QPointF(60, 60), c.flags);
    event.window = window.get();
    backend.application().sendEvent(event);
    // The monitor refers to this round's local answer, so it must be gone before the round ends.
    backend.application().removeMonitor(token);
    EXPECT_EQ(answer, c.claimed ? overlay.get() : nullptr) << static_cast<int>(c.type) << " " << c.flags;
  }
}

TEST_F(ContextMenuInstallerTest, AnUpdateKeepsTheTargetAndReplacesItsActions) {
  QStringList ran;
  installer([&] { ran << "first"; }).install(*tile, overlay);
  const auto target = overlay->coordinator()->target;
  auto firstOverlay = overlay;
  installer([&] { ran << "second"; }).install(*tile, overlay);
  EXPECT_EQ(overlay, firstOverlay);
  EXPECT_EQ(overlay->coordinator()->target, target);
  // Both installers could make a target, but only the first was asked to; the second found one in
  // the overlay.
  EXPECT_EQ(targetsMade, 1);

  server.setMenuChooser([](kit::Menu& menu) { return menu.itemAt(0); });
  server.mouse(kit::EventType::rightMouseDown, QPointF(50, 50));
  // Only the second action runs, so the update replaced the first one and did not add to it.
  EXPECT_EQ(ran, (QStringList{"second"}));
}

TEST_F(ContextMenuInstallerTest, TheCloseIsReportedOnceWhetherAnItemWasChosenOrNot) {
  QStringList ran;
  installer([&] {
    ran << "run";
    log << QStringLiteral("item");
  }).install(*tile, overlay);
  server.setMenuChooser([](kit::Menu& menu) { return menu.itemAt(0); });
  server.mouse(kit::EventType::rightMouseDown, QPointF(50, 50));
  // Without a chooser the menu closes with nothing chosen.
  server.setMenuChooser(nullptr);
  server.mouse(kit::EventType::rightMouseDown, QPointF(50, 50));
  // A chosen item runs before the close is reported, so code that handles the close can rely on
  // the action having run. The second menu logs no item and still closes once.
  EXPECT_EQ(log, (QStringList{"open", "item", "close", "open", "close"}));
}

TEST_F(ContextMenuInstallerTest, TheMenuFollowsTheTrackingNotificationsOfTheKit) {
  QStringList tracking;
  backend.notificationCenter().addObserver(kit::MenuNotification::didBeginTracking,
                                           [&](const kit::Notification&) { tracking << QStringLiteral("begin"); });
  backend.notificationCenter().addObserver(kit::MenuNotification::didEndTracking,
                                           [&](const kit::Notification&) { tracking << QStringLiteral("end"); });
  installer([] {}).install(*tile, overlay);
  server.mouse(kit::EventType::rightMouseDown, QPointF(50, 50));
  // Tracking has begun and ended, once each, by the time the mouse call returns.
  EXPECT_EQ(tracking, (QStringList{"begin", "end"}));
}

}  // namespace
