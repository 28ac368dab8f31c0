#include "kit/executor.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace kit {

namespace {

// How much lower than the main thread the pool's threads run. The main thread draws and answers
// the user: where the cores are short (a start, with scans, decodes and drawings at once on two
// cores) it goes first, as the platform's user-interactive main thread does before queue work.
constexpr int kWorkerNiceness = 4;

int threadNiceness() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Brings the calling thread to `niceness` once. A thread inherits the value of the thread that
// made it, so one made from queue work is there already and is left alone: the value is the
// executor's maker's plus the step, never a step per generation of threads.
void lowerThisThreadOnce(int niceness) {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // Per thread on Linux; raising the value needs no privilege. Left as it is where refused.
  if (threadNiceness() < niceness) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
}

}  // namespace

struct ThreadPoolExecutor::Impl {
  QThreadPool pool;
  // The niceness of queue work: that of the thread that made the executor (the main thread),
  // lowered by a step.
  int workerNiceness = std::min(threadNiceness() + kWorkerNiceness, 19);
};

ThreadPoolExecutor::ThreadPoolExecutor() : impl_(new Impl) {
  // Queue work may wait on other queues (a sync hop), so the pool is wide rather than
  // sized to the cores; idle threads expire.
  impl_->pool.setMaxThreadCount(64);
  impl_->pool.setExpiryTimeout(30000);
}

ThreadPoolExecutor::~ThreadPoolExecutor() {
  impl_->pool.waitForDone();
  delete impl_;
}

void ThreadPoolExecutor::run(std::function<void()> task) {
  impl_->pool.start([task = std::move(task), niceness = impl_->workerNiceness] {
    lowerThisThreadOnce(niceness);
    task();
  });
}

void ThreadPoolExecutor::waitForDone() { impl_->pool.waitForDone(); }

}  // namespace kit
