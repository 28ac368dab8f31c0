/*
 * Exercises the wallpaper snapshot functions on real files under the test backend's root folder:
 * decoding and shrinking pictures, judging whether a snapshot is current, and keeping a source
 * fingerprint in user defaults beside the JPEG. The fixture supplies the folder, small file
 * helpers and one sample fingerprint. Results are read back through the backend's defaults, the
 * image reader or the file system. File dates are set by hand, and work handed over from another
 * thread runs when a test lets the virtual clock run.
 */
#include "settings/wallpaper_snapshot.h"

#include "kit/test_backend.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define WALLPAPER_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This question needs an #if of its own, because a preprocessor without __has_feature could not
// parse it inside the same condition as the defined() check.
#define WALLPAPER_TEST_LEAK_CHECK 1
#endif
#endif
#ifdef WALLPAPER_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class WallpaperSnapshotTest : public ::testing::Test {
 protected:
  // Snapshot paths lie in this folder and writing does not create a missing one (see
  // FailedWriteRemovesTheFingerprint), so it must exist before a test writes there.
  WallpaperSnapshotTest() { QDir().mkpath(backend.paths().applicationSupport); }

  QString file(const QString& name) const { return backend.root() + QLatin1Char('/') + name; }

  // Left half red, right half blue.
  static QImage twoColourImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // The second width is the remainder, not another half, so an odd width is covered too: 5 gives
    // 2 red and 3 blue columns. A new QImage has undefined pixels, so the two fills must leave no
    // gap.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
  }

  // A failed ASSERT returns from this helper only; the calling test goes on. The file closes when
  // f leaves scope, so the bytes are on disk once the helper returns.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  static void setModified(const QString& path, const QDateTime& at) {
    QFile f(path);
    // ReadWrite keeps the content, where WriteOnly alone would truncate it; setFileTime needs an
    // open file. Call this after writeFile, since a later write would move the date again.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
  }

  // Nullopt stands for both a missing entry and one that does not decode; contains() on the
  // defaults tells the two apart.
  std::optional<WallpaperSourceFingerprint> storedFingerprint(const QString& snapshotPath) {
    const std::optional<QByteArray> data = backend.standardUserDefaults().data(wallpaperSnapshotSourceKey(snapshotPath));
    return data ? decodeWallpaperSourceFingerprint(*data) : std::nullopt;
  }

  static WallpaperSourceFingerprint sampleFingerprint() {
    // The date ends in 250 ms, a quarter second, which a double holds exactly. The stored form can
    // therefore be compared as text and decodes to an equal value.
    return {QUrl::fromLocalFile(QStringLiteral("/usr/share/backgrounds/Wave.jpg")), 123456,
            QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 250), Qt::UTC), 1512};
  }

  kit::TestBackend backend;
};

TEST_F(WallpaperSnapshotTest, PixelBoundFollowsTheScreenInPoints) {
  // The bound is the longer side in points, rounded up and at least 256: 1728.4 gives 1729, 200.2
  // gives 201 and is lifted to 256, and a tall 900 x 1600 screen gives 1600.
  const std::pair<QSizeF, int> cases[] = {{{1512, 982}, 1512}, {{200.2, 100}, 256}, {{1728.4, 1117}, 1729}, {{900, 1600}, 1600}};
  for (const auto& [size, bound] : cases) {
    kit::ScreenInfo screen;
    // Neither the offset origin nor the scale of 2 may affect the bound: 1512 points stay 1512 and
    // do not become 3024 pixels.
    screen.frame = QRectF(QPointF(-300, 40), size);
    screen.backingScale = 2.0;
    EXPECT_EQ(wallpaperSnapshotMaxPixelSize(screen), bound) << size.width() << "x" << size.height();
  }
}

TEST_F(WallpaperSnapshotTest, DownsamplesToTheBoundAndNeverEnlarges) {
  const QString path = file("wide.png");
  ASSERT_TRUE(twoColourImage(1000, 500).save(path));
  const QImage small = downsampledImage(path, 256);
  EXPECT_EQ(small.size(), QSize(256, 128));
  EXPECT_EQ(downsampledImage(path, 4000).size(), QSize(1000, 500));
  EXPECT_TRUE(downsampledImage(file("missing.jpg"), 256).isNull());
  // A file that exists but holds no picture must give the same null image as a missing file, so
  // one isNull() check covers both.
  writeFile(file("garbage.jpg"), "not a picture");
  EXPECT_TRUE(downsampledImage(file("garbage.jpg"), 256).isNull());
}

