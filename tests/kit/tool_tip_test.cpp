// Help tags: a view's tool tip shows after the pointer rests on it for the hover delay, near the
// pointer, and goes on leaving, pressing, typing, scrolling, losing key status or losing the view.

#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/tool_tip_tracker.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QApplication>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

#include "support/qt_backend_fixture.h"

namespace {

using kit::EventType;
using kit::ToolTipTracker;

// Clicks pass through it, as through a text or a symbol.
class PassThroughView : public kit::View {
 public:
  using View::View;
  kit::View* hitTest(QPointF) override { return nullptr; }
};

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override { build(); }
  // A key window at (100, 100) holding the row, and in it the button.
  void build() {
    if (window) window->close();
    window = kit::Window::create(QRectF(100, 100, 400, 300));
    window->contentView()->setFrame(QRectF(0, 0, 400, 300));
    row = std::make_shared<kit::View>(QRectF(20, 20, 300, 40));
    button = std::make_shared<PassThroughView>(QRectF(250, 10, 20, 20));  // (270, 30) in the window
    row->addSubview(button);
    window->contentView()->addSubview(row);
    row->setToolTip(QStringLiteral("Row help"));
    button->setToolTip(QStringLiteral("Remove"));
    window->makeKeyAndOrderFront();
  }
  // A point in window coordinates, moved to on screen.
  void moveTo(QPointF point) { server.mouse(EventType::mouseMoved, point + QPointF(100, 100)); }
  QString visible() const { return server.visibleToolTip() ? server.visibleToolTip()->text : QString(); }
  void rest(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::View> row;
  std::shared_ptr<kit::View> button;
};

TEST_F(ToolTipTest, ShowsTheDeepestViewsTagNearThePointerAfterTheHoverDelay) {
  moveTo(QPointF(40, 30));
  rest(ToolTipTracker::hoverDelay - 0.05);
  EXPECT_EQ(visible(), QString());
  rest(0.05);
  ASSERT_EQ(visible(), QStringLiteral("Row help"));
  EXPECT_EQ(server.visibleToolTip()->screenLocation, QPointF(140, 130));
  EXPECT_EQ(server.visibleToolTip()->area, QRectF(20, 20, 300, 40));
  EXPECT_EQ(window->toolTips().shownView(), row.get());

  // Onto the button inside the row (it lets clicks through): the row's tag goes, the button's waits.
  moveTo(QPointF(275, 35));
  EXPECT_EQ(visible(), QString());
  rest(ToolTipTracker::hoverDelay);
  EXPECT_EQ(visible(), QStringLiteral("Remove"));
  EXPECT_EQ(server.shownToolTips().size(), 2);
}

TEST_F(ToolTipTest, TheDelayCountsFromTheLastMove) {
  moveTo(QPointF(40, 30));
  rest(0.5);
  moveTo(QPointF(60, 30));
  rest(0.5);
  EXPECT_EQ(visible(), QString());
  rest(0.2);
  EXPECT_EQ(visible(), QStringLiteral("Row help"));
  // Moving on the same view keeps the tag.
  moveTo(QPointF(80, 35));
  EXPECT_EQ(visible(), QStringLiteral("Row help"));
}

TEST_F(ToolTipTest, EachWayOfEndingHidesTheTag) {
  struct Case {
    const char* name;
    std::function<void()> end;
    bool comesBackOnMove;  // a further move on the same view shows it again after the delay
  };
  const Case cases[] = {
      {"pointer leaves the view", [this] { moveTo(QPointF(10, 200)); }, true},
      {"pointer leaves the window", [this] { window->platformPointerLeft(); }, true},
      {"press", [this] { server.mouse(EventType::leftMouseDown, QPointF(140, 130)); }, false},
      {"key", [this] { server.key(EventType::keyDown, 0); }, false},
      {"scroll", [this] { server.scroll(QPointF(140, 130), 0, 5, true); }, false},
      {"window resigns key", [] { kit::application().setKeyWindow(nullptr); }, true},
      {"window ordered out", [this] { window->orderOut(); }, false},
      {"view removed", [this] { row->removeFromSuperview(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    moveTo(QPointF(40, 30));
    rest(ToolTipTracker::hoverDelay);
    ASSERT_EQ(visible(), QStringLiteral("Row help"));
    c.end();
    EXPECT_EQ(visible(), QString());
    EXPECT_EQ(window->toolTips().shownView(), nullptr);
    server.mouse(EventType::leftMouseUp, QPointF(140, 130));
    if (window->isVisible() && row->window()) {
      moveTo(QPointF(45, 30));
      rest(ToolTipTracker::hoverDelay);
      EXPECT_EQ(visible(), c.comesBackOnMove ? QStringLiteral("Row help") : QString());
    }
  }
}

TEST_F(ToolTipTest, AfterAPressTheTagWaitsForThePointerToLeaveTheView) {
  moveTo(QPointF(40, 30));
  server.mouse(EventType::leftMouseDown, QPointF(140, 130));
  server.mouse(EventType::leftMouseUp, QPointF(140, 130));
  moveTo(QPointF(50, 30));
  rest(2);
  EXPECT_EQ(visible(), QString());
  moveTo(QPointF(10, 200));
  moveTo(QPointF(50, 30));
  rest(ToolTipTracker::hoverDelay);
  EXPECT_EQ(visible(), QStringLiteral("Row help"));
}

// A view over the button without a tag of its own: one that lets clicks through (a drop zone
// waiting for a drag) leaves the button's tag to show; one that takes the click hides it.
TEST_F(ToolTipTest, AViewOnTopHidesTheTagsBeneathOnlyWhenItTakesTheClick) {
  const struct {
    const char* name;
    bool passesClicks;
    const char* shown;
  } cases[] = {{"lets clicks through", true, "Remove"}, {"takes the click", false, "Row help"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    const QRectF cover(0, 0, 300, 40);  // the whole row
    const kit::ViewPtr overlay =
        c.passesClicks ? kit::ViewPtr(std::make_shared<PassThroughView>(cover)) : std::make_shared<kit::View>(cover);
    row->addSubview(overlay);
    moveTo(QPointF(275, 35));
    rest(ToolTipTracker::hoverDelay);
    EXPECT_EQ(visible(), QString::fromLatin1(c.shown));
  }
}

TEST_F(ToolTipTest, HiddenViewsAndViewsWithoutTextShowNothing) {
  row->setHidden(true);
  moveTo(QPointF(40, 30));
  rest(2);
  EXPECT_EQ(visible(), QString());
  row->setHidden(false);
  row->setToolTip(QString());
  moveTo(QPointF(45, 30));
  rest(2);
  EXPECT_EQ(visible(), QString());
  EXPECT_TRUE(server.shownToolTips().isEmpty());
}

TEST(QtToolTipTest, TheDesktopShowsAndHidesTheTag) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(40, 40, 300, 200));
  window->setTitle(QStringLiteral("Help tags"));
  window->makeKeyAndOrderFront();
  kit::application().windowServer().showToolTip(QStringLiteral("Remove"), QPointF(80, 80), QRectF(0, 0, 100, 40),
                                                *window);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Remove"));
  kit::application().windowServer().hideToolTip();
  // The desktop's tag fades away on its own timer.
  EXPECT_TRUE(QtBackendScope::waitFor([] { return !QToolTip::isVisible(); }));
  window->close();
}

}  // namespace
