#pragma once
// A package file whose blocks are allocated ahead of its size, as the App Store agent makes it.
// KEEP_SIZE matters: a plain preallocation grows the size too, and nothing would look preallocated.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

// False where the file system cannot preallocate.
inline bool writePreallocated(const QString& path, qint64 size, qint64 allocated) {
  QDir().mkpath(QFileInfo(path).path());
  const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(allocated)) == 0;
  ok = ok && ::ftruncate(fd, off_t(size)) == 0;
  ::close(fd);
  return ok;
}
