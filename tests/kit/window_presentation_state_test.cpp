// The window manager's full-screen state and the window's alpha as the platform sees them: the
// test backend records each change of the state once; the Qt backend (offscreen) hands both to
// the native window and keeps the kit's frame, and its exposure keeps the window's occlusion.

#include "kit/application.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "kit/window_server_testing.h"
#include "support/qt_backend_fixture.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(WindowPresentationStateTest, TestBackendRecordsEachChangeOfTheFullScreenState) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::borderless);
  const auto record = [&] { return backend.testWindowServer().peerRecord(*window); };
  EXPECT_FALSE(record().fullScreenState);
  window->setFullScreenState(true);
  window->setFullScreenState(true);
  EXPECT_TRUE(window->isFullScreenState());
  EXPECT_TRUE(record().fullScreenState);
  window->setFullScreenState(false);
  EXPECT_FALSE(record().fullScreenState);
  EXPECT_EQ(record().fullScreenChanges, 2);
}

TEST(WindowPresentationStateTest, QtBackendHandsTheStateAndTheAlphaToTheNativeWindow) {
  QtBackendScope qt;
  const QRectF frame(0, 0, 800, 600);
  auto window = kit::Window::create(frame, kit::WindowStyle::borderless);
  window->orderFront();
  QWidget* widget = kit::nativeParentOf(*window);
  ASSERT_TRUE(widget);
  window->setFullScreenState(true);
  window->setAlphaValue(0.25);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return bool(widget->windowState() & Qt::WindowFullScreen); }));
  EXPECT_NEAR(widget->windowOpacity(), 0.25, 0.01);
  window->setFullScreenState(false);
  window->setAlphaValue(1);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !(widget->windowState() & Qt::WindowFullScreen); }));
  EXPECT_EQ(widget->windowOpacity(), 1.0);
  EXPECT_EQ(window->frame(), frame);
  window->close();
}

// The native window's exposure arrives after the kit ordered it in or out: it confirms what the
// kit already posted and posts nothing more. Minimising takes the window off the screen while it
// stays ordered in.
TEST(WindowPresentationStateTest, QtBackendPostsEachOcclusionChangeOnce) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(0, 0, 400, 300), kit::WindowStyle::borderless);
  int posts = 0;
  const kit::ObserverToken token = kit::notificationCenter().addObserver(
      kit::WindowNotification::didChangeOcclusionState, [&](const kit::Notification& n) {
        if (n.object.value<kit::Window*>() == window.get()) ++posts;
      });
  window->orderFront();
  EXPECT_TRUE(window->occlusionVisible());
  QWidget* widget = kit::nativeParentOf(*window);
  ASSERT_TRUE(widget);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
  EXPECT_EQ(posts, 1);
  window->orderOut();
  EXPECT_FALSE(window->occlusionVisible());
  QtBackendScope::waitFor([&] { return !widget->windowHandle()->isExposed(); }, 2);
  EXPECT_EQ(posts, 2);
  window->orderFront();
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return widget->windowHandle()->isExposed(); }));
  EXPECT_TRUE(window->occlusionVisible());
  EXPECT_EQ(posts, 3);
  widget->showMinimized();
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !window->occlusionVisible(); }));
  EXPECT_TRUE(window->isVisible()) << "minimised, still ordered in";
  EXPECT_EQ(posts, 4);
  widget->showNormal();
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return window->occlusionVisible(); }));
  EXPECT_EQ(posts, 5);
  kit::notificationCenter().removeObserver(token);
  window->close();
}

}  // namespace
