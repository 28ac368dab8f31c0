// The spring drag's copy in a window of its own, which the copy thread moves itself, on the test
// backend (its window server reports each move back to the main queue, as an X server does).

#include "dragdrop/spring_drag_copy_model.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_drag_copy_view.h"
#include "kit/application.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_mover.h"

#include <gtest/gtest.h>

namespace {

// Drives the drag's copy through install, follow or glide, and remove, and checks which host was
// chosen, the mover's position and the frame of the copy's window. A position is the copy's
// top-left counted from the mover's origin: with a 420-point canvas, a centre of (400, 300) in a
// window at (300, 200) gives (490, 290). The position changes first and the window's frame follows
// once the move is reported, so frames are compared after runUntilIdle() or a wait. The fixture
// simulates two screens side by side and switches off-thread window moves on; the last test works
// on the Qt backend instead.
class SpringCopyWindowHostTest : public ::testing::Test {
 protected:
  SpringCopyWindowHostTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1920, 1080), QRectF(0, 30, 1920, 1050), 1.0,
                                                           1, 60.0, QStringLiteral("main")},
                                           kit::ScreenInfo{QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024),
                                                           1.0, 2, 60.0, QStringLiteral("side")}});
    kit::WindowMover::simulateAvailability(true);
    window->setLevel(kit::WindowLevel::floating);
    window->orderFront();
  }
  // The availability switch is static and would outlast the fixture, so the simulated answer is
  // withdrawn here before another test asks.
  ~SpringCopyWindowHostTest() override { kit::WindowMover::simulateAvailability(std::nullopt); }
  // One frame is a sixtieth of a second, the period of both simulated 60 Hz screens.
  void frames(int n) { backend.virtualClock().advance(n / 60.0); }
  kit::Window* copyWindow() { return overlay.windowHost().window(); }

  // The order matters. The window is created while the backend exists, and the overlay takes the
  // model by reference, so the model is built before it and destroyed after it.
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window = kit::Window::create(QRectF(300, 200, 1000, 700), kit::WindowStyle::titled);
  SpringDragCopyModel model;
  SpringDragCopyOverlay overlay{model};
};

TEST_F(SpringCopyWindowHostTest, TheCopyWindowIsCanvasSizedClickThroughAtTheLaunchersLevelAndMovedOffTheMainThread) {
  overlay.install(*window, QPointF(400, 300));
  ASSERT_EQ(overlay.host(), SpringDragCopyOverlay::Host::ChildWindow);
  kit::Window* copy = copyWindow();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isVisible());
  EXPECT_TRUE(copy->ignoresMouseEvents());
  EXPECT_FALSE(copy->isOpaque());
  EXPECT_FALSE(copy->hasShadow());
  EXPECT_EQ(copy->styleMask(), kit::WindowStyle::borderless);
  EXPECT_EQ(copy->level(), kit::WindowLevel::floating);
  EXPECT_EQ(copy->frame().size(), QSizeF(420, 420));
  EXPECT_EQ(overlay.canvas()->window(), copy);
  EXPECT_TRUE(overlay.layerHost().overlayView()->isHidden());
  // The overlay stands for the launcher window's screen; the window is the canvas alone.
  EXPECT_EQ(overlay.rootOffset(), QSizeF(300, 200));
  // In a window of its own the copy is placed in the screen's space: the origin is the main
  // screen's corner, and the position is 300 + 400 - 210 = 490 across and 200 + 300 - 210 = 290
  // down.
  EXPECT_EQ(overlay.mover().describeState().origin, QPointF(0, 0));
  EXPECT_EQ(overlay.mover().position(), QPointF(490, 290));
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(copy->frame().topLeft(), QPointF(490, 290)) << "the copy's centre lies on (400, 300) of the content view";

  // The argument is the way from the pointer to the copy's top-left. Half the canvas, negated,
  // centres the copy on the pointer, so (900, 650) gives (690, 440).
  overlay.mover().follow(QPointF(-210, -210));
  backend.simulatedScreens().setPointerLocation(QPointF(900, 650));
  frames(1);
  EXPECT_EQ(overlay.mover().position(), QPointF(690, 440));
  // The mover already has its new position, but the window's frame changes when the report of the
  // move is taken from the main queue.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(copy->frame().topLeft(), QPointF(690, 440));
  EXPECT_EQ(overlay.windowHost().shownTranslation(), QPointF(690, 440));

  overlay.remove();
  EXPECT_FALSE(copy->isVisible());
  EXPECT_FALSE(overlay.mover().isLinked());
  // The window is kept for the next drag.
  overlay.install(*window, QPointF(10, 10));
  EXPECT_EQ(copyWindow(), copy);
  EXPECT_TRUE(copy->isVisible());
}

