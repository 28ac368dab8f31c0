// The heap on huge pages: one large step of the heap is marked for huge pages, blocks of a few
// megabytes come from it, and the memory freed at its top stays.

#include "kit/heap_pages.h"
#include "support/launcher_program.h"

#include <QFile>
#include <QList>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool hugePagesOnRequest() {
  QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray mode = file.readAll();
  return mode.contains("[madvise]") || mode.contains("[always]");
}

// The size in kB of the heap's mappings marked for huge pages.
long markedHeapKilobytes() {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> lines = smaps.readAll().split('\n');
  long total = 0, size = 0;
  bool heap = false;
  for (const QByteArray& line : lines) {
    const int dash = line.indexOf('-');
    bool hex = dash > 0;
    line.left(dash).toULongLong(&hex, 16);
    if (hex) {  // the first line of a mapping: "start-end perms offset device inode [name]"
      heap = line.endsWith("[heap]");
      size = 0;
    } else if (heap && line.startsWith("Size:")) {
      size = line.mid(5).trimmed().split(' ').first().toLong();
    } else if (heap && line.startsWith("VmFlags:") && line.contains(" hg")) {
      total += size;
    }
  }
  return total;
}

// In a process of its own, whose heap it changes, before its threads allocate.
TEST(HeapPagesTest, TheHeapGrowsOnceByALargeStepMarkedForHugePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
  if (!hugePagesOnRequest()) GTEST_SKIP() << "no huge pages on request here";
  runCaseInOwnProcess(QStringLiteral("HeapPagesProcess.DISABLED_GrowOnce"));
}

TEST(HeapPagesProcess, DISABLED_GrowOnce) {
  const auto* before = static_cast<char*>(sbrk(0));
  kit::backHeapWithHugePages();
  kit::backHeapWithHugePages();  // a second call changes nothing
  const auto* after = static_cast<char*>(sbrk(0));
  ASSERT_GE(after - before, 64 << 20) << "one large step";
  EXPECT_GE(markedHeapKilobytes(), 64 << 10) << "marked for huge pages";
  // Blocks of a few megabytes come from that heap.
  auto* block = static_cast<char*>(std::malloc(std::size_t(3) << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block >= before && block < after);
  std::memset(block, 1, std::size_t(3) << 20);
  std::free(block);
  EXPECT_EQ(static_cast<char*>(sbrk(0)), after) << "freed memory stays";
}

}  // namespace
