/*
 * Plays a sound and shows a short run of images in a temporary panel, driven by timed blocks on
 * the main queue. The first use loads the resources into the shared instance, and later plays
 * reuse them. Each play makes its own panel, so puffs can overlap; panels_ lists it until the last
 * timed block closes it.
 */
#include "window/poof_effect.h"

#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/bundle_resources.h"

#include <QImageReader>
#include <algorithm>

namespace {

QString resourcePath(const QString& name) {
  return kit::pathForResource(kit::backend().mainBundle(), name, {});
}

// The raw value of a non-activating panel's style: no title bar, no border.
constexpr kit::StyleMask kNonActivatingPanel = 128;
constexpr quint32 kPoofCollectionBehavior =
    kit::CollectionBehavior::canJoinAllSpaces | kit::CollectionBehavior::transient | 64 /* ignores cycle */;

}  // namespace

PoofEffect& PoofEffect::shared() {
  static PoofEffect effect;
  return effect;
}

void PoofEffect::load() {
  if (loaded_) return;
  // Set before loading, so a missing resource is not looked for again on each play.
  loaded_ = true;
  sound_ = kit::loadSound(resourcePath(QStringLiteral("poof-item-off-dock.wav")));
  for (int n = 1; n <= 5; ++n) {
    const QImage frame = QImageReader(resourcePath(QStringLiteral("poof%1.png").arg(n))).read();
    // An unreadable image is left out, which leaves fewer than five frames and makes play() stop
    // after the sound.
    if (!frame.isNull()) frames_ << frame;
  }
}

const QList<QImage>& PoofEffect::frames() {
  load();
  return frames_;
}

kit::Sound* PoofEffect::sound() {
  load();
  return sound_.get();
}

void PoofEffect::play(kit::Window* window, QPointF point, double size) {
  load();
  if (sound_) {
    // A poof that follows quickly restarts the sound.
    if (sound_->isPlaying()) sound_->stop();
    sound_->play();
  }
  if (frames_.size() != 5 || size <= 0) return;

  // The window's origin is half a size from the point: a 48-point puff at (100, 50) starts at (76,
  // 26).
  auto panel = kit::Window::create(QRectF(point.x() - size / 2, point.y() - size / 2, size, size), kNonActivatingPanel);
  panel->setOpaque(false);
  panel->setBackgroundColor(Qt::transparent);
  panel->setHasShadow(false);
  panel->setIgnoresMouseEvents(true);
  panel->setReleasedWhenClosed(false);
  panel->setCollectionBehavior(kPoofCollectionBehavior);
  panel->setLevel(window ? window->level() + 1 : kit::WindowLevel::floating + 1);
  // Used when there is no window, or the window is on no screen.
  double scale = 2.0;
  if (window) {
    if (auto screen = window->screen()) scale = screen->backingScale;
  }

  auto content = std::make_shared<kit::View>(QRectF(0, 0, size, size));
  panel->setContentView(content);
  kit::LayerPtr puff = kit::Layer::create(QStringLiteral("poof"));
  kit::Transaction::withoutActions([&] {
    puff->setActionsDisabled(true);
    puff->setFrame(content->layer()->bounds());
    puff->setContentsGravity(kit::ContentsGravity::ResizeAspect);
    puff->setContentsScale(scale);
    content->layer()->addSublayer(puff);
  });
  panel->orderFrontRegardless();
  panels_.push_back(panel);

  // Each frame for 1/12 s, then an empty layer for the last 0.05 s before the panel goes.
  kit::MainQueue& queue = kit::mainQueue();
  // The blocks keep their own list, which shares its data with frames_ rather than copying the
  // images.
  const QList<QImage> frames = frames_;
  // Step 5 sets an empty image at 5/12 s, about 0.417 s; the panel closes at about 0.467 s.
  for (int i = 0; i <= 5; ++i) {
    queue.after(i * kFrameDuration, [puff, frames, i] {
      kit::Transaction::withoutActions([&] { puff->setContents(i < 5 ? frames[i] : QImage()); });
    });
  }
  const double lifetime = 5 * kFrameDuration + 0.05;
  queue.after(lifetime, [this, panel] {
    panel->orderOut();
    panel->setReleasedWhenClosed(true);
    panel->close();
    // Removes this panel only, leaving those of overlapping puffs in the list.
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
  });
}

void playPoofEffect(kit::Window* window, QPointF point, double size) { PoofEffect::shared().play(window, point, size); }
