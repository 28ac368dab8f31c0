#pragma once
// Pixel memory for the many small images a scan keeps (application icons at the size a tile
// draws them): carved from large blocks that the kernel backs with huge pages. Faulting in fresh
// memory 4 KB at a time costs more than decoding the icons, and would be paid again for each
// one. Blocks that have been given back are kept for the next scan, up to a few. Safe on any
// thread.

#include <QImage>

namespace kit {

// A copy of `image` whose pixels live in such a block. An image too large to share a block, or
// a null one, is returned as it is.
QImage compactImageCopy(const QImage& image);
// An image of that size and format whose pixels (not yet set) live in such a block, for a
// decoder to write into directly; one too large to share a block has memory of its own.
QImage compactImage(int width, int height, QImage::Format format);

// The blocks handed out and not yet given back, and those kept for reuse.
struct CompactImageMemoryUse {
  int blocksInUse = 0;
  int blocksKept = 0;
};
CompactImageMemoryUse compactImageMemoryUse();

}  // namespace kit
