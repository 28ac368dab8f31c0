#pragma once
// Runs pieces of dispatch-queue work on worker threads (or inline, for deterministic tests).

#include <functional>

namespace kit {

class Executor {
 public:
  virtual ~Executor() = default;
  virtual void run(std::function<void()> task) = 0;
};

// Runs each task at once on the calling thread.
class InlineExecutor final : public Executor {
 public:
  void run(std::function<void()> task) override { task(); }
};

// Runs tasks on a private pool of worker threads that grows as tasks block.
class ThreadPoolExecutor final : public Executor {
 public:
  ThreadPoolExecutor();
  ~ThreadPoolExecutor() override;
  void run(std::function<void()> task) override;
  void waitForDone();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kit
