#include "kit/visited_folders.h"

#include <QFile>

#include <sys/stat.h>

namespace kit {

bool VisitedFolders::enter(const QString& path) {
  const QByteArray encoded = QFile::encodeName(path);
  struct stat info;
  // stat, not lstat: the folder a link leads to is what counts.
  if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return entered_.emplace(static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino))
      .second;
}

}  // namespace kit
