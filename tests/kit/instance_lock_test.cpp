#include "kit/instance_lock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether another process could take the lock now (a second lock in this process would tell the
// same, but a process is what the lock keeps out).
bool anotherProcessCouldLock(const QString& path) {
  const pid_t child = fork();
  if (child == 0) _exit(kit::InstanceLock::tryAcquire(path) ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(InstanceLockTest, OneHolderAtATimeAndNothingLeftBehindCounts) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("tilefold.lock"));
  // What a crashed instance left: the file, with its process id.
  QFile left(path);
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write("999999\n");
  left.close();

  auto lock = kit::InstanceLock::tryAcquire(path);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(kit::InstanceLock::tryAcquire(path)) << "a second holder in the process";
  EXPECT_FALSE(anotherProcessCouldLock(path));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray::number(qint64(getpid())) + '\n');

  lock->unlock();
  lock->unlock();
  EXPECT_FALSE(lock->isLocked());
  EXPECT_TRUE(anotherProcessCouldLock(path));
  EXPECT_TRUE(kit::InstanceLock::tryAcquire(path));
  EXPECT_FALSE(kit::InstanceLock::tryAcquire(folder.filePath(QStringLiteral("missing/tilefold.lock"))));
}
