// The test backend's virtual clock and the main queue it runs.

#include "kit/test_backend.h"

#include "kit/before_waiting.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Checks a clock whose time moves only when a test says so, and the queue of work that hangs on
// it. Work is scheduled with a delay, an interval or none, then advance or runUntilIdle runs what
// has come due on the calling thread, setting the time to each item's due moment first. Sleeping
// threads, wall time and observers of the idle queue follow the same clock. The tests record what
// ran, and at what time, in local variables captured by reference.
class VirtualClockTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
};

TEST_F(VirtualClockTest, RunsWorkInDueOrderAndSameTimeWorkInSchedulingOrder) {
  QStringList ran;
  // The delays are exact in binary, so the second tick at 0.25 + 0.25 really ties with the item
  // due at 0.5.
  const kit::TimerId timer = clock.every(0.25, [&] { ran << "tick"; });
  clock.after(0.375, [&] { ran << "c"; });
  clock.after(0.125, [&] { ran << "a1"; });
  clock.async([&] { ran << "now"; });
  clock.after(0.125, [&] { ran << "a2"; });
  // Due with the timer's second tick, but scheduled before that tick was.
  clock.after(0.5, [&] { ran << "d"; });
  clock.after(0.75, [&] { ran << "late"; });

  clock.advance(0.5);
  clock.cancel(timer);

  EXPECT_EQ(ran, (QStringList{"now", "a1", "a2", "tick", "c", "d", "tick"}));
  // With the timer cancelled, only the item due at 0.75 is left.
  EXPECT_EQ(clock.pendingCount(), 1);
}

TEST_F(VirtualClockTest, WorkSeesItsDueTimeAndMayScheduleWorkDueInTheSameAdvance) {
  const double start = clock.mediaTime();
  std::vector<double> seen;
  clock.after(0.2, [&] {
    seen.push_back(clock.mediaTime());
    clock.after(0.3, [&] { seen.push_back(clock.mediaTime()); });  // due at 0.5, inside the advance
    clock.after(0.9, [&] { seen.push_back(clock.mediaTime()); });  // due at 1.1, beyond it
  });

  clock.advance(1.0);

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0], start + 0.2);
  EXPECT_DOUBLE_EQ(seen[1], start + 0.2 + 0.3);
  // The clock ends at the full span asked for, not at the last item that ran.
  EXPECT_DOUBLE_EQ(clock.mediaTime(), start + 1.0);

  clock.advance(0.1);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(VirtualClockTest, RepeatingWorkFiresOncePerIntervalElapsed) {
  int fired = 0;
  clock.every(0.25, [&] { ++fired; });

  // The end of the span is included: ticks at 0.25, 0.5, 0.75 and 1.0 make four. Going on to 1.2
  // adds none, and 1.25 brings the fifth.
  clock.advance(1.0);
  EXPECT_EQ(fired, 4);
  clock.advance(0.2);
  EXPECT_EQ(fired, 4);
  clock.advance(0.05);
  EXPECT_EQ(fired, 5);
}

TEST_F(VirtualClockTest, CancelledWorkDoesNotRun) {
  int once = 0, repeating = 0, selfCancelling = 0;
  const kit::TimerId pending = clock.after(0.5, [&] { ++once; });
  const kit::TimerId timer = clock.every(0.1, [&] { ++repeating; });
  // Declared before the timer is made, because the callback captures the variable and reads the id
  // assigned to it afterwards.
  kit::TimerId own = 0;
  own = clock.every(0.1, [&] {
    if (++selfCancelling == 3) clock.cancel(own);
  });

  clock.cancel(pending);
  // Both timers tick at 0.1 and 0.2. One is then cancelled from outside at two ticks; the other
  // cancels itself during its third, in the next advance.
  clock.advance(0.25);
  clock.cancel(timer);
  clock.advance(1.0);

  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeating, 2);
  EXPECT_EQ(selfCancelling, 3);
  EXPECT_EQ(clock.pendingCount(), 0);

  clock.cancel(pending);  // finished and unknown ids are ignored
  clock.cancel(9999);
}

