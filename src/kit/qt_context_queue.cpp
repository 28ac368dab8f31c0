/*
 * Runs functions and timers on the thread a context object lives on. Timers are created, recorded
 * and removed only there: a call from that thread acts at once, a call from elsewhere is posted. A
 * caller's cancel therefore lands behind its own earlier schedule and finds the timer.
 */
#include "kit/qt_context_queue.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace kit {

QtContextQueue::QtContextQueue(QObject* context, std::function<bool()> isOwnThread)
    : context_(context), isOwnThread_(std::move(isOwnThread)) {}

void QtContextQueue::async(std::function<void()> work) {
  QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

void QtContextQueue::onOwnThread(std::function<void()> work) {
  if (isOwnThread_()) {
    work();
  } else {
    async(std::move(work));
  }
}

TimerId QtContextQueue::schedule(double seconds, std::function<void()> work, bool once) {
  const TimerId id = nextId_.fetch_add(1);
  // Rounds to the nearest millisecond: 0.0167 s becomes 16.7 + 0.5, cut to 17. Negative delays
  // become 0.
  const int ms = std::max(0, static_cast<int>(seconds * 1000.0 + 0.5));
  onOwnThread([this, id, ms, once, work = std::move(work)]() mutable {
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
      // The lock is released by now, so the work may itself schedule or cancel here.
      work();
    });
    timer->start();
  });
  return id;
}

void QtContextQueue::cancel(TimerId id) {
  onOwnThread([this, id] {
    std::lock_guard lock(mutex_);
    if (QTimer* t = timers_.take(id)) t->deleteLater();
  });
}

}  // namespace kit
