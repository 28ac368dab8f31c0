#include "kit/image_memory.h"

#include "kit/dispatch_queue.h"

#include <QColorSpace>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace kit {
namespace {

// One huge page: the kernel backs an aligned block of this size with one fault.
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
// Larger images keep memory of their own: a block is for many.
constexpr qsizetype kLargestShared = kBlockBytes / 8;
// Blocks given back are kept, already backed, for the next scan's images, up to this many.
constexpr std::size_t kKeptBlocks = 8;
// madvise's request to fault pages in for writing (Linux 5.14 and later).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

struct Block {
  uchar* base = nullptr;
  std::size_t used = 0;
  // One for each image in the block, and one while images are carved from it.
  std::atomic<int> references{1};
};

std::mutex gMutex;
Block* gCurrent = nullptr;
std::vector<uchar*> gKept;
int gInUse = 0;

// `bytes` (a multiple of kBlockBytes) mapped at a huge page's alignment and advised to be backed
// by huge pages.
uchar* mapAligned(std::size_t bytes) {
  // A huge page more than asked, so that an aligned range lies inside it; the rest goes back at once.
  const std::size_t span = bytes + kBlockBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kBlockBytes - 1) & ~std::uintptr_t(kBlockBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<uchar*>(block);
}

uchar* mapBlock() { return mapAligned(kBlockBytes); }

// The mapping of one large image.
struct LargeMapping {
  uchar* base;
  std::size_t bytes;
};

void largeImageReleased(void* info) {
  auto* mapping = static_cast<LargeMapping*>(info);
  munmap(mapping->base, mapping->bytes);
  delete mapping;
}

void giveBack(Block* block) {
  {
    std::lock_guard lock(gMutex);
    --gInUse;
    if (gKept.size() < kKeptBlocks) {
      gKept.push_back(block->base);
      block->base = nullptr;
    }
  }
  if (block->base) munmap(block->base, kBlockBytes);
  delete block;
}

void unreference(Block* block) {
  if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) giveBack(block);
}

void imageReleased(void* block) { unreference(static_cast<Block*>(block)); }

// Room for `bytes` in the current block, or in a new one; the block gains a reference.
std::pair<Block*, uchar*> carve(qsizetype bytes) {
  // Rows stay aligned for the vector code that reads them.
  const std::size_t size = (std::size_t(bytes) + 63) & ~std::size_t(63);
  Block* retired = nullptr;
  std::pair<Block*, uchar*> out{nullptr, nullptr};
  {
    std::lock_guard lock(gMutex);
    if (!gCurrent || gCurrent->used + size > kBlockBytes) {
      uchar* base = nullptr;
      if (!gKept.empty()) {
        base = gKept.back();
        gKept.pop_back();
      } else {
        base = mapBlock();
      }
      if (!base) return out;
      retired = std::exchange(gCurrent, new Block);
      gCurrent->base = base;
      ++gInUse;
    }
    gCurrent->references.fetch_add(1, std::memory_order_relaxed);
    out = {gCurrent, gCurrent->base + gCurrent->used};
    gCurrent->used += size;
  }
  // Outside the lock: giving a block back takes it.
  if (retired) unreference(retired);
  return out;
}

// Rows padded to 4 bytes, as the image's own allocation pads them.
qint64 paddedBytesPerLine(int width, const QPixelFormat& pixel) {
  return (qint64(width) * pixel.bitsPerPixel() + 31) / 32 * 4;
}

}  // namespace

QImage compactImage(QSize size, QImage::Format format) {
  if (size.isEmpty() || format == QImage::Format_Invalid) return {};
  const qint64 bytesPerLine = paddedBytesPerLine(size.width(), QImage::toPixelFormat(format));
  const qint64 bytes = bytesPerLine * size.height();
  if (bytes > kLargestShared) return QImage(size, format);
  const auto [block, pixels] = carve(bytes);
  if (!block) return QImage(size, format);
  return QImage(pixels, size.width(), size.height(), qsizetype(bytesPerLine), format, imageReleased, block);
}

QImage compactImageCopy(const QImage& image) {
  if (image.isNull() || image.colorCount() > 0) return image;
  const qsizetype bytes = image.sizeInBytes();
  if (bytes <= 0 || bytes > kLargestShared) return image;
  const auto [block, pixels] = carve(bytes);
  if (!block) return image;
  std::memcpy(pixels, image.constBits(), std::size_t(bytes));
  QImage copy(pixels, image.width(), image.height(), image.bytesPerLine(), image.format(), imageReleased, block);
  copy.setDevicePixelRatio(image.devicePixelRatio());
  copy.setDotsPerMeterX(image.dotsPerMeterX());
  copy.setDotsPerMeterY(image.dotsPerMeterY());
  if (image.colorSpace().isValid()) copy.setColorSpace(image.colorSpace());
  return copy;
}

QImage largeImage(QSize size, QImage::Format format) {
  if (size.isEmpty() || format == QImage::Format_Invalid) return {};
  const QPixelFormat pixel = QImage::toPixelFormat(format);
  const qint64 bytesPerLine = paddedBytesPerLine(size.width(), pixel);
  const qint64 bytes = bytesPerLine * size.height();
  if (bytes < qint64(kBlockBytes) || bytesPerLine > std::numeric_limits<int>::max() ||
      QImage::toImageFormat(pixel) != format || pixel.bitsPerPixel() < 8) {
    return QImage(size, format);
  }
  const std::size_t mapped = (std::size_t(bytes) + kBlockBytes - 1) & ~(kBlockBytes - 1);
  uchar* base = mapAligned(mapped);
  if (!base) return QImage(size, format);
  auto* mapping = new LargeMapping{base, mapped};
  QImage image(base, size.width(), size.height(), qsizetype(bytesPerLine), format, largeImageReleased, mapping);
  if (image.isNull()) largeImageReleased(mapping);
  return image;
}

void prefaultPixels(const QImage& image) {
  if (image.isNull()) return;
  const auto start = reinterpret_cast<std::uintptr_t>(image.constBits());
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = start & ~(page - 1);
  const std::size_t bytes = std::size_t(start + std::uintptr_t(image.sizeInBytes()) - first);
  DispatchQueue::global(QualityOfService::Utility).async([first, bytes] {
    // Asks the kernel to make the pages present and writable; a kernel without it skips this.
    madvise(reinterpret_cast<void*>(first), bytes, kPopulateWrite);
  });
}

CompactImageMemoryUse compactImageMemoryUse() {
  std::lock_guard lock(gMutex);
  return {gInUse, int(gKept.size())};
}

}  // namespace kit
