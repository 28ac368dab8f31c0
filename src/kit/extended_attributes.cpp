/*
 * Reads, writes and removes file attributes through the system's xattr calls. Each operation
 * encodes the path for the file system and passes the name through systemName(); a failed call
 * ends in fail(), which throws the error number and its text.
 */
#include "kit/extended_attributes.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace kit {

namespace {

[[noreturn]] void fail() {
  // Taken first, because the calls that build the message may change errno.
  const int code = errno;
  throw XAttr::Error(code, QString::fromLocal8Bit(std::strerror(code)));
}

}  // namespace

QByteArray XAttr::systemName(const QString& name) {
  static const char* const namespaces[] = {"user.", "trusted.", "security.", "system."};
  const QByteArray bytes = name.toUtf8();
  for (const char* prefix : namespaces) {
    if (bytes.startsWith(prefix)) return bytes;
  }
  // "tag" becomes "user.tag", while "user.tag" was returned unchanged above.
  return QByteArrayLiteral("user.") + bytes;
}

QByteArray XAttr::get(const QString& name, const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  const QByteArray key = systemName(name);
  // A null buffer of size 0 asks for the length alone.
  const ssize_t size = ::getxattr(file.constData(), key.constData(), nullptr, 0);
  if (size < 0) fail();
  // An empty value skips the second call, since a size of 0 would ask for the length again.
  QByteArray value(size, Qt::Uninitialized);
  // The value may have changed between the two calls: the second reports the size it read.
  const ssize_t read = size == 0 ? 0 : ::getxattr(file.constData(), key.constData(), value.data(), value.size());
  // A value that outgrew the buffer in between fails with ERANGE and is thrown like other errors.
  if (read < 0) fail();
  value.truncate(read);
  return value;
}

void XAttr::set(const QString& name, const QByteArray& value, const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  if (::setxattr(file.constData(), systemName(name).constData(), value.constData(), value.size(), 0) != 0) fail();
}

void XAttr::remove(const QString& name, const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  if (::removexattr(file.constData(), systemName(name).constData()) != 0) fail();
}

}  // namespace kit
