#include "catalogue/plain_png.h"

#include <QColorSpace>
#include <QtEndian>
#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Larger images are left to Qt's reader and its own limits.
constexpr qint64 kMostPixels = qint64(4096) * 4096;

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> own(libdeflate_alloc_decompressor());
  return own.get();
}

quint32 bigEndian(const uchar* p) { return qFromBigEndian<quint32>(p); }

#if !defined(__SSE2__)
// The predictor of the Paeth filter: of left, above and upper left, the one nearest to
// left + above - upper left, ties going in that order.
inline uchar paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uchar(a);
  return pb <= pc ? uchar(b) : uchar(c);
}
#endif

#if defined(__SSE2__)
// Pixels of 3 or 4 bytes widened to 16-bit lanes, and back.
inline __m128i loadPixel(const uchar* p, int bpp) {
  quint32 v = 0;
  std::memcpy(&v, p, std::size_t(bpp));
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}

inline void storePixel(uchar* p, __m128i v, int bpp) {
  const quint32 out = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
  std::memcpy(p, &out, std::size_t(bpp));
}

inline __m128i absolute(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// One pixel of the Paeth filter: its bytes' predictions are independent, and doing them together
// leaves no branch to mispredict. `a`, `b` and `c` are the pixels left, above and upper left.
inline __m128i paethStep(__m128i x, __m128i a, __m128i b, __m128i c) {
  __m128i pa = _mm_sub_epi16(b, c);
  __m128i pb = _mm_sub_epi16(a, c);
  const __m128i pc = absolute(_mm_add_epi16(pa, pb));
  pa = absolute(pa);
  pb = absolute(pb);
  const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i nearest = select(_mm_cmpeq_epi16(smallest, pa), a, select(_mm_cmpeq_epi16(smallest, pb), b, c));
  return _mm_and_si128(_mm_add_epi16(x, nearest), _mm_set1_epi16(0xff));
}

template <int bpp>
void unpaeth(uchar* row, const uchar* prior, qsizetype length) {
  __m128i a = _mm_setzero_si128();
  __m128i c = _mm_setzero_si128();
  for (qsizetype i = 0; i < length; i += bpp) {
    const __m128i b = loadPixel(prior + i, bpp);
    a = paethStep(loadPixel(row + i, bpp), a, b, c);
    storePixel(row + i, a, bpp);
    c = b;
  }
}

// Two Paeth rows in a row together: each pixel waits for the one before it, so one row alone
// keeps the processor waiting; the second row's pixel is worked out while the first row's next
// one is.
template <int bpp>
void unpaethTwo(uchar* first, uchar* second, const uchar* prior, qsizetype length) {
  __m128i a0 = _mm_setzero_si128();
  __m128i c0 = _mm_setzero_si128();
  __m128i a1 = _mm_setzero_si128();
  __m128i c1 = _mm_setzero_si128();
  for (qsizetype i = 0; i < length; i += bpp) {
    const __m128i b0 = loadPixel(prior + i, bpp);
    a0 = paethStep(loadPixel(first + i, bpp), a0, b0, c0);
    storePixel(first + i, a0, bpp);
    c0 = b0;
    a1 = paethStep(loadPixel(second + i, bpp), a1, a0, c1);
    storePixel(second + i, a1, bpp);
    c1 = a0;
  }
}

// The Sub and Average filters a pixel at a time, the running pixel kept in a register rather
// than read back from the row.
template <int bpp>
void unsub(uchar* row, qsizetype length) {
  __m128i a = _mm_setzero_si128();
  for (qsizetype i = 0; i < length; i += bpp) {
    a = _mm_and_si128(_mm_add_epi16(loadPixel(row + i, bpp), a), _mm_set1_epi16(0xff));
    storePixel(row + i, a, bpp);
  }
}

template <int bpp>
void unaverage(uchar* row, const uchar* prior, qsizetype length) {
  __m128i a = _mm_setzero_si128();
  for (qsizetype i = 0; i < length; i += bpp) {
    const __m128i average = _mm_srli_epi16(_mm_add_epi16(a, loadPixel(prior + i, bpp)), 1);
    a = _mm_and_si128(_mm_add_epi16(loadPixel(row + i, bpp), average), _mm_set1_epi16(0xff));
    storePixel(row + i, a, bpp);
  }
}

void unup(uchar* row, const uchar* prior, qsizetype length) {
  qsizetype i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
  }
  for (; i < length; ++i) row[i] = uchar(row[i] + prior[i]);
}
#endif

