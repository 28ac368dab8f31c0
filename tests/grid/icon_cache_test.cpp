/*
 * Checks a least-recently-used cache of application icons that holds plain icons under their path
 * and bitmaps for one size under "path#pixels". A plain icon comes from the live icon callback if
 * it answers, then from the cache, then from the workspace callback. A sized icon that is missing
 * is answered at once with the source while a bitmap is drawn on the raster queue and stored for
 * the next call. Most fixtures run queue work inline, so results are visible as soon as a call
 * returns; the threaded fixture covers the time in between. The shared caches, the record icon
 * size and the raster counter are process-wide, so tests restore them or compare differences.
 */
#include "grid/icon_cache.h"

#include "kit/dispatch_queue.h"
#include "kit/test_backend.h"

#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

// One flat colour per image lets a test tell from a single pixel which image came back.
QImage solidImage(QColor colour, int side = 64) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

class IconCacheTest : public ::testing::Test {
 protected:
  explicit IconCacheTest(kit::TestBackend::Options options = {}) : backend(options) {}

  // The main screen at `scale` pixels per point, or no screen.
  void setMainScreenScale(std::optional<double> scale) {
    // An empty list stands for having no screen at all.
    QList<kit::ScreenInfo> screens;
    if (scale) {
      kit::ScreenInfo main;
      main.frame = main.visibleFrame = QRectF(0, 0, 1440, 900);
      main.backingScale = *scale;
      screens << main;
    }
    backend.simulatedScreens().setScreens(screens);
  }

  // Runs f on the cache's queue and returns its result. The call must be synchronous because f and
  // result are captured by reference, and the result type needs a default constructor.
  template <typename F>
  auto onQueue(IconCache& cache, F&& f) {
    decltype(f()) result{};
    cache.queue().sync([&] { result = f(); });
    return result;
  }

  kit::TestBackend backend;
  QStringList workspaceRequests;
  // Records each request, so a test can tell a cache hit from a second request. Its red icon
  // differs from the blue, green and yellow images that tests supply themselves.
  const IconCache::WorkspaceIcon workspace = [this](const QString& path, int, int) {
    workspaceRequests << path;
    return solidImage(Qt::red);
  };
};

TEST_F(IconCacheTest, CapacityIsNeverBelowFifty) {
  // Smaller requests are raised to 50; from 50 upwards the requested capacity is kept as given.
  EXPECT_EQ(IconCache(10).capacity(), 50);
  EXPECT_EQ(IconCache(50).capacity(), 50);
  EXPECT_EQ(IconCache(51).capacity(), 51);
  EXPECT_EQ(IconCache::shared().capacity(), 400);
  EXPECT_EQ(IconCache::sizedIcons().capacity(), 512);
}

// A trace of recency: after the 400 stores /A0.app is the oldest, and the lookup moves it to the
// front, which leaves /A1.app last. Storing /A5.app again only replaces its image and moves it to
// the front. The new key /A400.app then pushes out /A1.app, and /A2.app becomes the last.
TEST_F(IconCacheTest, EvictsTheLeastRecentlyUsedAndOnlyOnNewKeys) {
  IconCache cache(400, workspace);
  const QImage image = solidImage(Qt::blue);
  cache.queue().sync([&] {
    for (int i = 0; i < 400; ++i) cache.store(QStringLiteral("/A%1.app").arg(i), image);
    // Using the oldest makes the second oldest the one to go.
    ASSERT_TRUE(cache.lookup(QStringLiteral("/A0.app")));
    cache.store(QStringLiteral("/A5.app"), solidImage(Qt::green));  // existing key: nothing leaves
    EXPECT_EQ(cache.keysByRecency().size(), 400);
    EXPECT_EQ(cache.keysByRecency().front(), QStringLiteral("/A5.app"));
    EXPECT_EQ(cache.lookup(QStringLiteral("/A5.app"))->pixel(0, 0), QColor(Qt::green).rgb());

    cache.store(QStringLiteral("/A400.app"), image);
    const QStringList keys = cache.keysByRecency();
    EXPECT_EQ(keys.size(), 400);
    EXPECT_FALSE(keys.contains(QStringLiteral("/A1.app")));
    EXPECT_TRUE(keys.contains(QStringLiteral("/A0.app")));
    EXPECT_EQ(keys.back(), QStringLiteral("/A2.app"));
    EXPECT_FALSE(cache.lookup(QStringLiteral("/missing")));
  });
}

