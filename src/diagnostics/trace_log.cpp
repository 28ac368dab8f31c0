#include "diagnostics/trace_log.h"

namespace TraceLog {

std::unique_ptr<QFile> openForAppending(const QString& path) {
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return nullptr;
  return file;
}

bool append(const QString& path, const QByteArray& bytes) {
  const std::unique_ptr<QFile> file = openForAppending(path);
  if (!file) return false;
  const bool written = file->write(bytes) == bytes.size();
  file->close();
  return written;
}

}  // namespace TraceLog
