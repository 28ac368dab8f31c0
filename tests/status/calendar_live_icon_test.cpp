/*
 * Runs CalendarLiveIcon on a virtual clock with one Calendar tile, two icon caches and an
 * environment whose plate, stock icon, locale and generation the tests can change. A test asks for
 * the icon or a refresh, runs the clock until idle, and then looks at the tile, the caches, the
 * cache file and the log. liveIcon answers with what is ready for the current day token and
 * otherwise gives nothing, while loadOrRenderLiveIcon returns its result at once, from the cache
 * file or by rendering. The last test checks the midnight notification that the refresh at a day
 * change depends on.
 */
#include "status/calendar_live_icon.h"

#include "catalogue/app_manager.h"
#include "grid/icon_cache.h"
#include "kit/notification_center.h"
#include "kit/system_time_events.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"
#include "status/calendar_icon_cache_file.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace {

const QString kCalendarPath = QStringLiteral("/Applications/Calendar.app");
const QString kCalendarId = QStringLiteral("com.apple.iCal");

QImage testPlate() {
  QImage plate = calendar_icon::makeCanvas();
  QPainter p(&plate);
  p.setRenderHint(QPainter::Antialiasing);  // an edge of partial alpha, as real plates have
  QPainterPath tile;
  tile.addRoundedRect(QRectF(100, 100, 824, 824), 180, 180);
  p.fillPath(tile, Qt::white);
  return plate;
}

QImage solid(QColor colour) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// Without a bundle identifier the tile can be recognised through its path alone.
AppInfo tile(const QString& path, std::optional<QString> bundleIdentifier, QImage icon = {}) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = QStringLiteral("Calendar");
  app.path = path;
  app.bundleIdentifier = std::move(bundleIdentifier);
  app.icon = std::move(icon);
  return app;
}

class CalendarLiveIconTest : public ::testing::Test {
 protected:
  // The clock is set before anything is built, one minute short of midnight, so that a test can
  // cross into the next day. The setting is switched on and its effects run out before the
  // calendar exists. The tile starts grey, a colour that neither the blue stock icon nor the live
  // picture has, so a test can tell who set the icon last.
  CalendarLiveIconTest() {
    backend.virtualClock().setWallTime(QDateTime(QDate(2025, 1, 5), QTime(23, 59, 0)));
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setShowDynamicCalendarIcon(true);
    backend.virtualClock().runUntilIdle();
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    catalogue->setApps({tile(kCalendarPath, kCalendarId, solid(Qt::gray))});
    calendar = make();
  }
  // The calendar works on the catalogue, the settings and both caches, so it goes before them.
  ~CalendarLiveIconTest() override { calendar.reset(); }

  // Makes another instance on the same catalogue, caches, log and cache file, which is how the
  // tests play a later start of the application. The counter is kept by address and must outlive
  // the instance.
  std::unique_ptr<CalendarLiveIcon> make(int* renders = nullptr) {
    CalendarLiveIcon::Environment env;
    // The callbacks read the fixture's members when called, so a test can change the locale, the
    // plate or the stock icon after the calendar was made.
    env.locale = [this] { return locale; };
    env.generation26 = [this] { return generation26; };
    // A plain return shares the pixels with the fixture, so the composer has to leave them alone.
    // The copy has no other holder and may be drawn on in place; both ways must give the same
    // picture.
    env.workspaceIcon = [this](const QString&) { return freshStock ? stockIcon.copy() : stockIcon; };
    env.plate = [this, renders](bool) -> std::optional<QImage> {
      if (renders) ++*renders;
      return plate;
    };
    env.log = [this](const QString& line) { log << line; };
    return std::make_unique<CalendarLiveIcon>(*catalogue, *settings, icons, sized, env);
  }

  // Matches a ready line whatever its source; the text after the bracket says whether it was a
  // render or the disk cache.
  QStringList readyLines() const { return log.filter(QStringLiteral("CALENDAR ICON: live icon ready (")); }

  // Members are destroyed from the bottom up, so the backend, declared first, outlives everything
  // that uses its clock and defaults.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  IconCache icons{400};
  IconCache sized{512};
  QLocale locale{QStringLiteral("en_US")};
  bool generation26 = true;
  QImage stockIcon = solid(Qt::blue);
  bool freshStock = false;  // the workspace hands out a copy no one else holds
  std::optional<QImage> plate = testPlate();
  QStringList log;
  std::unique_ptr<CalendarLiveIcon> calendar;
};

