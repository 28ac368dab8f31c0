#pragma once
// A video played from a file, silent and without controls, handing each decoded frame to its
// owner: the qt backend decodes through Qt Multimedia (its GStreamer or FFmpeg backend) into a
// video sink; the test backend's player decodes nothing and lets a test hand it frames and reach
// the end. A player that cannot play (no media backend, a file it cannot decode) reports one
// error and shows nothing. Main thread.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace kit {

class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual bool isPlaying() const = 0;
  // Back to the first frame; playing goes on when it was playing.
  virtual void seekToStart() = 0;

  // Called with each new frame.
  std::function<void(const QImage&)> onFrame;
  // Called when the video has played to its end (it stays on its last frame, paused).
  std::function<void()> onEnd;
  // Called once when the video cannot be played, with what went wrong.
  std::function<void(const QString&)> onError;
};

// A player that plays nothing and records what it was asked (the test backend's).
class RecordingVideoPlayer final : public VideoPlayer {
 public:
  explicit RecordingVideoPlayer(QString path) : path_(std::move(path)) {}
  void play() override {
    ++plays_;
    playing_ = true;
  }
  void pause() override { playing_ = false; }
  bool isPlaying() const override { return playing_; }
  void seekToStart() override { ++seeks_; }

  const QString& path() const { return path_; }
  int plays() const { return plays_; }
  int seeks() const { return seeks_; }
  // What the decoder would do: a frame, the end of the video, a failure.
  void deliverFrame(const QImage& frame) {
    if (onFrame) onFrame(frame);
  }
  void reachEnd() {
    playing_ = false;
    if (onEnd) onEnd();
  }
  void fail(const QString& message) {
    playing_ = false;
    if (onError) onError(message);
  }

 private:
  QString path_;
  bool playing_ = false;
  int plays_ = 0;
  int seeks_ = 0;
};

// The player of the video file at `path`; none when no such file exists. Players come from the
// installed factory (the qt backend installs Qt Multimedia's when it starts), else they record.
std::shared_ptr<VideoPlayer> loadVideo(const QString& path);
using VideoPlayerFactory = std::function<std::shared_ptr<VideoPlayer>(const QString& path)>;
void setVideoPlayerFactory(VideoPlayerFactory factory);
// Qt Multimedia's player.
std::shared_ptr<VideoPlayer> makeQtVideoPlayer(const QString& path);
// The most recent player the backend made (tests look at it); none before the first.
std::weak_ptr<VideoPlayer> lastLoadedVideo();

}  // namespace kit
