// The press of a self-drawn control: held from press to release, highlighted while the pointer is
// in the active area, a click only for a release there, and a redraw whenever the look changes.

#include "kit/event.h"
#include "kit/press_tracking.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"

#include <QString>
#include <vector>
#include <gtest/gtest.h>

namespace {

// A 100 x 40 control at (10, 10) of its window, counting its redraws.
class Control : public kit::View {
 public:
  // The look and the optional area go straight to the press tracker. The view base is built before
  // it, so the tracker can be given a reference to this view.
  explicit Control(kit::PressTracking::Look look = kit::PressTracking::Look::redrawn,
                   std::function<QRectF()> area = {})
      : kit::View(QRectF(10, 10, 100, 40)), press(*this, look, std::move(area)) {}
  void draw(QPainter&) override { ++draws; }
  // Displays whatever is pending and returns how many draws that caused. The call also uses up the
  // pending redraw, so it doubles as a reset before a step is measured.
  int redrawsSince() {
    const int before = draws;
    displayIfNeeded();
    return draws - before;
  }

  kit::PressTracking press;
  int draws = 0;
};

kit::Event at(kit::EventType type, QPointF inWindow) { return kit::Event::mouse(type, inWindow); }

// In window coordinates the control spans 10 to 110 across and 10 to 50 down. The first point is
// inside it, the second is to its right but still within the 300 wide window.
constexpr QPointF kInside(50, 30);
constexpr QPointF kOutside(200, 30);

// One step of a gesture: what the pointer does where, and what follows.
struct Step {
  char what;  // 'p' press, 'd' drag, 'r' release, 'c' cancel
  QPointF where;
  bool highlighted;
  // Whether the step caused at least one redraw; the number of draws is not checked.
  bool redrawn;
  bool click = false;  // for a release: whether it was a click
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

class PressTrackingTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(0, 0, 300, 200));

  // Calls the tracker directly instead of sending events through the window, so only the tracker's
  // own rules are tested. After each step it checks the highlight, the redraw and the click, and
  // each case has to end with the press over.
  void run(Control& control, const Case& c) {
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(QStringLiteral("%1, step %2").arg(QString::fromLatin1(c.name)).arg(i).toStdString());
      // Stays false for steps other than a release, so an expected click can only be met by one.
      bool click = false;
      switch (step.what) {
        case 'p': control.press.press(at(kit::EventType::leftMouseDown, step.where)); break;
        case 'd': control.press.drag(at(kit::EventType::leftMouseDragged, step.where)); break;
        case 'r': click = control.press.release(at(kit::EventType::leftMouseUp, step.where)); break;
        case 'c': control.press.cancel(); break;
      }
      EXPECT_EQ(control.press.isHighlighted(), step.highlighted);
      EXPECT_EQ(control.redrawsSince() > 0, step.redrawn);
      EXPECT_EQ(click, step.click);
    }
    EXPECT_FALSE(control.press.isPressed());
  }
};

TEST_F(PressTrackingTest, ClicksOnlyForAReleaseInsideAndRedrawsWhenTheLookChanges) {
  // A redraw follows from being pressed as well as from the highlight. Pressing outside redraws
  // without highlighting, and releasing outside redraws although the highlight was already gone.
  // Moving on outside, or within the area, changes neither and redraws nothing. After a cancel, or
  // without any press, a release inside is no click.
  const Case cases[] = {
      {"press and release inside", {{'p', kInside, true, true}, {'r', kInside, false, true, true}}},
      {"dragged out and released outside",
       {{'p', kInside, true, true}, {'d', kOutside, false, true}, {'r', kOutside, false, true, false}}},
      {"dragged out and back in",
       {{'p', kInside, true, true},
        {'d', kOutside, false, true},
        {'d', kOutside + QPointF(5, 0), false, false},
        {'d', kInside, true, true},
        {'r', kInside, false, true, true}}},
      {"moves inside redraw nothing",
       {{'p', kInside, true, true}, {'d', kInside + QPointF(8, 2), true, false}, {'r', kInside, false, true, true}}},
      {"pressed outside, released inside",
       {{'p', kOutside, false, true}, {'d', kInside, true, true}, {'r', kInside, false, true, true}}},
      {"release without a press", {{'d', kInside, false, false}, {'r', kInside, false, false, false}}},
      {"cancelled, then released inside",
       {{'p', kInside, true, true}, {'c', kInside, false, true}, {'r', kInside, false, false, false}}},
  };
  for (const Case& c : cases) {
    auto control = std::make_shared<Control>();
    window->contentView()->addSubview(control);
    // Uses up the first display of the newly added control, which would otherwise count as a
    // redraw of the first step.
    control->redrawsSince();
    run(*control, c);
    control->removeFromSuperview();
  }
}

TEST_F(PressTrackingTest, TheActiveAreaDecidesTheClick) {
  // Only the leftmost 20 points take the click.
  auto control = std::make_shared<Control>(kit::PressTracking::Look::redrawn, [] { return QRectF(0, 0, 20, 40); });
  window->contentView()->addSubview(control);
  control->redrawsSince();
  // The area is in the control's own coordinates, whose left edge is at 10 in the window. A press
  // at x 15 is at 5 and inside the 20 wide area, while a release at 50 is at 40 and outside it,
  // though still on the control.
  run(*control, {"released in the control, outside the area",
                 {{'p', QPointF(15, 30), true, true}, {'r', kInside, false, true, false}}});
  // The same control is used again, which works because the release before it ended that press.
  // Here x 25 becomes 15, inside the area, so the release is a click.
  run(*control,
      {"released in the area", {{'p', QPointF(15, 30), true, true}, {'r', QPointF(25, 20), false, true, true}}});
}

TEST_F(PressTrackingTest, AControlWhoseLookIgnoresThePressIsNotRedrawn) {
  auto control = std::make_shared<Control>(kit::PressTracking::Look::unchanged);
  window->contentView()->addSubview(control);
  control->redrawsSince();
  // The highlight is still tracked and the click still reported; only the redraws are left out.
  run(*control, {"press, drag out and in, release",
                 {{'p', kInside, true, false},
                  {'d', kOutside, false, false},
                  {'d', kInside, true, false},
                  {'r', kInside, false, false, true}}});
}

}  // namespace
