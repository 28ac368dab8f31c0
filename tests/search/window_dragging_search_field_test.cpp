// Moving the window by the empty part of the search field: which presses count, a press released
// in place activates the field, a drag moves the window (by the window manager where it can, else
// by following the pointer), and the field of the compact header comes with it on.

#include "kit/application.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_drag.h"
#include "kit/window_server_testing.h"
#include "search/auto_focus_search_field.h"
#include "search/window_dragging_search_field.h"

#include <gtest/gtest.h>

namespace {

class WindowDraggingSearchFieldTest : public ::testing::Test {
 protected:
  WindowDraggingSearchFieldTest() {
    // No window manager that moves windows, unless a test says otherwise.
    kit::WindowDrag::simulateSystemMove(false);
    window = kit::Window::create(QRectF(100, 100, 400, 100), kit::WindowStyle::titled);
    window->orderFront();
    window->makeKeyWindow();
    field->setFrame(QRectF(10, 10, 300, 30));
    field->onEmptyAreaClick = [this] { ++emptyClicks; };
    window->contentView()->addSubview(field);
  }
  ~WindowDraggingSearchFieldTest() override {
    kit::WindowDrag::simulateSystemMove(std::nullopt);
    window->close();
  }

  // A point of the field's own coordinates on screen.
  QPointF onScreen(double x) const { return window->convertPointToScreen(field->convertPointTo(QPointF(x, 15), nullptr)); }
  kit::TestWindowServer& server() { return backend.testWindowServer(); }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<WindowDraggingSearchField> field = std::make_shared<WindowDraggingSearchField>();
  int emptyClicks = 0;
};

TEST_F(WindowDraggingSearchFieldTest, OnlyAPlainSingleClickBesideTheTextDragsTheWindow) {
  struct Case {
    const char* name;
    const char* text;
    double afterEmptyStart;  // points right of where the empty area begins
    int clicks;
    kit::ModifierFlags flags;
    bool drags;
    bool expected;
  };
  const Case cases[] = {
      {"just past the gap", "Maps", 1, 1, 0, true, true},
      {"exactly at the gap's end", "Maps", 0, 1, 0, true, false},
      {"on the text", "Maps", -20, 1, 0, true, false},
      {"a double click", "Maps", 30, 2, 0, true, false},
      {"with Command", "Maps", 30, 1, kit::ModifierFlag::command, true, false},
      {"with Shift", "Maps", 30, 1, kit::ModifierFlag::shift, true, false},
      {"with Caps Lock only", "Maps", 30, 1, kit::ModifierFlag::capsLock, true, true},
      {"anywhere in an empty field", "", -100, 1, 0, true, true},
      {"with the behaviour off", "", 30, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    field->setText(QString::fromUtf8(c.text));
    field->setDragsWindowFromEmptyArea(c.drags);
    kit::Event press = kit::Event::mouse(kit::EventType::leftMouseDown,
                                         field->convertPointTo(QPointF(field->emptyAreaStart() + c.afterEmptyStart, 15), nullptr),
                                         c.flags, c.clicks);
    press.window = window.get();
    EXPECT_EQ(field->isEmptyAreaMouseDown(press), c.expected) << c.name;
  }
  field->setText(QStringLiteral("Maps"));
  field->setDragsWindowFromEmptyArea(true);
  kit::Event elsewhere = kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(300, 25));
  EXPECT_FALSE(field->isEmptyAreaMouseDown(elsewhere)) << "a press of another window";
}

TEST_F(WindowDraggingSearchFieldTest, APressReleasedInPlaceActivatesAndADragMovesTheWindow) {
  field->setText(QStringLiteral("Maps"));
  field->setDragsWindowFromEmptyArea(true);
  const QPointF start = onScreen(200);

  server().click(start, window.get());
  EXPECT_EQ(emptyClicks, 1);
  EXPECT_EQ(window->frame().topLeft(), QPointF(100, 100));

  // No window manager move here: the window follows the pointer itself.
  backend.virtualClock().advance(1);
  server().mouse(kit::EventType::leftMouseDown, start, window.get());
  server().mouse(kit::EventType::leftMouseDragged, start + QPointF(30, 12), window.get());
  server().mouse(kit::EventType::leftMouseDragged, start + QPointF(50, 20), window.get());
  server().mouse(kit::EventType::leftMouseUp, start + QPointF(50, 20), window.get());
  EXPECT_EQ(window->frame().topLeft(), QPointF(150, 120));
  EXPECT_EQ(emptyClicks, 1) << "a drag is no click";
  EXPECT_FALSE(kit::WindowDrag::isFollowingPointer(*window));

  // A press on the text never moves the window.
  backend.virtualClock().advance(1);
  const QPointF onText = onScreen(5);
  server().mouse(kit::EventType::leftMouseDown, onText, window.get());
  server().mouse(kit::EventType::leftMouseDragged, onText + QPointF(40, 0), window.get());
  server().mouse(kit::EventType::leftMouseUp, onText + QPointF(40, 0), window.get());
  EXPECT_EQ(window->frame().topLeft(), QPointF(150, 120));
  EXPECT_EQ(emptyClicks, 1);
}

TEST_F(WindowDraggingSearchFieldTest, TheWindowManagerTakesTheDragWhereItCan) {
  kit::WindowDrag::simulateSystemMove(true);
  field->setDragsWindowFromEmptyArea(true);
  const QPointF start = onScreen(100);
  server().mouse(kit::EventType::leftMouseDown, start, window.get());
  server().mouse(kit::EventType::leftMouseDragged, start + QPointF(20, 0), window.get());
  server().mouse(kit::EventType::leftMouseDragged, start + QPointF(40, 0), window.get());
  EXPECT_EQ(kit::WindowDrag::simulatedSystemMoves(), 1);
  EXPECT_EQ(window->frame().topLeft(), QPointF(100, 100)) << "the window manager moves it, not the program";
  // The press ends for the views without a release from the platform, and is no click.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(emptyClicks, 0);
}

TEST_F(WindowDraggingSearchFieldTest, TheSearchFieldActivatesWithTheCaretAtTheEndOnAnEmptyAreaClick) {
  field->removeFromSuperview();
  QString bound = QStringLiteral("Ma");
  bool editing = false;
  AutoFocusSearchField::Description d;
  d.text = [&bound] { return bound; };
  d.setText = [&bound](const QString& t) { bound = t; };
  d.setEditing = [&editing](bool e) { editing = e; };
  d.dragsWindowFromEmptyArea = true;
  auto search = AutoFocusSearchField::make(d);
  window->contentView()->addSubview(search);
  search->setFrame(QRectF(10, 10, 300, 30));
  search->update(d);
  backend.virtualClock().runUntilIdle();
  window->displayIfNeeded();
  window->makeFirstResponder(nullptr);
  ASSERT_TRUE(search->field().dragsWindowFromEmptyArea());

  const QPointF inField = search->field().convertPointTo(QPointF(250, 15), nullptr);
  server().click(window->convertPointToScreen(inField), window.get());
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(search->field().isFirstResponder());
  EXPECT_TRUE(search->isCaretVisible());
  EXPECT_EQ(search->field().selection(), std::make_pair(2, 0));
  EXPECT_TRUE(editing);

  // Turned off by the owner, the same click is an ordinary one.
  d.dragsWindowFromEmptyArea = false;
  search->update(d);
  EXPECT_FALSE(search->field().dragsWindowFromEmptyArea());
}

}  // namespace
