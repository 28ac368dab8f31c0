#pragma once
// The files the drawing tools make: the output folder from the command line, and pictures and
// encoded bytes written whole or not at all (a build that stops midway leaves no half file).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace drawnfiles {

// The folder named by a tool's one argument, made when missing; none after printing the usage
// `<tool> <folder>` when the argument is not there.
std::optional<QString> outputFolder(int argc, char* argv[], const char* tool);

// Writes `bytes` as the file `path`; false when there is nothing to write or the write failed.
bool writeBytes(const QByteArray& bytes, const QString& path);

// Writes `image` encoded in `format` ("PNG", "JPG"; `quality` -1 the encoder's default).
bool writeImage(const QImage& image, const QString& path, const char* format, int quality = -1);

}  // namespace drawnfiles
