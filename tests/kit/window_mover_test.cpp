// Moving a window from another thread: made only where the window server allows it; on the
// test backend each move comes back to the main queue as the platform's report; on the Qt
// backend a window prepared for it keeps clear of the window manager and takes no input.

#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_mover.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(WindowMoverTest, MovesFromAnotherThreadReachTheWindowThroughThePlatformsReport) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(0, 0, 420, 420), kit::WindowStyle::borderless);
  window->orderFront();
  EXPECT_EQ(kit::WindowMover::create(*window), nullptr) << "no compositing desktop";

  kit::WindowMover::simulateAvailability(true);
  std::unique_ptr<kit::WindowMover> mover = kit::WindowMover::create(*window);
  kit::WindowMover::simulateAvailability(std::nullopt);
  ASSERT_NE(mover, nullptr);
  backend.simulatedScreens().setPointerLocation(QPointF(33, 44));
  std::optional<QPointF> pointer;
  std::thread([&] {
    mover->moveTo(QPointF(100, 50));
    mover->moveTo(QPointF(120, 60));
    pointer = mover->pointer();
  }).join();
  EXPECT_EQ(pointer, QPointF(33, 44));
  EXPECT_EQ(window->frame().topLeft(), QPointF(0, 0)) << "until the main queue hears of it";
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(window->frame(), QRectF(120, 60, 420, 420));

  // A window gone before the report arrives is simply not there to move.
  mover->moveTo(QPointF(1, 1));
  window.reset();
  backend.virtualClock().runUntilIdle();
}

TEST(WindowMoverQtTest, APreparedClickThroughWindowBypassesTheWindowManagerAndTakesNoInput) {
  QtBackendScope scope;
  auto window = kit::Window::create(QRectF(10, 10, 100, 100), kit::WindowStyle::borderless);
  window->setIgnoresMouseEvents(true);
  kit::WindowMover::prepare(*window);
  window->setLevel(kit::WindowLevel::floating);  // attributes read again: the hint stays
  QWidget* widget = kit::nativeParentOf(*window);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->windowFlags() & Qt::BypassWindowManagerHint);
  EXPECT_TRUE(widget->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
  // Off X11 (offscreen) no window is moved off the main thread.
  window->orderFront();
  EXPECT_EQ(kit::WindowMover::create(*window), nullptr);
  window->close();
}

}  // namespace
