#include "kit/executor.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace kit {

namespace {

// How much lower than the main thread the pools' threads run. The main thread draws and answers
// the user: where the cores are short (a start, with scans, decodes and drawings at once on two
// cores) it goes first, as the platform's user-interactive main thread does before queue work.
// Background work takes the lowest value there is: it runs when nothing else wants a processor.
constexpr int kWorkerNiceness = 4;
constexpr int kBackgroundNiceness = 19;

int threadNiceness() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Brings the calling thread to its pool's `niceness` once. A thread inherits the value of the
// thread that made it, so one made from queue work of its pool is there already: the value is
// the executor's maker's plus the step, never a step per generation of threads. A pool's threads
// only run that pool's tasks. One made from background work (a background task handing work to
// another queue while the pool has no idle thread) starts at the lowest value, which only a
// privileged process may lower again: without the privilege it stays there.
void lowerThisThreadOnce(int niceness) {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // Per thread on Linux; raising the value needs no privilege. Left as it is where refused.
  if (threadNiceness() != niceness) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
}

void configure(QThreadPool& pool) {
  // Queue work may wait on other queues (a sync hop), so a pool is wide rather than sized to
  // the cores; idle threads expire.
  pool.setMaxThreadCount(64);
  pool.setExpiryTimeout(30000);
}

}  // namespace

struct ThreadPoolExecutor::Impl {
  QThreadPool pool;
  QThreadPool backgroundPool;
  // The niceness of queue work: that of the thread that made the executor (the main thread),
  // lowered by a step; background work at the lowest.
  int workerNiceness = std::min(threadNiceness() + kWorkerNiceness, kBackgroundNiceness);
};

ThreadPoolExecutor::ThreadPoolExecutor() : impl_(new Impl) {
  configure(impl_->pool);
  configure(impl_->backgroundPool);
}

ThreadPoolExecutor::~ThreadPoolExecutor() {
  waitForDone();
  delete impl_;
}

void ThreadPoolExecutor::run(std::function<void()> task, WorkPriority priority) {
  const bool background = priority == WorkPriority::background;
  QThreadPool& pool = background ? impl_->backgroundPool : impl_->pool;
  pool.start([task = std::move(task), niceness = background ? kBackgroundNiceness : impl_->workerNiceness] {
    lowerThisThreadOnce(niceness);
    task();
  });
}

void ThreadPoolExecutor::waitForDone() {
  // Work of either pool may hand work to the other.
  while (!impl_->pool.waitForDone(0) || !impl_->backgroundPool.waitForDone(0)) {
    impl_->pool.waitForDone();
    impl_->backgroundPool.waitForDone();
  }
}

}  // namespace kit
