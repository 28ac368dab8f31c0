// The settings object's wallpaper images and background picture: stored snapshots and their
// fingerprints, refreshes, the automatic refresh per screen, backdrops, folder access and priming.

#include "kit/security_scope.h"
#include "kit/test_backend.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

kit::ScreenInfo screen(int number, QRectF frame, double scale = 1.0) {
  kit::ScreenInfo s;
  s.number = number;
  s.frame = frame;
  s.visibleFrame = frame;
  s.backingScale = scale;
  return s;
}

class WallpaperRefreshTest : public ::testing::Test {
 protected:
  WallpaperRefreshTest() {
    QDir().mkpath(backend.paths().applicationSupport);
    QDir().mkpath(backend.paths().home + "/Pictures");
    QDir().mkpath(backend.paths().home + "/Downloads");
    backend.simulatedScreens().setScreens({screen(1, QRectF(0, 0, 1920, 1080))});
  }

  static void writePicture(const QString& path, QColor color, QSize size = QSize(640, 360)) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "JPG"));
  }

  // A bundled default picture, as the build puts it beside the program.
  void provideDefaultPicture() {
    backend.mutableMainBundle().bundlePath = backend.root() + "/bundle";
    writePicture(backend.root() + "/bundle/Resources/Mavericks_Wave.jpg", Qt::darkBlue);
  }

  std::unique_ptr<SettingsManager> make(const QVariantMap& stored = {}) {
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) defaults.set(it.key(), it.value());
    SettingsManager::Services services{[this](const QString& line) { logLines << line; }, nullptr, nullptr};
    services.chooseDesktopPicture = [this]() -> std::optional<QString> {
      ++choices;
      return std::nullopt;
    };
    auto settings = std::make_unique<SettingsManager>(defaults, services);
    backend.virtualClock().runUntilIdle();
    return settings;
  }

  QStringList wallpaperLines() const { return logLines.filter(QStringLiteral("WALLPAPER: ")); }

  kit::TestBackend backend;
  kit::UserDefaults& defaults = backend.standardUserDefaults();
  QStringList logLines;
  int choices = 0;
};

TEST_F(WallpaperRefreshTest, PrimingSizeIsTheLargestScreenInPixelsAtLeast1024) {
  EXPECT_EQ(SettingsManager::customPicturePixelSize({screen(1, QRectF(0, 0, 1512, 982), 2), screen(2, QRectF(1512, 0, 2560, 1440))}), 3024);
  EXPECT_EQ(SettingsManager::customPicturePixelSize({screen(1, QRectF(0, 0, 800, 600))}), 1024);
  EXPECT_EQ(SettingsManager::customPicturePixelSize({}), 2048);
}

// A stored snapshot made for a larger need serves the screen and keeps its fingerprint at the
// screen's size; when every fingerprint is current the refresh decodes nothing, logs nothing and
// leaves the version alone. A smaller or foreign fingerprint makes the refresh decode again.
TEST_F(WallpaperRefreshTest, StoredFingerprintsDecideWhetherTheRefreshDecodes) {
  const QString wallpaper = backend.paths().home + "/Pictures/wall.jpg";
  writePicture(wallpaper, Qt::darkGreen);
  backend.setDesktopPicture(1, wallpaper);
  const QString snapshot = wallpaperSnapshotPath(userWallpaperSnapshotFileName(1));
  writePicture(snapshot, Qt::green);
  const QDateTime snapshotTime = QFileInfo(snapshot).lastModified();
  struct Case {
    int storedSize;
    bool foreignURL;
    bool current;
  };
  for (const Case& c : {Case{2560, false, true}, Case{1920, false, true}, Case{1440, false, false}, Case{2560, true, false}}) {
    logLines.clear();
    auto stored = SettingsManager::wallpaperSourceFingerprint(wallpaper, c.storedSize);
    ASSERT_TRUE(stored);
    if (c.foreignURL) stored->url = QUrl::fromLocalFile(backend.paths().home + "/Pictures/other.jpg");
    storeWallpaperSourceFingerprint(stored, snapshot);
    auto settings = make({{"backgroundStyle", "AppleLaunchpadBlurWallpaper"}});
    ASSERT_TRUE(settings->cachedWallpaperImageByScreenNumber.contains(1));
    if (c.current) {
      EXPECT_EQ(settings->wallpaperSourceFingerprintByScreenNumber.value(1).maxPixelSize, 1920) << c.storedSize;
      EXPECT_TRUE(wallpaperLines().isEmpty()) << c.storedSize;
      EXPECT_EQ(settings->wallpaperSnapshotVersion(), 1);
    } else {
      EXPECT_EQ(wallpaperLines(), QStringList{"WALLPAPER: refreshed snapshot for 1 screen(s)"}) << c.storedSize;
      EXPECT_EQ(settings->wallpaperSnapshotVersion(), 2);
      // Written again, with the fingerprint of that decode.
      EXPECT_EQ(settings->storedWallpaperFingerprint(snapshot), SettingsManager::wallpaperSourceFingerprint(wallpaper, 1920));
    }
    EXPECT_GE(QFileInfo(snapshot).lastModified(), snapshotTime);
  }
}

