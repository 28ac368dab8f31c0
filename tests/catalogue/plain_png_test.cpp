// The direct PNG decoding of icons gives what Qt's reader gives, and leaves every other PNG to it:
// every kind of PNG reads as Qt reads it, whichever decoder it goes to.

#include "catalogue/app_icon.h"
#include "catalogue/plain_png.h"
#include "catalogue_fixture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QPainter>
#include <QtEndian>
#include <zlib.h>

namespace {

// A picture with gradients, curves and varying alpha, so that every row filter gets used.
QImage picture(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, width, height);
  fill.setColorAt(0, QColor(250, 40, 90, 255));
  fill.setColorAt(0.5, QColor(30, 200, 120, 90));
  fill.setColorAt(1, QColor(10, 60, 240, 200));
  p.setBrush(fill);
  p.setPen(QPen(QColor(255, 255, 255, 140), 3));
  p.drawRoundedRect(QRectF(width * 0.08, height * 0.08, width * 0.84, height * 0.84), width * 0.2, height * 0.2);
  p.drawEllipse(QRectF(width * 0.3, height * 0.3, width * 0.4, height * 0.4));
  p.end();
  return image.convertToFormat(format);
}

QByteArray encoded(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray bigEndian32(quint32 value) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(value, out.data());
  return out;
}

QByteArray chunk(const QByteArray& type, const QByteArray& body) {
  const QByteArray typed = type + body;
  const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
  return bigEndian32(quint32(body.size())) + typed + bigEndian32(crc);
}

// The file with a chunk put right after its header chunk (8 + 25 bytes in).
QByteArray withChunk(const QByteArray& png, const QByteArray& type, const QByteArray& body) {
  return png.left(33) + chunk(type, body) + png.mid(33);
}

// The file with one byte inside the image data changed (its checksum then fails).
QByteArray damaged(QByteArray png) {
  const qsizetype idat = png.indexOf("IDAT");
  png[idat + 20] = char(png[idat + 20] ^ 0x5a);
  return png;
}

// The file without its end chunk.
QByteArray withoutEnd(const QByteArray& png) { return png.left(png.lastIndexOf("IEND") - 4); }

// A header of that size and kind, with a little compressed data.
QByteArray header(quint32 width, quint32 height, uchar depth, uchar colour, uchar interlace = 0) {
  QByteArray body = bigEndian32(width) + bigEndian32(height);
  body += char(depth);
  body += char(colour);
  body += QByteArray(2, '\0');
  body += char(interlace);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", body);
}

QByteArray compressed(const QByteArray& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  QByteArray out(qsizetype(size), '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
            uLong(raw.size()), 9);
  out.resize(qsizetype(size));
  return out;
}

// Pixels of whole bytes (8 or 16 bits a sample) as PNG stores them, in rows.
struct Samples {
  int width = 0;
  int height = 0;
  int pixelBytes = 0;
  QByteArray bytes;
  const char* pixel(int x, int y) const { return bytes.constData() + (qsizetype(y) * width + x) * pixelBytes; }
};

// The picture's pixels as samples of a colour type: grey is the green channel, 16-bit samples
// carry a low byte of their own so that the rounding down to 8 bits shows.
Samples samplesOf(const QImage& image, uchar colour, uchar depth) {
  const int channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4;
  Samples out{image.width(), image.height(), channels * depth / 8, {}};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      QList<int> values;
      if (colour == 0 || colour == 4) values << qGreen(p);
      if (colour == 2 || colour == 6) values << qRed(p) << qGreen(p) << qBlue(p);
      if (colour == 4 || colour == 6) values << qAlpha(p);
      for (const int v : values) {
        out.bytes += char(v);
        if (depth == 16) out.bytes += char((x * 37 + y * 11 + v) & 0xff);
      }
    }
  }
  return out;
}

// A PNG of the samples written by hand, each row unfiltered; in the seven passes of Adam7 when
// interlaced (which Qt's writer does not do).
QByteArray encodedByHand(const Samples& samples, uchar depth, uchar colour, bool interlaced) {
  struct Pass {
    int x, y, dx, dy;
  };
  const QList<Pass> passes = interlaced ? QList<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                        : QList<Pass>{{0, 0, 1, 1}};
  QByteArray raw;
  for (const Pass& pass : passes) {
    if (pass.x >= samples.width) continue;
    for (int y = pass.y; y < samples.height; y += pass.dy) {
      raw += '\0';
      for (int x = pass.x; x < samples.width; x += pass.dx) raw.append(samples.pixel(x, y), samples.pixelBytes);
    }
  }
  return header(quint32(samples.width), quint32(samples.height), depth, colour, interlaced ? 1 : 0) +
         chunk("IDAT", compressed(raw)) + chunk("IEND", {});
}

QByteArray byHand(int width, int height, uchar colour, uchar depth, bool interlaced) {
  return encodedByHand(samplesOf(picture(width, height, QImage::Format_ARGB32), colour, depth), depth, colour,
                       interlaced);
}

QImage viaQt(const QByteArray& png) {
  return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> direct(const QByteArray& png, int* allocations = nullptr) {
  return decodePlainPng(png, [allocations](QSize size) {
    if (allocations) ++*allocations;
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
  });
}

}  // namespace