// Pictures of a screen's size are decoded into memory of their own: the same pixels as the
// image reader gives, at full size and when the decoder shrinks them.
TEST_F(WallpaperSnapshotTest, AScreenSizedPictureDecodesToTheReadersPixels) {
  struct Case {
    const char* name;
    const char* format;
    QSize size;
    int bound;
  } cases[] = {{"snapshot.jpg", "jpeg", {1920, 1200}, 1920},
               {"shrunk.jpg", "jpeg", {1920, 1200}, 960},
               {"grey.jpg", "jpeg", {1600, 1600}, 1600},
               {"picture.png", "png", {1400, 1000}, 1400}};
  for (const Case& c : cases) {
    QImage picture = twoColourImage(c.size.width(), c.size.height());
    // A greyscale source makes the format check below meaningful for one-channel pictures: the
    // result must keep the format the reader picks, not a colour one.
    if (QByteArray(c.name) == "grey.jpg") picture = picture.convertToFormat(QImage::Format_Grayscale8);
    const QString path = file(QString::fromLatin1(c.name));
    ASSERT_TRUE(picture.save(path, c.format, 90)) << c.name;
    QImageReader reader(path);
    // Only "shrunk.jpg" changes size here: 1920 x 1200 within 960 becomes 960 x 600. The other
    // cases have a longer side equal to their bound, so the reader is left to decode at full size.
    const QSize expectedSize = c.size.scaled(c.bound, c.bound, Qt::KeepAspectRatio);
    if (expectedSize != c.size) reader.setScaledSize(expectedSize);
    const QImage expected = reader.read();
    const QImage decoded = downsampledImage(path, c.bound);
    // Size and format are compared before the pixels so that a failure shows which one differs;
    // image equality alone gives just yes or no.
    EXPECT_EQ(decoded.size(), expectedSize) << c.name;
    EXPECT_EQ(decoded.format(), expected.format()) << c.name;
    EXPECT_EQ(decoded, expected) << c.name;
  }
}

// A HEIC picture (written here by the library's own encoder) is read through the library the
// program loads when it first needs it, and downsampled like any other.
TEST_F(WallpaperSnapshotTest, ReadsAHeicPictureThroughTheLibraryLoadedOnDemand) {
  const QString path = file("wide.heic");
  {
#ifdef WALLPAPER_TEST_LEAK_CHECK
    // The HEVC encoder keeps a block of its own after it closes; only the picture it writes is
    // this test's, so the leak check looks away while it writes.
    const __lsan::ScopedDisabler encoderLeaks;
#endif
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // Not every libheif build has an HEVC encoder, so its absence skips the test. GTEST_SKIP
    // returns at once, which is why the context is freed first.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
      heif_context_free(context);
      GTEST_SKIP() << "no HEVC encoder on this machine";
    }
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(640, 320, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code, heif_error_Ok);
    ASSERT_EQ(heif_image_add_plane(image, heif_channel_interleaved, 640, 320, 8).code, heif_error_Ok);
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 320; ++y) {
      for (int x = 0; x < 640; ++x) {
        // Rows lie stride bytes apart, which may exceed 640 * 3 = 1920 because of padding. Pixel
        // (320, 2), the first blue one in its row, starts at 2 * stride + 960.
        uint8_t* p = pixels + y * stride + x * 3;
        const bool left = x < 320;
        p[0] = left ? 255 : 0;
        p[1] = 0;
        p[2] = left ? 0 : 255;
      }
    }
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, QFile::encodeName(path).constData()).code, heif_error_Ok);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
  }
  // The block above has ended, so the file is complete and leak checking is active again while the
  // code under test decodes it.
  const QImage small = downsampledImage(path, 256);
  ASSERT_EQ(small.size(), QSize(256, 128));
  // The colours meet at x = 128 in the 256-wide result. Samples at 40 and 216 stay clear of that
  // edge, and the limits of 200 and 60 leave room for lossy compression.
  const QColor left = small.pixelColor(40, 64), right = small.pixelColor(216, 64);
  EXPECT_GT(left.red(), 200);
  EXPECT_LT(left.blue(), 60);
  EXPECT_GT(right.blue(), 200);
  EXPECT_LT(right.red(), 60);
}

