#pragma once
// Dispatch queues: serial queues, concurrent queues with barrier writes, and the global queues
// by quality of service. Work runs on the backend's executor.

#include "kit/executor.h"

#include <QString>
#include <functional>
#include <memory>

namespace kit {

// Background work runs at the executor's background priority, the others at its normal one.
enum class QualityOfService { UserInteractive, UserInitiated, Default, Utility, Background };

class DispatchQueue {
 public:
  enum class Kind { Serial, Concurrent };

  explicit DispatchQueue(QString label, Kind kind = Kind::Serial,
                         QualityOfService qos = QualityOfService::Default);
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  // The shared concurrent queue of a quality of service.
  static DispatchQueue& global(QualityOfService qos);

  void async(std::function<void()> work);
  // On a concurrent queue: waits for earlier work, runs alone, then lets later work go on.
  // On a serial queue it is the same as async.
  void asyncBarrier(std::function<void()> work);
  // Runs `work` on the queue and waits for it. Calling it from work of the same serial
  // queue deadlocks, as it does on the platform.
  void sync(const std::function<void()>& work);
  void syncBarrier(const std::function<void()>& work);

  const QString& label() const;
  QualityOfService qualityOfService() const;
  Kind kind() const;

  // The label of the queue whose work runs on this thread; empty outside queue work.
  static QString currentLabel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Runs `work(i)` for every i in [0, count) on the backend's executor, several at once, and
// returns when all are done.
void concurrentPerform(qsizetype count, const std::function<void(qsizetype)>& work);

}  // namespace kit
