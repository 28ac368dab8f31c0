/*
 * Draws the folder box growing out of its tile and shrinking back into it. A progress value
 * becomes a scale and a centre shift, then a layer transform, and a change of progress becomes
 * sampled key frames. Applying a modifier compares it with the last one, chooses an animation or
 * none, and records the run. The drawn progress is worked out from that record and the clock, so
 * the record and the layer's animation must change together.
 */
#include "folders/folder_box_zoom_effect.h"

#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/transaction.h"
#include "kit/view.h"

#include <algorithm>
#include <cmath>
#include <limits>

FolderBoxZoomEffect::Placement FolderBoxZoomEffect::placement(double progress) const {
  const double g = std::clamp(progress, 0.0, 1.0);
  // Without a tile, or with a box frame too small to divide by, the box grows about its own
  // centre: progress 0.5 gives a scale of 0.9.
  if (!restingTile || !(boxFrame.width() > 1) || !(boxFrame.height() > 1)) {
    const double s = 0.8 + 0.2 * g;
    return {QSizeF(s, s), QPointF()};
  }
  const QRectF& t = *restingTile;
  const QRectF& b = boxFrame;
  const double z = 1 - gridZoomAmount * g;  // the grid's scale now
  const QPointF anchor = gridZoomAnchor.value_or(t.center());
  const QPointF tileCenter = (t.center() - anchor) * z + anchor;
  const QPointF center = tileCenter + (b.center() - tileCenter) * g;
  // The ends hold whatever the grid does: the tile's width at 0, the box's at 1. With a tile 100
  // wide, a box 800 wide and a grid zoom amount of 0.2, progress 0.5 gives a tile of 90 and a
  // width of 90 + 710 * 0.5 = 445, a scale of about 0.56.
  const double width = t.width() * z + (b.width() - t.width() * z) * g;
  const double height = t.height() * z + (b.height() - t.height() * z) * g;
  return {QSizeF(width / b.width(), height / b.height()), center - b.center()};
}

QTransform FolderBoxZoomEffect::effectValue(const QSizeF& size) const {
  if (size.width() <= 1 || size.height() <= 1) return {};
  const Placement p = placement(progress);
  QTransform m;
  m.translate(size.width() / 2 + p.offset.x(), size.height() / 2 + p.offset.y());
  m.scale(p.scale.width(), p.scale.height());
  m.translate(-size.width() / 2, -size.height() / 2);
  return m;
}

QTransform FolderBoxZoomEffect::layerTransformAt(double progress, const QSizeF& size) const {
  if (size.width() <= 1 || size.height() <= 1) return {};
  const Placement p = placement(progress);
  QTransform m;
  m.translate(p.offset.x(), p.offset.y());
  m.scale(p.scale.width(), p.scale.height());
  return m;
}

kit::KeyframeAnimation sampledFolderBoxZoom(const FolderBoxZoomEffect& effect, double fromProgress,
                                            double toProgress, const FolderBoxAnimation& animation,
                                            const QSizeF& size) {
  kit::KeyframeAnimation a(QStringLiteral("transform"));
  // A quarter of a second gives 30 steps and 31 values; a duration of 0 still gives one step, so
  // both ends are present.
  const int n = std::max(1, static_cast<int>(std::ceil(animation.duration * 120)));
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    // The curve goes into the values, so key times stay evenly spaced. Width and height are
    // quadratic in progress when the grid zooms too, which two end values alone could not express.
    const double progress = fromProgress + (toProgress - fromProgress) * animation.curve.value(t);
    a.values.emplace_back(effect.layerTransformAt(progress, size));
    a.keyTimes.push_back(t);
  }
  a.duration = std::max(animation.duration, 1e-6);
  return a;
}

FolderBoxZoom::FolderBoxZoom(kit::Clock* clock) : clock_(clock ? *clock : kit::clock()) {}

double FolderBoxZoom::shownProgress() const {
  if (!run_) return target_;
  const double elapsed = clock_.mediaTime() - run_->begin;
  // Before this point the delay is still running. The two end checks also keep a run of duration 0
  // away from the division below.
  if (elapsed <= 0) return run_->from;
  if (elapsed >= run_->animation.duration) return run_->to;
  return run_->from + (run_->to - run_->from) * run_->animation.curve.value(elapsed / run_->animation.duration);
}

