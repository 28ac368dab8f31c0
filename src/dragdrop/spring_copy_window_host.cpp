/*
 * Shows the drag copy's canvas in a reusable borderless window and moves that window on request.
 * `install` builds the window once, takes the canvas into it, places it and then obtains the
 * window mover, which later `setTranslation` calls go through. `origin_` and `shown_` are guarded
 * by `mutex_`, and their sum is the window's top-left.
 */
#include "dragdrop/spring_copy_window_host.h"

#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_mover.h"

#include <QColor>

namespace {

class PassThroughView final : public kit::View {
 public:
  using kit::View::View;
  View* hitTest(QPointF) override { return nullptr; }
};

constexpr double kSide = 2 * SpringCopyMover::kCanvasHalf;

}  // namespace

SpringCopyWindowHost::SpringCopyWindowHost() = default;

// The mover was made for this window, so it is destroyed before the window is ordered out.
SpringCopyWindowHost::~SpringCopyWindowHost() {
  windowMover_.reset();
  if (window_) window_->orderOut();
}

bool SpringCopyWindowHost::install(kit::Window& host, const std::shared_ptr<kit::View>& canvas, QPointF origin,
                                   QPointF translation) {
  if (!window_) {
    window_ = kit::Window::create(QRectF(0, 0, kSide, kSide), kit::WindowStyle::borderless);
    window_->setIdentifier(kIdentifier);
    window_->setReleasedWhenClosed(false);
    window_->setIgnoresMouseEvents(true);
    window_->setCollectionBehavior(328);  // transient, out of window cycling, beside full-screen windows
    window_->setContentView(std::make_shared<PassThroughView>(QRectF(0, 0, kSide, kSide)));
    window_->setOpaque(false);
    window_->setBackgroundColor(QColor(0, 0, 0, 0));
    window_->setHasShadow(false);
    kit::WindowMover::prepare(*window_);
  }
  // The canvas may still sit in another host's view; on a repeated install it is already here and
  // stays put.
  if (canvas && canvas->superview() != window_->contentView()) {
    canvas->removeFromSuperview();
    window_->contentView()->addSubview(canvas);
  }
  if (canvas) canvas->setFrame(QRectF(0, 0, kSide, kSide));
  window_->setLevel(host.level());
  if (const std::optional<kit::ScreenInfo> screen = host.screen()) refreshRate_ = screen->refreshRate;
  {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    shown_ = translation;
    // With origin (100, 50) and translation (-30, 20) the 420 x 420 frame starts at (70, 70).
    window_->setFrame(QRectF(origin_ + shown_, QSizeF(kSide, kSide)), false);
  }
  window_->orderFrontRegardless();
  if (!windowMover_) windowMover_ = kit::WindowMover::create(*window_);
  // False tells the caller to use another host; the window itself is kept, and the next install
  // tries again to create a mover.
  if (!windowMover_) {
    window_->orderOut();
    return false;
  }
  installed_ = true;
  return true;
}

void SpringCopyWindowHost::remove() {
  installed_ = false;
  if (window_) window_->orderOut();
}

void SpringCopyWindowHost::setOrigin(QPointF origin) {
  std::lock_guard lock(mutex_);
  // Only recorded: the window stays where it is until the next `setTranslation` adds its
  // translation to the new origin.
  origin_ = origin;
}

void SpringCopyWindowHost::setTranslation(QPointF translation) {
  std::lock_guard lock(mutex_);
  shown_ = translation;
  if (windowMover_) windowMover_->moveTo(origin_ + translation);
}

QPointF SpringCopyWindowHost::shownTranslation() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<QPointF> SpringCopyWindowHost::pointer() {
  // Only the copy thread reads it, under the mover's lock, as it moves the window.
  return windowMover_ ? windowMover_->pointer() : std::nullopt;
}

double SpringCopyWindowHost::refreshRate() const { return refreshRate_; }
