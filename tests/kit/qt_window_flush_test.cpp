// A window whose flushing is disabled draws no frames on the qt backend (offscreen), yet has its
// backing store ready at its size; the last enable brings a frame, and the calls nest. A fade's
// steps change the window's opacity and draw nothing.

#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QBackingStore>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void processEventsFor(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A window on the qt backend whose paint events are counted.
class QtWindowFlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = kit::Window::create(QRectF(40, 40, 640, 360));
    native = kit::nativeParentOf(*window);
    ASSERT_NE(native, nullptr);
    native->installEventFilter(&counter);
  }
  void TearDown() override {
    if (native) native->removeEventFilter(&counter);
  }

  QtBackendScope qt;
  std::shared_ptr<kit::Window> window;
  QWidget* native = nullptr;
  PaintCounter counter;
};

TEST_F(QtWindowFlushTest, AWindowHoldingItsFramesDrawsNoneUntilTheLastEnable) {

  window->disableFlushWindow();
  window->disableFlushWindow();
  window->makeKeyAndOrderFront();
  window->setViewsNeedDisplay();
  processEventsFor(150);
  EXPECT_EQ(counter.paints, 0);
  ASSERT_NE(native->backingStore(), nullptr);
  EXPECT_EQ(native->backingStore()->size(), QSize(640, 360)) << "made before the first frame";

  window->enableFlushWindow();
  processEventsFor(100);
  EXPECT_EQ(counter.paints, 0) << "one disable is still in force";
  EXPECT_TRUE(window->isFlushWindowDisabled());

  window->enableFlushWindow();
  EXPECT_FALSE(window->isFlushWindowDisabled());
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return counter.paints > 0; }));

  window->enableFlushWindow();  // one enable too many changes nothing
  window->disableFlushWindow();
  EXPECT_TRUE(window->isFlushWindowDisabled());
}

// Every step of a fade sets the alpha; the desktop applies it to what is on screen. Drawing the
// whole window again at each step cost a full-screen frame per step during every show and hide.
TEST_F(QtWindowFlushTest, AFadesStepsChangeTheOpacityWithoutDrawingTheWindowAgain) {
  window->makeKeyAndOrderFront();
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return counter.paints > 0; }));
  processEventsFor(100);
  const int painted = counter.paints;

  for (int step = 1; step <= 7; ++step) {
    window->setAlphaValue(1.0 - 0.1 * step);
    QCoreApplication::processEvents();
  }
  processEventsFor(100);
  EXPECT_EQ(counter.paints, painted);
  EXPECT_NEAR(native->windowOpacity(), 0.3, 0.01);

  window->setTitle(QStringLiteral("Renamed"));  // other attributes still draw the window again
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return counter.paints > painted; }));
}

}  // namespace
