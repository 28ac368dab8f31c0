#pragma once
// A video of the program's resources played in an endless loop, without controls, filling its
// frame (aspect fill, the overflow cut off) inside rounded corners. A missing video, or one the
// media backend cannot play, leaves the framed view empty; the first failure is logged once.
// Main thread only.

#include "kit/view.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace kit {
class VideoPlayer;
}

// Where the videos of one onboarding tell their failures: one line at most, since a machine
// without a media backend fails on every page.
class VideoFailureLog {
 public:
  explicit VideoFailureLog(std::function<void(const QString&)> sink = {}) : sink_(std::move(sink)) {}
  void once(const QString& line) {
    if (logged_) return;
    logged_ = true;
    if (sink_) sink_(line);
  }

 private:
  std::function<void(const QString&)> sink_;
  bool logged_ = false;
};

// Plays the resource and restarts it at each end.
class LoopingVideoCoordinator {
 public:
  // None when the program has no video of that name (".mp4").
  static std::unique_ptr<LoopingVideoCoordinator> make(const QString& resourceName);
  explicit LoopingVideoCoordinator(std::shared_ptr<kit::VideoPlayer> player);
  ~LoopingVideoCoordinator();

  kit::VideoPlayer& player() { return *player_; }

 private:
  std::shared_ptr<kit::VideoPlayer> player_;
};

class LoopingVideoPlayerView : public kit::View {
 public:
  static constexpr double cornerRadius = 10;

  // `log` hears of a missing or unplayable video; none: nobody.
  explicit LoopingVideoPlayerView(QString resourceName, std::shared_ptr<VideoFailureLog> log = nullptr);
  ~LoopingVideoPlayerView() override;

  const QString& resourceName() const { return resourceName_; }
  LoopingVideoCoordinator* coordinator() const { return coordinator_.get(); }
  // The last frame shown, as drawn into the layer.
  const QImage& shownFrame() const { return shown_; }

  void viewDidMoveToWindow() override;
  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

 private:
  void show(const QImage& frame);
  double backingScale() const;

  QString resourceName_;
  std::shared_ptr<VideoFailureLog> log_;
  std::unique_ptr<LoopingVideoCoordinator> coordinator_;
  QImage lastFrame_;
  QImage shown_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// `frame` scaled to fill `size` points at `scale`, centred and cut to the size.
QImage aspectFillFrame(const QImage& frame, QSizeF size, double scale);
