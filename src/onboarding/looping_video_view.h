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

  explicit LoopingVideoPlayerView(QString resourceName);
  ~LoopingVideoPlayerView() override;

  const QString& resourceName() const { return resourceName_; }
  LoopingVideoCoordinator* coordinator() const { return coordinator_.get(); }
  // The last frame shown, as drawn into the layer.
  const QImage& shownFrame() const { return shown_; }

  void viewDidMoveToWindow() override;
  void layout() override;
  kit::View* hitTest(QPointF) override { return nullptr; }

  // Where failures are told (the session log in the program); none: nowhere. Setting it also
  // starts a new "once".
  static void setLog(std::function<void(const QString&)> sink);

 private:
  void show(const QImage& frame);
  double backingScale() const;

  QString resourceName_;
  std::unique_ptr<LoopingVideoCoordinator> coordinator_;
  QImage lastFrame_;
  QImage shown_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// `frame` scaled to fill `size` points at `scale`, centred and cut to the size.
QImage aspectFillFrame(const QImage& frame, QSizeF size, double scale);
