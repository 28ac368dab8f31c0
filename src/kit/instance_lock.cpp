#include "kit/instance_lock.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kit {

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return nullptr;
  }
  // The holder's process id, for a person who looks; the lock itself is what counts.
  const std::string pid = std::to_string(::getpid()) + '\n';
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { unlock(); }

void InstanceLock::unlock() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file releases its lock
  fd_ = -1;
}

}  // namespace kit
