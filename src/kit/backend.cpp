/*
 * Keeps the one process-wide backend pointer in an atomic, so a thread that calls backend() after
 * installBackend() has swapped it sees the object fully built.
 */
#include "kit/backend.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kit {
namespace {
std::atomic<Backend*> gBackend{nullptr};
}

Backend& backend() {
  Backend* b = gBackend.load(std::memory_order_acquire);
  if (!b) {
    std::fputs("kit: no platform backend installed\n", stderr);
    std::abort();
  }
  return *b;
}

bool hasBackend() { return gBackend.load(std::memory_order_acquire) != nullptr; }

Backend* installBackend(Backend* b) { return gBackend.exchange(b, std::memory_order_acq_rel); }

}  // namespace kit
