#pragma once
// How the process answers the signals the system sends it. SIGTERM, SIGINT and SIGHUP become
// requests handed to the main thread's event loop, so that they end the program the orderly way
// its Quit command does. SIGPIPE is ignored, so that a write to a reader that went away fails with
// EPIPE instead of ending the process.
// One instance at a time, created and destroyed on the main thread.

#include <functional>
#include <memory>

namespace kit {

class ProcessSignals {
 public:
  // `request` gets the signal's number, on the main thread, once the event loop runs.
  explicit ProcessSignals(std::function<void(int signalNumber)> request);
  // Puts back the dispositions found at construction.
  ~ProcessSignals();
  ProcessSignals(const ProcessSignals&) = delete;
  ProcessSignals& operator=(const ProcessSignals&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
