#pragma once
// Dispatch-queue work held until the test runs it, on the test's own thread; work given while
// it runs (a scan's parallel parts, the next step of a chain) runs at once.

#include "kit/executor.h"

#include <functional>
#include <vector>

class HeldExecutor final : public kit::Executor {
 public:
  void run(std::function<void()> task, kit::WorkPriority) override {
    if (running_) {
      task();
    } else {
      held_.push_back(std::move(task));
    }
  }
  void runHeld() {
    running_ = true;
    std::vector<std::function<void()>> tasks;
    tasks.swap(held_);
    for (auto& task : tasks) task();
    running_ = false;
  }
  size_t held() const { return held_.size(); }

 private:
  bool running_ = false;
  std::vector<std::function<void()>> held_;
};
