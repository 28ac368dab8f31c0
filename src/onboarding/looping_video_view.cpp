/*
 * Plays a bundled mp4 in a loop by handing its frames to a view's layer. Entering a window makes
 * the view build a coordinator, which restarts the video at each end, and attach frame and error
 * callbacks before playback is queued. Each frame is kept, then cropped and scaled to the view's
 * pixel size; layout repeats this with the kept frame, so a resized view need not wait for the
 * next one.
 */
#include "onboarding/looping_video_view.h"

#include "kit/backend.h"
#include "kit/bundle_resources.h"
#include "kit/main_queue.h"
#include "kit/screens.h"
#include "kit/transaction.h"
#include "kit/video_player.h"
#include "kit/window.h"

#include <QPainter>
#include <cmath>

std::unique_ptr<LoopingVideoCoordinator> LoopingVideoCoordinator::make(const QString& resourceName) {
  const QString path = kit::pathForResource(kit::backend().mainBundle(), resourceName, QStringLiteral("mp4"));
  auto player = kit::loadVideo(path);
  if (!player) return nullptr;
  return std::make_unique<LoopingVideoCoordinator>(std::move(player));
}

LoopingVideoCoordinator::LoopingVideoCoordinator(std::shared_ptr<kit::VideoPlayer> player) : player_(std::move(player)) {
  // The player holds this callback, so a strong pointer in it would make the player own itself and
  // never be freed.
  std::weak_ptr<kit::VideoPlayer> weak = player_;
  player_->onEnd = [weak] {
    if (auto p = weak.lock()) {
      p->seekToStart();
      p->play();
    }
  };
}

LoopingVideoCoordinator::~LoopingVideoCoordinator() {
  // The player is shared and may outlive the coordinator, so it must not keep callbacks set for
  // this use.
  player_->onEnd = nullptr;
  player_->onFrame = nullptr;
  player_->onError = nullptr;
  player_->pause();
}

LoopingVideoPlayerView::LoopingVideoPlayerView(QString resourceName, std::shared_ptr<VideoFailureLog> log)
    : resourceName_(std::move(resourceName)), log_(std::move(log)) {
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(cornerRadius);
  layer()->setContentsGravity(kit::ContentsGravity::Resize);
}

LoopingVideoPlayerView::~LoopingVideoPlayerView() = default;

void LoopingVideoPlayerView::viewDidMoveToWindow() {
  // Keeps a later move to another window from making a second player. After a failed load the
  // coordinator stays null, so the next move tries again.
  if (!window() || coordinator_) return;
  coordinator_ = LoopingVideoCoordinator::make(resourceName_);
  if (!coordinator_) {
    if (log_) log_->once(QStringLiteral("ONBOARDING: video \"%1\" is missing").arg(resourceName_));
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  kit::VideoPlayer& player = coordinator_->player();
  player.onFrame = [this, alive](const QImage& frame) {
    if (!alive.expired()) show(frame);
  };
  player.onError = [name = resourceName_, log = log_](const QString& message) {
    if (log) log->once(QStringLiteral("ONBOARDING: video \"%1\" cannot be played: %2").arg(name, message));
  };
  // Started on the next turn, once the view is in place.
  kit::mainQueue().async([this, alive] {
    if (!alive.expired() && coordinator_) coordinator_->player().play();
  });
}

double LoopingVideoPlayerView::backingScale() const {
  if (window()) {
    if (const auto screen = window()->screen()) return screen->backingScale;
  }
  return 2;
}

void LoopingVideoPlayerView::layout() {
  if (!lastFrame_.isNull()) show(lastFrame_);
}

void LoopingVideoPlayerView::show(const QImage& frame) {
  lastFrame_ = frame;
  // The frame is stored before this check, so one that comes while the view has no size is drawn
  // by a later layout.
  if (bounds().isEmpty()) return;
  shown_ = aspectFillFrame(frame, bounds().size(), backingScale());
  kit::Transaction::withoutActions([this] {
    layer()->setContentsScale(backingScale());
    layer()->setContents(shown_);
  });
}

QImage aspectFillFrame(const QImage& frame, QSizeF size, double scale) {
  const QSize target(int(std::round(size.width() * scale)), int(std::round(size.height() * scale)));
  if (frame.isNull() || target.isEmpty()) return {};
  // The larger ratio fills both sides: a 1920x1080 frame for 400x400 pixels has ratios 0.21 and
  // 0.37, and 0.37 keeps a 1080x1080 square starting at x = 420.
  const double factor = std::max(double(target.width()) / frame.width(), double(target.height()) / frame.height());
  // The part of the frame that fills the target once scaled.
  const QSizeF source(target.width() / factor, target.height() / factor);
  const QRectF crop((frame.width() - source.width()) / 2, (frame.height() - source.height()) / 2, source.width(),
                    source.height());
  QImage out(target, QImage::Format_RGB32);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(QPointF(), QSizeF(target)), frame, crop);
  return out;
}