// Undoes one row's filter in place; `prior` is the row above, already unfiltered (zeros for
// the first). False for an unknown filter.
bool unfilter(uchar filter, uchar* row, const uchar* prior, qsizetype length, int bpp) {
  if (filter > 4) return false;
#if defined(__SSE2__)
  switch (filter) {
    case 1:
      bpp == 4 ? unsub<4>(row, length) : unsub<3>(row, length);
      break;
    case 2:
      unup(row, prior, length);
      break;
    case 3:
      bpp == 4 ? unaverage<4>(row, prior, length) : unaverage<3>(row, prior, length);
      break;
    case 4:
      bpp == 4 ? unpaeth<4>(row, prior, length) : unpaeth<3>(row, prior, length);
      break;
  }
#else
  switch (filter) {
    case 1:
      for (qsizetype i = bpp; i < length; ++i) row[i] = uchar(row[i] + row[i - bpp]);
      break;
    case 2:
      for (qsizetype i = 0; i < length; ++i) row[i] = uchar(row[i] + prior[i]);
      break;
    case 3:
      for (qsizetype i = 0; i < bpp; ++i) row[i] = uchar(row[i] + (prior[i] >> 1));
      for (qsizetype i = bpp; i < length; ++i) row[i] = uchar(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      break;
    case 4:
      for (qsizetype i = 0; i < bpp; ++i) row[i] = uchar(row[i] + prior[i]);
      for (qsizetype i = bpp; i < length; ++i) row[i] = uchar(row[i] + paeth(row[i - bpp], prior[i], prior[i - bpp]));
      break;
  }
#endif
  return true;
}

#if defined(__SSE2__)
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

struct Header {
  int width = 0;
  int height = 0;
  int bpp = 0;  // 3 for RGB, 4 for RGBA
  std::optional<std::pair<int, int>> dotsPerMeter;
  bool srgb = false;
};

}  // namespace