TEST_F(VirtualClockTest, WallTimeMovesWithMediaTime) {
  const QDateTime wall = clock.now();
  clock.advance(2.5);
  EXPECT_EQ(wall.msecsTo(clock.now()), 2500);

  const QDateTime set(QDate(2030, 1, 2), QTime(3, 4, 5));
  clock.setWallTime(set);
  clock.advance(60);
  EXPECT_EQ(clock.now(), set.addSecs(60));
}

TEST_F(VirtualClockTest, SyncOnTheMainThreadRunsInline) {
  kit::MainQueue& queue = backend.mainQueue();
  ASSERT_TRUE(queue.isMainThread());
  bool ran = false;
  queue.sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  // A sync that queued its work and waited would hang here, since this is the thread that runs the
  // queue.
  EXPECT_EQ(clock.pendingCount(), 0);
}

// Waits for a condition another thread brings about, with a generous deadline.
template <typename Done>
bool eventually(Done done) {
  QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired()) QThread::msleep(1);
  // Asked once more after the loop, so a condition met just as the deadline passes still counts.
  return done();
}

TEST_F(VirtualClockTest, ASleepOffTheMainThreadLastsUntilTheTestHasAdvancedTheClockThatFar) {
  std::atomic<bool> woke = false;
  std::thread sleeper([&] {
    clock.sleep(0.3);
    woke = true;
  });
  // The clock may move only once the thread is registered as asleep. Otherwise its 0.3 would start
  // from a later time and the join below could wait for good.
  ASSERT_TRUE(eventually([&] { return clock.sleepingThreads() == 1; }));
  clock.advance(0.299);
  // Still asleep: nothing wakes it before the clock has gone the whole way.
  EXPECT_EQ(clock.sleepingThreads(), 1);
  EXPECT_FALSE(woke);
  clock.advance(0.001);
  // The flag is set after the sleep returns, so it can be relied on only once the thread has been
  // joined.
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.sleepingThreads(), 0);
}

TEST_F(VirtualClockTest, ASleepOnTheMainThreadMovesTheTimeAndLeavesTheWorkDueMeanwhileForLater) {
  const double start = clock.mediaTime();
  std::optional<double> ranAt;
  clock.after(0.1, [&] { ranAt = clock.mediaTime(); });
  clock.sleep(0.5);
  EXPECT_DOUBLE_EQ(clock.mediaTime(), start + 0.5);
  EXPECT_FALSE(ranAt);  // the main thread was blocked
  // The overdue item runs now and sees 0.5, not the 0.1 it was due at.
  clock.runUntilIdle();
  EXPECT_EQ(ranAt, start + 0.5);
}

TEST_F(VirtualClockTest, BeforeWaitingObserversRunByOrderEachTimeTheQueueGoesIdleAfterWork) {
  QStringList ran;
  const double start = clock.mediaTime();
  std::vector<double> idleAt;
  // Registered first but given the higher order number, so it must run after the other observer.
  const quint64 late = kit::addBeforeWaitingObserver(clock, 2000001, [&] { ran << "late"; });
  kit::addBeforeWaitingObserver(clock, 10, [&] {
    ran << "early";
    idleAt.push_back(clock.mediaTime() - start);
  });
  clock.async([&] { ran << "a"; });
  clock.async([&] { ran << "b"; });
  clock.after(0.2, [&] {
    ran << "c";
    // Work the observer's moment must wait for: it is due now.
    clock.async([&] { ran << "d"; });
  });

  // The queue goes idle twice: at 0 after a and b, and at 0.2 after c and the d it queued. Each
  // time both observers run once, however many items came before.
  clock.advance(0.5);
  EXPECT_EQ(ran, (QStringList{"a", "b", "early", "late", "c", "d", "early", "late"}));
  ASSERT_EQ(idleAt.size(), 2u);
  EXPECT_NEAR(idleAt[0], 0, 1e-9);
  EXPECT_NEAR(idleAt[1], 0.2, 1e-9);

  // Without work the queue never wakes, so nothing is observed; a removed observer stays quiet.
  ran.clear();
  kit::removeBeforeWaitingObserver(clock, late);
  clock.advance(1);
  clock.async([&] { ran << "e"; });
  clock.runUntilIdle();
  EXPECT_EQ(ran, (QStringList{"e", "early"}));
}

}  // namespace
