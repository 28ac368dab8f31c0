#pragma once
// Generated application icons: a rounded-square gradient tile with a glyph, packed as an ICNS file.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace sampleapps {

// Draws the icon for `name` at `size` x `size` pixels. The tile's hue is derived from the name;
// `glyph` is drawn in the middle, or the name's first letter when the fonts cannot show it.
QImage renderAppIcon(const QString& name, const QString& glyph, int size);

// Pixel sizes stored in every generated ICNS file (entry types ic07, ic08, ic09).
inline constexpr int kIcnsSizes[] = {128, 256, 512};

// An ICNS file holding one PNG entry per image; each image must be one of kIcnsSizes.
// Empty when an image has another size or cannot be encoded.
QByteArray encodeIcns(const QList<QImage>& images);

}  // namespace sampleapps
