// The Force Touch pressure view on the test backend: pressure events pass its local monitor, it
// fires once per deep push of the tile under the pointer, keeps the input hub's Force Touch
// state, and stays out of hit testing and the first responder chain.

#include "kit/application.h"
#include "kit/event.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "window/pressure_touch_view.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Sends pressure and mouse events through the test window server to a 400 x 200 window and checks
// which tiles fire and what they leave in the shared ForceTouchState. Tiles made by tileAt() count
// their firings in fired, in order of creation. Besides that state, the views share a static latch
// that lets one deep push fire only once; it outlives every view, so the fixture resets it before
// and after each test. The force touch action must be set before a tile is added, because a view
// reads it on entering a window.
class PressureTouchViewTest : public ::testing::Test {
 protected:
  PressureTouchViewTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setForceTouchAction(ForceTouchAction::hideApp);
    PressureTrackingView::resetForceClickLatch();
    window = kit::Window::create(QRectF(0, 0, 400, 200));
    window->setContentView(std::make_shared<kit::View>(QRectF(0, 0, 400, 200)));
    window->orderFront();
  }
  ~PressureTouchViewTest() override {
    views.clear();
    window->close();
    PressureTrackingView::resetForceClickLatch();
  }

  // A view over a 100 x 100 tile at `x`, counting its firings in `fired[i]`.
  std::shared_ptr<PressureTrackingView> tileAt(double x) {
    // The callback keeps the index rather than a reference to the counter, since a later push_back
    // may move the vector's storage.
    const size_t i = fired.size();
    fired.push_back(0);
    auto view = std::make_shared<PressureTrackingView>([this, i] { ++fired[i]; }, *settings, &state);
    view->setFrame(QRectF(x, 0, 100, 100));
    window->contentView()->addSubview(view);
    views.push_back(view);
    return view;
  }
  void press(QPointF at, int stage) {
    // Stages 0 and 1 are sent with the same pressure of 0.5, so a test that tells them apart does
    // so by the stage alone.
    backend.testWindowServer().send(kit::Event::pressureEvent(at, stage == 2 ? 1.0f : 0.5f, stage), window.get());
  }
  double now() { return backend.virtualClock().mediaTime(); }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  ForceTouchState state;
  std::shared_ptr<kit::Window> window;
  std::vector<std::shared_ptr<PressureTrackingView>> views;
  std::vector<int> fired;
};

TEST_F(PressureTouchViewTest, OneDeepPushFiresOnceAndTheFallBackMarksTheEndingClick) {
  tileAt(0);
  // Stages of one press, and what has fired and is marked after each.
  struct Step {
    int stage;
    int fired;
    bool active;
    bool tapSuppressed;
  } steps[] = {{1, 0, false, false}, {2, 1, true, true}, {2, 1, true, true}, {2, 1, true, true},
               {1, 1, false, true},  {2, 2, true, true}, {0, 2, false, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "stage " << s.stage << " expecting " << s.fired);
    press(QPointF(50, 50), s.stage);
    EXPECT_EQ(fired[0], s.fired);
    EXPECT_EQ(state.isForceTouchIconPressActive, s.active);
    EXPECT_EQ(state.suppressIconTapAfterForceTouchUntil.has_value(), s.tapSuppressed);
  }
  // The test never advances the virtual clock, so now() is still the time of the presses and the
  // full lengths remain: 1.5 s for the icon tap and 0.2 s for the drop.
  EXPECT_DOUBLE_EQ(*state.suppressIconTapAfterForceTouchUntil, now() + 1.5);
  EXPECT_DOUBLE_EQ(*state.suppressMouseDragDropAfterForceTouchUntil, now() + 0.2);
}

TEST_F(PressureTouchViewTest, OnlyTheViewUnderThePointerReactsAndOneDeepPushFiresOneView) {
  tileAt(0);
  tileAt(100);
  // x = 150 lies in the second tile, which covers 100 to 200, so only the second counter moves.
  press(QPointF(150, 50), 2);
  EXPECT_EQ(fired, (std::vector<int>{0, 1}));
  press(QPointF(50, 50), 2);  // the same push slides onto the neighbour
  EXPECT_EQ(fired, (std::vector<int>{0, 1}));
  press(QPointF(300, 150), 1);  // outside every view: nothing clears
  EXPECT_TRUE(PressureTrackingView::forceClickLatch());
  // The first tile clears the latch although the second one fired: the view under the pointer when
  // the stage falls does it, whichever view set it. The next deep push can then fire the first
  // tile.
  press(QPointF(50, 50), 1);
  EXPECT_FALSE(PressureTrackingView::forceClickLatch());
  press(QPointF(50, 50), 2);
  EXPECT_EQ(fired, (std::vector<int>{1, 1}));
}

TEST_F(PressureTouchViewTest, AFreshClickClearsTheTapSuppressionUnlessADeepPressIsUnderWay) {
  tileAt(0);
  press(QPointF(50, 50), 2);
  backend.testWindowServer().send(kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(50, 50)), window.get());
  EXPECT_TRUE(state.suppressIconTapAfterForceTouchUntil.has_value()) << "the deep press is still on";
  // Ending the press leaves the suppression in place, so the click that follows is what clears it.
  // That click lands at x = 300, outside the tile, which shows that the view reacts to clicks
  // anywhere in the window.
  press(QPointF(50, 50), 0);
  backend.testWindowServer().send(kit::Event::mouse(kit::EventType::leftMouseDown, QPointF(300, 150)), window.get());
  EXPECT_FALSE(state.suppressIconTapAfterForceTouchUntil.has_value()) << "wherever the click lands";
}

TEST_F(PressureTouchViewTest, WithTheActionNoneThereIsNoMonitorUntilTheViewEntersAWindowAgain) {
  settings->setForceTouchAction(ForceTouchAction::none);
  // Counted before the tile exists, so the last check can show that removing the view gives its
  // monitor back to the application as well.
  const int monitors = kit::application().monitors().localCount();
  auto view = tileAt(0);
  EXPECT_FALSE(view->hasMonitor());
  press(QPointF(50, 50), 2);
  EXPECT_EQ(fired[0], 0);
  EXPECT_FALSE(state.isForceTouchIconPressActive);

  settings->setForceTouchAction(ForceTouchAction::deleteApp);
  EXPECT_FALSE(view->hasMonitor()) << "the setting is read when the view enters a window";
  // The fixture's views list still holds the view, so it survives the removal and can enter the
  // window a second time.
  view->removeFromSuperview();
  window->contentView()->addSubview(view);
  EXPECT_TRUE(view->hasMonitor());
  view->removeFromSuperview();
  EXPECT_FALSE(view->hasMonitor());
  EXPECT_EQ(kit::application().monitors().localCount(), monitors);
}

TEST_F(PressureTouchViewTest, TheViewIsNeverHitNorFirstResponder) {
  auto view = tileAt(0);
  // The point lies inside the tile's 100 x 100 frame, so the miss comes from the view declining
  // the hit and not from its position.
  EXPECT_NE(window->contentView()->hitTest(QPointF(50, 50)), view.get());
  EXPECT_FALSE(window->makeFirstResponder(view.get()));
}

}  // namespace
