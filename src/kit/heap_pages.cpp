#include "kit/heap_pages.h"

#include <QFile>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace kit {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The first step: more than the launcher's heap holds after its first load.
constexpr std::size_t kFirstStep = std::size_t(96) << 20;
// Free memory at the top of the heap up to this much stays there (more than the first step).
constexpr std::size_t kKeptFree = std::size_t(256) << 20;
// Blocks up to this size come from the heap; larger ones (screen-sized pictures) have mappings of
// their own.
constexpr int kOwnMappingFrom = 4 << 20;

// Whether the kernel backs memory with huge pages where a program asks (or everywhere).
bool hugePagesOnRequest() {
  QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray mode = file.readAll();
  return mode.contains("[madvise]") || mode.contains("[always]");
}

}  // namespace

void backHeapWithHugePages() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!hugePagesOnRequest()) return;
  // One heap for every thread: the memory of one grown step serves them all.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  // What is freed stays for the next use rather than going back to the system a page at a time.
  mallopt(M_TRIM_THRESHOLD, int(kKeptFree));
  mallopt(M_TOP_PAD, int(kFirstStep));
  auto* before = static_cast<char*>(sbrk(0));
  // A block larger than what the heap has free makes it grow by the step.
  void* probe = std::malloc(std::size_t(kOwnMappingFrom / 2));
  // Kept from the compiler, which may drop an allocation that is only freed.
  asm volatile("" : : "r"(probe) : "memory");
  auto* after = static_cast<char*>(sbrk(0));
  // Later growth in ordinary steps.
  mallopt(M_TOP_PAD, int(kHugePage));
  std::free(probe);
  if (before == reinterpret_cast<char*>(-1) || after <= before) return;  // no break to grow (the heap is mapped)
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace kit
