// Pointer pressure on the Qt backend: a pen's tablet events become pressure events with the
// click and deep stages, through the program's local monitors, only when the stage or level
// changes; a mouse without pressure gives none.

#include "kit/application.h"
#include "kit/event_qt.h"
#include "kit/window.h"
#include "kit/window_server_qt.h"
#include "support/qt_backend_fixture.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(PointerPressureTest, StagesFollowThePressureWithHysteresisAtTheDeepThreshold) {
  // The previous stage matters only near the deep threshold. Going up, stage 2 begins at 0.8, and
  // 0.79 is still stage 1. Going down, 0.7 keeps stage 2 but 0.64 falls back to 1, so the same 0.7
  // gives 2 or 1 depending on where it came from. Without a press the stage is 0 whatever the
  // pressure.
  struct Case {
    double pressure;
    bool pressed;
    int previous;
    int stage;
  } cases[] = {{0.5, false, 1, 0}, {0.0, true, 0, 0},  {0.1, true, 0, 1},  {0.79, true, 1, 1}, {0.8, true, 1, 2},
               {0.7, true, 2, 2},  {0.64, true, 2, 1}, {0.7, true, 1, 1},  {1.0, true, 0, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(kit::pressureStage(c.pressure, c.pressed, c.previous), c.stage)
        << c.pressure << " pressed " << c.pressed << " after " << c.previous;
  }
}

TEST(PointerPressureTest, APensPressureReachesTheLocalMonitorsAsStages) {
  QtBackendScope qt;
  auto window = kit::Window::create(QRectF(0, 0, 300, 200), kit::WindowStyle::borderless);
  window->orderFront();
  // The events are sent directly to this native widget, so the test cannot go on without it.
  QWidget* widget = kit::nativeParentOf(*window);
  ASSERT_TRUE(widget);
  std::vector<std::pair<int, float>> seen;
  const kit::MonitorToken token = kit::application().addLocalMonitor(
      kit::EventMasks::pressure, [&](const kit::Event& e) -> std::optional<kit::Event> {
        EXPECT_EQ(e.window, window.get());
        EXPECT_EQ(e.locationInWindow, QPointF(40, 30));
        // Compared exactly later: the double given to the tablet event must arrive as the same
        // value narrowed to float.
        seen.emplace_back(e.stage, e.pressure);
        return e;
      });

  const QPointingDevice pen(QStringLiteral("pen"), 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  // A move names no button as its cause, but its held buttons still include the left one, which is
  // how the pen stays pressed between press and release.
  const auto send = [&](QEvent::Type type, double pressure, Qt::MouseButtons buttons) {
    QTabletEvent event(type, &pen, QPointF(40, 30), QPointF(40, 30), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                       type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, buttons);
    QCoreApplication::sendEvent(widget, &event);
  };
  send(QEvent::TabletPress, 0.3, Qt::LeftButton);
  send(QEvent::TabletMove, 0.3, Qt::LeftButton);  // unchanged: nothing
  send(QEvent::TabletMove, 0.9, Qt::LeftButton);
  // Below the 0.8 that starts the deep stage, yet still stage 2 because the pen comes from there.
  // The event is reported because the level changed. The next move, to 0.5, drops to stage 1.
  send(QEvent::TabletMove, 0.7, Qt::LeftButton);
  send(QEvent::TabletMove, 0.5, Qt::LeftButton);
  send(QEvent::TabletRelease, 0.0, Qt::NoButton);
  const std::vector<std::pair<int, float>> expected{{1, 0.3f}, {2, 0.9f}, {2, 0.7f}, {1, 0.5f}, {0, 0.0f}};
  EXPECT_EQ(seen, expected);

  // A plain mouse reports no pressure.
  seen.clear();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 30), QPointF(40, 30), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 30), QPointF(40, 30), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
  EXPECT_TRUE(seen.empty());
  // The monitor captures locals of this test by reference, so it has to be gone before they are.
  kit::application().removeMonitor(token);
  window->close();
}

}  // namespace