TEST_F(SpringCopyWindowHostTest, SubviewSettingOrNoOffThreadMovesPutTheCanvasBackInTheLauncherWindow) {
  // A first install in child window mode creates the copy's window, so copyWindow() can be
  // dereferenced in the subview cases below too.
  overlay.install(*window, QPointF(400, 300));
  ASSERT_EQ(overlay.host(), SpringDragCopyOverlay::Host::ChildWindow);
  struct Case {
    const char* what;
    std::optional<QString> setting;
    bool windowsMove;
    SpringDragCopyOverlay::Host host;
  };
  const Case cases[] = {
      {"subview asked", QStringLiteral("subview"), true, SpringDragCopyOverlay::Host::Subview},
      {"child window again", std::nullopt, true, SpringDragCopyOverlay::Host::ChildWindow},
      {"no compositing", std::nullopt, false, SpringDragCopyOverlay::Host::Subview},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The key is cleared first, because an absent setting is a case of its own and the value of
    // the case before would otherwise remain.
    kit::standardUserDefaults().remove(SpringDragCopyOverlay::kHostKey);
    if (c.setting) kit::standardUserDefaults().set(SpringDragCopyOverlay::kHostKey, *c.setting);
    kit::WindowMover::simulateAvailability(c.windowsMove);
    // There is no remove() between the cases, so install() itself has to take the canvas from one
    // host to the other and hide the host that is left.
    overlay.install(*window, QPointF(400, 300));
    EXPECT_EQ(overlay.host(), c.host);
    const bool child = c.host == SpringDragCopyOverlay::Host::ChildWindow;
    EXPECT_EQ(copyWindow()->isVisible(), child);
    EXPECT_EQ(overlay.layerHost().overlayView()->isHidden(), child);
    EXPECT_EQ(overlay.canvas()->window(), child ? copyWindow() : window.get());
    EXPECT_EQ(overlay.rootOffset(), child ? QSizeF(300, 200) : QSizeF(0, 0));
    // As a subview the copy is placed in the content view's space, so the window's origin drops
    // out: 400 - 210 = 190 and 300 - 210 = 90.
    EXPECT_EQ(overlay.mover().position(), child ? QPointF(490, 290) : QPointF(190, 90));
  }
}

TEST_F(SpringCopyWindowHostTest, AMovedLauncherWindowMovesTheOriginAndKeepsTheCopyUnderThePointer) {
  overlay.install(*window, QPointF(400, 300));
  overlay.mover().follow(QPointF(-210, -210));
  backend.simulatedScreens().setPointerLocation(QPointF(900, 650));
  frames(1);
  // Onto the side screen: the overlay's top-left is that screen's now.
  window->setFrameOrigin(QPointF(2000, 100));
  // The window's corner (2000, 100) lies on the side screen, which starts at (1920, 0). The origin
  // changes to that corner, and the root offset is what remains, (80, 100).
  EXPECT_EQ(overlay.mover().describeState().origin, QPointF(1920, 0));
  EXPECT_EQ(overlay.rootOffset(), QSizeF(80, 100));
  frames(1);
  backend.virtualClock().runUntilIdle();
  // The pointer has not moved, so the global corner has to stay at (690, 440) although the origin
  // changed. Counted from the new origin that is (-1230, 440).
  EXPECT_EQ(copyWindow()->frame().topLeft(), QPointF(690, 440)) << "the copy stays at the pointer";

  overlay.remove();
  // This corner is on the main screen, whose origin is (0, 0), so an overlay that still listened
  // to the window would show another origin.
  window->setFrameOrigin(QPointF(0, 0));
  EXPECT_EQ(overlay.mover().describeState().origin, QPointF(1920, 0)) << "a removed overlay stops following";
}

}  // namespace

#include "support/qt_backend_fixture.h"

namespace {

// Runs where the Qt backend can move a window off the main thread (X11 with a compositing
// manager); offscreen it only checks that the copy falls back to the launcher window's layer.
TEST(SpringCopyWindowHostQtTest, TheCopyThreadMovesTheCopyWindowOnTheDesktop) {
  QtBackendScope scope;
  kit::standardUserDefaults().remove(SpringDragCopyOverlay::kHostKey);
  auto window = kit::Window::create(QRectF(40, 30, 800, 600), kit::WindowStyle::titled);
  window->makeKeyAndOrderFront();
  SpringDragCopyModel model;
  SpringDragCopyOverlay overlay(model);
  overlay.install(*window, QPointF(300, 200));
  if (!kit::WindowMover::available()) {
    EXPECT_EQ(overlay.host(), SpringDragCopyOverlay::Host::Subview);
    // GTEST_SKIP() returns from the test, so the copy is taken down before it.
    overlay.remove();
    GTEST_SKIP() << "no compositing X11 desktop";
  }
  ASSERT_EQ(overlay.host(), SpringDragCopyOverlay::Host::ChildWindow);
  kit::Window* copy = overlay.windowHost().window();
  ASSERT_NE(copy, nullptr);
  // The expected corner comes from the mover's own state and not from (40, 30), as a window
  // manager may put the launcher window elsewhere.
  const QPointF start = overlay.mover().describeState().origin + *overlay.mover().position();
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return copy->frame().topLeft() == start; }))
      << copy->frame().topLeft().x() << "," << copy->frame().topLeft().y();
  const QPointF target = *overlay.mover().position() + QPointF(150, 80);
  overlay.mover().glide(target, 0.1);
  // A glide's target is counted from the origin, while a window's frame is global, so the origin
  // is added for the comparison.
  const QPointF end = overlay.mover().describeState().origin + target;
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return copy->frame().topLeft() == end; }))
      << copy->frame().topLeft().x() << "," << copy->frame().topLeft().y();
  overlay.remove();
  EXPECT_FALSE(copy->isVisible());
}

}  // namespace
