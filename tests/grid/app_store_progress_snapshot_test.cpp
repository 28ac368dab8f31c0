/*
 * Checks the path from a raw progress reading to the text shown for it. A sample becomes a
 * snapshot with a phase, a fraction rounded to thousandths and a pair of byte counts; several
 * snapshots merge into one, and the text functions word the fraction and the bytes. The cases sit
 * mostly at the limits where a phase or a form of text changes.
 */
#include "grid/app_store_progress_snapshot.h"

#include <gtest/gtest.h>

namespace {

using namespace app_store_progress;

// Builds a sample of the file kind and leaves its other fields at their defaults. Cases that need
// a flag set it on the result in a small lambda.
ProgressSample file(qint64 completed, qint64 total, double fraction) {
  ProgressSample s;
  s.kind = kProgressKindFile;
  s.completedUnitCount = completed;
  s.totalUnitCount = total;
  s.fractionCompleted = fraction;
  return s;
}

TEST(AppStoreProgressSnapshotTest, SamplesBecomeSnapshots) {
  // Paused wins even when nothing has arrived. Decompressing installs already at 0.1, and
  // otherwise installing starts at 0.999. Byte counts need the file kind and a total of at least
  // 100000, or both become 0. Overshoot is cut: 2000000 of 1000000 at 1.5 becomes 1000000 of
  // 1000000 at 1.
  struct Case {
    const char* name;
    ProgressSample sample;
    Snapshot expected;
  } cases[] = {
      {"small total has no bytes", file(50000, 99999, 0.5), {Phase::downloading, 0.5, 0, 0}},
      {"bytes from 100000", file(50000, 100000, 0.5), {Phase::downloading, 0.5, 50000, 100000}},
      {"a thousandth downloads", file(1000, 1000000, 0.001), {Phase::downloading, 0.001, 1000, 1000000}},
      {"0.999 installs", file(999000, 1000000, 0.999), {Phase::installing, 0.999, 999000, 1000000}},
      {"nothing yet waits", file(0, 1000000, 0), {Phase::waiting, 0, 0, 1000000}},
      {"paused wins", [] { auto s = file(0, 1000000, 0); s.paused = true; return s; }(), {Phase::paused, 0, 0, 1000000}},
      {"decompressing installs",
       [] { auto s = file(10, 1000000, 0.1); s.fileOperationKind = kDecompressingAfterDownloading; return s; }(),
       {Phase::installing, 0.1, 10, 1000000}},
      {"rounding", file(5, 1000000, 0.12345), {Phase::downloading, 0.123, 5, 1000000}},
      {"half away from zero", file(5, 1000000, 0.0005), {Phase::downloading, 0.001, 5, 1000000}},
      {"completed beyond total", file(2000000, 1000000, 1.5), {Phase::installing, 1, 1000000, 1000000}},
      {"indeterminate", [] { auto s = file(7, 1000000, 0.7); s.indeterminate = true; return s; }(),
       {Phase::downloading, 0, 7, 1000000}},
      {"not a file", [] { auto s = file(7, 1000000, 0.7); s.kind.clear(); return s; }(), {Phase::downloading, 0.7, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(makeSnapshot(c.sample), c.expected) << c.name;
}

TEST(AppStoreProgressSnapshotTest, SnapshotsCombine) {
  // Nothing to combine gives no snapshot, not one that waits at zero.
  EXPECT_FALSE(aggregateSnapshot({}));
  const Snapshot one{Phase::paused, 0.3, 0, 0};
  EXPECT_EQ(aggregateSnapshot({one}), one);
  // Known totals weight the fraction: 50 + 300 of 100 + 300 bytes is 350 / 400 = 0.875, where a
  // plain mean would give 0.75. One part still downloading outranks one that installs.
  EXPECT_EQ(aggregateSnapshot({{Phase::downloading, 0.5, 50, 100}, {Phase::installing, 1.0, 300, 300}}),
            (Snapshot{Phase::downloading, 0.875, 350, 400}));
  // Without byte totals the fractions are averaged: (0.2 + 0) / 2 = 0.1. A waiting part is enough
  // to end the paused phase, which holds when all parts are paused.
  EXPECT_EQ(aggregateSnapshot({{Phase::paused, 0.2, 0, 0}, {Phase::waiting, 0, 0, 0}}), (Snapshot{Phase::waiting, 0.1, 0, 0}));
  EXPECT_EQ(aggregateSnapshot({{Phase::paused, 0.2, 0, 0}, {Phase::paused, 0.4, 10, 100}})->phase, Phase::paused);
  EXPECT_EQ(aggregateSnapshot({{Phase::waiting, 0, 0, 0}, {Phase::installing, 0.9, 0, 0}})->phase, Phase::installing);
}

TEST(AppStoreProgressSnapshotTest, Texts) {
  EXPECT_EQ(displayName(Phase::downloading), QStringLiteral("Downloading"));
  EXPECT_EQ(displayName(Phase::paused), QStringLiteral("Paused"));
  // Percentages are cut, not rounded: 42.99 gives 42, and 99.9 stays at 99, so 100% does not
  // appear early.
  EXPECT_EQ(percentText(0.4299), QStringLiteral("42%"));
  EXPECT_EQ(percentText(0.999), QStringLiteral("99%"));
  // With a total of 0 there are no bytes to show, so the fraction supplies the text.
  EXPECT_EQ(byteProgressText(0, 0, 0.42), QStringLiteral("42% of 100%"));
  EXPECT_EQ(byteProgressText(1200000, 5000000, 0.24), QStringLiteral("1.2 MB of 5 MB"));
  struct Case {
    qint64 bytes;
    // Units step by 1000, not 1024. KB shows no decimals, GB up to two, and trailing zeros are
    // dropped.
    const char* text;
  } cases[] = {{999, "999 bytes"}, {12345, "12 KB"}, {1000000, "1 MB"}, {2350000000, "2.35 GB"}};
  for (const Case& c : cases) EXPECT_EQ(fileByteCountText(c.bytes), QString::fromLatin1(c.text));
}

}  // namespace
