/*
 * Replaces a file as a whole: QSaveFile gathers the data in a temporary file, and commit() puts it
 * in the target's place. A failure returns its text, success returns nullopt.
 */
#include "kit/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kit {

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data, MissingFolder missingFolder) {
  const QString folder = QFileInfo(path).path();
  if (missingFolder == MissingFolder::make && !QDir().mkpath(folder)) {
    return QStringLiteral("could not create the folder %1").arg(folder);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(data) != data.size()) {
    // Copied before cancelWriting(), which sets an error of its own.
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace kit
