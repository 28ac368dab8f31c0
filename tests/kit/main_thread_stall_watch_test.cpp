// The main thread's stall watch on the virtual clock: a task that keeps the queue waiting is
// reported with the time the queue went without a turn; turns on time, and short tasks, are not.

#include "kit/main_thread_stall_watch.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kInterval = 0.002;
constexpr double kThreshold = 0.004;

class MainThreadStallWatchTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
  kit::VirtualClock& clock = backend.virtualClock();
  std::vector<double> gaps;
  std::unique_ptr<kit::MainThreadStallWatch> watch = std::make_unique<kit::MainThreadStallWatch>(
      clock, clock, kInterval, kThreshold, [this](double gap) { gaps.push_back(gap); });
};

TEST_F(MainThreadStallWatchTest, ReportsATaskThatKeptTheQueueWaitingAtLeastTheThreshold) {
  struct Case {
    const char* what;
    double task;                 // how long the main thread's task runs; 0 for none
    std::vector<double> expect;  // the gaps reported
  };
  const Case cases[] = {
      {"an idle queue turns on time", 0.0, {}},
      {"a task shorter than the threshold", 0.0015, {}},
      // The turn due after the task started comes when it ends.
      {"a 12 ms task", 0.012, {0.012}},
      {"a 250 ms task", 0.25, {0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gaps.clear();
    clock.advance(0.1);  // turns on time in between
    ASSERT_TRUE(gaps.empty());
    if (c.task > 0) clock.async([this, task = c.task] { clock.sleep(task); });
    clock.advance(0.3);
    ASSERT_EQ(gaps.size(), c.expect.size());
    // The task starts at most one interval after the last turn.
    for (size_t i = 0; i < gaps.size(); ++i) {
      EXPECT_GE(gaps[i], c.expect[i] - 1e-9);
      EXPECT_LE(gaps[i], c.expect[i] + kInterval + 1e-9);
    }
  }
}

TEST_F(MainThreadStallWatchTest, ReportsNothingOnceGone) {
  watch.reset();
  clock.async([this] { clock.sleep(0.05); });
  clock.advance(0.2);
  EXPECT_TRUE(gaps.empty());
  EXPECT_EQ(clock.pendingCount(), 0);
}

}  // namespace
