#pragma once
// Waiting for something a real program does on a real display: the condition is polled until it
// holds or the deadline passes. The deadlines are generous because the cases run side by side
// under load and in the sanitizer build; a passing case stops waiting as soon as the condition holds.

#include <chrono>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

// The usual deadline of one wait.
inline constexpr std::chrono::milliseconds kDeadline = 30s;

// Polls `condition` until it returns true (then true) or `deadline` passes (then false, after
// one last look).
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(40ms);
  }
  return condition();
}

}  // namespace e2e
