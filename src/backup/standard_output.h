#pragma once
// The import's progress lines go to the standard output only, never into the session log.

#include <QString>
#include <cstdio>

inline void printImportLine(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}
