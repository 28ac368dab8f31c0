/*
 * Checks how launcher entry properties are read from loosely typed maps, and how an entry sends
 * and receives them over a bus. The in-memory bus stands at both ends: it records what the entry
 * sends, and deliver() plays the part of another program's message. An incoming map goes through
 * fromMap(), which leaves a field empty when its value has the wrong type, and then reaches the
 * observers if the sender's URI is acceptable. Outgoing changes are sent field by field while the
 * entry keeps the merged state.
 */
#include "kit/launcher_entry.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

#include <limits>

namespace {

using kit::LauncherEntry;
using kit::LauncherEntryProperties;
using kit::MemoryLauncherEntryBus;

// An empty expected value means that the count must be left unset, which is different from a count
// of 0.
struct CountCase {
  const char* name;
  QVariant value;
  std::optional<qint64> expected;
};

TEST(LauncherEntryProperties, ReadsOnlyWholeNumbersAsCounts) {
  const CountCase cases[] = {
      {"int64", QVariant::fromValue<qlonglong>(3), 3},
      {"int32", QVariant(7), 7},
      {"negative", QVariant::fromValue<qlonglong>(-4), -4},
      {"uint64 in range", QVariant::fromValue<qulonglong>(1024), 1024},
      {"uint64 beyond int64", QVariant::fromValue<qulonglong>(std::numeric_limits<qulonglong>::max()), std::nullopt},
      {"whole double", QVariant(12.0), 12},
      {"fraction", QVariant(2.5), std::nullopt},
      {"infinity", QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
      {"huge double", QVariant(1e300), std::nullopt},
      {"text", QVariant(QStringLiteral("3")), std::nullopt},
      {"boolean", QVariant(true), std::nullopt},
      {"wrapped", QVariant::fromValue(QDBusVariant(QVariant::fromValue<qlonglong>(9))), 9},
  };
  // A double counts if it is whole and fits into 64 bits, so 12.0 gives 12 while 2.5, infinity and
  // 1e300 give nothing. A D-Bus variant is unwrapped before its content is judged.
  for (const auto& c : cases) {
    const auto p = LauncherEntryProperties::fromMap({{QStringLiteral("count"), c.value}});
    EXPECT_EQ(p.count, c.expected) << c.name;
  }
}

TEST(LauncherEntryProperties, FlagsMustBeBooleansAndUnknownKeysAreIgnored) {
  const auto p = LauncherEntryProperties::fromMap({{QStringLiteral("count-visible"), QStringLiteral("true")},
                                                   {QStringLiteral("urgent"), true},
                                                   {QStringLiteral("progress"), 0.5},
                                                   {QStringLiteral("colour"), QStringLiteral("red")}});
  // The text "true" is not converted to a boolean: the field stays empty and the other fields are
  // still read.
  EXPECT_FALSE(p.countVisible.has_value());
  EXPECT_EQ(p.urgent, true);
  EXPECT_EQ(p.progress, 0.5);
  // Writing the properties out and reading them back must lose nothing, and must keep the empty
  // field empty.
  EXPECT_EQ(LauncherEntryProperties::fromMap(p.toMap()), p);
}

TEST(LauncherEntry, PublishesOnlyTheChangedFieldsAndKeepsTheMergedState) {
  auto bus = std::make_shared<MemoryLauncherEntryBus>();
  LauncherEntry entry(bus, QStringLiteral("tilefold.desktop"));
  entry.setProgress(1.7, true);
  entry.setUrgent(true);
  ASSERT_EQ(bus->sent().size(), 2u);
  EXPECT_EQ(bus->sent()[0].appUri, QStringLiteral("application://tilefold.desktop"));
  // The 1.7 passed in is clamped to 1.0 before it is sent, and the published state below holds the
  // clamped value too.
  EXPECT_EQ(bus->sent()[0].properties.value(QStringLiteral("progress")).toDouble(), 1.0);
  // The second message carries urgent alone; progress is not repeated, though published() still
  // has both.
  EXPECT_EQ(bus->sent()[1].properties.keys(), QStringList{QStringLiteral("urgent")});
  EXPECT_EQ(entry.published().progress, 1.0);
  EXPECT_EQ(entry.published().urgent, true);
  EXPECT_TRUE(bus->sent()[0].objectPath.startsWith(QLatin1Char('/')));
}

TEST(LauncherEntry, WithoutABusNothingIsSentAndNothingArrives) {
  // The false makes a bus without a connection, on which sending and delivering both have no
  // effect.
  auto bus = std::make_shared<MemoryLauncherEntryBus>(false);
  LauncherEntry entry(bus, QStringLiteral("tilefold.desktop"));
  int arrived = 0;
  entry.addUpdateObserver([&](const kit::LauncherEntryUpdate&) { ++arrived; });
  entry.setCount(3, true);
  bus->deliver(QStringLiteral("application://mail.desktop"), {{QStringLiteral("count"), 3}});
  EXPECT_TRUE(bus->sent().empty());
  EXPECT_EQ(arrived, 0);
  EXPECT_FALSE(entry.isConnected());
}

TEST(LauncherEntry, ReportsOthersUpdatesWithACheckedUri) {
  auto bus = std::make_shared<MemoryLauncherEntryBus>();
  LauncherEntry entry(bus, QStringLiteral("tilefold.desktop"));
  std::vector<kit::LauncherEntryUpdate> seen;
  const int token = entry.addUpdateObserver([&](const kit::LauncherEntryUpdate& u) { seen.push_back(u); });
  bus->deliver(QStringLiteral("application://mail.desktop"),
               {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(3)}, {QStringLiteral("count-visible"), true}});
  bus->deliver(QStringLiteral("file:///etc/passwd"), {{QStringLiteral("count"), 1}});
  bus->deliver(QStringLiteral("application://"), {{QStringLiteral("count"), 1}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(kit::desktopEntryIdOfAppUri(seen[0].appUri), QStringLiteral("mail.desktop"));
  EXPECT_EQ(seen[0].properties.count, 3);
  entry.removeUpdateObserver(token);
  // With its last observer gone, the entry stops listening on the bus, although it is itself still
  // alive.
  EXPECT_FALSE(bus->isListening());
}

}  // namespace