// The start decodes the stored snapshot on a worker and shows it on the main queue's next turn,
// so nothing is cached when the settings object is made. Meanwhile a window asking for its
// screen's wallpaper starts no decode of its own: the snapshot comes, and the refresh after it
// finds its fingerprint current.
TEST_F(WallpaperRefreshTest, StoredSnapshotsAreDecodedOffTheMainThreadAtStart) {
  const QString wallpaper = backend.paths().home + "/Pictures/wall.jpg";
  writePicture(wallpaper, Qt::darkGreen);
  backend.setDesktopPicture(1, wallpaper);
  const QString snapshot = wallpaperSnapshotPath(userWallpaperSnapshotFileName(1));
  writePicture(snapshot, Qt::green);
  storeWallpaperSourceFingerprint(SettingsManager::wallpaperSourceFingerprint(wallpaper, 1920), snapshot);
  defaults.set("backgroundStyle", "AppleLaunchpadBlurWallpaper");
  SettingsManager settings(defaults, SettingsManager::Services{.log = [this](const QString& line) { logLines << line; }});
  EXPECT_TRUE(settings.cachedWallpaperImageByScreenNumber.isEmpty());
  EXPECT_EQ(settings.wallpaperSnapshotVersion(), 0);
  settings.prepareWallpaperSnapshotsIfNeeded();
  settings.loadWallpaperImage(backend.simulatedScreens().screens().first());
  backend.virtualClock().runUntilIdle();
  ASSERT_TRUE(settings.cachedWallpaperImageByScreenNumber.contains(1));
  EXPECT_GT(qGreen(settings.cachedWallpaperImageByScreenNumber.value(1).pixel(10, 10)), 200);  // the snapshot's green
  EXPECT_EQ(settings.wallpaperSnapshotVersion(), 1);
  EXPECT_TRUE(wallpaperLines().isEmpty());
}

TEST_F(WallpaperRefreshTest, ARefreshWithNothingToDoStillCompletes) {
  auto settings = make();
  int completions = 0;
  settings->refreshWallpaperSnapshots({}, [&] { ++completions; });
  backend.virtualClock().runUntilIdle();
  settings->refreshWallpaperSnapshots(backend.simulatedScreens().screens(), [&] { ++completions; });
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(settings->wallpaperSnapshotVersion(), 0);
}

// Windows on screens 1, 1, 2, 1: loads for 1, nothing, loads for 2, nothing (1 is cached).
TEST_F(WallpaperRefreshTest, AutomaticRefreshLoadsOncePerChangeOfScreen) {
  backend.simulatedScreens().setScreens({screen(1, QRectF(0, 0, 1920, 1080)), screen(2, QRectF(1920, 0, 1280, 800))});
  const QString wallpaper = backend.paths().home + "/Pictures/wall.jpg";
  writePicture(wallpaper, Qt::darkGreen);
  backend.setDesktopPicture(1, wallpaper);
  backend.setDesktopPicture(2, wallpaper);
  auto settings = make({{"compactMode", true}, {"backgroundStyle", "AppleLaunchpadBlurWallpaper"}});
  settings->cachedWallpaperImageByScreenNumber.clear();
  settings->wallpaperSourceFingerprintByScreenNumber.clear();
  const auto screens = backend.simulatedScreens().screens();
  const int start = settings->wallpaperSnapshotVersion();
  QList<int> versions;
  for (int n : {1, 1, 2, 1}) {
    settings->autoRefreshWallpaper(screens[n - 1]);
    backend.virtualClock().runUntilIdle();
    versions << settings->wallpaperSnapshotVersion() - start;
  }
  EXPECT_EQ(versions, (QList<int>{1, 1, 2, 2}));
  EXPECT_EQ(settings->lastAutoWallpaperRefreshScreenNumber, 1);

  // Full screen on the main screen: no automatic refresh at all.
  settings->setCompactMode(false);
  settings->setTilefoldOpeningScreenPreference(TilefoldOpeningScreenPreference::mainScreen);
  settings->autoRefreshWallpaper(screens[1]);
  EXPECT_EQ(settings->lastAutoWallpaperRefreshScreenNumber, 1);
}

