#pragma once
// The main queue: work that must run on the main thread, now or after a delay.

#include <QtGlobal>
#include <functional>

namespace kit {

using TimerId = quint64;

class MainQueue {
 public:
  virtual ~MainQueue() = default;
  // Runs `work` on the main thread on a later turn of the run loop. Callable from any thread.
  virtual void async(std::function<void()> work) = 0;
  // Runs `work` once after `seconds`. Callable from any thread; the id cancels it.
  virtual TimerId after(double seconds, std::function<void()> work) = 0;
  // Runs `work` every `interval` seconds until cancelled.
  virtual TimerId every(double interval, std::function<void()> work) = 0;
  // Cancels a pending `after` or `every`; unknown or finished ids are ignored.
  virtual void cancel(TimerId id) = 0;
  virtual bool isMainThread() const = 0;

  // Runs `work` on the main thread and waits for it; runs it at once when already there.
  void sync(const std::function<void()>& work);
};

}  // namespace kit