// A match needs the whole path, either alone or followed by '#'. A plain prefix test would also
// drop /A.app2 and /A.app/Contents, which belong to other paths.
TEST_F(IconCacheTest, PruneRemovesThePathAndItsSizedKeysOnly) {
  IconCache cache(50, workspace);
  const QImage image = solidImage(Qt::blue);
  cache.queue().sync([&] {
    for (const char* key : {"/A.app", "/A.app#166", "/A.app#65", "/A.app2", "/A.app/Contents", "/B.app#166"})
      cache.store(QString::fromLatin1(key), image);
    cache.pruneKeys(QStringLiteral("/A.app"));
    QStringList keys = cache.keysByRecency();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"/A.app/Contents", "/A.app2", "/B.app#166"}));
  });
}

TEST_F(IconCacheTest, PixelSizes) {
  struct Case {
    double points;
    double scale;
    int pixels;
  };
  // The size is points * scale * 1.3, kept within 16 and 4096: 64 * 2 * 1.3 = 166.4 gives 166,
  // while 10 * 1 * 1.3 = 13 is raised to 16. NaN and negative sizes end at the minimum, infinity
  // at the maximum.
  const Case cases[] = {{1, 2, 16},    {64, 2, 166},         {50, 1, 65},      {10, 1, 16},
                        {0, 2, 16},    {-5, 2, 16},          {NAN, 2, 16},     {INFINITY, 2, 4096},
                        {1e12, 2, 4096}};
  for (const Case& c : cases) EXPECT_EQ(IconCache::pixelSize(c.points, c.scale), c.pixels) << c.points << " " << c.scale;

  setMainScreenScale(std::nullopt);  // no main screen: a 2x screen is assumed
  EXPECT_EQ(IconCache::pixelSize(64), 166);
  // The form without a scale asks for the current main screen on each call, so the change shows at
  // once: 50 * 1 * 1.3 = 65.
  setMainScreenScale(1.0);
  EXPECT_EQ(IconCache::pixelSize(50), 65);
  EXPECT_EQ(IconCache::sizedKey(QStringLiteral("/A.app"), 166), QStringLiteral("/A.app#166"));
}

// The aspect ratio is not kept. Fitted into the square, the 40 x 20 image would cover only 32 x 16
// and leave the corner at (31, 31) transparent.
TEST_F(IconCacheTest, RasterizeDrawsASquareBitmap) {
  QImage wide(40, 20, QImage::Format_ARGB32_Premultiplied);
  wide.fill(Qt::red);
  const auto bitmap = IconCache::rasterize(wide, 32);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->size(), QSize(32, 32));
  EXPECT_EQ(bitmap->pixel(16, 16), QColor(Qt::red).rgb());
  EXPECT_GT(qAlpha(bitmap->pixel(31, 31)), 200);  // stretched over the whole square
  // A side of zero or less gives no bitmap instead of an empty one.
  EXPECT_FALSE(IconCache::rasterize(wide, 0));
  EXPECT_FALSE(IconCache::rasterize(wide, -3));
}

TEST_F(IconCacheTest, WorkspaceIsAskedOncePerPath) {
  IconCache cache(50, workspace);
  cache.icon(QStringLiteral("/A.app"), std::nullopt);
  cache.icon(QStringLiteral("/A.app"), std::nullopt);
  EXPECT_EQ(workspaceRequests, QStringList{"/A.app"});
  EXPECT_TRUE(cache.cachedIcon(QStringLiteral("/A.app")));
}

// The live icon is asked before the cache, otherwise the red icon stored by the first call would
// hide the yellow one. Its answer is also stored, so cachedIcon agrees with what was just
// returned.
TEST_F(IconCacheTest, ALiveIconReplacesTheCachedOneWhileItAnswers) {
  IconCache cache(50, workspace);
  const QString calendar = QStringLiteral("/System/Applications/Calendar.app");
  bool calendarSetting = false;
  cache.setLiveIcon([&](const QString& path, const std::optional<QString>&) -> std::optional<QImage> {
    if (calendarSetting && path == calendar) return solidImage(Qt::yellow);
    return std::nullopt;
  });
  cache.icon(calendar, QStringLiteral("com.apple.iCal"));  // no live icon: the workspace's icon
  EXPECT_EQ(cache.cachedIcon(calendar)->pixel(0, 0), QColor(Qt::red).rgb());

  calendarSetting = true;
  EXPECT_EQ(cache.icon(calendar, QStringLiteral("com.apple.iCal")).pixel(0, 0), QColor(Qt::yellow).rgb());
  EXPECT_EQ(cache.cachedIcon(calendar)->pixel(0, 0), QColor(Qt::yellow).rgb());
  cache.icon(QStringLiteral("/B.app"), std::nullopt);  // another application goes to the workspace
  // The calendar appears once: its second call was answered by the live icon and never reached the
  // workspace.
  EXPECT_EQ(workspaceRequests, (QStringList{calendar, "/B.app"}));
}

