/*
 * Counts unfinished writes through shared handles whose deleters lower the count, and lets a
 * caller wait for zero. `begin` raises the count, `track` ties a ticket to a closure, and `finish`
 * runs the registered hand-overs before it waits, so that the writes they start are waited for
 * too. One mutex guards the count and the hand-over table.
 */
#include "kit/pending_writes.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace kit {

struct PendingWrites::State {
  mutable std::mutex mutex;
  std::condition_variable done;
  int pending = 0;
  std::map<int, std::function<void()>> handOvers;
  int nextHandOver = 1;
};

PendingWrites::PendingWrites() : state_(std::make_shared<State>()) {}

PendingWrites::~PendingWrites() = default;

PendingWrites::Ticket PendingWrites::begin() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->pending;
  }
  // A ticket may outlive this object (a queue's work still unrun at the very end): it keeps the
  // count it belongs to.
  return Ticket(state_.get(), [state = state_](const void*) {
    // Runs when the last copy of the ticket goes, so copies still count as one write.
    std::lock_guard lock(state->mutex);
    if (--state->pending == 0) state->done.notify_all();
  });
}

std::function<void()> PendingWrites::track(std::function<void()> write) {
  return [ticket = begin(), write = std::move(write)]() mutable {
    write();
    // Released as soon as the write returns, as a queue may keep the closure longer. A closure
    // dropped unrun releases its ticket when it is destroyed.
    ticket.reset();
  };
}

std::function<void()> PendingWrites::track(PendingWrites* writes, std::function<void()> write) {
  return writes ? writes->track(std::move(write)) : std::move(write);
}

PendingWrites::Registration PendingWrites::addHandOver(std::function<void()> handOver) {
  std::lock_guard lock(state_->mutex);
  const int id = state_->nextHandOver++;
  state_->handOvers.emplace(id, std::move(handOver));
  // Weak, so a handle that outlives this object finds nothing to erase and does not keep the state
  // alive.
  return Registration(state_.get(), [weak = std::weak_ptr<State>(state_), id](const void*) {
    if (const auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      state->handOvers.erase(id);
    }
  });
}

bool PendingWrites::finish(double seconds) {
  std::vector<std::function<void()>> handOvers;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [id, handOver] : state_->handOvers) handOvers.push_back(handOver);
  }
  // Outside the lock: handing over takes new tickets.
  for (const auto& handOver : handOvers) handOver();
  std::unique_lock lock(state_->mutex);
  // A negative `seconds` becomes 0: the count is then tested without a wait.
  return state_->done.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                               [this] { return state_->pending == 0; });
}

int PendingWrites::pendingCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->pending;
}

}  // namespace kit