TEST_F(CalendarLiveIconTest, DayTokenNamesTheDayTheLocaleAndTheGeneration) {
  struct Case {
    QDate date;
    const char* locale;
    bool generation26;
    const char* token;
  } cases[] = {{QDate(2025, 1, 5), "en_US", true, "v36|2025-1-5|en_US|26"},
               {QDate(2024, 12, 31), "de_DE", false, "v36|2024-12-31|de_DE|15"}};
  // Month and day are written without leading zeros, and the last field is 26 or 15 by generation.
  for (const Case& c : cases) {
    backend.virtualClock().setWallTime(QDateTime(c.date, QTime(12, 0)));
    locale = QLocale(QString::fromLatin1(c.locale));
    generation26 = c.generation26;
    EXPECT_EQ(calendar->dayToken(), QString::fromLatin1(c.token));
  }
}

TEST_F(CalendarLiveIconTest, WithTheSettingOffNothingIsAnsweredOrApplied) {
  settings->setShowDynamicCalendarIcon(false);
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(calendar->isEnabled());
  EXPECT_FALSE(calendar->liveIcon(kCalendarPath, kCalendarId));
  // The setting doesn't stop an explicit load or render. It governs answering and applying, so
  // there is now a picture that applyCachedIcon could wrongly put on the tile.
  ASSERT_TRUE(calendar->loadOrRenderLiveIcon());
  // The key changes when the icon is replaced or drawn on, so an equal key afterwards means that
  // the tile was left alone.
  const qint64 before = catalogue->apps().first().icon.cacheKey();
  calendar->applyCachedIcon();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(catalogue->apps().first().icon.cacheKey(), before);
}

TEST_F(CalendarLiveIconTest, AMissRendersAppliesAndTheNextStartReadsTheCacheFile) {
  // The first question finds nothing ready and returns at once, but it starts the work that the
  // next line lets finish.
  EXPECT_FALSE(calendar->liveIcon(kCalendarPath, kCalendarId));
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(readyLines().size(), 1);
  EXPECT_TRUE(readyLines().first().contains(QStringLiteral("(render) in ")));
  const auto image = calendar->liveIcon(kCalendarPath, kCalendarId);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(1024, 1024));
  // As tiles draw it: no tile converts the whole picture whenever it is made.
  EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  // The catalogue's tile and the icon cache show it.
  EXPECT_EQ(catalogue->apps().first().icon.cacheKey(), image->cacheKey());
  EXPECT_EQ(icons.lookup(kCalendarPath)->cacheKey(), image->cacheKey());
  ASSERT_TRUE(QFile::exists(calendar_icon::diskCacheURL()));

  // Again the same day: nothing is logged, the catalogue is left alone.
  calendar->scheduleRefresh();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(readyLines().size(), 1);

  int renders = 0;
  // A new instance has no picture of its own yet, so it has to turn to the cache file that the
  // first one wrote.
  auto second = make(&renders);
  second->liveIcon(kCalendarPath, kCalendarId);
  backend.virtualClock().runUntilIdle();
  ASSERT_EQ(readyLines().size(), 2);
  EXPECT_TRUE(readyLines().last().contains(QStringLiteral("(disk cache) in ")));
  // Both are brought to one format, so the comparison is about the pixels and not how they are
  // stored.
  EXPECT_EQ(second->liveIcon(kCalendarPath, kCalendarId)->convertToFormat(QImage::Format_RGBA8888_Premultiplied),
            image->convertToFormat(QImage::Format_RGBA8888_Premultiplied));
}

