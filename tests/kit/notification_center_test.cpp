// Named notifications: delivery on the main thread, removal while delivering, observing all.

#include "kit/notification_center.h"
#include "kit/test_backend.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The center is a reference into the backend, which is therefore declared first. Each test starts
// with a new backend, so observers left registered at the end of one do not reach the next.
class NotificationCenterTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::NotificationCenter& center = backend.notificationCenter();
};

TEST_F(NotificationCenterTest, MainThreadPostDeliversBeforeReturning) {
  QStringList seen;
  center.addObserver(QStringLiteral("Ping"), [&](const kit::Notification& n) {
    // Joins the name, sender and user info into one string, so a single comparison covers all
    // three.
    seen << n.name + QLatin1Char(':') + n.object.toString() + QLatin1Char(':') + n.userInfo.value("k").toString();
  });
  center.addObserver(QStringLiteral("Other"), [&](const kit::Notification&) { seen << "other"; });

  center.post(QStringLiteral("Ping"), QStringLiteral("sender"), {{"k", "v"}});

  EXPECT_EQ(seen, (QStringList{"Ping:sender:v"}));
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadArrivesWhenTheMainQueueRuns) {
  int delivered = 0;
  std::thread::id deliveredOn;
  center.addObserver(QStringLiteral("Ping"), [&](const kit::Notification&) {
    ++delivered;
    deliveredOn = std::this_thread::get_id();
  });

  std::thread poster([&] { center.post(QStringLiteral("Ping")); });
  // Once the thread is joined its post has returned, so a count of 0 means the delivery was
  // queued. The join also keeps the reads below free of a race.
  poster.join();
  EXPECT_EQ(delivered, 0);

  // Runs the queued delivery on the test's own thread, which is the main thread here.
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnEarlierHandlerIsNotCalled) {
  QStringList seen;
  // Declared before the first handler because that handler captures it by reference. It gets its
  // real value below, before anything is posted.
  kit::ObserverToken second = 0;
  const kit::ObserverToken first = center.addObserver(QStringLiteral("Ping"), [&](const kit::Notification&) {
    seen << "first";
    center.removeObserver(second);
  });
  second = center.addObserver(QStringLiteral("Ping"), [&](const kit::Notification&) { seen << "second"; });

  // Both observers are registered when this delivery starts, so the second must be skipped
  // although it was removed only midway.
  center.post(QStringLiteral("Ping"));
  center.removeObserver(first);
  center.post(QStringLiteral("Ping"));

  EXPECT_EQ(seen, (QStringList{"first"}));
}

TEST_F(NotificationCenterTest, EmptyNameObservesEveryNotification) {
  QStringList seen;
  center.addObserver(QString(), [&](const kit::Notification& n) { seen << n.name; });
  center.post(QStringLiteral("A"));
  center.post(QStringLiteral("B"));
  EXPECT_EQ(seen, (QStringList{"A", "B"}));
}

}  // namespace
