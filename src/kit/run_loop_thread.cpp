#include "kit/run_loop_thread.h"

#include "kit/backend.h"

#include <QHash>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace kit {
namespace {

class LoopThread final : public QThread {
 public:
  QSemaphore running;

 protected:
  void run() override {
    running.release();
    exec();
  }
};

class QtRunLoopThread final : public RunLoopThread {
 public:
  explicit QtRunLoopThread(const QString& name) : name_(name), thread_(new LoopThread), context_(new QObject) {
    thread_->setObjectName(name);
    // Posted work waits in the context's queue until the thread's loop runs it.
    context_->moveToThread(thread_);
    thread_->start(QThread::TimeCriticalPriority);
  }

  ~QtRunLoopThread() override {
    // Queued behind the work handed over earlier, which runs first.
    QMetaObject::invokeMethod(context_, [c = context_] {
      delete c;
      QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    // A thread stuck in its work is left to the end of the process rather than destroyed running.
    if (thread_->wait(2000)) delete thread_;
  }

  bool waitUntilRunning(double seconds) override {
    if (started_.load()) return true;
    if (!thread_->running.tryAcquire(1, std::max(0, static_cast<int>(seconds * 1000.0)))) return false;
    started_.store(true);
    return true;
  }

  QString name() const override { return name_; }

  void async(std::function<void()> work) override {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
  }
  TimerId after(double seconds, std::function<void()> work) override { return schedule(seconds, std::move(work), true); }
  TimerId every(double interval, std::function<void()> work) override {
    return schedule(interval, std::move(work), false);
  }
  void cancel(TimerId id) override {
    onThread([this, id] {
      std::lock_guard lock(mutex_);
      if (QTimer* t = timers_.take(id)) t->deleteLater();
    });
  }
  bool isMainThread() const override { return QThread::currentThread() == thread_; }

 private:
  void onThread(std::function<void()> work) {
    if (isMainThread()) {
      work();
    } else {
      async(std::move(work));
    }
  }

  TimerId schedule(double seconds, std::function<void()> work, bool once) {
    const TimerId id = nextId_.fetch_add(1);
    const int ms = std::max(0, static_cast<int>(seconds * 1000.0 + 0.5));
    onThread([this, id, ms, once, work = std::move(work)]() mutable {
      auto* timer = new QTimer(context_);
      timer->setTimerType(Qt::PreciseTimer);
      timer->setSingleShot(once);
      timer->setInterval(ms);
      {
        std::lock_guard lock(mutex_);
        timers_.insert(id, timer);
      }
      QObject::connect(timer, &QTimer::timeout, context_, [this, id, once, work = std::move(work)] {
        if (once) {
          std::lock_guard lock(mutex_);
          if (QTimer* t = timers_.take(id)) t->deleteLater();
        }
        work();
      });
      timer->start();
    });
    return id;
  }

  QString name_;
  LoopThread* thread_;
  QObject* context_;
  std::atomic<bool> started_{false};
  std::atomic<TimerId> nextId_{1};
  std::mutex mutex_;
  QHash<TimerId, QTimer*> timers_;
};

}  // namespace

std::shared_ptr<RunLoopThread> RunLoopThread::startReal(const QString& name) {
  return std::make_shared<QtRunLoopThread>(name);
}

std::shared_ptr<RunLoopThread> RunLoopThread::start(const QString& name) {
  return backend().startRunLoopThread(name);
}

std::shared_ptr<RunLoopThread> Backend::startRunLoopThread(const QString& name) {
  return RunLoopThread::startReal(name);
}

}  // namespace kit
