#pragma once
// Pixel memory backed by huge pages. Faulting in fresh memory 4 KB at a time costs more than
// decoding or drawing the pixels: the many small images a scan keeps (application icons at the
// size a tile draws them) are carved from shared large blocks, of which those given back are kept
// for the next scan, up to a few; a large image made at launch (a picture of the screen's size, a
// 1024-pixel icon) gets a mapping of its own. Safe on any thread.

#include <QImage>

namespace kit {

// A copy of `image` whose pixels live in such a block. An image too large to share a block, or
// a null one, is returned as it is.
QImage compactImageCopy(const QImage& image);
// An image of that size and format whose pixels (not yet set) live in such a block, for a
// decoder to write into directly; one too large to share a block has memory of its own.
QImage compactImage(QSize size, QImage::Format format);

// A new image of `size` and `format` whose pixels (zero at first: transparent in the formats with
// alpha) have a mapping of their own backed by huge pages; an image of less than a huge page is
// made as usual. Null when it cannot be made.
QImage largeImage(QSize size, QImage::Format format);

// Faults in the pages of `image`'s pixels for writing, on a background queue, without changing
// them: the first drawing into a fresh screen-sized buffer then does not pay for its pages. The
// caller keeps the image (or the memory it wraps) alive, or accepts that a range unmapped
// meanwhile is skipped; a shared image is not detached.
void prefaultPixels(const QImage& image);

// The blocks handed out and not yet given back, and those kept for reuse.
struct CompactImageMemoryUse {
  int blocksInUse = 0;
  int blocksKept = 0;
};
CompactImageMemoryUse compactImageMemoryUse();

}  // namespace kit
