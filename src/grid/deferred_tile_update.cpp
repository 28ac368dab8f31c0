#include "grid/deferred_tile_update.h"

#include "kit/backend.h"

#include <deque>

namespace {

// The updates asked for and not yet run. Only the turn posted to run them owns the batch: when
// that turn is dropped unrun (its backend has gone), so is the batch, its updates are no longer
// asked for, and the next one asked for posts a new turn.
struct Batch {
  std::deque<std::weak_ptr<DeferredTileUpdate>> updates;
};
std::weak_ptr<Batch> gBatch;

void runTurn(const std::shared_ptr<Batch>& batch) {
  const double start = kit::clock().mediaTime();
  while (!batch->updates.empty()) {
    const std::shared_ptr<DeferredTileUpdate> next = batch->updates.front().lock();
    batch->updates.pop_front();
    if (next && next->isScheduled()) next->runNow();
    if (kit::clock().mediaTime() - start >= DeferredTileUpdate::kTurnBudget) break;
  }
  if (!batch->updates.empty()) {
    kit::mainQueue().async([batch] { runTurn(batch); });
  } else if (gBatch.lock() == batch) {
    gBatch.reset();
  }
}

}  // namespace

std::shared_ptr<DeferredTileUpdate> DeferredTileUpdate::make(std::function<void()> update) {
  return std::shared_ptr<DeferredTileUpdate>(new DeferredTileUpdate(std::move(update)));
}

void DeferredTileUpdate::schedule() {
  if (isScheduled()) return;
  std::shared_ptr<Batch> batch = gBatch.lock();
  if (!batch) {
    batch = std::make_shared<Batch>();
    gBatch = batch;
    kit::mainQueue().async([batch] { runTurn(batch); });
  }
  batch->updates.push_back(weak_from_this());
  batch_ = batch;
}

void DeferredTileUpdate::runNow() {
  batch_.reset();
  update_();
}
