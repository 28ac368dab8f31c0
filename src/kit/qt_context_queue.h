#pragma once
// The Qt form of a run loop's queue: work and timers run by the event loop of the thread that a
// context object lives on. The main queue and the program's own run-loop threads both use it.

#include "kit/main_queue.h"

#include <QHash>
#include <atomic>
#include <functional>
#include <mutex>

class QObject;
class QTimer;

namespace kit {

class QtContextQueue {
 public:
  // `context` lives on the queue's thread and outlives this; `isOwnThread` says whether the
  // caller runs on that thread.
  QtContextQueue(QObject* context, std::function<bool()> isOwnThread);

  void async(std::function<void()> work);
  // A timer on the queue's thread, made there; `once` false repeats it every `seconds`.
  TimerId schedule(double seconds, std::function<void()> work, bool once);
  void cancel(TimerId id);

 private:
  void onOwnThread(std::function<void()> work);

  QObject* context_;
  std::function<bool()> isOwnThread_;
  std::atomic<TimerId> nextId_{1};
  std::mutex mutex_;
  QHash<TimerId, QTimer*> timers_;
};

}  // namespace kit
