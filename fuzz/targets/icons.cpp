// Icon files as the catalogue decodes them: ICNS (read by the program itself for its PNG
// entries, by Qt's plugin otherwise), PNG (the common kinds decoded by the program itself) and
// any other picture by its content.

#include "catalogue/app_icon.h"
#include "catalogue/plain_png.h"
#include "fuzz_targets.h"
#include "make_sample_apps/app_icon.h"
#include "targets/target_list.h"

#include <QBuffer>
#include <QImage>

namespace fuzzing {

void run_icon(const QByteArray& input) {
  const QString name = input.startsWith("icns")              ? QStringLiteral("icon.icns")
                       : input.startsWith("\x89PNG\r\n\x1a\n") ? QStringLiteral("icon.png")
                                                              : QStringLiteral("icon");
  const QString path = writeScratchFile(name, input);
  for (const int pixels : {32, 148}) (void)readIconFile(path, pixels, pixels - 20);
}

QList<QByteArray> seeds_icon() {
  const QImage image = sampleapps::renderAppIcon(QStringLiteral("Fuzz"), QStringLiteral("F"), 128);
  // PNG files of the kinds icons come in: 8-bit RGBA, a palette, 16 bits a channel.
  const auto png = [&](QImage::Format format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.scaled(32, 32).convertToFormat(format).save(&buffer, "PNG");
    return bytes;
  };
  return {sampleapps::encodeIcns({image}), png(QImage::Format_ARGB32), png(QImage::Format_Indexed8),
          png(QImage::Format_RGBA64)};
}

// The program's own PNG decoder alone, from memory: the common kind of icon PNG, which the scan
// decodes for every installed application.
void run_plain_png(const QByteArray& input) {
  QSize asked;
  const std::optional<QImage> image = decodePlainPng(input, [&](QSize size) {
    asked = size;
    // A scan keeps icons of at most a few hundred pixels; a larger one is scaled from scratch memory.
    if (qint64(size.width()) * size.height() > 4096 * 4096) return QImage();
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
  });
  mustHold(!image || (image->size() == asked && image->format() == QImage::Format_ARGB32_Premultiplied),
           "a decoded PNG is not the image it asked for");
}

QList<QByteArray> seeds_plain_png() {
  QList<QByteArray> seeds;
  for (const QByteArray& seed : seeds_icon()) {
    if (seed.startsWith("\x89PNG")) seeds << seed;
  }
  return seeds;
}

}  // namespace fuzzing
