// The qt backend's main queue: the "before waiting" moment comes from the event loop itself.

#include "kit/backend.h"
#include "kit/before_waiting.h"
#include "kit/main_queue.h"
#include "support/qt_backend_fixture.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(QtMainQueueTest, BeforeWaitingObserversRunWhenTheEventLoopGoesIdleAfterWork) {
  QtBackendScope qt;
  kit::MainQueue& queue = kit::mainQueue();
  bool workRan = false;
  bool observedAfterWork = false;
  const quint64 id = kit::addBeforeWaitingObserver(queue, 2000001, [&] {
    if (workRan) observedAfterWork = true;
  });
  queue.async([&] { workRan = true; });
  // A loop that may block (processEvents without waiting never does).
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (observedAfterWork) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(observedAfterWork);
  kit::removeBeforeWaitingObserver(queue, id);
  EXPECT_FALSE(kit::hasBeforeWaitingObservers(queue));
}

}  // namespace
