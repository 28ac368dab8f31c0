#pragma once
// The icon of an application bundle: its icon file (ICNS or another image format Qt reads),
// else a generic application icon. Icons are decoded once, from the smallest image of the file
// that is at least as large as a tile draws it, and kept at most as large as the tile's bitmap
// (which has room beyond the drawn edge). Safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// The edge record icons are decoded at when no grid says otherwise (tests and tools).
inline constexpr int kDefaultIconPixels = 256;

// The bundle's icon at most `pixels` wide and high (an entry's icon for a desktop entry path),
// read from the smallest image of at least `drawn` pixels (0: `pixels`). Decoding cost grows
// with the square of the image's edge: an image just large enough for the drawing is taken over
// a larger one nearer `pixels`.
QImage applicationIconAt(const QString& bundlePath, int pixels = kDefaultIconPixels, int drawn = 0);
// The icon shown for a bundle without one of its own at `pixels`; drawn once for each size, so
// every record without an icon shares one image.
QImage genericApplicationIcon(int pixels = kDefaultIconPixels);

// The image of an icon file at most `pixels` wide and high, premultiplied: of an ICNS file the
// smallest representation that is at least `drawn` (0: `pixels`; else the largest), a scalable
// image drawn at `pixels`, a larger bitmap scaled down once. Null when the file cannot be read.
QImage readIconFile(const QString& path, int pixels, int drawn = 0);

// The edge in pixels of an ICNS representation type ("ic08" is 256); 0 for masks and unknown types.
int icnsRepresentationPixels(const QByteArray& type);
// Of representations of these edges, the index of the one an icon `pixels` wide is read from:
// the smallest at least `pixels`, else the largest; none when no edge is known (0).
std::optional<int> chooseRepresentation(const QList<int>& edges, int pixels);