// At 64 points and a scale of 2 the bitmap is 166 pixels wide. The placeholder must report the
// same logical size, or the tile would change size when the bitmap replaces it.
TEST_F(IconCacheTest, SizedIconGivesAPlaceholderThenTheBitmap) {
  IconCache cache(50, workspace);
  const QImage source = solidImage(Qt::blue, 256);
  // The test backend runs queue work inline: the bitmap exists as soon as the miss returns.
  const QImage first = cache.sizedIcon(QStringLiteral("/A.app"), source, 64);
  EXPECT_EQ(first.deviceIndependentSize(), QSizeF(166, 166));
  // The 256 pixel source gets a ratio of about 256 / 166 = 1.54, which makes it measure 166
  // without drawing anything.
  EXPECT_NE(first.devicePixelRatio(), 1.0);  // the source itself, drawn scaled
  EXPECT_EQ(first.size(), source.size());
  const QImage second = cache.sizedIcon(QStringLiteral("/A.app"), source, 64);
  EXPECT_EQ(second.size(), QSize(166, 166));
  EXPECT_EQ(second.devicePixelRatio(), 1.0);
  EXPECT_EQ(second.pixel(80, 80), QColor(Qt::blue).rgb());

  // An empty path is never cached.
  const QImage empty = cache.sizedIcon(QString(), source, 50);
  // The placeholder is still sized, 50 * 2 * 1.3 = 130, but no key is added for it.
  EXPECT_EQ(empty.deviceIndependentSize(), QSizeF(130, 130));
  EXPECT_TRUE(onQueue(cache, [&] { return cache.keysByRecency(); }) == QStringList{"/A.app#166"});

  // The "or source" form hands the source itself back on a miss.
  const QImage fallback = cache.sizedIconOrSource(QStringLiteral("/B.app"), source, 32);
  // Equal cache keys mean the same image data, not merely equal pixels. The miss still orders the
  // bitmap: 32 * 2 * 1.3 = 83.2, stored under #83.
  EXPECT_EQ(fallback.cacheKey(), source.cacheKey());
  EXPECT_TRUE(cache.cachedIcon(QStringLiteral("/B.app#83")));
}

TEST_F(IconCacheTest, PrefetchCountsPresenceAsUse) {
  IconCache cache(50, workspace);
  const QImage source = solidImage(Qt::blue);
  cache.prefetchSizedIcons({{"/A.app", source}, {"/B.app", source}}, 100);
  EXPECT_EQ(onQueue(cache, [&] { return cache.keysByRecency(); }), (QStringList{"/B.app#100", "/A.app#100"}));
  // The counter runs across tests, so only its change since this point says anything.
  const quint64 drawn = IconCache::rasterizedCount();
  cache.prefetchSizedIcons({{"/A.app", source}}, 100);
  EXPECT_EQ(IconCache::rasterizedCount(), drawn);
  // /A.app was already there, so nothing was drawn, yet it moved ahead of /B.app. Without that,
  // icons about to be shown could be the next to leave.
  EXPECT_EQ(onQueue(cache, [&] { return cache.keysByRecency(); }), (QStringList{"/A.app#100", "/B.app#100"}));
}

TEST_F(IconCacheTest, ASourceAtTheSizeIsStoredWithoutDrawingAndAnotherSourceDrawsAgain) {
  IconCache cache(50, workspace);
  // Decoded at the tile's size: the bitmap is the source itself.
  const QImage decoded = solidImage(Qt::blue, 100);
  const quint64 drawn = IconCache::rasterizedCount();
  cache.prefetchSizedIcons({{"/A.app", decoded}}, 100);
  EXPECT_EQ(IconCache::rasterizedCount(), drawn);
  EXPECT_EQ(cache.cachedIcon(QStringLiteral("/A.app#100"))->cacheKey(), decoded.cacheKey());

  // The path's record read again with another icon: the bitmap of the earlier one is not it.
  const QImage reread = solidImage(Qt::green, 256);
  // A lookup that names a source answers only with a bitmap made from that source, so the blue one
  // is refused although its key matches.
  EXPECT_FALSE(cache.lookup(QStringLiteral("/A.app#100"), reread));
  // The points are worked back from the pixels: 100 / 2 / 1.3 is about 38.46, which pixelSize
  // turns into 100 again, so the call meets the existing key.
  const QImage bitmap = cache.sizedIcon(QStringLiteral("/A.app"), reread, 100 / 2.0 / 1.3);
  EXPECT_EQ(IconCache::rasterizedCount(), drawn + 1);
  EXPECT_EQ(cache.lookup(QStringLiteral("/A.app#100"), reread)->pixel(50, 50), QColor(Qt::green).rgb());
  EXPECT_NE(bitmap.cacheKey(), decoded.cacheKey());
}

