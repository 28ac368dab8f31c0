/*
 * Checks the calendar icon's cache file, which holds a token line, a line with the tile rectangle
 * or "-", and the bitmap's rows as an LZFSE stream. Encoding and decoding are given the same
 * token, and decoding gives nothing when the token, the rectangle line or the payload isn't as
 * expected. The first tests work on bytes in memory, some of them put together by hand to reach
 * single checks. The later ones go through the real path and create a TestBackend before asking
 * for it.
 */
#include "status/calendar_icon_cache_file.h"

#include "kit/test_backend.h"
#include "status/lzfse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Eight fields parted by bars. The first four are the day token, and the fifth names the styling;
// the refusal test swaps the day and the styling by replacing text in here.
const QString kToken = QStringLiteral("v36|2025-1-5|en_US|26|own|Linux 6.1|1|1700000000");

// The one clear pixel, at column 5 and row 7, makes the picture uneven: swapped axes or lost alpha
// would show, which a plain red fill would hide.
calendar_icon::Stage redStage(std::optional<QRectF> rect = std::nullopt) {
  calendar_icon::Stage stage{calendar_icon::makeCanvas(), rect};
  stage.bitmap.fill(QColor(200, 30, 30, 255));
  stage.bitmap.setPixelColor(5, 7, QColor(0, 0, 0, 0));
  return stage;
}

QByteArray payloadOf(const QImage& image) {
  QByteArray raw;
  // A row is 1024 pixels of 4 bytes, 4096 in all, so 1024 rows give a payload of 4 MiB.
  for (int y = 0; y < image.height(); ++y) raw.append(reinterpret_cast<const char*>(image.constScanLine(y)), 4096);
  return raw;
}

TEST(CalendarIconCacheFileTest, WritesTheTokenTheRectangleLineAndTheStream) {
  const auto file = calendar_icon::encodeCacheFile(redStage(QRectF(0, 0, 1024, 1024)), kToken);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->startsWith(kToken.toUtf8() + "\n0.0 0.0 1024.0 1024.0\n"));
  const auto stage = calendar_icon::decodeCacheFile(*file, kToken);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->tileRect, QRectF(0, 0, 1024, 1024));
  EXPECT_EQ(stage->bitmap, redStage().bitmap);
}

TEST(CalendarIconCacheFileTest, NumbersAreWrittenShortestWithAPoint) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1024, "1024.0"}, {0, "0.0"}, {0.1, "0.1"}, {-12.5, "-12.5"}, {1.0 / 3, "0.3333333333333333"}};
  // The text is the shortest that reads back as the same double, so a third needs sixteen digits.
  // Whole numbers still get ".0".
  for (const Case& c : cases) EXPECT_EQ(calendar_icon::shortestDecimal(c.value), QString::fromLatin1(c.text));
  EXPECT_EQ(calendar_icon::tileRectLine(std::nullopt), QByteArray("-"));
}

TEST(CalendarIconCacheFileTest, ReadsTheRectangleLineAsThePartSays) {
  // Encoded once, since the cases differ in the rectangle line alone.
  const QByteArray stream = lzfse::encode(payloadOf(redStage().bitmap));
  struct Case {
    const char* line;
    std::optional<QRectF> rect;
    bool valid;
  } cases[] = {
      {"-", std::nullopt, true},
      {"0.0 0.0 1024.0 1024.0", QRectF(0, 0, 1024, 1024), true},
      {"10.5  20 300 400.25", QRectF(10.5, 20, 300, 400.25), true},
      {"1 2 3", std::nullopt, false},
      {"1 2 three 3 4", QRectF(1, 2, 3, 4), true},  // a piece that is no number is skipped
      {"1 2 3 4 5", std::nullopt, false},
      {"1 2 inf 4", std::nullopt, false},  // numbers that are not finite make the file foreign
      {"nan 2 3 4", std::nullopt, false},
      {"\xff\xfe 1 2 3 4", std::nullopt, false},  // not UTF-8
  };
  // What counts is that exactly four numbers remain: "1 2 three 3 4" leaves four and is accepted,
  // "1 2 3 4 5" leaves five and isn't. The line with invalid UTF-8 also holds four good numbers,
  // so it shows that such bytes refuse the whole line and aren't skipped like a word.
  for (const Case& c : cases) {
    const auto stage = calendar_icon::decodeCacheFile(kToken.toUtf8() + '\n' + c.line + '\n' + stream, kToken);
    EXPECT_EQ(bool(stage), c.valid) << c.line;
    if (stage && c.valid) {
      EXPECT_EQ(stage->tileRect, c.rect) << c.line;
    }
  }
}