TEST_F(WallpaperSnapshotTest, AppliesTheStoredOrientation) {
  // A landscape JPEG marked "rotate 90 degrees clockwise" (EXIF orientation 6).
  QByteArray jpeg;
  {
    // The inner scope closes the buffer before the bytes are edited below.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(twoColourImage(400, 200)));
  }
  // The length of 34 counts its own 2 bytes, 6 for the Exif mark and 26 of TIFF data (8 header, 2
  // count, 12 entry, 4 next offset). Changing the entry list means changing the length too.
  const QByteArray exif = QByteArray::fromHex(
      "ffe10022"                  // APP1, 34 bytes
      "457869660000"              // "Exif\0\0"
      "4d4d002a00000008"          // big-endian TIFF header, first IFD at 8
      "0001"                      // one entry
      "011200030000000100060000"  // Orientation, SHORT, 1, value 6
      "00000000");                // no next IFD
  // A JPEG opens with a two-byte start marker, so offset 2 puts the segment directly behind it and
  // ahead of the other segments.
  jpeg.insert(2, exif);
  writeFile(file("rotated.jpg"), jpeg);

  const QImage image = downsampledImage(file("rotated.jpg"), 100);
  // The turn swaps the sides, 400 x 200 to 200 x 400, and the bound of 100 then applies to the
  // height, giving 50 x 100. Without the turn the size would be 100 x 50.
  ASSERT_EQ(image.size(), QSize(50, 100));
  // The left (red) half of the stored picture is now on top.
  EXPECT_GT(qRed(image.pixel(25, 10)), 200);
  EXPECT_GT(qBlue(image.pixel(25, 90)), 200);
}

