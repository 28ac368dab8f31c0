// The heap on huge pages: one large step of the heap is marked for huge pages, threads share it,
// and the memory freed at its top stays. Checked in a child process, whose heap may change.

#include "kit/heap_pages.h"

#include <QFile>
#include <QList>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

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

TEST(HeapPagesTest, TheHeapGrowsOnceByALargeStepMarkedForHugePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps a heap of its own";
#endif
  if (!hugePagesOnRequest()) GTEST_SKIP() << "no huge pages on request here";
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    int failures = 0;
    const auto* before = static_cast<char*>(sbrk(0));
    kit::backHeapWithHugePages();
    kit::backHeapWithHugePages();  // a second call changes nothing
    const auto* after = static_cast<char*>(sbrk(0));
    if (after - before < (64 << 20)) failures |= 1;
    if (markedHeapKilobytes() < (64 << 10)) failures |= 2;
    // Blocks of every thread and of a few megabytes come from that heap.
    char* block = nullptr;
    std::thread([&] { block = static_cast<char*>(std::malloc(std::size_t(3) << 20)); }).join();
    if (!block || block < before || block >= after) failures |= 4;
    if (block) std::memset(block, 1, std::size_t(3) << 20);
    std::free(block);
    if (static_cast<char*>(sbrk(0)) != after) failures |= 8;  // freed memory stays
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 no large step, 2 not marked, 4 block elsewhere, 8 heap given back";
}

}  // namespace
