// The writes on their way to the disk: counted from hand-over to done, handed over and waited for
// at the end of the process, within a bound.

#include "kit/application.h"
#include "kit/pending_writes.h"
#include "kit/property_list.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window_server_testing.h"

#include <QFile>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(PendingWritesTest, FinishingWaitsForWritesThatOtherThreadsRunOnlyOnceHandedOver) {
  kit::PendingWrites writes;
  QSemaphore handedOver;
  bool written = false;
  std::function<void()> write = writes.track([&] { written = true; });
  // The writer runs its write only once the end of the process has asked for it.
  std::thread writer([&] {
    handedOver.acquire();
    write();
    write = nullptr;
  });
  const auto registration = writes.addHandOver([&] { handedOver.release(); });
  EXPECT_EQ(writes.pendingCount(), 1);
  EXPECT_TRUE(writes.finish(30));
  EXPECT_TRUE(written);
  EXPECT_EQ(writes.pendingCount(), 0);
  writer.join();
}

TEST(PendingWritesTest, TheWaitIsBoundedAndAWriteDroppedUnrunIsNoLongerPending) {
  kit::PendingWrites writes;
  kit::PendingWrites::Ticket ticket = writes.begin();
  std::function<void()> unrun = writes.track([] {});
  EXPECT_EQ(writes.pendingCount(), 2);
  EXPECT_FALSE(writes.finish(0));
  unrun = nullptr;
  ticket.reset();
  EXPECT_TRUE(writes.finish(0));

  // A hand-over whose registration has ended is not called.
  int calls = 0;
  auto registration = writes.addHandOver([&] { ++calls; });
  writes.finish(0);
  registration.reset();
  writes.finish(0);
  EXPECT_EQ(calls, 1);

  // The untracked form runs the write as it is.
  bool ran = false;
  kit::PendingWrites::track(nullptr, [&] { ran = true; })();
  EXPECT_TRUE(ran);
}

// A setting changed in the last turn before the process ends waits for the main queue's next
// turn to be written, which never comes: the end of the process writes it.
TEST(PendingWritesTest, SettingsChangedJustBeforeTheProcessEndsAreInTheirFiles) {
  for (const char* domain : {"", "com.apple.dock"}) {
    SCOPED_TRACE(domain);
    kit::TestBackend backend;
    kit::UserDefaults& defaults = *domain ? backend.userDefaults(QString::fromLatin1(domain)) : backend.standardUserDefaults();
    defaults.set(QStringLiteral("changedLast"), 42);
    ASSERT_FALSE(QFile::exists(defaults.filePath()));

    kit::application().terminate();
    kit::application().exitProcess(0);

    EXPECT_EQ(backend.testWindowServer().exitStatus(), 0);
    const auto stored = kit::readPropertyListFile(defaults.filePath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toMap().value(QStringLiteral("changedLast")).toLongLong(), 42);
  }
}

}  // namespace
