#pragma once
// The per-user lock that keeps one instance of the program running: an advisory lock on a file in
// the runtime folder. The system lets go of it when the process ends, however it ends, so a lock
// left by a crashed instance never stands in the way; nothing is written to disk for it.

#include <QString>
#include <memory>

namespace kit {

class InstanceLock {
 public:
  // The lock on `path`, or null when another holder has it or the file cannot be opened.
  static std::unique_ptr<InstanceLock> tryAcquire(const QString& path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Lets go of the lock (a relaunch hands it to the next instance); idempotent.
  void unlock();
  bool isLocked() const { return fd_ >= 0; }

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kit
