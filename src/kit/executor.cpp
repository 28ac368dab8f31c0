#include "kit/executor.h"

#include <QRunnable>
#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

namespace kit {

namespace {

// How much lower than the main thread the pool's threads run. The main thread draws and answers
// the user: where the cores are short (a start, with scans, decodes and drawings at once on two
// cores) it goes first, as the platform's user-interactive main thread does before queue work.
constexpr int kWorkerNiceness = 4;

void lowerThisThreadOnce() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // Per thread on Linux; raising the value needs no privilege. Left as it is where refused.
  const int current = getpriority(PRIO_PROCESS, 0);
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), current + kWorkerNiceness);
}

}  // namespace

struct ThreadPoolExecutor::Impl {
  QThreadPool pool;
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
  impl_->pool.start([task = std::move(task)] {
    lowerThisThreadOnce();
    task();
  });
}

void ThreadPoolExecutor::waitForDone() { impl_->pool.waitForDone(); }

}  // namespace kit
