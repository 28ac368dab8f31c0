/*
 * Provides a thread with its own Qt event loop behind the main queue's interface. Work and timers
 * go through a context object moved to that thread, so they can be handed over before the loop
 * runs and wait there. Destruction posts a last piece of work that ends the loop, then waits for
 * the thread for up to two seconds.
 */
#include "kit/run_loop_thread.h"

#include "kit/backend.h"
#include "kit/qt_context_queue.h"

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
    // Released just before the loop starts; this is what waitUntilRunning waits for.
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
      // Deleted on its own thread, taking its child timers along, so timers that have not fired by
      // now never will.
      delete c;
      QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    // A thread stuck in its work is left to the end of the process rather than destroyed running.
    if (thread_->wait(2000)) delete thread_;
  }

  bool waitUntilRunning(double seconds) override {
    // The semaphore is released only once, so a successful wait is remembered here for later
    // calls.
    if (started_.load()) return true;
    if (!thread_->running.tryAcquire(1, std::max(0, static_cast<int>(seconds * 1000.0)))) return false;
    started_.store(true);
    return true;
  }

  QString name() const override { return name_; }

  void async(std::function<void()> work) override { queue_.async(std::move(work)); }
  TimerId after(double seconds, std::function<void()> work) override {
    return queue_.schedule(seconds, std::move(work), true);
  }
  TimerId every(double interval, std::function<void()> work) override {
    return queue_.schedule(interval, std::move(work), false);
  }
  void cancel(TimerId id) override { queue_.cancel(id); }
  bool isMainThread() const override { return QThread::currentThread() == thread_; }

 private:
  QString name_;
  LoopThread* thread_;
  QObject* context_;
  std::atomic<bool> started_{false};
  // Declared after context_, because members are initialised in this order and the queue takes
  // that pointer.
  QtContextQueue queue_{context_, [this] { return isMainThread(); }};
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
