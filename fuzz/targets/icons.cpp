// Icon files as the catalogue decodes them: ICNS (read by the program itself for its PNG
// entries, by Qt's plugin otherwise), PNG (the common kinds decoded by the program itself) and
// any other picture by its content.

#include "catalogue/app_icon.h"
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

}  // namespace fuzzing