TEST_F(IconCacheTest, RecordIconsGrowWithTheTilesAndNeverShrink) {
  // The size is shared by the whole process, so it is put back at the end for the tests that
  // follow.
  const int saved = IconCache::recordIconPixels();
  IconCache::setRecordIconPixels(148);
  IconCache::shared().store(QStringLiteral("/A.app"), solidImage(Qt::blue, 148));
  IconCache::sizedIcons().store(QStringLiteral("/A.app#148"), solidImage(Qt::blue, 148));
  EXPECT_EQ(IconCache::recordIconPixels(), 148);

  EXPECT_FALSE(IconCache::growRecordIconPixels(148));
  EXPECT_FALSE(IconCache::growRecordIconPixels(100));  // smaller tiles scale the icons down
  EXPECT_EQ(IconCache::recordIconPixels(), 148);
  EXPECT_TRUE(IconCache::shared().cachedIcon(QStringLiteral("/A.app")));

  // Growing empties both shared caches, since what they hold was made for the smaller size and
  // would have to be scaled up.
  EXPECT_TRUE(IconCache::growRecordIconPixels(296));  // larger ones need the icons again
  EXPECT_EQ(IconCache::recordIconPixels(), 296);
  EXPECT_TRUE(IconCache::shared().keysByRecency().isEmpty());
  EXPECT_TRUE(IconCache::sizedIcons().keysByRecency().isEmpty());
  IconCache::setRecordIconPixels(saved);
}

TEST_F(IconCacheTest, TheDrawnEdgeOfABitmapCoversEveryTileOfThatBitmap) {
  // A record icon read from an image at least drawnPixels() large must never be smaller than
  // any tile whose bitmap has that size draws it.
  const double scales[] = {1.0, 1.25, 2.0};
  // Each scale is tried with fractional sizes in steps of 0.37, because the edge has to hold
  // however the products round. The upper check keeps it from exceeding the bitmap itself.
  for (const double scale : scales) {
    for (double points = 20; points <= 200; points += 0.37) {
      const int bitmap = IconCache::pixelSize(points, scale);
      const int drawn = IconCache::drawnPixels(bitmap);
      EXPECT_GE(drawn, int(std::lround(points * scale))) << points << " points at " << scale;
      EXPECT_LE(drawn, bitmap) << points << " points at " << scale;
    }
  }
  // The plain quotient 148 / 1.3 is about 113.8; the answer lies slightly above it and still fits
  // in 128.
  EXPECT_EQ(IconCache::drawnPixels(148), 115);  // a 128 pixel image serves the 1920x1080 grid
}

// Queue work runs asynchronously here. Run inline, the blocked task in the test below would never
// return.
class IconCacheThreadedTest : public IconCacheTest {
 protected:
  IconCacheThreadedTest() : IconCacheTest(kit::TestBackend::Options{false}) {}
};

TEST_F(IconCacheThreadedTest, TwoMissesBeforeTheBitmapDrawItOnce) {
  IconCache cache(50, workspace);
  const QImage source = solidImage(Qt::blue);
  QSemaphore gate;
  // Later tasks wait behind this one, so both misses happen while no bitmap exists.
  IconCache::rasterQueue().async([&] { gate.acquire(); });  // hold the raster queue
  const quint64 drawn = IconCache::rasterizedCount();
  cache.sizedIcon(QStringLiteral("/A.app"), source, 20);
  cache.sizedIcon(QStringLiteral("/A.app"), source, 20);
  EXPECT_FALSE(cache.cachedIcon(QStringLiteral("/A.app#52")));
  // The gate has to open before the sync below, which would otherwise wait forever behind the
  // blocked task.
  gate.release();
  IconCache::rasterQueue().sync([] {});  // both tasks have run
  // The second task finds the bitmap of the first and does not draw again.
  EXPECT_EQ(IconCache::rasterizedCount(), drawn + 1);
  EXPECT_TRUE(cache.cachedIcon(QStringLiteral("/A.app#52")));
}

}  // namespace
