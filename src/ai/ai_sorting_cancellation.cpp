/*
 * Guards the flag and the handler map with one mutex, so a subscriber is either stored before
 * cancel() empties the map or sees the flag and runs its handler itself.
 */
#include "ai/ai_sorting_cancellation.h"

#include <vector>

void AISortingCancellation::cancel() {
  std::vector<std::function<void()>> toRun;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    for (auto& [id, handler] : handlers_) toRun.push_back(std::move(handler));
    handlers_.clear();
  }
  // Run outside the lock: a handler that called unsubscribe() would otherwise lock the same mutex
  // twice.
  for (auto& handler : toRun) handler();
}

bool AISortingCancellation::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

quint64 AISortingCancellation::subscribe(std::function<void()> onCancel) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      const quint64 id = nextId_++;
      handlers_.emplace(id, std::move(onCancel));
      return id;
    }
  }
  onCancel();
  // Ids start at 1, so unsubscribing 0 erases nothing.
  return 0;
}

// Doesn't wait for a handler that cancel() has already taken out of the map; that one may still
// run afterwards.
void AISortingCancellation::unsubscribe(quint64 id) {
  std::lock_guard lock(mutex_);
  handlers_.erase(id);
}
