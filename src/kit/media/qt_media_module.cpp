// The sounds and videos of the qt backend, on Qt Multimedia: a module of its own that the kit loads
// the first time a sound or a video is made, so that the program does not map the media libraries
// (and the audio and codec libraries behind them) at every start.
#include "kit/media/video_frame_conversion.h"
#include "kit/media_module.h"
#include "kit/sound.h"
#include "kit/video_player.h"

#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace kit {
namespace {

class QtSound final : public Sound {
 public:
  explicit QtSound(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }
  void play() override { effect_.play(); }
  void stop() override { effect_.stop(); }
  bool isPlaying() const override { return effect_.isPlaying(); }

 private:
  QSoundEffect effect_;
};

class QtVideoPlayer final : public VideoPlayer {
 public:
  explicit QtVideoPlayer(const QString& path)
      : conversion_([this](const QImage& image) {
          if (onFrame) onFrame(image);
        }) {
    player_.setVideoSink(&sink_);
    // Converted on another thread: the main thread only hands the frame over and, later, the image on.
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& frame) {
      if (onFrame) conversion_.convert(frame);
    });
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &sink_, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia && onEnd) onEnd();
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &sink_, [this](QMediaPlayer::Error, const QString& text) {
      if (reportedError_) return;
      reportedError_ = true;
      if (onError) onError(text);
    });
    player_.setSource(QUrl::fromLocalFile(path));
  }
  ~QtVideoPlayer() override {
    QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
    QObject::disconnect(&player_, nullptr, nullptr, nullptr);
    player_.stop();
  }
  void play() override {
    if (!player_.isAvailable()) {
      if (!reportedError_ && onError) onError(QStringLiteral("no media backend"));
      reportedError_ = true;
      return;
    }
    player_.play();
  }
  void pause() override { player_.pause(); }
  bool isPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
  void seekToStart() override { player_.setPosition(0); }

 private:
  QVideoSink sink_;
  QMediaPlayer player_;
  bool reportedError_ = false;
  // Last, so it goes first: no image is delivered once the player is being taken down.
  VideoFrameConversion conversion_;
};

}  // namespace
}  // namespace kit

extern "C" TILEFOLD_MEDIA_EXPORT kit::Sound* tilefold_media_make_sound(const QString& path) {
  return new kit::QtSound(path);
}

extern "C" TILEFOLD_MEDIA_EXPORT kit::VideoPlayer* tilefold_media_make_video_player(const QString& path) {
  // The kit has made sure that the media backend loads before it calls here.
  return new kit::QtVideoPlayer(path);
}