TEST(CalendarIconCacheFileTest, IgnoresFilesThatFailACheck) {
  const QByteArray good = *calendar_icon::encodeCacheFile(redStage(), kToken);
  // A valid start for the cases whose payload is at fault, so that the token and the rectangle
  // line can't be the reason for a refusal. Payloads of 1023 and 1025 rows are proper streams, one
  // row too short and one too long.
  const QByteArray header = kToken.toUtf8() + "\n-\n";
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"another day", *calendar_icon::encodeCacheFile(redStage(), QString(kToken).replace(QStringLiteral("2025-1-5"), QStringLiteral("2025-1-4")))},
      {"another styling", *calendar_icon::encodeCacheFile(redStage(), QString(kToken).replace(QStringLiteral("|own|"), QStringLiteral("|docktile|")))},
      {"only the first line", kToken.toUtf8() + '\n'},
      {"no second line feed", kToken.toUtf8() + "\n-"},
      {"cut short", good.left(good.size() - 40)},
      {"payload of another length", header + lzfse::encode(QByteArray(4096 * 1023, '\0'))},
      {"payload longer than a bitmap", header + lzfse::encode(QByteArray(4096 * 1025, '\0'))},
      {"foreign bytes", QByteArray("\x89PNG\r\n\x1a\n", 8) + good},
      {"payload not a stream", header + "bvx2garbage"},
  };
  for (const Case& c : cases) EXPECT_FALSE(calendar_icon::decodeCacheFile(c.bytes, kToken)) << c.name;
  // The undamaged file is accepted, so the refusals above come from what each case changed.
  EXPECT_TRUE(calendar_icon::decodeCacheFile(good, kToken));
}

TEST(CalendarIconCacheFileTest, LivesInTheCachesFolderOfTheBundleIdentifier) {
  kit::TestBackend backend;
  backend.mutableMainBundle().infoDictionary.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.x"));
  // The expected folder is a sibling of the application's own caches folder, named by the bundle
  // identifier, or Tilefold when there is none.
  const QString caches = QFileInfo(kit::paths().caches).absolutePath();
  EXPECT_EQ(calendar_icon::diskCacheURL(), caches + QStringLiteral("/org.example.x/CalendarLiveIcon.bin"));
  backend.mutableMainBundle().infoDictionary.remove(QStringLiteral("CFBundleIdentifier"));
  EXPECT_EQ(calendar_icon::diskCacheURL(), caches + QStringLiteral("/Tilefold/CalendarLiveIcon.bin"));

  // Written in the background, read back; an unreadable entry is no file.
  calendar_icon::writeDiskCache(redStage(QRectF(1, 2, 3, 4)), kToken);
  // Read straight after the write with no clock run between them, so loading has to find a write
  // that was just begun.
  const auto stage = calendar_icon::loadDiskCache(kToken);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->tileRect, QRectF(1, 2, 3, 4));
  // The file has to go first, because mkpath can't make a folder where a file of that name exists.
  QFile::remove(calendar_icon::diskCacheURL());
  QDir().mkpath(calendar_icon::diskCacheURL());  // a folder where the file belongs
  EXPECT_FALSE(calendar_icon::loadDiskCache(kToken));
}

TEST(CalendarIconCacheFileTest, TheTokenHasEightFields) {
  kit::TestBackend backend;
  const QString token = calendar_icon::diskCacheToken(QStringLiteral("v36|2025-1-5|en_US|26"), false);
  const QStringList fields = token.split(u'|');
  // Stops the test here if fields are missing, since fields[4] on a shorter list would be out of
  // range. Four fields come from the caller and four are added.
  ASSERT_EQ(fields.size(), 8) << token.toStdString();
  EXPECT_EQ(fields[4], QStringLiteral("own"));
  EXPECT_EQ(calendar_icon::diskCacheToken(QStringLiteral("v36|2025-1-5|en_US|26"), true).split(u'|')[4],
            QStringLiteral("docktile"));
}

}  // namespace
