// Reading one representation of an icon file with several.

#include "catalogue/app_icon.h"
#include "catalogue_fixture.h"

#include <QBuffer>
#include <QtEndian>

namespace {

// One flat colour for the whole image: the colour found at the centre of a decoded icon then tells
// which representation it came from, even after scaling.
QByteArray png(int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An ICNS file of PNG representations, in the order given.
QByteArray icns(const QList<std::pair<QByteArray, QByteArray>>& entries) {
  QByteArray body;
  for (const auto& [type, data] : entries) {
    body += type;
    // An entry's length includes its own 8-byte header of type and length, so 100 bytes of data
    // are recorded as 108. The value is swapped first because its bytes are copied out of memory
    // as they lie.
    quint32 length = qToBigEndian<quint32>(static_cast<quint32>(8 + data.size()));
    body += QByteArray(reinterpret_cast<const char*>(&length), 4);
    body += data;
  }
  // The total covers the file's own 8-byte header as well: a single entry of 108 bytes makes a
  // file of 116.
  quint32 total = qToBigEndian<quint32>(static_cast<quint32>(8 + body.size()));
  return QByteArray("icns") + QByteArray(reinterpret_cast<const char*>(&total), 4) + body;
}

class IconRepresentationTest : public CatalogueFixture {
 protected:
  QString bundleWithIcon(const QString& name, const QByteArray& file) {
    const QString bundle = writeBundle(backend.root() + "/Apps", name);
    // Replaces the property list written with the bundle, to name an icon. The name has no
    // extension, while the file on disk is AppIcon.icns.
    kit::writePropertyListFile(bundle + "/Contents/Info.plist", QVariantMap{{"CFBundleName", name}, {"CFBundleIconFile", "AppIcon"}});
    QDir().mkpath(bundle + "/Contents/Resources");
    QFile f(bundle + "/Contents/Resources/AppIcon.icns");
    // An ASSERT would not compile here, because it returns without a value and this function has
    // to return the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The data may still be buffered after this; the file is closed, and so flushed, when f goes
    // out of scope on return, before a caller decodes it.
    f.write(file);
    return bundle;
  }
};

TEST_F(IconRepresentationTest, TheSmallestImageAtLeastTheCachedSizeIsTaken) {
  struct Case {
    const char* name;
    QList<std::pair<QByteArray, QByteArray>> entries;
    int width;
    QColor colour;
  };
  // The entries are deliberately not in order of size. In the first case 1024 comes before 256, so
  // taking the first one that is large enough would give yellow instead of green.
  const Case cases[] = {
      {"256 among 128, 512 and 1024",
       {{"ic07", png(128, Qt::red)}, {"ic10", png(1024, Qt::yellow)}, {"ic08", png(256, Qt::green)}, {"ic09", png(512, Qt::blue)}},
       256, Qt::green},
      {"512 scaled when nothing is 256", {{"ic07", png(128, Qt::red)}, {"ic09", png(512, Qt::blue)}}, 256, Qt::blue},
      {"the largest when all are small", {{"ic12", png(64, Qt::red)}, {"ic07", png(128, Qt::cyan)}}, 128, Qt::cyan},
  };
  for (const Case& c : cases) {
    // The first three characters of the case names, "256", "512" and "the", differ, so each case
    // gets a bundle of its own.
    const QImage icon = applicationIconAt(bundleWithIcon(QString::fromLatin1(c.name).left(3), icns(c.entries)));
    EXPECT_EQ(icon.width(), c.width) << c.name;
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.width() / 2), c.colour) << c.name;
  }
}

TEST_F(IconRepresentationTest, EachIconIsDecodedOnceAtTheSizeATileDrawsIt) {
  struct Case {
    const char* name;
    int pixels;  // the tile's bitmap
    int drawn;   // the tile's drawing (0: the bitmap's)
    int width;   // of the record's icon
    QColor colour;
  };
  // The smallest representation at least the drawn size, scaled down to the bitmap's; never
  // scaled up.
  const QList<std::pair<QByteArray, QByteArray>> entries{{"ic07", png(128, Qt::red)},
                                                         {"ic10", png(1024, Qt::yellow)},
                                                         {"ic08", png(256, Qt::green)},
                                                         {"ic09", png(512, Qt::blue)}};
  // For a bitmap of 148 the smallest fit is 256, scaled down to 148. Drawn at 115, the 128 is
  // enough and stays 128, as it is not enlarged to 148. Drawn at 400, the request is held to the
  // bitmap's 148, so 256 is used and not 512.
  const Case cases[] = {
      {"exactly one", 128, 0, 128, Qt::red},
      {"below the smallest", 100, 0, 100, Qt::red},
      {"between two", 148, 0, 148, Qt::green},
      {"a 2x screen", 296, 0, 296, Qt::blue},
      {"the largest", 1000, 0, 1000, Qt::yellow},
      {"beyond the largest", 2000, 0, 1024, Qt::yellow},
      {"drawn smaller than one, kept as it is", 148, 115, 128, Qt::red},
      {"drawn larger than one", 148, 130, 148, Qt::green},
      {"drawn at the bitmap's size", 148, 148, 148, Qt::green},
      {"drawn larger than the bitmap", 148, 400, 148, Qt::green},
  };
  const QString bundle = bundleWithIcon("Sizes", icns(entries));
  for (const Case& c : cases) {
    const QImage icon = applicationIconAt(bundle, c.pixels, c.drawn);
    EXPECT_EQ(icon.size(), QSize(c.width, c.width)) << c.name;
    // The test images are written without premultiplied alpha, yet the result has one fixed format
    // whichever representation was taken and whether or not it was scaled.
    EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.width() / 2), c.colour) << c.name;
  }
  // Every icon of a scan is decoded on the same few threads: one decode must not leave its
  // pixels in the next one's image.
  const QImage first = applicationIconAt(bundle, 148);
  const QImage second = applicationIconAt(bundleWithIcon("Other", icns({{"ic08", png(256, Qt::cyan)}})), 148);
  // The first image is examined after the second decode. If both shared one pixel buffer, this
  // would now read cyan.
  EXPECT_EQ(first.pixelColor(74, 74), QColor(Qt::green));
  EXPECT_EQ(second.pixelColor(74, 74), QColor(Qt::cyan));
}

TEST_F(IconRepresentationTest, ADamagedIconFileGivesTheGenericIconAtTheSize) {
  QByteArray truncated = icns({{"ic08", png(256, Qt::green)}});
  // Half of the bytes are gone, while the lengths in the headers still promise the full image.
  truncated.chop(truncated.size() / 2);
  const QImage icon = applicationIconAt(bundleWithIcon("Damaged", truncated), 148);
  EXPECT_EQ(icon, genericApplicationIcon(148));
  EXPECT_EQ(icon.size(), QSize(148, 148));
  // Equal keys mean that both images share the same pixel data, which the comparison of contents
  // above cannot show. A generic icon drawn anew for each call would pass that check and fail this
  // one.
  EXPECT_EQ(icon.cacheKey(), genericApplicationIcon(148).cacheKey());  // one image shared by all such records
}

}  // namespace
