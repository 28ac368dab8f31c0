// The direct PNG decoding of icons gives what Qt's reader gives, and leaves every other PNG to it.

#include "catalogue/app_icon.h"
#include "catalogue/plain_png.h"
#include "catalogue_fixture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QPainter>
#include <QtEndian>
#include <libdeflate.h>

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

QByteArray chunk(const QByteArray& type, const QByteArray& body) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(body.size()), out.data());
  const QByteArray typed = type + body;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(libdeflate_crc32(0, typed.constData(), std::size_t(typed.size())), crc.data());
  return out + typed + crc;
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

QImage viaQt(const QByteArray& png) {
  return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> direct(const QByteArray& png) {
  return decodePlainPng(png, [](QSize size) { return QImage(size, QImage::Format_ARGB32_Premultiplied); });
}

}  // namespace

TEST(PlainPngTest, DecodesTheCommonKindsAsQtDoesAndLeavesTheRestToIt) {
  const QByteArray rgba = encoded(picture(128, 128, QImage::Format_ARGB32));
  ASSERT_GT(rgba.count("IDAT"), 0);
  struct Case {
    const char* name;
    QByteArray png;
    bool decoded;
  };
  const Case cases[] = {
      {"RGBA", rgba, true},
      {"RGB", encoded(picture(61, 37, QImage::Format_RGB32)), true},
      {"RGBA of many data chunks", encoded(picture(300, 200, QImage::Format_ARGB32)), true},
      {"sRGB", withChunk(rgba, "sRGB", QByteArray(1, '\0')), true},
      {"a text chunk", withChunk(rgba, "tEXt", QByteArray("Comment\0hello", 13)), true},
      {"palette", encoded(picture(40, 40, QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8)), false},
      {"grey", encoded(picture(40, 40, QImage::Format_Grayscale8)), false},
      {"16 bits a channel", encoded(picture(40, 40, QImage::Format_RGBA64)), false},
      {"gamma", withChunk(rgba, "gAMA", QByteArray("\x00\x00\xb1\x8f", 4)), false},
      {"an unknown critical chunk", withChunk(rgba, "ABCD", "x"), false},
      {"damaged data", damaged(rgba), false},
      {"cut short", rgba.left(rgba.size() / 2), false},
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

// Through the icon reading: a PNG the tile needs smaller is scaled down as before, a fitting one
// kept as it is, and one left to Qt's reader still read.
TEST(PlainPngTest, IconFilesReadTheSameThroughEitherDecoder) {
  kit::TestBackend backend;
  struct Case {
    const char* name;
    QImage source;
    int pixels;
  };
  const Case cases[] = {
      {"fits", picture(128, 128, QImage::Format_ARGB32), 148},
      {"scaled down", picture(256, 256, QImage::Format_ARGB32), 148},
      {"left to Qt", picture(128, 128, QImage::Format_Grayscale8), 148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = backend.root() + QStringLiteral("/icon-%1.png").arg(c.pixels);
    QFile::remove(path);
    ASSERT_TRUE(c.source.save(path, "PNG"));
    QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (expected.width() > c.pixels) {
      expected = expected.scaled(c.pixels, c.pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    EXPECT_EQ(readIconFile(path, c.pixels), expected);
  }
}