TEST(PlainPngTest, DecodesTheCommonKindsAsQtDoesAndLeavesTheRestToIt) {
  const QByteArray rgba = encoded(picture(128, 128, QImage::Format_ARGB32));
  ASSERT_GT(rgba.count("IDAT"), 0);
  const QByteArray rgb = encoded(picture(61, 37, QImage::Format_RGB32));
  const QImage palette = picture(40, 40, QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8);
  // White point and red, green and blue of sRGB, in 100,000ths.
  QByteArray primaries;
  for (const quint32 v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) primaries += bigEndian32(v);
  struct Case {
    const char* name;
    QByteArray png;
    bool decoded;
  };
  const Case cases[] = {
      {"RGBA", rgba, true},
      {"RGB", rgb, true},
      {"RGBA of many data chunks", encoded(picture(300, 200, QImage::Format_ARGB32)), true},
      {"sRGB", withChunk(rgba, "sRGB", QByteArray(1, '\0')), true},
      {"a text chunk", withChunk(rgba, "tEXt", QByteArray("Comment\0hello", 13)), true},
      {"a density", withChunk(byHand(20, 20, 6, 8, false), "pHYs", QByteArray("\0\0\x0b\x13\0\0\x0e\xc4\x01", 9)),
       true},
      {"a density of no unit", withChunk(byHand(20, 20, 6, 8, false), "pHYs", QByteArray("\0\0\0\x03\0\0\0\x02\0", 9)),
       true},
      {"palette", encoded(palette), false},
      {"palette of one bit", encoded(picture(45, 21, QImage::Format_Mono)), false},
      {"grey", encoded(picture(40, 40, QImage::Format_Grayscale8)), false},
      {"grey with alpha", byHand(33, 29, 4, 8, false), false},
      {"16 bits a channel", encoded(picture(40, 40, QImage::Format_RGBA64)), false},
      {"RGB, 16 bits", byHand(31, 17, 2, 16, false), false},
      {"RGBA, interlaced", byHand(37, 23, 6, 8, true), false},
      {"RGB with a transparent colour", withChunk(rgb, "tRNS", QByteArray(6, '\0')), false},
      {"significant bits", withChunk(rgba, "sBIT", QByteArray("\x05\x06\x05\x08", 4)), false},
      {"gamma", withChunk(rgba, "gAMA", QByteArray("\x00\x00\xb1\x8f", 4)), false},
      {"primaries", withChunk(rgba, "cHRM", primaries), false},
      {"an unknown critical chunk", withChunk(rgba, "ABCD", "x"), false},
      {"damaged data", damaged(rgba), false},
      {"cut short", rgba.left(rgba.size() / 2), false},
      {"without its end", withoutEnd(rgba), false},
      {"not a PNG", QByteArray("GIF89a and more"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = direct(c.png);
    ASSERT_EQ(image.has_value(), c.decoded);
    if (!image) continue;
    const QImage expected = viaQt(c.png);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(image->format(), expected.format());
    EXPECT_EQ(*image, expected);  // every pixel
    EXPECT_EQ(image->dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(image->dotsPerMeterY(), expected.dotsPerMeterY());
    EXPECT_EQ(image->colorSpace(), expected.colorSpace());
  }
}

// A header may state any size: memory is taken for it only when the size is an icon's and the
// file holds enough data for it.
TEST(PlainPngTest, TakesNoMemoryForASizeTheFileCannotHold) {
  const QByteArray tinyData = chunk("IDAT", compressed(QByteArray(64, '\0'))) + chunk("IEND", {});
  struct Case {
    const char* name;
    QByteArray png;
  };
  const Case cases[] = {
      {"more pixels than an icon has", header(5000, 5000, 8, 6) + tinyData},
      {"wider than the format allows", header(0x80000000u, 1, 8, 6) + tinyData},
      {"empty", header(0, 16, 8, 6) + tinyData},
      {"more pixels than its data can hold", header(4000, 4000, 8, 6) + tinyData},
      {"an unknown colour type", header(16, 16, 8, 5) + tinyData},
      {"a bit depth its colour type lacks", header(16, 16, 4, 6) + tinyData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int allocations = 0;
    EXPECT_FALSE(direct(c.png, &allocations).has_value());
    EXPECT_EQ(allocations, 0);
  }
}

// Through the icon reading: a PNG the tile needs smaller is scaled down as before, a fitting one
// kept as it is, and one left to Qt's reader (any colour type, bit depth or interlacing) still read.
TEST(PlainPngTest, IconFilesReadTheSameThroughEitherDecoder) {
  kit::TestBackend backend;
  const QByteArray rgba = encoded(picture(128, 128, QImage::Format_ARGB32));
  struct Case {
    const char* name;
    QByteArray png;
    int pixels;
  };
  const Case cases[] = {
      {"fits", rgba, 148},
      {"scaled down", encoded(picture(256, 256, QImage::Format_ARGB32)), 148},
      {"left to Qt", encoded(picture(128, 128, QImage::Format_Grayscale8)), 148},
      {"palette, left to Qt", encoded(picture(64, 64, QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8)),
       148},
      {"grey with alpha of 16 bits, left to Qt", byHand(90, 70, 4, 16, false), 148},
      {"interlaced, left to Qt and scaled down", byHand(200, 160, 6, 8, true), 148},
      {"gamma, left to Qt", withChunk(rgba, "gAMA", QByteArray("\x00\x00\xb1\x8f", 4)), 148},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = backend.root() + QStringLiteral("/icon-%1.png").arg(++n);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(c.png), c.png.size());
    file.close();
    QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(expected.isNull());
    if (expected.width() > c.pixels) {
      expected = expected.scaled(c.pixels, c.pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    EXPECT_EQ(readIconFile(path, c.pixels), expected);
  }
}
