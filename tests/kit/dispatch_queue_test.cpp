// Dispatch queues: serial order, concurrent readers with barrier writes, sync, queue labels.

#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"

#include <QSemaphore>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Guards the waits below against a deadlock; a correct queue never comes near it.
constexpr int kDeadlockGuardMs = 10000;

class ThreadedDispatchQueueTest : public ::testing::Test {
 protected:
  kit::TestBackend backend{kit::TestBackend::Options{.inlineDispatch = false}};
};

TEST_F(ThreadedDispatchQueueTest, SerialQueueRunsOneTaskAtATimeInOrder) {
  kit::DispatchQueue queue(QStringLiteral("tests.serial"));
  constexpr int kTasks = 200;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> order;  // touched only by the queue's work, one task at a time
  QSemaphore done;
  for (int i = 0; i < kTasks; ++i) {
    queue.async([&, i] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      inside.fetch_sub(1);
      done.release();
    });
  }
  ASSERT_TRUE(done.tryAcquire(kTasks, kDeadlockGuardMs));

  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), size_t(kTasks));
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(ThreadedDispatchQueueTest, BarrierWaitsForEarlierReadersRunsAloneAndHoldsBackLaterOnes) {
  kit::DispatchQueue queue(QStringLiteral("tests.concurrent"), kit::DispatchQueue::Kind::Concurrent);
  constexpr int kReaders = 3;
  std::atomic<int> activeReaders{0};
  std::atomic<int> finishedReaders{0};
  std::atomic<bool> barrierRunning{false};
  std::atomic<bool> barrierDone{false};
  QSemaphore started, gate, done;

  auto reader = [&] {
    activeReaders.fetch_add(1);
    started.release();
    gate.tryAcquire(1, kDeadlockGuardMs);
    activeReaders.fetch_sub(1);
    finishedReaders.fetch_add(1);
    done.release();
  };
  for (int i = 0; i < kReaders; ++i) queue.async(reader);
  // Every reader is inside its work at once, which only parallel readers can be.
  ASSERT_TRUE(started.tryAcquire(kReaders, kDeadlockGuardMs));

  int readersDuringBarrier = -1, finishedBeforeBarrier = -1;
  std::atomic<bool> laterStarted{false};
  queue.asyncBarrier([&] {
    barrierRunning = true;
    readersDuringBarrier = activeReaders.load();
    finishedBeforeBarrier = finishedReaders.load();
    // A window for a later reader that was let in too early to show itself; a correct queue
    // passes however long this takes. The window is bounded in time, not in yields: on a loaded
    // machine each yield can give the processor away for a whole time slice.
    const auto windowEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (!laterStarted && std::chrono::steady_clock::now() < windowEnd) std::this_thread::yield();
    barrierRunning = false;
    barrierDone = true;
    done.release();
  });
  bool laterSawBarrierDone = false, laterOverlappedBarrier = true;
  queue.async([&] {
    laterStarted = true;
    laterSawBarrierDone = barrierDone.load();
    laterOverlappedBarrier = barrierRunning.load();
    done.release();
  });

  gate.release(kReaders);
  ASSERT_TRUE(done.tryAcquire(kReaders + 2, kDeadlockGuardMs));

  EXPECT_EQ(finishedBeforeBarrier, kReaders);
  EXPECT_EQ(readersDuringBarrier, 0);
  EXPECT_TRUE(laterSawBarrierDone);
  EXPECT_FALSE(laterOverlappedBarrier);
}

