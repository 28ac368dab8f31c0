#include "kit/executor.h"

#include <QRunnable>
#include <QThreadPool>

namespace kit {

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
  impl_->pool.start(std::move(task));
}

void ThreadPoolExecutor::waitForDone() { impl_->pool.waitForDone(); }

}  // namespace kit
