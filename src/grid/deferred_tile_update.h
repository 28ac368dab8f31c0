#pragma once
// A tile's update on a later turn of the main queue, asked for at most once until it runs. A
// change of the catalogue, of a setting or of the badges asks every tile of a grid at once: a
// thousand of them for a large catalogue. The updates asked for run in the order asked, a few
// milliseconds' worth a turn, so that they never hold the main thread long in one turn.
// Main thread only.

#include <functional>
#include <memory>

class DeferredTileUpdate : public std::enable_shared_from_this<DeferredTileUpdate> {
 public:
  // `update` runs while this object lives: the tile that owns it keeps it.
  static std::shared_ptr<DeferredTileUpdate> make(std::function<void()> update);

  // Asks for the update, unless it is asked for already.
  void schedule();
  // Asked for, and the turn that runs it still to come (a turn dropped unrun, as a backend's
  // end drops it, leaves it not asked for).
  bool isScheduled() const { return !batch_.expired(); }
  // The update, at once; one asked for is then no longer due.
  void runNow();

  // How long the updates of one turn may take, in seconds of the main clock.
  static constexpr double kTurnBudget = 0.003;

 private:
  explicit DeferredTileUpdate(std::function<void()> update) : update_(std::move(update)) {}

  std::function<void()> update_;
  std::weak_ptr<void> batch_;  // the updates to run that it is one of
};
