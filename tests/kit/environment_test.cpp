// Changes to the environment against libraries reading it on other threads: a change waits for
// every reading under way, and a reading asked for while a change waits starts after it.

#include "kit/environment.h"

#include <QtGlobal>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

constexpr const char* kName = "TILEFOLD_ENVIRONMENT_TEST";

// Spins until `done` holds; the orderings below are reached within moments.
template <typename Done>
void until(Done done) {
  while (!done()) std::this_thread::yield();
}

TEST(EnvironmentTest, AChangeWaitsForTheReadingsUnderWayEvenOneHandedToAnotherThread) {
  kit::unsetEnvironmentVariable(kName);
  std::optional<kit::EnvironmentReading> onThisThread(std::in_place);
  auto handedOver = std::make_optional<kit::EnvironmentReading>();
  std::atomic<bool> endHandedOver = false;
  // Taken here, ended on another thread, as the start's bus connection does with its reading.
  std::thread reader([reading = std::move(*handedOver), &endHandedOver]() mutable {
    until([&] { return endHandedOver.load(); });
    kit::EnvironmentReading ended = std::move(reading);
  });
  handedOver.reset();  // moved from: holds nothing

  std::atomic<bool> changed = false;
  std::thread writer([&] {
    kit::setEnvironmentVariable(kName, "changed");
    changed = true;
  });
  until([] { return kit::environmentChangesWaiting() == 1; });
  EXPECT_FALSE(changed.load());
  EXPECT_FALSE(qEnvironmentVariableIsSet(kName));

  onThisThread.reset();
  EXPECT_EQ(kit::environmentChangesWaiting(), 1);  // the other thread still reads
  EXPECT_FALSE(qEnvironmentVariableIsSet(kName));

  endHandedOver = true;
  reader.join();
  writer.join();
  EXPECT_TRUE(changed.load());
  EXPECT_EQ(qgetenv(kName), "changed");
  EXPECT_EQ(kit::environmentChangesWaiting(), 0);
  kit::unsetEnvironmentVariable(kName);
}

TEST(EnvironmentTest, AReadingAskedForWhileAChangeWaitsStartsAfterTheChange) {
  kit::unsetEnvironmentVariable(kName);
  std::optional<kit::EnvironmentReading> first(std::in_place);
  std::thread writer([] { kit::setEnvironmentVariable(kName, "changed"); });
  until([] { return kit::environmentChangesWaiting() == 1; });

  std::atomic<bool> started = false;
  QByteArray seen;
  std::thread reader([&] {
    kit::EnvironmentReading second;
    started = true;
    seen = qgetenv(kName);
  });
  // The change waits for the first reading; the second waits for the change.
  EXPECT_FALSE(started.load());
  first.reset();
  writer.join();
  reader.join();
  EXPECT_EQ(seen, "changed");
  kit::unsetEnvironmentVariable(kName);
}

}  // namespace
