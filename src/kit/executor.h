#pragma once
// Runs pieces of dispatch-queue work on worker threads (or inline, for deterministic tests).

#include <functional>

namespace kit {

// How a task stands beside the main thread when the processors are short: work that someone
// waits for runs a little below it; background work, which nobody waits for (a refresh the
// program starts on its own), gives way to all other work of the machine.
enum class WorkPriority { normal, background };

class Executor {
 public:
  virtual ~Executor() = default;
  virtual void run(std::function<void()> task, WorkPriority priority) = 0;
};

// Runs each task at once on the calling thread.
class InlineExecutor final : public Executor {
 public:
  void run(std::function<void()> task, WorkPriority) override { task(); }
};

// Runs tasks on private pools of worker threads, one per priority, that grow as tasks block.
class ThreadPoolExecutor final : public Executor {
 public:
  ThreadPoolExecutor();
  ~ThreadPoolExecutor() override;
  void run(std::function<void()> task, WorkPriority priority) override;
  void waitForDone();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kit
