#include "kit/video_player.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace kit {
namespace {

class QtVideoPlayer final : public VideoPlayer {
 public:
  explicit QtVideoPlayer(const QString& path) {
    player_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& frame) {
      if (!onFrame || !frame.isValid()) return;
      const QImage image = frame.toImage();
      if (!image.isNull()) onFrame(image);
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
};

}  // namespace

std::shared_ptr<VideoPlayer> makeQtVideoPlayer(const QString& path) {
  // Qt 6.4's GStreamer pipeline stops on these MPEG-4 files with a stream error where its FFmpeg
  // backend plays them; the backend is chosen when the first player is made. An explicit choice
  // in the environment stands.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  return std::make_shared<QtVideoPlayer>(path);
}

}  // namespace kit