std::optional<QImage> decodePlainPng(QByteArrayView bytes, const std::function<QImage(QSize)>& allocate) {
  const auto* data = reinterpret_cast<const uchar*>(bytes.data());
  const qsizetype size = bytes.size();
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return std::nullopt;

  Header header;
  // The compressed data: the one IDAT chunk where it is alone, else the chunks joined here.
  std::vector<uchar> joined;
  const uchar* compressed = nullptr;
  qsizetype compressedSize = 0;
  int idatChunks = 0;
  bool idatEnded = false;
  bool ended = false;
  for (qsizetype at = 8; !ended;) {
    if (size - at < 12) return std::nullopt;
    const quint32 length = bigEndian(data + at);
    if (length > quint32(size - at - 12)) return std::nullopt;
    const uchar* type = data + at + 4;
    const uchar* body = type + 4;
    if (libdeflate_crc32(0, type, length + 4) != bigEndian(body + length)) return std::nullopt;
    const bool first = at == 8;
    at += 12 + qsizetype(length);
    const auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (first != is("IHDR")) return std::nullopt;
    if (!is("IDAT") && idatChunks > 0) idatEnded = true;
    if (is("IHDR")) {
      if (length != 13) return std::nullopt;
      header.width = int(std::min<quint32>(bigEndian(body), INT_MAX));
      header.height = int(std::min<quint32>(bigEndian(body + 4), INT_MAX));
      const uchar depth = body[8], colour = body[9], compression = body[10], filter = body[11], interlace = body[12];
      if (header.width <= 0 || header.height <= 0 || qint64(header.width) * header.height > kMostPixels) {
        return std::nullopt;
      }
      if (depth != 8 || (colour != 2 && colour != 6) || compression != 0 || filter != 0 || interlace != 0) {
        return std::nullopt;
      }
      header.bpp = colour == 6 ? 4 : 3;
    } else if (is("IDAT")) {
      if (idatEnded) return std::nullopt;  // the image data is one run of chunks
      if (++idatChunks == 1) {
        compressed = body;
        compressedSize = length;
      } else {
        if (idatChunks == 2) joined.assign(compressed, compressed + compressedSize);
        joined.insert(joined.end(), body, body + length);
        compressed = joined.data();
        compressedSize = qsizetype(joined.size());
      }
    } else if (is("IEND")) {
      ended = true;
    } else if (is("pHYs")) {
      if (length != 9) return std::nullopt;
      if (body[8] == 1) header.dotsPerMeter = std::pair{int(bigEndian(body)), int(bigEndian(body + 4))};
    } else if (is("sRGB")) {
      header.srgb = true;
    } else if (is("gAMA") || is("cHRM") || is("iCCP") || is("tRNS") || is("sBIT") || !(type[0] & 0x20)) {
      // A colour profile, a transparency key, or a chunk a reader must understand: Qt's reader.
      return std::nullopt;
    }
  }
  if (idatChunks == 0) return std::nullopt;

  const qsizetype rowBytes = qsizetype(header.width) * header.bpp;
  const qsizetype filtered = (rowBytes + 1) * header.height;
  // Deflate makes at most about 1,032 bytes of each: a header that says more is a lie, and no
  // memory is taken for it.
  if (filtered > compressedSize * 1032 + 1024) return std::nullopt;
  // Rows of an icon's size are inflated into memory this thread keeps for the next; a larger
  // image's only for as long as it is decoded.
  constexpr qsizetype kKeptRowBytes = qsizetype(4) << 20;
  thread_local std::vector<uchar> keptRows;
  std::vector<uchar> ownRows;
  std::vector<uchar>& rows = filtered + rowBytes <= kKeptRowBytes ? keptRows : ownRows;
  // The first row's "row above" is zeros, just before the rows.
  if (rows.size() < std::size_t(filtered + rowBytes)) rows.resize(std::size_t(filtered + rowBytes));
  std::memset(rows.data(), 0, std::size_t(rowBytes));
  uchar* pixels = rows.data() + rowBytes;
  std::size_t inflated = 0;
  if (libdeflate_zlib_decompress(decompressor(), compressed, std::size_t(compressedSize), pixels, std::size_t(filtered),
                                 &inflated) != LIBDEFLATE_SUCCESS ||
      inflated != std::size_t(filtered)) {
    return std::nullopt;
  }

  QImage image = allocate(QSize(header.width, header.height));
  if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied || image.width() != header.width ||
      image.height() != header.height) {
    return std::nullopt;
  }
  const auto write = [&](int y, const uchar* in) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (header.bpp == 4) {
      premultiplyRow(in, out, header.width);
    } else {
      for (int x = 0; x < header.width; ++x, in += 3) out[x] = qRgb(in[0], in[1], in[2]);
    }
  };
  // The filters of a row read the row above unfiltered; it stays in place for them.
  const uchar* prior = rows.data();
  for (int y = 0; y < header.height; ++y) {
    uchar* row = pixels + qsizetype(y) * (rowBytes + 1);
#if defined(__SSE2__)
    uchar* next = row + rowBytes + 1;
    if (row[0] == 4 && y + 1 < header.height && next[0] == 4) {
      header.bpp == 4 ? unpaethTwo<4>(row + 1, next + 1, prior, rowBytes)
                      : unpaethTwo<3>(row + 1, next + 1, prior, rowBytes);
      write(y, row + 1);
      write(++y, next + 1);
      prior = next + 1;
      continue;
    }
#endif
    if (!unfilter(row[0], row + 1, prior, rowBytes, header.bpp)) return std::nullopt;
    write(y, row + 1);
    prior = row + 1;
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before the image is handed on
#endif
  if (header.dotsPerMeter) {
    image.setDotsPerMeterX(header.dotsPerMeter->first);
    image.setDotsPerMeterY(header.dotsPerMeter->second);
  }
  if (header.srgb) image.setColorSpace(QColorSpace::SRgb);
  return image;
}
