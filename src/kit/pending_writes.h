#pragma once
// The writes the program has handed to other threads and that must reach the disk before its
// process ends. A writer counts a write as pending from the moment it hands it over until it is
// done (or has failed); a writer that holds changes back to gather them into one write registers
// how to hand them over at once. The end of the process hands everything over and waits for the
// pending writes, for a bounded time (kit::Application::exitProcess). One per backend.

#include <functional>
#include <memory>

namespace kit {

class PendingWrites {
 public:
  PendingWrites();
  ~PendingWrites();
  PendingWrites(const PendingWrites&) = delete;
  PendingWrites& operator=(const PendingWrites&) = delete;

  // A write is pending while its ticket, or any copy of it, exists. Any thread.
  using Ticket = std::shared_ptr<const void>;
  Ticket begin();
  // `write` pending from now until it has run, or until it is dropped without running. Any thread.
  std::function<void()> track(std::function<void()> write);
  // The same when there is somewhere to count it: `write` as it is when `writes` is null.
  static std::function<void()> track(PendingWrites* writes, std::function<void()> write);

  // Registers how a writer hands over the changes it holds back; the registration ends with the
  // returned handle. Main thread.
  using Registration = std::shared_ptr<const void>;
  [[nodiscard]] Registration addHandOver(std::function<void()> handOver);

  // Hands over what the writers hold back, then waits until no write is pending or `seconds` have
  // passed; whether none is left. Main thread.
  bool finish(double seconds);
  int pendingCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
