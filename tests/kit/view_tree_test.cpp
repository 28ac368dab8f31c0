// Views: the tree and its layers, hit testing, coordinates, tracking areas, first responder and
// the text field's undo.

#include "kit/application.h"
#include "kit/scroll_view.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QStringList>
#include <map>
#include <gtest/gtest.h>

namespace {

using kit::View;

// Builds small view trees, puts them in a window where a test needs one, and drives them either
// directly or through a simulated window server. Mouse moves and keys enter at the server and
// reach the views through the window, while layout and drawing wait until a test calls
// displayIfNeeded. Results are read back from the views, their layers, or logs that the test views
// keep. The views are held by shared pointers in the test body, so they stay valid after leaving
// their superview.
std::shared_ptr<View> makeView(const QRectF& frame) { return std::make_shared<View>(frame); }

// Takes up space in the tree without ever being hit. Returning null from the override also rules
// out its subviews, so the search goes on to whatever lies behind it.
class PassThroughView : public View {
 public:
  using View::View;
  View* hitTest(QPointF) override { return nullptr; }
};

class HoverView : public View {
 public:
  using View::View;
  // Entries carry the area's tag, because one view can own several tracking areas and the order in
  // which they report is what gets compared.
  QStringList log;
  void mouseEntered(const kit::Event&, const kit::TrackingArea& area) override { log << QStringLiteral("in %1").arg(area.tag); }
  void mouseExited(const kit::Event&, const kit::TrackingArea& area) override { log << QStringLiteral("out %1").arg(area.tag); }
};

class ViewTreeTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  // Bound from backend, so it has to stay declared after it: members are initialised in
  // declaration order.
  kit::TestWindowServer& server = backend.testWindowServer();
};

