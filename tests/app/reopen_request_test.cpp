/*
 * Plays a running instance and a second start inside one test process, both built on the same
 * backend and so sharing its paths and main queue. For each pairing of bus and no bus, the running
 * side observes the reopen notification and offers its socket listener, then the second side asks.
 * Both routes raise one counter, so a request that arrived twice would show as 2.
 */
#include "app/reopen_request.h"

#include "app/app_delegate.h"
#include "kit/distributed_notification_center.h"
#include "kit/paths.h"
#include "kit/reopen_socket.h"
#include "kit/session_log_sink.h"
#include "kit/test_backend.h"
#include "support/private_bus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A running instance and a second start, each with or without a bus, in one home.
class ReopenRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, which would otherwise run its bus cases without a
    // bus.
    ASSERT_FALSE(bus_.address().isEmpty()) << bus_.error().toStdString();
    kit::setSessionLogSink([](const QString&) {});
  }
  void TearDown() override { kit::setSessionLogSink({}); }

  // The side without a bus gets an address whose path does not exist, while scope and queue stay
  // the same, so the bus is the only difference.
  std::unique_ptr<kit::DistributedNotificationCenter> centre(bool withBus) {
    return std::make_unique<kit::DistributedNotificationCenter>(
        kit::distributedNotificationScope(backend_.paths()), backend_.mainQueue(),
        withBus ? bus_.address() : QStringLiteral("unix:path=/nonexistent/bus"));
  }
  QString socketFolder() const { return kit::reopenSocketFolder(backend_.paths()); }

  // Pumps Qt's events and the backend's virtual clock in turn, since the condition may need both.
  // The limit is 10 seconds of real time, and a false return means it ran out.
  bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10'000);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      backend_.virtualClock().runUntilIdle();
    }
    return true;
  }

  PrivateBus bus_;
  kit::TestBackend backend_;
};

TEST_F(ReopenRequestTest, ASecondStartReachesTheRunningInstanceWhateverHasABus) {
  const struct {
    const char* what;
    bool runningHasBus;
    bool secondHasBus;
    bool reaches;
  } cases[] = {
      {"both on the bus", true, true, true},
      {"the running one without a bus", false, true, true},
      {"neither on a bus", false, false, true},
      // Nothing could reach it: the second start says so rather than pretending.
      {"only the running one on the bus", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto running = centre(c.runningHasBus);
    int reopened = 0;
    running->addObserver(kReopenNotification, [&](const kit::Notification&) { ++reopened; });
    running->flush();
    const auto socket = listenForReopenRequestsWithoutBus(*running, socketFolder(), [&] { ++reopened; });
    // The socket is there only for a running instance the bus cannot reach.
    EXPECT_EQ(socket != nullptr, !c.runningHasBus);

    const auto second = centre(c.secondHasBus);
    QStringList said;
    const bool asked =
        askRunningInstanceToReopen(*second, socketFolder(), [&](const QString& line) { said << line; });
    EXPECT_EQ(asked, c.reaches) << said.join('\n').toStdString();
    if (c.reaches) {
      ASSERT_TRUE(waitUntil([&] { return reopened >= 1; }));
    } else {
      EXPECT_EQ(said.size(), 1);
    }
    // One request is one reopen: a later post of the second start arrives after any repeat could.
    if (c.runningHasBus && c.secondHasBus) {
      bool settled = false;
      running->addObserver(QStringLiteral("settle"), [&](const kit::Notification&) { settled = true; });
      running->flush();
      second->post(QStringLiteral("settle"));
      ASSERT_TRUE(waitUntil([&] { return settled; }));
    }
    // The failing case has pumped nothing since it asked, so this gives a stray request its chance
    // to be counted before the exact check.
    QCoreApplication::processEvents();
    backend_.virtualClock().runUntilIdle();
    EXPECT_EQ(reopened, c.reaches ? 1 : 0);
  }
}

}  // namespace
