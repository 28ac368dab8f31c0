#include "catalogue/png_image.h"

#include <QColorSpace>
#include <QRgba64>
#include <spng.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Larger images are left to Qt's reader and its own limits.
constexpr qint64 kMostPixels = qint64(4096) * 4096;
// Metadata chunks (texts, profiles): the largest one, and all that the library keeps of them while
// it decodes, inflated. The image data has no limit of its own but the image's size. A file with
// more is left to Qt's reader.
constexpr std::size_t kMostChunkBytes = std::size_t(1) << 20;
constexpr std::size_t kMostCachedChunkBytes = std::size_t(4) << 20;

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

#if defined(__SSE2__)
inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Two RGBA pixels in 16-bit lanes as premultiplied ARGB32, each channel as qPremultiply makes
// it: (c * a + (c * a >> 8) + 0x80) >> 8.
inline __m128i premultiplied(__m128i v) {
  // r g b a -> b g r a, the order of an ARGB32 pixel in memory here.
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  __m128i t = _mm_mullo_epi16(v, alpha);
  t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
  return select(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), v, t);
}
#endif

// One row of RGBA bytes as premultiplied ARGB32. The image is fresh memory, which the rows are
// written to past the cache: read for ownership first, each line would cost a second trip.
void premultiplyRow(const uchar* in, QRgb* out, int width) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if ((reinterpret_cast<quintptr>(out) & 15) == 0) {
    for (; x + 4 <= width; x += 4, in += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i pixels = _mm_packus_epi16(premultiplied(_mm_unpacklo_epi8(v, zero)),
                                              premultiplied(_mm_unpackhi_epi8(v, zero)));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
  }
  for (; x + 2 <= width; x += 2, in += 8) {
    const __m128i v = premultiplied(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
  }
#endif
  for (; x < width; ++x, in += 4) out[x] = qPremultiply(qRgba(in[0], in[1], in[2], in[3]));
}

// One row of RGBA with 16 bits a channel (in the machine's byte order) as premultiplied ARGB32,
// rounded as Qt rounds a 64-bit image down to 32 bits.
void premultiplyWideRow(const uchar* in, QRgb* out, int width) {
  for (int x = 0; x < width; ++x, in += 8) {
    quint16 c[4];
    std::memcpy(c, in, sizeof c);
    out[x] = qPremultiply(QRgba64::fromRgba64(c[0], c[1], c[2], c[3])).toArgb32();
  }
}

// The bytes of one row of the image data before filtering, without its filter byte.
qint64 packedRowBytes(const spng_ihdr& header) {
  int channels = 1;  // grey, palette
  if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
  if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
  if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
  return (qint64(header.width) * channels * header.bit_depth + 7) / 8;
}

// Whether Qt's reader gives the image a colour space other than sRGB's or none: its own reading
// then decides the pixels' meaning.
bool hasOwnColourSpace(spng_ctx* context) {
  uint32_t gamma = 0;
  spng_chrm_int primaries{};
  spng_iccp profile{};
  return spng_get_gama_int(context, &gamma) == 0 || spng_get_chrm_int(context, &primaries) == 0 ||
         spng_get_iccp(context, &profile) == 0;
}

}  // namespace

std::optional<QImage> decodePng(QByteArrayView bytes, const std::function<QImage(QSize)>& allocate) {
  // Most icon files are PNG; the others are turned away before a decoder is made for them.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  const Context context(spng_ctx_new(0));
  if (!context) return std::nullopt;
  spng_ctx* png = context.get();
  // The library's defaults allow any size the format can state; memory is taken for what the
  // header says only after these checks.
  if (spng_set_image_limits(png, uint32_t(kMostPixels), uint32_t(kMostPixels)) != 0 ||
      spng_set_chunk_limits(png, kMostChunkBytes, kMostCachedChunkBytes) != 0 ||
      spng_set_png_buffer(png, bytes.data(), std::size_t(bytes.size())) != 0) {
    return std::nullopt;
  }
  spng_ihdr header{};
  if (spng_get_ihdr(png, &header) != 0) return std::nullopt;
  const int width = int(header.width);
  const int height = int(header.height);
  if (qint64(width) * height > kMostPixels) return std::nullopt;
  // Deflate makes at most about 1,032 bytes of each, and the compressed data is part of the file:
  // a header that says more is a lie, and no memory is taken for it.
  if ((packedRowBytes(header) + 1) * height > qint64(bytes.size()) * 1032 + 1024) return std::nullopt;
  if (hasOwnColourSpace(png)) return std::nullopt;

  const bool wide = header.bit_depth == 16;
  const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  if (spng_decode_image(png, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
    return std::nullopt;
  }
  QImage image = allocate(QSize(width, height));
  if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied || image.width() != width ||
      image.height() != height) {
    return std::nullopt;
  }
  const std::size_t rowBytes = std::size_t(width) * (wide ? 8 : 4);
  const auto write = [&](int y, const uchar* in) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    wide ? premultiplyWideRow(in, out, width) : premultiplyRow(in, out, width);
  };
  // A row at a time through one buffer that stays in the cache; an interlaced image's rows come
  // a pass at a time, each pass adding pixels to rows of the last, so those are kept whole until
  // the last pass.
  const bool interlaced = header.interlace_method != 0;
  thread_local std::vector<uchar> keptRow;
  std::vector<uchar> wholeImage;
  if (interlaced) {
    wholeImage.resize(rowBytes * std::size_t(height));
  } else if (keptRow.size() < rowBytes) {
    keptRow.resize(rowBytes);
  }
  int status = 0;
  do {
    spng_row_info row{};
    if (spng_get_row_info(png, &row) != 0) return std::nullopt;
    uchar* out = interlaced ? wholeImage.data() + rowBytes * row.row_num : keptRow.data();
    status = spng_decode_row(png, out, rowBytes);
    if (status != 0 && status != SPNG_EOI) return std::nullopt;
    if (!interlaced) write(int(row.row_num), out);
  } while (status == 0);
  // The rest of the file up to its end, checksums included, is read as well.
  if (spng_decode_chunks(png) != 0) return std::nullopt;
  if (interlaced) {
    for (int y = 0; y < height; ++y) write(y, wholeImage.data() + rowBytes * std::size_t(y));
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before the image is handed on
#endif
  spng_phys density{};
  if (spng_get_phys(png, &density) == 0 && density.unit_specifier == 1) {
    image.setDotsPerMeterX(int(density.ppu_x));
    image.setDotsPerMeterY(int(density.ppu_y));
  }
  uint8_t intent = 0;
  if (spng_get_srgb(png, &intent) == 0) image.setColorSpace(QColorSpace::SRgb);
  return image;
}