void FolderBoxZoom::apply(kit::View& box, const FolderBoxZoomModifier& m) {
  kit::Layer& layer = *box.layer();
  if (!m.isEnabled) {
    if (last_ && last_->isEnabled) {
      // Hand the box back as it is without the modifier.
      layer.removeAnimation(transformKey);
      layer.removeAnimation(opacityKey);
      kit::Transaction::withoutActions([&] {
        layer.setTransform({});
        layer.setOpacity(1);
      });
    }
    run_.reset();
    target_ = 1;
    allowsHitTesting_ = true;
    last_ = m;
    lastSize_ = box.bounds().size();
    return;
  }
  allowsHitTesting_ = m.allowsHitTesting;
  const bool visibleChanged = last_ && last_->isEnabled && last_->isVisible != m.isVisible;
  const bool closingChanged = last_ && last_->isEnabled && last_->isClosing != m.isClosing;
  // The appearance animations sit closer to the box than the closing ones: when both flags change
  // at once the appearance ones win.
  std::optional<FolderBoxAnimation> zoom;
  std::optional<FolderBoxAnimation> fade;
  if (visibleChanged) {
    zoom = m.appearanceAnimation;
    fade = m.openOpacityAnimation;
  } else if (closingChanged) {
    zoom = m.closingAnimation;
    fade = m.closeOpacityAnimation;
  }

  const QSizeF size = box.bounds().size();
  const double now = clock_.mediaTime();
  // Must be read before the run and the target change below, so that a zoom reversed midway goes
  // on from where it is drawn: closing at 0.6 runs from 0.6 to 0.
  const double from = shownProgress();
  const double to = std::clamp(m.effect.progress, 0.0, 1.0);
  kit::Transaction::withoutActions([&] { layer.setTransform(m.effect.layerTransformAt(to, size)); });
  const bool sameGeometry = last_ && last_->effect.boxFrame == m.effect.boxFrame &&
                            last_->effect.restingTile == m.effect.restingTile &&
                            last_->effect.gridZoomAnchor == m.effect.gridZoomAnchor &&
                            last_->effect.gridZoomAmount == m.effect.gridZoomAmount && size == lastSize_;
  if (zoom && zoom->duration > 0 && from != to) {
    kit::KeyframeAnimation a = sampledFolderBoxZoom(m.effect, from, to, *zoom, size);
    a.beginTime = now + zoom->delay;
    // The layer already holds the end transform, so during a delay this fill is what keeps the
    // first key frame on screen.
    a.fillMode = kit::FillMode::Backwards;
    layer.addAnimation(a, transformKey);
    run_ = Run{from, to, now + zoom->delay, *zoom};
  } else if (!zoom && run_ && run_->to == to && now < run_->begin + run_->animation.duration) {
    // The box or its tile moved under a running zoom: the same timeline over the new geometry.
    if (!sameGeometry) {
      // Keeps the recorded start, end and begin time: a zoom of 0.25 seconds whose box moves after
      // 0.1 goes on from 0.1 instead of starting over.
      kit::KeyframeAnimation a = sampledFolderBoxZoom(m.effect, run_->from, run_->to, run_->animation, size);
      // A begin time of 0 would mean "now" to the layer; the smallest time after it keeps the start.
      a.beginTime = run_->begin > 0 ? run_->begin : std::numeric_limits<double>::min();
      a.fillMode = kit::FillMode::Backwards;
      layer.addAnimation(a, transformKey);
    }
  } else {
    // Anything else shows at once.
    layer.removeAnimation(transformKey);
    run_.reset();
  }
  target_ = to;

  const double opacity = m.showsFullSize ? 1.0 : 0.0;
  // Taken before the new opacity is set, so an interrupted fade continues from what is drawn.
  const double shownOpacity = kit::animation_value::toDouble(layer.presentationValue(QStringLiteral("opacity")));
  kit::Transaction::withoutActions([&] { layer.setOpacity(opacity); });
  if (fade && fade->duration > 0 && shownOpacity != opacity) {
    kit::BasicAnimation a(QStringLiteral("opacity"));
    a.from = shownOpacity;
    a.to = opacity;
    a.duration = fade->duration;
    a.timingFunction = fade->curve;
    a.beginTime = now + fade->delay;
    a.fillMode = kit::FillMode::Backwards;
    layer.addAnimation(a, opacityKey);
  } else if (fade || opacity != fadeTarget_) {
    // Reached when a requested fade has nothing to do or the opacity changes without one; applying
    // the same opacity again leaves a running fade alone.
    layer.removeAnimation(opacityKey);
  }
  fadeTarget_ = opacity;
  last_ = m;
  lastSize_ = size;
}
