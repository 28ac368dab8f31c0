#include "kit/dispatch_queue.h"

#include "kit/backend.h"

#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>

namespace kit {
namespace {
thread_local const QString* tCurrentLabel = nullptr;
// The priority of the work this thread runs: what it hands to concurrentPerform runs at it too.
thread_local WorkPriority tCurrentPriority = WorkPriority::normal;

// Only the background queue's work is background work: the other queues' work may be waited
// for, by the main thread among others.
WorkPriority priorityOf(QualityOfService qos) {
  return qos == QualityOfService::Background ? WorkPriority::background : WorkPriority::normal;
}
}  // namespace

struct DispatchQueue::State : std::enable_shared_from_this<DispatchQueue::State> {
  struct Task {
    std::function<void()> work;
    bool barrier = false;
  };

  QString label;
  Kind kind = Kind::Serial;
  QualityOfService qos = QualityOfService::Default;

  std::mutex mutex;
  std::deque<Task> tasks;
  int running = 0;
  bool exclusiveRunning = false;

  void submit(std::function<void()> work, bool barrier) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(Task{std::move(work), barrier});
    }
    pump();
  }

  void pump() {
    std::unique_lock lock(mutex);
    while (!tasks.empty()) {
      const Task& front = tasks.front();
      const bool exclusive = kind == Kind::Serial || front.barrier;
      const bool canStart = exclusive ? running == 0 : !exclusiveRunning;
      if (!canStart) break;
      Task task = std::move(tasks.front());
      tasks.pop_front();
      ++running;
      if (exclusive) exclusiveRunning = true;
      lock.unlock();
      auto self = shared_from_this();
      const WorkPriority priority = priorityOf(qos);
      backend().executor().run(
          [self, work = std::move(task.work), exclusive, priority] {
            const QString* previous = tCurrentLabel;
            const WorkPriority previousPriority = tCurrentPriority;
            tCurrentLabel = &self->label;
            tCurrentPriority = priority;
            work();
            tCurrentLabel = previous;
            tCurrentPriority = previousPriority;
            self->finished(exclusive);
          },
          priority);
      lock.lock();
    }
  }

  // Runs `work` on the calling thread, as the queue's own, when the queue would start it at once
  // (nothing waits before it and nothing running excludes it); false when it has to wait its turn.
  // A sync caller so skips the hop to a pool thread and back, which at a busy moment can cost the
  // main thread more than the work.
  bool runInlineIfFree(const std::function<void()>& work, bool barrier) {
    const bool exclusive = kind == Kind::Serial || barrier;
    {
      std::lock_guard lock(mutex);
      if (!tasks.empty() || (exclusive ? running != 0 : exclusiveRunning)) return false;
      ++running;
      if (exclusive) exclusiveRunning = true;
    }
    const QString* previous = tCurrentLabel;
    tCurrentLabel = &label;
    work();
    tCurrentLabel = previous;
    finished(exclusive);
    return true;
  }

  void finished(bool exclusive) {
    {
      std::lock_guard lock(mutex);
      --running;
      if (exclusive) exclusiveRunning = false;
    }
    pump();
  }
};

DispatchQueue::DispatchQueue(QString label, Kind kind, QualityOfService qos)
    : state_(std::make_shared<State>()) {
  state_->label = std::move(label);
  state_->kind = kind;
  state_->qos = qos;
}

DispatchQueue::~DispatchQueue() = default;

DispatchQueue& DispatchQueue::global(QualityOfService qos) {
  static DispatchQueue userInteractive("com.apple.root.user-interactive-qos", Kind::Concurrent,
                                       QualityOfService::UserInteractive);
  static DispatchQueue userInitiated("com.apple.root.user-initiated-qos", Kind::Concurrent,
                                     QualityOfService::UserInitiated);
  static DispatchQueue defaultQueue("com.apple.root.default-qos", Kind::Concurrent, QualityOfService::Default);
  static DispatchQueue utility("com.apple.root.utility-qos", Kind::Concurrent, QualityOfService::Utility);
  static DispatchQueue background("com.apple.root.background-qos", Kind::Concurrent, QualityOfService::Background);
  switch (qos) {
    case QualityOfService::UserInteractive: return userInteractive;
    case QualityOfService::UserInitiated: return userInitiated;
    case QualityOfService::Default: return defaultQueue;
    case QualityOfService::Utility: return utility;
    case QualityOfService::Background: return background;
  }
  return defaultQueue;
}

void DispatchQueue::async(std::function<void()> work) { state_->submit(std::move(work), false); }

void DispatchQueue::asyncBarrier(std::function<void()> work) { state_->submit(std::move(work), true); }

void DispatchQueue::sync(const std::function<void()>& work) {
  if (state_->runInlineIfFree(work, false)) return;
  QSemaphore done;
  state_->submit([&] { work(); done.release(); }, false);
  done.acquire();
}

void DispatchQueue::syncBarrier(const std::function<void()>& work) {
  if (state_->runInlineIfFree(work, true)) return;
  QSemaphore done;
  state_->submit([&] { work(); done.release(); }, true);
  done.acquire();
}

const QString& DispatchQueue::label() const { return state_->label; }
QualityOfService DispatchQueue::qualityOfService() const { return state_->qos; }
DispatchQueue::Kind DispatchQueue::kind() const { return state_->kind; }

void concurrentPerform(qsizetype count, const std::function<void(qsizetype)>& work) {
  if (count <= 0) return;
  std::atomic<qsizetype> next{0};
  const int workers = static_cast<int>(std::min<qsizetype>(count, std::max(1, QThread::idealThreadCount())));
  QSemaphore done;
  const auto share = [&] {
    for (qsizetype i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  // The calling thread takes a share too: it would only wait otherwise. The others run at its
  // priority.
  const WorkPriority priority = tCurrentPriority;
  for (int w = 1; w < workers; ++w) {
    backend().executor().run(
        [&, priority] {
          const WorkPriority previous = tCurrentPriority;
          tCurrentPriority = priority;
          share();
          tCurrentPriority = previous;
          done.release();
        },
        priority);
  }
  share();
  done.acquire(workers - 1);
}

QString DispatchQueue::currentLabel() { return tCurrentLabel ? *tCurrentLabel : QString(); }

}  // namespace kit
