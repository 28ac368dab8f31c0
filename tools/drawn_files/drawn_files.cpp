/*
 * Turns a tool's single argument into an output folder and writes results through QSaveFile, which
 * replaces the target at commit(), so a failed encode or a short write leaves an earlier file
 * untouched.
 */
#include "drawn_files/drawn_files.h"

#include <QDir>
#include <QSaveFile>
#include <cstdio>

namespace drawnfiles {

std::optional<QString> outputFolder(int argc, char* argv[], const char* tool) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", tool);
    return std::nullopt;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  return folder;
}

bool writeBytes(const QByteArray& bytes, const QString& path) {
  QSaveFile out(path);
  // The emptiness test comes first, so empty bytes never open the file.
  return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

bool writeImage(const QImage& image, const QString& path, const char* format, int quality) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, format, quality)) return false;
  return out.commit();
}

}  // namespace drawnfiles
