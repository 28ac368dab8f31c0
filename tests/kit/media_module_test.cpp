// The qt backend's sounds and videos come from the media module, loaded on first use.

#include "kit/backend.h"
#include "kit/media_module.h"
#include "kit/sound.h"
#include "kit/video_player.h"
#include "support/qt_backend_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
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

// A video the build made plays through the module: a frame arrives.
TEST(MediaModuleTest, AVideoOfTheProgramsResourcesDeliversFrames) {
#ifdef TILEFOLD_TEST_VIDEO
  if (!QFileInfo::exists(QStringLiteral(TILEFOLD_TEST_VIDEO))) GTEST_SKIP() << "the build made no videos";
  QtBackendScope qt;
  const std::shared_ptr<kit::VideoPlayer> player = kit::makeQtVideoPlayer(QStringLiteral(TILEFOLD_TEST_VIDEO));
  QString error;
  int frames = 0;
  player->onFrame = [&](const QImage& frame) { frames += frame.isNull() ? 0 : 1; };
  player->onError = [&](const QString& text) { error = text; };
  player->play();
  QtBackendScope::waitFor([&] { return frames > 0 || !error.isEmpty(); });
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_GT(frames, 0);
#else
  GTEST_SKIP() << "no video to play";
#endif
}

}  // namespace
