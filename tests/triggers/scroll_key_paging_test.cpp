// The launcher window's wheel, trackpad and key paging: debounced wheel steps, Command-arrows
// wrapping at the ends, the pager route, Escape's order of steps and the drag-paging hold.

#include "triggers/global_event_manager.h"

#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

namespace EP = kit::EventPhase;

// The manager's hooks read and change the fields below, so assigning a field sets up the situation
// that the next event meets. Hooks that act add to steps in call order, and observed notifications
// add to posted.
class ScrollKeyPagingTest : public ::testing::Test {
 protected:
  ScrollKeyPagingTest() {
    GlobalEventHooks h;
    h.pageCount = [this] { return pageCount; };
    h.currentPage = [this] { return currentPage; };
    h.pageSwitchingStyle = [this] { return style; };
    h.openFolderId = [this] { return openFolder; };
    h.isRenaming = [this] { return renaming; };
    h.endRenaming = [this] { steps << "end rename"; renaming = false; };
    // The comma expression runs only while iconDrag is set: it notes the step and yields true,
    // which tells the manager that there was a drag to cancel.
    h.cancelIconDrag = [this] { return iconDrag && (steps << "cancel drag", true); };
    // The result says whether there was text to clear. It is false for an empty text, and Escape
    // then goes on to its later steps.
    h.clearSearchText = [this](kit::Window&) { return !searchText.isEmpty() && (searchText.clear(), true); };
    h.closeLauncherFromEscape = [this](kit::Window&) { steps << "close"; };
    h.exitDragDropMode = [this] { steps << "exit drag mode"; };
    // An empty result means the event was taken, so a scroll given to the pager does not come back
    // from the manager.
    h.pagerHandleScroll = [this](const kit::Event&, bool) -> std::optional<kit::Event> {
      steps << "pager";
      return std::nullopt;
    };
    manager = std::make_unique<GlobalEventManager>(std::move(h));
    // A notification with a value is listed as name, space and value, as in "MainPageSwitch 1";
    // one without a value is listed by its name alone.
    for (const QString& name : {QStringLiteral("MainPageSwitch"), QStringLiteral("ClearSearchText")}) {
      kit::notificationCenter().addObserver(name, [this](const kit::Notification& note) {
        posted << note.name + (note.object.isValid() ? " " + note.object.toString() : QString());
      });
    }
    window = kit::Window::create(QRectF(0, 0, 600, 400));
    window->setTitle(QStringLiteral("Tilefold"));
    window->makeKeyAndOrderFront();
  }

  std::optional<kit::Event> wheel(double dy) {
    const auto passed = manager->handleScroll(kit::Event::scroll(QPointF(10, 10), 0, dy, false), *window);
    backend.virtualClock().runUntilIdle();
    return passed;
  }
  // One whole gesture: a start and an end without movement around a single change that carries all
  // of dx. Queued work runs only after the end.
  void swipe(double dx) {
    for (auto [delta, phase] : {std::pair{0.0, EP::began}, {dx, EP::changed}, {0.0, EP::ended}}) {
      manager->handleScroll(kit::Event::scroll(QPointF(10, 10), delta, 0, true, phase), *window);
    }
    backend.virtualClock().runUntilIdle();
  }
  std::optional<kit::Event> key(quint16 code, kit::ModifierFlags flags = 0) {
    const auto passed = manager->handleKeyDown(kit::Event::key(kit::EventType::keyDown, code, flags), *window);
    backend.virtualClock().runUntilIdle();
    return passed;
  }

  // Declared first, so it exists before the constructor body creates the window and is destroyed
  // after the window and the manager.
  kit::TestBackend backend;
  std::unique_ptr<GlobalEventManager> manager;
  std::shared_ptr<kit::Window> window;
  int pageCount = 3;
  int currentPage = 0;
  PageSwitchingStyle style = PageSwitchingStyle::standard;
  std::optional<QUuid> openFolder;
  bool renaming = false;
  bool iconDrag = false;
  QString searchText;
  QStringList steps;
  QStringList posted;
};

// A step is taken at 0 s, held at 0.5 s and taken again at 0.9 s. The last comes only 0.4 s after
// the held one, so a held step must not restart the wait.
TEST_F(ScrollKeyPagingTest, AWheelStepTurnsOnePageAndTheDebounceHoldsTheNext) {
  EXPECT_FALSE(wheel(-1).has_value());
  EXPECT_EQ(posted, QStringList{"MainPageSwitch 1"});
  backend.virtualClock().advance(0.5);
  EXPECT_TRUE(wheel(-1).has_value());
  backend.virtualClock().advance(0.4);
  // Posting a switch does not change currentPage, so it is set by hand; the positive step then
  // leads from page 1 back to 0.
  currentPage = 1;
  EXPECT_FALSE(wheel(2).has_value());
  EXPECT_EQ(posted, (QStringList{"MainPageSwitch 1", "MainPageSwitch 0"}));
}