// A desktop picture in Downloads is read only after access was granted: until then the default
// picture stands in and no snapshot of the screen's own is written. The grant flow's flag holds
// until its refresh completed.
TEST_F(WallpaperRefreshTest, ProtectedPicturesWaitForTheGrant) {
  provideDefaultPicture();
  const QString wallpaper = backend.paths().home + "/Downloads/wall.jpg";
  writePicture(wallpaper, Qt::darkRed);
  backend.setDesktopPicture(1, wallpaper);
  auto settings = make({{"appleLaunchpadBlurWallpaperAccess", "deferred"}, {"backgroundStyle", "AppleLaunchpadBlurWallpaper"}});
  const QString own = wallpaperSnapshotPath(userWallpaperSnapshotFileName(1));
  ASSERT_TRUE(settings->cachedWallpaperImageByScreenNumber.contains(1));
  EXPECT_FALSE(QFileInfo::exists(own));
  EXPECT_EQ(settings->wallpaperSourceFingerprintByScreenNumber.value(1).url,
            QUrl::fromLocalFile(*bundledDefaultWallpaperURL()));

  bool completed = false;
  settings->grantWallpaperFolderAccess([&] { completed = true; });
  EXPECT_TRUE(settings->isWallpaperFolderAccessRequestInProgress);
  EXPECT_EQ(defaults.string("appleLaunchpadBlurWallpaperAccess"), QStringLiteral("granted"));
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(completed);
  EXPECT_FALSE(settings->isWallpaperFolderAccessRequestInProgress);
  EXPECT_TRUE(QFileInfo::exists(own));
  EXPECT_EQ(settings->wallpaperSourceFingerprintByScreenNumber.value(1).url, QUrl::fromLocalFile(wallpaper));
  EXPECT_EQ(choices, 0);  // the desktop names a picture: nothing to ask
}

TEST_F(WallpaperRefreshTest, TheGrantAsksForAPictureWhenTheDesktopNamesNone) {
  auto settings = make();
  bool completed = false;
  settings->grantWallpaperFolderAccess([&] { completed = true; });
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(choices, 1);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(settings->isWallpaperFolderAccessRequestInProgress);
}

TEST_F(WallpaperRefreshTest, BackdropsAreMadeOncePerWallpaperImage) {
  auto settings = make();
  QImage wallpaper(320, 200, QImage::Format_RGB32);
  wallpaper.fill(Qt::gray);
  settings->cachedWallpaperImageByScreenNumber.insert(1, wallpaper);
  const auto s = backend.simulatedScreens().screens().first();
  const QImage first = settings->launchpadBackdropImage(s);
  ASSERT_EQ(first.size(), QSize(480, 270));
  EXPECT_EQ(settings->launchpadBackdropImage(s).cacheKey(), first.cacheKey());
  QImage same = wallpaper.copy();  // equal pixels, another image
  settings->cachedWallpaperImageByScreenNumber.insert(1, same);
  EXPECT_NE(settings->launchpadBackdropImage(s).cacheKey(), first.cacheKey());
  EXPECT_TRUE(settings->launchpadBackdropImage(std::nullopt).isNull());
}

// Priming twice decodes once; a late decode of a picture the user has since replaced is dropped.
TEST_F(WallpaperRefreshTest, PrimingKeepsToTheChosenPicture) {
  const QString first = backend.paths().home + "/Pictures/first.heic";
  QFile garbage(first);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a picture");
  garbage.close();
  const QString second = backend.paths().home + "/Pictures/second.jpg";
  writePicture(second, Qt::yellow);
  auto settings = make({{"backgroundStyle", "Background picture"}});
  settings->setCustomBackgroundImagePath(first);   // decoded in the background: its store waits
  settings->setCustomBackgroundImagePath(second);  // decoded at once
  ASSERT_EQ(settings->primedCustomPictureSourcePath, second);
  const qint64 primed = settings->primedCustomPictureImage.cacheKey();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(settings->primedCustomPictureSourcePath, second);
  EXPECT_EQ(settings->primedCustomPictureImage.cacheKey(), primed);
  settings->primeCustomPictureImage();
  EXPECT_EQ(settings->primedCustomPictureImage.cacheKey(), primed);

  // Removing the picture removes both keys.
  defaults.set("CustomBackgroundImageBookmark", QByteArray("x"));
  settings->setCustomBackgroundImagePath(std::nullopt);
  EXPECT_FALSE(defaults.object("customBackgroundImagePath").isValid());
  EXPECT_FALSE(defaults.object("CustomBackgroundImageBookmark").isValid());
  EXPECT_TRUE(settings->primedCustomPictureImage.isNull());
}

// A chosen picture in Downloads without a bookmark is passed over for the default picture, also
// when it is reached through "..".
TEST_F(WallpaperRefreshTest, ProtectedChoicesNeedTheirBookmark) {
  provideDefaultPicture();
  const QString hidden = backend.paths().home + "/Pictures/../Downloads/p.jpg";
  writePicture(backend.paths().home + "/Downloads/p.jpg", Qt::cyan);
  auto settings = make();
  settings->setCustomBackgroundImagePath(hidden);
  EXPECT_EQ(settings->resolvedCustomPictureURL()->path, *bundledDefaultWallpaperURL());
  defaults.set("CustomBackgroundImageBookmark", kit::makeSecurityScopedBookmark(backend.paths().home + "/Downloads/p.jpg"));
  const auto resolved = settings->resolvedCustomPictureURL();
  EXPECT_TRUE(resolved->needsSecurityScope);
  EXPECT_EQ(resolved->path, backend.paths().home + "/Downloads/p.jpg");
  // A bookmark of a deleted file is removed and the path rule applies again.
  QFile::remove(backend.paths().home + "/Downloads/p.jpg");
  EXPECT_EQ(settings->resolvedCustomPictureURL()->path, *bundledDefaultWallpaperURL());
  EXPECT_FALSE(defaults.object("CustomBackgroundImageBookmark").isValid());
}

}  // namespace
