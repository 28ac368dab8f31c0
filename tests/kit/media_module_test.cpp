// The qt backend's sounds and videos come from the media module, loaded on first use; videos only
// where Qt's media backend can be loaded.

#include "kit/backend.h"
#include "kit/environment.h"
#include "kit/media_backend.h"
#include "kit/media_module.h"
#include "kit/sound.h"
#include "kit/video_player.h"
#include "support/qt_backend_fixture.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(MediaModuleTest, TheQtBackendMakesRealSoundsAndPlayersFromTheModule) {
  QtBackendScope qt;
  ASSERT_NE(kit::mediaModuleSoundMaker(), nullptr);
  ASSERT_NE(kit::mediaModuleVideoPlayerMaker(), nullptr);
  QTemporaryDir dir;
  const std::shared_ptr<kit::Sound> sound = kit::backend().makeSound(dir.filePath("missing.wav"));
  ASSERT_TRUE(sound);
  EXPECT_EQ(dynamic_cast<kit::RecordingSound*>(sound.get()), nullptr);
  EXPECT_FALSE(sound->isPlaying());
  const std::shared_ptr<kit::VideoPlayer> player = kit::makeQtVideoPlayer(dir.filePath("missing.mp4"));
  ASSERT_TRUE(player);
  EXPECT_EQ(dynamic_cast<kit::RecordingVideoPlayer*>(player.get()), nullptr);
  EXPECT_FALSE(player->isPlaying());
}

// A video the build made plays through the module: frames arrive, converted elsewhere but handed
// over on the main thread; once the player is gone, none arrives any more.
TEST(MediaModuleTest, AVideoOfTheProgramsResourcesDeliversFramesOnTheMainThreadWhileThePlayerLives) {
#ifdef TILEFOLD_TEST_VIDEO
  if (!QFileInfo::exists(QStringLiteral(TILEFOLD_TEST_VIDEO))) GTEST_SKIP() << "the build made no videos";
  QtBackendScope qt;
  std::shared_ptr<kit::VideoPlayer> player = kit::makeQtVideoPlayer(QStringLiteral(TILEFOLD_TEST_VIDEO));
  QString error;
  int frames = 0, elsewhere = 0, afterwards = 0;
  bool gone = false;
  player->onFrame = [&](const QImage& frame) {
    if (gone) ++afterwards;
    frames += frame.isNull() ? 0 : 1;
    if (QThread::currentThread() != qApp->thread()) ++elsewhere;
  };
  player->onError = [&](const QString& text) { error = text; };
  player->play();
  QtBackendScope::waitFor([&] { return frames > 2 || !error.isEmpty(); });
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_GT(frames, 2);
  EXPECT_EQ(elsewhere, 0);

  // Taken down while it plays, conversions may still be under way.
  player.reset();
  gone = true;
  QtBackendScope::waitFor([] { return false; }, 1);
  EXPECT_EQ(afterwards, 0);
#else
  GTEST_SKIP() << "no video to play";
#endif
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Qt ends the program at the first video sink when its backend cannot be loaded: a backend that is
// missing, or a file that is no plugin, is found out before any is made.
TEST(MediaBackendTest, AMissingOrBrokenBackendIsFoundOutBeforeAnyPlayerIsMade) {
  QTemporaryDir broken;
  writeFile(broken.filePath("multimedia/libbrokenmediaplugin.so"), "not a plugin");
  QTemporaryDir empty;
  const struct {
    const char* label;
    QString name;
    QString folder;
    const char* problem;
  } cases[] = {
      {"a named backend that is not installed", "nosuchbackend", broken.path(), "\"nosuchbackend\" is not installed"},
      {"a named backend that is no plugin", "broken", broken.path(), "\"broken\" cannot be loaded"},
      {"no backend named, none loads", "", broken.path(), "no media backend can be loaded"},
      {"no backend named, none installed", "", empty.path(), "no media backend is installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THAT(kit::mediaBackendProblem(c.name, {c.folder}).toStdString(), ::testing::HasSubstr(c.problem));
  }
  if (kit::mediaBackendProblem(QStringLiteral("ffmpeg"), kit::mediaPluginFolders()).contains("not installed")) return;
  // The installed one loads.
  EXPECT_EQ(kit::mediaBackendProblem(QStringLiteral("ffmpeg"), kit::mediaPluginFolders()), QString());
}

TEST(MediaBackendTest, WithoutItsBackendAVideoSaysOnceWhyItDoesNotPlayAndTheProgramGoesOn) {
  ScopedEnv backend("QT_MEDIA_BACKEND", "nosuchbackend");
  QtBackendScope qt;
  QTemporaryDir dir;
  writeFile(dir.filePath("clip.mp4"), "not played");
  const std::shared_ptr<kit::VideoPlayer> player = kit::makeQtVideoPlayer(dir.filePath("clip.mp4"));
  ASSERT_TRUE(player);
  QStringList errors;
  player->onError = [&](const QString& text) { errors << text; };
  player->play();
  player->play();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("nosuchbackend"))) << errors[0].toStdString();
  EXPECT_FALSE(player->isPlaying());
}

// The program's own choice of backend, made before any thread runs, never overrides the user's.
TEST(MediaBackendTest, FFmpegIsChosenWhereInstalledUnlessTheEnvironmentNamesABackend) {
  QTemporaryDir plugins;
  writeFile(plugins.filePath("multimedia/libffmpegmediaplugin.so"), "");
  ScopedEnv path("QT_PLUGIN_PATH", plugins.path().toLocal8Bit());
  ScopedEnv backend("QT_MEDIA_BACKEND", "gstreamer");
  kit::chooseMediaBackend();
  EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), "gstreamer");
  kit::unsetEnvironmentVariable("QT_MEDIA_BACKEND");
  kit::chooseMediaBackend();
  EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), "ffmpeg");
}

}  // namespace
