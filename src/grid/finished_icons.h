#pragma once
// The picture as a tile shows it: at the tile's device pixel size, cut to the rounded icon shape
// and, while pressed, darkened. Made once per source bitmap and size and shared by every tile of
// the grid and of the folders, so a page draws each icon as a plain one-to-one copy instead of
// clipping it to its shape in every frame.

#include <QImage>
#include <QString>

// `source` fitted into a square of `pixels`, cut to a rounded square of `radius` pixels (none at
// 0) and darkened as a pressed icon. `smooth` filters the scaling; without it the source is
// sampled, which is cheap enough for a placeholder on the main thread.
QImage makeFinishedIcon(const QImage& source, int pixels, double radius, bool darkened, bool smooth);

// The shared finished picture of `source`, made on first use. A null source comes back as is.
QImage finishedIcon(const QImage& source, int pixels, double radius, bool darkened);

// Asks the raster queue for the bitmap of `path` at `pixelSize` and has it finish the picture at
// `pixels` with `radius` as the tiles will draw it. Requests of one main-queue turn go together.
void requestSizedIcon(const QString& path, const QImage& source, int pixelSize, int pixels, double radius);
