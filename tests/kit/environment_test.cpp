// Changes to the environment against libraries reading it on other threads: a change waits for
// every reading under way, and a reading asked for while a change waits starts after it.

#include "kit/environment.h"

#include "kit/desktop_entries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Spins until `done` holds or ten seconds have passed; whether it held.
template <typename Done>
bool within(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(EnvironmentTest, AChangeWaitsForADesktopEntryThatGLibIsReading) {
  kit::unsetEnvironmentVariable(kName);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // An entry that is a pipe: GLib's reader waits in the middle of its work until a writer comes.
  const QString entry = dir.path() + QStringLiteral("/slow.desktop");
  const QByteArray encoded = QFile::encodeName(entry);
  ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
  ASSERT_EQ(kit::environmentReadingsHeld(), 0);
  // A writer that comes and goes lets the reader through (a pipe opened for both never waits).
  const auto letThrough = [&] {
    const int fd = ::open(encoded.constData(), O_RDWR);
    if (fd >= 0) ::close(fd);
  };
  std::thread scan([&] { kit::readDesktopEntryFile(entry); });
  struct Join {
    std::thread& thread;
    std::function<void()> letThrough;
    ~Join() {
      if (thread.joinable()) {
        letThrough();
        thread.join();
      }
    }
  } joinScan{scan, letThrough};
  ASSERT_TRUE(within([] { return kit::environmentReadingsHeld() == 1; }))
      << "the entry is read outside the environment's gate";

  std::atomic<bool> changed = false;
  std::thread writer([&] {
    kit::setEnvironmentVariable(kName, "changed");
    changed = true;
  });
  ASSERT_TRUE(within([] { return kit::environmentChangesWaiting() == 1; }));
  EXPECT_FALSE(changed.load());
  EXPECT_FALSE(qEnvironmentVariableIsSet(kName));

  // The writer comes and goes: the reading ends, the change is made.
  letThrough();
  scan.join();
  writer.join();
  EXPECT_EQ(qgetenv(kName), "changed");
  EXPECT_EQ(kit::environmentReadingsHeld(), 0);
  kit::unsetEnvironmentVariable(kName);
}

}  // namespace