TEST_F(CalendarLiveIconTest, TheCacheFileGivesThePictureTheRenderGave) {
  QImage large(1024, 1024, QImage::Format_ARGB32_Premultiplied);
  large.fill(QColor(40, 90, 200, 180));
  struct Case {
    bool generation26;
    QImage stock;
    bool fresh;
  } cases[] = {{true, large, true}, {true, large, false}, {true, solid(Qt::blue), false}, {false, large, true}};
  for (const Case& c : cases) {
    // Without this the first instance of a case would read the file of the case before, and
    // nothing would be rendered.
    QFile::remove(calendar_icon::diskCacheURL());
    generation26 = c.generation26;
    stockIcon = c.stock;
    freshStock = c.fresh;
    // A deep copy, since an image that shares its pixels would change along with the original and
    // prove nothing.
    const QImage before = stockIcon.copy();
    const auto rendered = make()->loadOrRenderLiveIcon();
    // The file is written in the background, so the clock has to run before the second instance
    // looks for it. The instance that rendered is already gone by then.
    backend.virtualClock().runUntilIdle();
    const auto read = make()->loadOrRenderLiveIcon();
    ASSERT_TRUE(rendered && read);
    EXPECT_TRUE(readyLines().last().contains(QStringLiteral("(disk cache) in ")));
    EXPECT_EQ(read->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(*read, *rendered) << c.generation26 << c.fresh;
    // The stock icon the workspace holds is never drawn on.
    EXPECT_EQ(stockIcon, before);
  }
}

TEST_F(CalendarLiveIconTest, MidnightAndALocaleChangeMakeTheImageStale) {
  kit::SystemTimeEvents events;
  // The events must be running and the calendar observing before the clock moves, or midnight
  // passes without anyone hearing of it.
  events.start(false);
  calendar->startObserving();
  calendar->scheduleRefresh();
  backend.virtualClock().runUntilIdle();
  ASSERT_TRUE(calendar->liveIcon(kCalendarPath, kCalendarId));
  // One minute later the day changes: the notification brings a new render.
  backend.virtualClock().advance(61);
  EXPECT_EQ(calendar->dayToken(), QStringLiteral("v36|2025-1-6|en_US|26"));
  ASSERT_EQ(readyLines().size(), 2);
  EXPECT_TRUE(calendar->liveIcon(kCalendarPath, kCalendarId));
  locale = QLocale(QStringLiteral("fr_FR"));
  // The picture made for en_US is still there, but the token now names fr_FR, so nothing is
  // answered rather than a month in the wrong language.
  EXPECT_FALSE(calendar->liveIcon(kCalendarPath, kCalendarId));
}

TEST_F(CalendarLiveIconTest, TurningTheSettingOffGivesTheStockIconBack) {
  calendar->scheduleRefresh();
  backend.virtualClock().runUntilIdle();
  // A scaled copy is kept in the second cache under its own key. It has to go as well, or tiles of
  // that size would keep an outdated picture.
  sized.store(IconCache::sizedKey(kCalendarPath, 128), solid(Qt::green));
  ASSERT_TRUE(icons.lookup(kCalendarPath));
  settings->setShowDynamicCalendarIcon(false);
  calendar->restoreStockIcon();
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(icons.lookup(kCalendarPath));
  EXPECT_FALSE(sized.lookup(IconCache::sizedKey(kCalendarPath, 128)));
  // Blue is what the workspace gives; the grey icon the tile began with doesn't come back.
  EXPECT_EQ(catalogue->apps().first().icon.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(CalendarLiveIconTest, RecognisesCalendarByItsBundleAndRemembersTheAnswer) {
  const QString root = backend.root();
  const QString bundle = root + QStringLiteral("/Cal.app");
  QDir().mkpath(bundle + QStringLiteral("/Contents"));
  QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
             "<string>com.apple.iCal</string></dict></plist>");
  info.close();
  const QString link = root + QStringLiteral("/Link.app");
  ASSERT_TRUE(QFile::link(bundle, link));
  // The path is a link, so the identifier has to be read from the bundle it points to.
  EXPECT_TRUE(calendar->isCalendarAppPath(link));
  EXPECT_FALSE(calendar->isCalendarAppPath(root + QStringLiteral("/Missing.app")));
  // The answers are kept: removing the bundle changes nothing during the run.
  QDir(bundle).removeRecursively();
  // Until now this bundle was asked about through the link alone, so the kept answer has to cover
  // the link's target too.
  EXPECT_TRUE(calendar->isCalendarAppPath(bundle));
  // A tile without an identifier is recognised through its bundle.
  catalogue->setApps({tile(link, std::nullopt)});
  EXPECT_TRUE(calendar->calendarAppPaths().contains(link));
}

TEST_F(CalendarLiveIconTest, WithoutAPlateNothingIsCachedOrLogged) {
  plate.reset();
  // A failed render leaves neither a log line nor a file, so a later start has no half-made
  // picture to read.
  EXPECT_FALSE(calendar->loadOrRenderLiveIcon());
  EXPECT_TRUE(readyLines().isEmpty());
  EXPECT_FALSE(QFile::exists(calendar_icon::diskCacheURL()));
}

TEST(SystemTimeEventsTest, PostsTheDayChangeAtEachLocalMidnight) {
  kit::TestBackend backend;
  backend.virtualClock().setWallTime(QDateTime(QDate(2025, 3, 1), QTime(22, 0)));
  int days = 0;
  // Added before the events start, so that no change of day can be missed.
  kit::notificationCenter().addObserver(kit::kCalendarDayChangedNotification, [&](const kit::Notification&) { ++days; });
  kit::SystemTimeEvents events;
  events.start(false);
  // From 22:00 midnight is 7200 seconds away. After 7199 nothing may have been posted, and the
  // next second must bring exactly one.
  backend.virtualClock().advance(2 * 3600 - 1);
  EXPECT_EQ(days, 0);
  backend.virtualClock().advance(1);
  EXPECT_EQ(days, 1);
  // A second midnight shows that the timer is set again after it has fired.
  backend.virtualClock().advance(24 * 3600);
  EXPECT_EQ(days, 2);
}

}  // namespace
