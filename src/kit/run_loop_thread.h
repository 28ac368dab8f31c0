#pragma once
// A thread of the program's own with a run loop, for work that must keep its pace while the
// main thread is busy (a display link that moves a drag's copy). Work handed to it runs there in
// order, at once, after a delay or repeatedly; it answers the main queue's interface for its own
// thread, so a DisplayLink driven by the backend's clock can tick on it. `isMainThread` says
// whether the caller runs on this thread. The run loop runs until the last owner lets go; work
// handed over before that still runs first.
// On the test backend no real thread runs: the virtual clock steps its work in time order with
// the rest, and a test can make the thread never answer.

#include "kit/main_queue.h"

#include <QString>
#include <memory>

namespace kit {

class RunLoopThread : public MainQueue {
 public:
  // Starts a thread named `name` on the backend in force; returns at once, before the thread
  // runs. Work handed over meanwhile waits for the run loop.
  static std::shared_ptr<RunLoopThread> start(const QString& name);
  // A real thread whatever the backend (the qt backend's kind).
  static std::shared_ptr<RunLoopThread> startReal(const QString& name);

  // Waits at most `seconds` for the thread's run loop to run (real time on a real thread);
  // false when it has not answered by then.
  virtual bool waitUntilRunning(double seconds) = 0;
  virtual QString name() const = 0;
};

}  // namespace kit