TEST_F(ViewTreeTest, HitTestFindsTheFrontmostDeepestVisibleView) {
  auto root = makeView(QRectF(0, 0, 300, 300));
  auto back = makeView(QRectF(10, 10, 100, 100));
  auto front = makeView(QRectF(50, 50, 100, 100));
  auto inner = makeView(QRectF(10, 10, 20, 20));  // at (60, 60) in root
  auto hidden = makeView(QRectF(200, 200, 50, 50));
  auto glass = std::make_shared<PassThroughView>(QRectF(0, 200, 100, 100));
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(inner);
  root->addSubview(hidden);
  hidden->setHidden(true);
  root->addSubview(glass);

  struct Case {
    QPointF point;
    View* expected;
  };
  // Two points fall where back and front overlap. (70, 70) is (20, 20) inside front, which inner
  // covers from 10 to 30, so the deepest view wins. (55, 55) is only (5, 5) inside front and
  // misses inner, leaving front, which was added after back. (220, 220) lies in the hidden view
  // and (20, 250) in the pass-through one, so both fall to root. (400, 10) is outside root and
  // hits nothing.
  const Case cases[] = {
      {{20, 20}, back.get()},      {{70, 70}, inner.get()},  {{55, 55}, front.get()}, {{120, 120}, front.get()},
      {{220, 220}, root.get()},    {{20, 250}, root.get()},  {{400, 10}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(root->hitTest(c.point), c.expected) << c.point.x() << "," << c.point.y();
}

TEST_F(ViewTreeTest, LayersFollowTheSubviewsAndTheirOrder) {
  auto root = makeView(QRectF(0, 0, 300, 300));
  auto a = makeView(QRectF(0, 0, 10, 10));
  auto b = makeView(QRectF(0, 0, 10, 10));
  auto c = makeView(QRectF(0, 0, 10, 10));
  auto own = kit::Layer::create();
  root->layer()->addSublayer(own);  // a layer of the view's own, below later subviews
  root->addSubview(a);
  root->addSubview(c);
  // The index counts subviews, not layers. With the extra layer at sublayer 0, subview index 1
  // becomes sublayer 2, between the layers of a and c.
  root->insertSubview(b, 1);

  const auto& sub = root->layer()->sublayers();
  ASSERT_EQ(sub.size(), 4u);
  EXPECT_EQ(sub[1], a->layer());
  EXPECT_EQ(sub[2], b->layer());
  EXPECT_EQ(sub[3], c->layer());
  EXPECT_EQ(View::owning(b->layer().get()), b.get());

  // Removal has to undo both halves of the link: the layer loses its superlayer and the parent's
  // subview list shrinks to b and c.
  a->removeFromSuperview();
  EXPECT_EQ(a->layer()->superlayer(), nullptr);
  EXPECT_EQ(root->subviews().size(), 2u);
  b->setFrame(QRectF(5, 6, 20, 30));
  EXPECT_EQ(b->layer()->frame(), QRectF(5, 6, 20, 30));
}

TEST_F(ViewTreeTest, AFloatingViewStaysAboveSiblingsAddedOrMovedLater) {
  auto root = makeView(QRectF(0, 0, 300, 300));
  auto a = makeView(QRectF(0, 0, 10, 10));
  auto overlay = makeView(QRectF(0, 0, 300, 300));
  overlay->setFloatsAboveSiblings(true);
  auto b = makeView(QRectF(0, 0, 10, 10));
  root->addSubview(a);
  root->addSubview(overlay);
  root->addSubview(b);
  // Adding a view that is already a child moves it instead of duplicating it. The order goes from
  // a, b, overlay to b, a, overlay, which is why a is found at index 1 below.
  root->addSubview(a);  // moved to the front
  // An index past the end is clamped, and even then the new view lands below the floating one,
  // giving b, a, the new view, overlay.
  root->insertSubview(makeView(QRectF()), 99);
  ASSERT_EQ(root->subviews().size(), 4u);
  EXPECT_EQ(root->subviews().back(), overlay);
  EXPECT_EQ(root->layer()->sublayers().back(), overlay->layer()) << "its layer is drawn last";
  EXPECT_EQ(root->subviews()[1], a);
}

TEST_F(ViewTreeTest, ConvertsPointsBetweenViewsAndTheWindow) {
  auto window = kit::Window::create(QRectF(100, 50, 400, 400));
  auto outer = makeView(QRectF(10, 20, 200, 200));
  auto inner = makeView(QRectF(5, 5, 50, 50));
  window->contentView()->addSubview(outer);
  outer->addSubview(inner);
  EXPECT_EQ(inner->window(), window.get());
  // A null view stands for window coordinates. Each frame origin on the way up is added: 1 + 5 +
  // 10 = 16 across and 1 + 5 + 20 = 26 down.
  EXPECT_EQ(inner->convertPointTo(QPointF(1, 1), nullptr), QPointF(16, 26));
  EXPECT_EQ(inner->convertPointFrom(QPointF(16, 26), nullptr), QPointF(1, 1));
  EXPECT_EQ(outer->convertPointFrom(QPointF(0, 0), inner.get()), QPointF(5, 5));
  // The window's own origin comes on top: 16 + 100 = 116 and 26 + 50 = 76.
  EXPECT_EQ(window->convertPointToScreen(QPointF(16, 26)), QPointF(116, 76));
}

TEST_F(ViewTreeTest, WindowHooksRunWhenASubtreeEntersAndLeaves) {
  struct Hooked : View {
    // Points at a list declared before the window and the views, which therefore outlives them
    // should a hook still run while they are destroyed.
    QStringList* log;
    explicit Hooked(QStringList* l) : log(l) {}
    void viewWillMoveToWindow(kit::Window* w) override { *log << (w ? "will enter" : "will leave"); }
    // By the time this hook runs, window() must already give the new state, whereas the hook
    // before the move is told the coming window as its argument, null when leaving.
    void viewDidMoveToWindow() override { *log << (window() ? "entered" : "left"); }
  };
  QStringList log;
  auto window = kit::Window::create(QRectF(0, 0, 200, 200));
  auto parent = makeView(QRectF(0, 0, 100, 100));
  // Joining a parent that is in no window runs no hook. Later the parent alone is added and
  // removed, and the hooks must still reach this child.
  parent->addSubview(std::make_shared<Hooked>(&log));
  EXPECT_TRUE(log.isEmpty());
  window->contentView()->addSubview(parent);
  parent->removeFromSuperview();
  EXPECT_EQ(log, (QStringList{"will enter", "entered", "will leave", "left"}));
}

TEST_F(ViewTreeTest, TrackingAreasReportEnteringAndLeaving) {
  auto window = kit::Window::create(QRectF(0, 0, 400, 400));
  auto hover = std::make_shared<HoverView>(QRectF(100, 100, 100, 100));
  window->contentView()->addSubview(hover);
  kit::TrackingArea whole;
  whole.tag = 1;
  kit::TrackingArea corner;
  corner.options = kit::TrackingArea::mouseEnteredAndExited | kit::TrackingArea::activeAlways;
  corner.rect = QRectF(0, 0, 20, 20);
  corner.tag = 2;
  hover->addTrackingArea(whole);
  hover->addTrackingArea(corner);
  window->orderFront();

  // The view covers 100 to 200 on both axes. (50, 50) is outside, (150, 150) enters the whole-view
  // area, (110, 110) is (10, 10) in the view and so also enters the 20 by 20 corner, (160, 160)
  // leaves just the corner, and (300, 300) leaves the view.
  for (QPointF p : {QPointF(50, 50), QPointF(150, 150), QPointF(110, 110), QPointF(160, 160), QPointF(300, 300)}) {
    server.mouse(kit::EventType::mouseMoved, p);
  }
  EXPECT_EQ(hover->log, (QStringList{"in 1", "in 2", "out 2", "out 1"}));
}

TEST_F(ViewTreeTest, FirstResponderRefusesViewsThatDoNotAcceptAndLeavesWithTheView) {
  auto window = kit::Window::create(QRectF(0, 0, 400, 400));
  auto plain = makeView(QRectF(0, 0, 10, 10));
  auto field = std::make_shared<kit::TextField>();
  window->contentView()->addSubview(plain);
  window->contentView()->addSubview(field);

  EXPECT_FALSE(window->makeFirstResponder(plain.get()));
  EXPECT_TRUE(window->makeFirstResponder(field.get()));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_NE(window->firstResponder()->undoManager(), nullptr);
  // The window must let go of a first responder that leaves it, or later keys would go to a view
  // outside the window.
  field->removeFromSuperview();
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(ViewTreeTest, TextFieldEditsFromKeysAndUndoesTypingAsOneStep) {
  auto window = kit::Window::create(QRectF(0, 0, 400, 400));
  auto field = std::make_shared<kit::TextField>();
  QStringList changes;
  int submits = 0;
  field->onTextChanged = [&](const QString& t) { changes << t; };
  field->onSubmit = [&] { ++submits; };
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();
  window->makeFirstResponder(field.get());

  for (quint16 k : {kit::KeyCode::s, kit::KeyCode::a, kit::KeyCode::f}) server.typeKey(k);
  // Removes the f, and counts as an undo step apart from the typing before it. The return key that
  // follows changes no text, so it adds a submit but no entry to the changes.
  server.typeKey(kit::KeyCode::deleteKey);
  server.typeKey(kit::KeyCode::returnKey);
  EXPECT_EQ(field->text(), "sa");
  EXPECT_EQ(changes, (QStringList{"s", "sa", "saf", "sa"}));
  EXPECT_EQ(submits, 1);

  kit::UndoManager* undo = window->firstResponder()->undoManager();
  ASSERT_TRUE(undo->canUndo());
  undo->undo();  // the deletion
  EXPECT_EQ(field->text(), "saf");
  undo->undo();  // the typing run
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(undo->canUndo());
  // Redo brings back the whole typing run at once, not a single letter.
  undo->redo();
  EXPECT_EQ(field->text(), "saf");
}

TEST_F(ViewTreeTest, LayoutRunsAfterResizeAndDrawingFillsTheLayersContents) {
  struct Drawn : View {
    int layouts = 0;
    void layout() override { ++layouts; }
    void draw(QPainter& p) override { p.fillRect(bounds(), Qt::red); }
  };
  auto window = kit::Window::create(QRectF(0, 0, 400, 400));
  auto view = std::make_shared<Drawn>();
  view->setFrame(QRectF(0, 0, 40, 20));
  window->contentView()->addSubview(view);
  view->setNeedsDisplay();
  window->displayIfNeeded();
  EXPECT_EQ(view->layouts, 1);
  // Nothing changed since the last pass, so a second call must not lay out again. Only the new
  // width below makes the count go to 2.
  window->displayIfNeeded();
  EXPECT_EQ(view->layouts, 1);
  view->setFrame(QRectF(0, 0, 50, 20));
  window->displayIfNeeded();
  EXPECT_EQ(view->layouts, 2);

  const QImage& contents = view->layer()->contents();
  EXPECT_EQ(contents.size(), QSize(100, 40));  // the simulated screen's backing scale is 2
  EXPECT_EQ(contents.pixelColor(50, 20), QColor(Qt::red));
}

// A long scrolled document draws what its clip shows and half a clip beyond, and the rest when
// scrolled near; while the document moves in an animation, everything it passes draws.
TEST_F(ViewTreeTest, ViewsFarBeyondAClipDrawWhenScrolledNear) {
  struct Row : View {
    using View::View;
    void draw(QPainter& p) override { p.fillRect(bounds(), Qt::blue); }
  };
  auto window = kit::Window::create(QRectF(0, 0, 300, 200));
  auto scroll = std::make_shared<kit::ScrollView>(kit::ScrollView::Axis::vertical);
  scroll->setFrame(QRectF(0, 0, 300, 200));
  auto document = std::make_shared<View>();
  std::map<int, std::shared_ptr<Row>> rows;
  // The clip is 200 high, so at the top drawing reaches down to 200 + 100 = 300. The row at 250 is
  // inside that reach and the one at 320 just outside.
  for (int y : {0, 250, 320, 1500, 3000}) {
    rows[y] = std::make_shared<Row>(QRectF(0, y, 300, 40));
    rows[y]->setNeedsDisplay();
    document->addSubview(rows[y]);
  }
  scroll->setDocumentView(document);
  scroll->setDocumentHeight(3200);
  window->contentView()->addSubview(scroll);
  window->displayIfNeeded();
  // A null contents image means the row was never drawn. Call this only with the keys listed
  // above, since the map's index operator would insert an empty pointer for another one.
  auto drawn = [&](int y) { return !rows[y]->layer()->contents().isNull(); };
  EXPECT_TRUE(drawn(0));
  EXPECT_TRUE(drawn(250)) << "within half a clip below";
  EXPECT_FALSE(drawn(320));
  EXPECT_FALSE(drawn(3000));

  // The clip now shows 2900 to 3100, and with the margin 2800 to 3200. The jump is not animated,
  // so the row at 1500 is skipped over and stays undrawn.
  scroll->scrollToY(2900);
  window->displayIfNeeded();
  EXPECT_TRUE(drawn(3000));
  EXPECT_FALSE(drawn(1500));

  scroll->scrollToY(0, true, 0.25);
  // The clock is not advanced, so the rows between 2900 and 0 must be drawn as soon as the
  // animation is set up, not when they come into sight.
  window->displayIfNeeded();
  EXPECT_TRUE(drawn(1500)) << "passed on the way up";
  EXPECT_TRUE(drawn(320));
}

}  // namespace