TEST_F(ScrollKeyPagingTest, CommandArrowsWrapAroundAtTheEnds) {
  struct Case {
    int page;
    quint16 code;
    const char* expected;
  };
  for (const Case c : {Case{2, kit::KeyCode::rightArrow, "MainPageSwitch 0"},
                       Case{0, kit::KeyCode::leftArrow, "MainPageSwitch 2"},
                       Case{1, kit::KeyCode::rightArrow, "MainPageSwitch 2"}}) {
    posted.clear();
    currentPage = c.page;
    EXPECT_FALSE(key(c.code, kit::ModifierFlag::command).has_value());
    EXPECT_EQ(posted, QStringList{c.expected}) << c.page;
  }
}

TEST_F(ScrollKeyPagingTest, OnePageNeverSwitches) {
  pageCount = 1;
  wheel(-1);
  key(kit::KeyCode::rightArrow, kit::ModifierFlag::command);
  swipe(-200);
  EXPECT_TRUE(posted.isEmpty());
}

TEST_F(ScrollKeyPagingTest, LaunchpadStyleHandsScrollsToThePagerUnlessAnIconIsDragged) {
  style = PageSwitchingStyle::launchpad;
  EXPECT_FALSE(wheel(-1).has_value());
  EXPECT_EQ(steps, QStringList{"pager"});
  EXPECT_TRUE(posted.isEmpty());
  // The same wheel step now takes the manager's own route. The clock is not advanced in between,
  // so the step given to the pager must not have started the debounce.
  manager->isIconDragSessionActive = true;
  wheel(-1);
  EXPECT_EQ(posted, QStringList{"MainPageSwitch 1"});
}

TEST_F(ScrollKeyPagingTest, ATrackpadSwipePagesOncePastAThirtiethOfTheWindow) {
  swipe(-29);
  EXPECT_TRUE(posted.isEmpty());
  // In this window 29 points are too few and 31 are enough. The single change still gives exactly
  // one switch.
  swipe(-31);
  EXPECT_EQ(posted, QStringList{"MainPageSwitch 1"});
}

// The first three cases leave the conditions of later steps true as well, which shows that the
// earlier step wins. Only drag mode takes two steps in one press, and it ends the rename before it
// leaves the mode. With a folder open the key is passed on instead of taken.
TEST_F(ScrollKeyPagingTest, EscapeTakesOneStepBackInOrder) {
  struct Case {
    const char* name;
    bool dragMode, rename, drag;
    QString text;
    std::optional<QUuid> folder;
    bool passes;
    QStringList steps, posted;
  };
  const QUuid folder = QUuid::createUuid();
  for (const Case& c : {
           Case{"drag mode", true, true, true, "a", {}, false, {"end rename", "exit drag mode"}, {}},
           Case{"rename", false, true, true, "a", {}, false, {"end rename"}, {}},
           Case{"icon drag before text", false, false, true, "a", {}, false, {"cancel drag"}, {}},
           Case{"search text", false, false, false, "a", {}, false, {}, {"ClearSearchText"}},
           Case{"full-screen folder", false, false, false, "", folder, true, {}, {}},
           Case{"close", false, false, false, "", {}, false, {"close"}, {}},
       }) {
    steps.clear();
    posted.clear();
    // The hooks reset renaming and empty searchText when they run, so every case sets the whole
    // situation again.
    manager->isDragDropModeActive = c.dragMode;
    renaming = c.rename;
    iconDrag = c.drag;
    searchText = c.text;
    openFolder = c.folder;
    EXPECT_EQ(key(kit::KeyCode::escape).has_value(), c.passes) << c.name;
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(posted, c.posted) << c.name;
  }
}

TEST_F(ScrollKeyPagingTest, NothingPagesWhileADragPagingRuns) {
  manager->isDragPagingActive = true;
  EXPECT_TRUE(wheel(-1).has_value());
  swipe(-200);
  EXPECT_TRUE(posted.isEmpty());
}

TEST_F(ScrollKeyPagingTest, TheMonitorsTakeOnlyTheLauncherWindowsEvents) {
  manager->initializeMonitors();
  auto event = kit::Event::key(kit::EventType::keyDown, kit::KeyCode::rightArrow, kit::ModifierFlag::command);
  // The event goes straight to the monitors, so its window has to be filled in by hand for the
  // manager to recognise it.
  event.window = window.get();
  EXPECT_FALSE(backend.application().monitors().runLocal(event).has_value());
  window->setTitle(QStringLiteral("Settings"));
  EXPECT_TRUE(backend.application().monitors().runLocal(event).has_value());
  manager->cleanUpMonitors();
  // With the launcher's title back, only the removal of the monitors can explain why the event
  // passes.
  window->setTitle(QStringLiteral("Tilefold"));
  EXPECT_TRUE(backend.application().monitors().runLocal(event).has_value());
}

}  // namespace