TEST_F(ThreadedDispatchQueueTest, SyncReturnsAfterItsWorkRanUnderTheQueueLabel) {
  for (auto kind : {kit::DispatchQueue::Kind::Serial, kit::DispatchQueue::Kind::Concurrent}) {
    kit::DispatchQueue queue(QStringLiteral("tests.sync"), kind);
    bool ran = false;
    QString label;
    queue.sync([&] {
      ran = true;
      label = kit::DispatchQueue::currentLabel();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(label, QStringLiteral("tests.sync"));

    label.clear();
    queue.syncBarrier([&] { label = kit::DispatchQueue::currentLabel(); });
    EXPECT_EQ(label, QStringLiteral("tests.sync"));
  }
  EXPECT_TRUE(kit::DispatchQueue::currentLabel().isEmpty());
}

// Queue work yields to the main thread where the cores are short: its threads run at a lower
// priority (a higher nice value) than the thread that made the queue.
TEST_F(ThreadedDispatchQueueTest, QueueWorkRunsBelowTheMainThread) {
  const int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  for (auto kind : {kit::DispatchQueue::Kind::Serial, kit::DispatchQueue::Kind::Concurrent}) {
    kit::DispatchQueue queue(QStringLiteral("tests.priority"), kind);
    std::atomic<int> workerNice = mainNice;
    QSemaphore done;
    queue.async([&] {
      workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      done.release();
    });
    ASSERT_TRUE(done.tryAcquire(1, kDeadlockGuardMs));
    EXPECT_GT(workerNice.load(), mainNice);
  }
  // A thread the pool makes while queue work keeps its threads busy (so made from a lowered
  // thread) runs at the same level, not a step lower again.
  kit::DispatchQueue outer(QStringLiteral("tests.outer"));
  kit::DispatchQueue inner(QStringLiteral("tests.inner"));
  std::atomic<int> outerNice = 0;
  std::atomic<int> innerNice = 0;
  QSemaphore finished;
  outer.async([&] {
    outerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    QSemaphore innerDone;
    for (int i = 0; i < 4; ++i) {
      inner.async([&] {
        innerNice = std::max(innerNice.load(), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        innerDone.release();
      });
    }
    innerDone.acquire(4);
    finished.release();
  });
  ASSERT_TRUE(finished.tryAcquire(1, kDeadlockGuardMs));
  EXPECT_EQ(innerNice.load(), outerNice.load());
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mainNice);
}

// Background work gives way to everything: the background queue's work, and what it runs through
// concurrentPerform, run at the lowest priority; the other queues' work stays a step below the
// main thread.
TEST_F(ThreadedDispatchQueueTest, BackgroundWorkRunsAtTheLowestPriority) {
  const auto nice = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  const int mainNice = nice();
  std::atomic<int> maxNice = -100, minNice = 100;
  QSemaphore done;
  kit::DispatchQueue::global(kit::QualityOfService::Background).async([&] {
    std::mutex m;
    kit::concurrentPerform(8, [&](qsizetype) {
      std::lock_guard lock(m);
      maxNice = std::max(maxNice.load(), nice());
      minNice = std::min(minNice.load(), nice());
    });
    done.release();
  });
  ASSERT_TRUE(done.tryAcquire(1, kDeadlockGuardMs));
  EXPECT_EQ(maxNice.load(), 19);
  EXPECT_EQ(minNice.load(), 19);
  std::atomic<int> utilityNice = 0;
  kit::DispatchQueue::global(kit::QualityOfService::Utility).async([&] {
    utilityNice = nice();
    done.release();
  });
  ASSERT_TRUE(done.tryAcquire(1, kDeadlockGuardMs));
  EXPECT_GT(utilityNice.load(), mainNice);
  EXPECT_LT(utilityNice.load(), 19);
  EXPECT_EQ(nice(), mainNice);
}

// Sync work runs on the calling thread when the queue is free, and never before the work queued
// ahead of it; concurrentPerform runs every index once.
TEST_F(ThreadedDispatchQueueTest, SyncRunsOnTheCallerWhenFreeAndAfterEarlierWork) {
  for (auto kind : {kit::DispatchQueue::Kind::Serial, kit::DispatchQueue::Kind::Concurrent}) {
    kit::DispatchQueue queue(QStringLiteral("tests.inline"), kind);
    std::thread::id ranOn;
    queue.sync([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    QSemaphore started, release;
    std::atomic<bool> earlierDone = false;
    queue.asyncBarrier([&] {
      started.release();
      release.acquire();
      earlierDone = true;
    });
    ASSERT_TRUE(started.tryAcquire(1, kDeadlockGuardMs));
    std::thread releaser([&] { release.release(); });
    bool sawEarlier = false;
    queue.syncBarrier([&] { sawEarlier = earlierDone; });
    releaser.join();
    EXPECT_TRUE(sawEarlier);
  }

  std::vector<std::atomic<int>> runs(200);
  kit::concurrentPerform(200, [&](qsizetype i) { ++runs[size_t(i)]; });
  EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }));
}

TEST(InlineDispatchQueueTest, AsyncRunsAtOnceAndNestedSerialWorkAfterTheCurrentTask) {
  kit::TestBackend backend;
  kit::DispatchQueue queue(QStringLiteral("tests.inline"));
  QStringList ran;
  queue.async([&] {
    ran << "outer start";
    queue.async([&] { ran << "nested"; });
    ran << "outer end";
  });
  EXPECT_EQ(ran, (QStringList{"outer start", "outer end", "nested"}));
}

}  // namespace