TEST_F(WallpaperSnapshotTest, SnapshotIsUpToDateWhenNotOlderThanItsSource) {
  const QDateTime t0(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
  struct Case {
    const char* name;
    std::optional<int> snapshotAge;  // seconds after t0; none: no snapshot file
    std::optional<int> sourceAge;    // none: no source file
    bool upToDate;
  };
  // Equal dates count as current. A missing source leaves nothing to be older than, so the
  // snapshot stands, while a missing snapshot is never current.
  const Case cases[] = {
      {"equal dates", 0, 0, true},      {"newer snapshot", 10, 0, true}, {"older snapshot", 0, 10, false},
      {"missing source", 0, std::nullopt, true}, {"missing snapshot", std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is part of both file names, so a "missing" case cannot find a file left by an
    // earlier one.
    const QString snapshot = file(QStringLiteral("snap-%1.jpg").arg(c.name));
    const QString source = file(QStringLiteral("source-%1.jpg").arg(c.name));
    if (c.snapshotAge) {
      writeFile(snapshot, "s");
      setModified(snapshot, t0.addSecs(*c.snapshotAge));
    }
    if (c.sourceAge) {
      writeFile(source, "w");
      setModified(source, t0.addSecs(*c.sourceAge));
    }
    EXPECT_EQ(isSnapshotUpToDate(snapshot, source), c.upToDate);
  }
}

TEST_F(WallpaperSnapshotTest, LinkedSourceIsComparedByItsTarget) {
  const QDateTime t0(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
  writeFile(file("snap.jpg"), "s");
  setModified(file("snap.jpg"), t0);
  writeFile(file("target.jpg"), "w");
  // The target is 60 seconds newer than the snapshot, so following the link must report the
  // snapshot as out of date.
  setModified(file("target.jpg"), t0.addSecs(60));
  ASSERT_TRUE(QFile::link(file("target.jpg"), file("link.jpg")));
  EXPECT_FALSE(isSnapshotUpToDate(file("snap.jpg"), file("link.jpg")));
}

TEST_F(WallpaperSnapshotTest, FingerprintEqualityAndStoredForm) {
  const WallpaperSourceFingerprint base = sampleFingerprint();
  EXPECT_EQ(base, sampleFingerprint());
  // Edits a copy of base, so each inequality below comes from one changed field.
  auto changed = [&](auto change) {
    WallpaperSourceFingerprint f = base;
    change(f);
    return f;
  };
  EXPECT_NE(base, changed([](auto& f) { f.url = QUrl::fromLocalFile("/other.jpg"); }));
  EXPECT_NE(base, changed([](auto& f) { f.fileSize = -1; }));
  // One millisecond is enough to differ: dates are compared without rounding to whole seconds.
  EXPECT_NE(base, changed([](auto& f) { f.modificationDate = f.modificationDate->addMSecs(1); }));
  EXPECT_NE(base, changed([](auto& f) { f.modificationDate.reset(); }));
  EXPECT_NE(base, changed([](auto& f) { f.maxPixelSize = 2048; }));
  const auto undated = changed([](auto& f) { f.modificationDate.reset(); });
  EXPECT_EQ(undated, changed([](auto& f) { f.modificationDate.reset(); }));

  // The same moment in another time zone is the same date.
  EXPECT_EQ(base, changed([](auto& f) { f.modificationDate = f.modificationDate->toOffsetFromUtc(3600); }));

  const QByteArray json = encodeWallpaperSourceFingerprint(base);
  EXPECT_TRUE(json.contains("\"url\":\"file:///usr/share/backgrounds/Wave.jpg\"")) << json.constData();
  // The date is stored as seconds since 1 January 2001 UTC: 8526 days of 86400 s are 736646400,
  // and 07:08:09.25 adds 25689.25.
  EXPECT_TRUE(json.contains("\"modificationDate\":736672089.25")) << json.constData();
  EXPECT_EQ(decodeWallpaperSourceFingerprint(json), base);
  EXPECT_FALSE(encodeWallpaperSourceFingerprint(undated).contains("modificationDate"));
  EXPECT_EQ(decodeWallpaperSourceFingerprint(encodeWallpaperSourceFingerprint(undated)), undated);

  // Decoding is all or nothing. Rejected in turn are empty data, a top level that is no object, a
  // missing maxPixelSize, a url that is no string, a fractional fileSize and a date that is no
  // number. An absent date is accepted, as shown above, but a malformed one is not.
  for (const char* bad : {"", "[]", "{\"url\":\"file:///a\",\"fileSize\":1}", "{\"url\":1,\"fileSize\":1,\"maxPixelSize\":2}",
                          "{\"url\":\"file:///a\",\"fileSize\":1.5,\"maxPixelSize\":2}",
                          "{\"url\":\"file:///a\",\"fileSize\":1,\"maxPixelSize\":2,\"modificationDate\":\"x\"}"}) {
    EXPECT_EQ(decodeWallpaperSourceFingerprint(bad), std::nullopt) << bad;
  }
}

TEST_F(WallpaperSnapshotTest, StoringAndRemovingTheFingerprint) {
  const QString snapshot = wallpaperSnapshotPath(userWallpaperSnapshotFileName(2));
  EXPECT_EQ(snapshot, backend.paths().applicationSupport + "/UserWallpaperSnapshot-2.jpg");
  // The key carries the file name without its folder, so a snapshot keeps its entry when the
  // support folder lies elsewhere.
  EXPECT_EQ(wallpaperSnapshotSourceKey(snapshot), "wallpaperSnapshotSource.UserWallpaperSnapshot-2.jpg");

  storeWallpaperSourceFingerprint(std::nullopt, snapshot);  // nothing stored yet: harmless
  EXPECT_FALSE(backend.standardUserDefaults().contains(wallpaperSnapshotSourceKey(snapshot)));
  storeWallpaperSourceFingerprint(sampleFingerprint(), snapshot);
  EXPECT_EQ(storedFingerprint(snapshot), sampleFingerprint());
  // Storing nullopt deletes the entry rather than saving an empty value, which is why contains()
  // is asked next.
  storeWallpaperSourceFingerprint(std::nullopt, snapshot);
  EXPECT_FALSE(backend.standardUserDefaults().contains(wallpaperSnapshotSourceKey(snapshot)));
}

TEST_F(WallpaperSnapshotTest, OpaqueImageOnlyForRgbWithAlpha) {
  QImage rgba(4, 2, QImage::Format_ARGB32);
  rgba.fill(Qt::transparent);
  rgba.setPixel(1, 1, qRgba(10, 200, 30, 255));
  const QImage opaque = opaqueSnapshotImage(rgba);
  EXPECT_FALSE(opaque.hasAlphaChannel());
  EXPECT_EQ(opaque.size(), rgba.size());
  // Transparent pixels come out black, while the opaque pixel at (1, 1) keeps its colour.
  EXPECT_EQ(opaque.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(opaque.pixel(1, 1), qRgb(10, 200, 30));

  // Alpha8 has an alpha channel but no colours, and RGB32 has colours but no alpha, so neither
  // qualifies for conversion.
  QImage alphaOnly(4, 2, QImage::Format_Alpha8);
  alphaOnly.fill(0);
  QImage plain(4, 2, QImage::Format_RGB32);
  plain.fill(Qt::red);
  for (const QImage& unchanged : {alphaOnly, plain}) {
    // Equal cache keys mean the returned image shares the same data; a copy with equal pixels
    // would fail here.
    EXPECT_EQ(opaqueSnapshotImage(unchanged).cacheKey(), unchanged.cacheKey()) << unchanged.format();
  }
}

TEST_F(WallpaperSnapshotTest, WritesAJpegThenItsFingerprint) {
  const QString snapshot = wallpaperSnapshotPath(defaultWallpaperSnapshotFileName);
  QImage image(64, 32, QImage::Format_ARGB32);
  // Half-transparent on purpose: JPEG has no alpha channel, yet such an image must still be
  // written.
  image.fill(qRgba(0, 0, 255, 128));
  writeWallpaperSnapshot(image, snapshot, sampleFingerprint());
  QImageReader reader(snapshot);
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(64, 32));
  EXPECT_EQ(storedFingerprint(snapshot), sampleFingerprint());

  // A later write without a fingerprint leaves none.
  writeWallpaperSnapshot(image, snapshot, std::nullopt);
  EXPECT_EQ(storedFingerprint(snapshot), std::nullopt);
}

TEST_F(WallpaperSnapshotTest, FailedWriteRemovesTheFingerprint) {
  const QString inMissingFolder = file("no-such-folder/DefaultWallpaperSnapshot.jpg");
  const QString key = wallpaperSnapshotSourceKey(inMissingFolder);
  // An entry is stored beforehand so that the check below proves removal, not just that nothing
  // was added.
  storeWallpaperSourceFingerprint(sampleFingerprint(), inMissingFolder);
  writeWallpaperSnapshot(twoColourImage(8, 8), inMissingFolder, sampleFingerprint());
  EXPECT_FALSE(QFile::exists(inMissingFolder));
  EXPECT_FALSE(backend.standardUserDefaults().contains(key));

  // An image the encoder cannot write leaves no file and no fingerprint.
  const QString snapshot = wallpaperSnapshotPath(defaultWallpaperSnapshotFileName);
  storeWallpaperSourceFingerprint(sampleFingerprint(), snapshot);
  // The folder exists this time, so the failure comes from the null image and not from the path.
  writeWallpaperSnapshot(QImage(), snapshot, sampleFingerprint());
  EXPECT_FALSE(QFile::exists(snapshot));
  EXPECT_FALSE(backend.standardUserDefaults().contains(wallpaperSnapshotSourceKey(snapshot)));
}

TEST_F(WallpaperSnapshotTest, BundledFallbackPictureOnlyWhenPresent) {
  backend.mutableMainBundle().bundlePath = file("Tilefold.app");
  EXPECT_EQ(bundledDefaultWallpaperURL(), std::nullopt);
  QDir().mkpath(file("Tilefold.app/Resources"));
  // The content is no real JPEG: the lookup depends on the file being there, not on decoding it.
  // The second call also shows that the earlier nullopt was not remembered.
  writeFile(file("Tilefold.app/Resources/Mavericks_Wave.jpg"), "jpeg");
  EXPECT_EQ(bundledDefaultWallpaperURL(), file("Tilefold.app/Resources/Mavericks_Wave.jpg"));
}

TEST_F(WallpaperSnapshotTest, StartupStepRunsOnTheMainThreadInOrder) {
  QStringList calls;
  const WallpaperStartupHooks hooks{[&] { calls << "prepare"; }, [&] { calls << "prime"; }};
  prepareWallpaperSnapshotsAtStart(hooks);
  EXPECT_EQ(calls, QStringList({"prepare", "prime"}));

  calls.clear();
  // After join() the call has returned, yet no hook has run: from another thread the work is only
  // queued, and the clock below runs it on the test's own thread.
  std::thread([&] { prepareWallpaperSnapshotsAtStart(hooks); }).join();
  EXPECT_TRUE(calls.isEmpty());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(calls, QStringList({"prepare", "prime"}));

  prepareWallpaperSnapshotsAtStart({});  // empty hooks do nothing
}

}  // namespace
