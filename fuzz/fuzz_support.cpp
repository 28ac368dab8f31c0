/*
 * Gives the fuzz targets their shared groundwork: a process-wide backend and scratch folder, a way
 * to pack several parts into one input, target lookup and the check that aborts. The backend and
 * the folder are function-local statics, created on first use and kept until the process exits.
 * Failures to write a scratch file go through the same abort as a broken invariant.
 */
#include "fuzz_targets.h"

#include "kit/test_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzing {

namespace {

const QByteArray kSeparator = QByteArrayLiteral("\n====\n");

QTemporaryDir& scratchFolder() {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tilefold-fuzz-XXXXXX"));
  return folder;
}

}  // namespace

void prepareProcess() {
  static std::unique_ptr<kit::TestBackend> backend = std::make_unique<kit::TestBackend>();
  (void)scratchFolder();
}

QString writeScratchFile(const QString& relativePath, const QByteArray& bytes) {
  const QString path = scratchFolder().filePath(relativePath);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  mustHold(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch folder takes files");
  mustHold(file.write(bytes) == bytes.size(), "the scratch file takes the whole input");
  return path;
}

// Takes a file or a folder. A path that isn't there is no error, as the results of the removals
// are ignored.
void clearScratch(const QString& relativePath) {
  const QString path = scratchFolder().filePath(relativePath);
  if (QFileInfo(path).isDir()) {
    QDir(path).removeRecursively();
  } else {
    QFile::remove(path);
  }
}

// For maxParts of 1 or more the result has exactly maxParts entries, missing ones being empty. The
// last entry keeps any further separators: with maxParts 2, a, b and c joined by separators give
// "a" and "b\n====\nc".
QList<QByteArray> splitParts(const QByteArray& input, int maxParts) {
  QList<QByteArray> parts;
  qsizetype from = 0;
  while (parts.size() < maxParts - 1) {
    const qsizetype at = input.indexOf(kSeparator, from);
    if (at < 0) break;
    parts << input.mid(from, at - from);
    from = at + kSeparator.size();
  }
  parts << input.mid(from);
  while (parts.size() < maxParts) parts << QByteArray();
  return parts;
}

QByteArray joinParts(const QList<QByteArray>& parts) {
  QByteArray joined;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i) joined += kSeparator;
    joined += parts[i];
  }
  return joined;
}

void mustHold(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

const Target* findTarget(const QString& name) {
  for (const Target& target : targets()) {
    if (name == QLatin1String(target.name)) return &target;
  }
  return nullptr;
}

}  // namespace fuzzing
