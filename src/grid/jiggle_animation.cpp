/*
 * Runs one tile's wobble as a small state machine and turns its state into additive layer
 * animations. setInputs compares the mode and the dragged tile with the previous ones and starts
 * or stops the wobble; startWobble then moves through the phases in two delayed steps on the main
 * queue. Each change of phase is followed by apply, which chooses between swinging, easing,
 * settling and removing the animations. The delayed steps hold the state weakly and check its
 * token, so they end quietly once the modifier is gone or a newer start or stop has come.
 */
#include "grid/jiggle_animation.h"

#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"

#include <cmath>

struct JiggleAnimationModifier::State {
  QUuid appId;
  JiggleParameters p;
  std::weak_ptr<kit::Layer> layer;
  std::optional<QUuid> draggedAppId;
  bool isActive = false;
  bool inputsSeen = false;
  int phase = 0;
  int token = 0;

  bool isDragged() const { return draggedAppId && *draggedAppId == appId; }
  // Being dragged overrides the phase, so a picked-up tile has a zero pose even before its phase
  // is reset.
  bool atRest() const { return isDragged() || phase == 0; }
  double rotation() const {
    if (atRest()) return 0;
    // The two phases are opposite extremes: with 1.5 degrees, phase 1 tilts to -1.5 and phase 2
    // aims at +1.5.
    return phase == 1 ? -p.rotationDegrees : p.rotationDegrees;
  }
  QPointF shift() const {
    if (atRest()) return {};
    const QPointF s(p.offsetX, p.offsetY);
    return phase == 1 ? -s : s;
  }

  // Where the wobble shows now, as the running animation under `key` adds it.
  static kit::AnimationValue shown(const kit::Layer& layer, const QString& key, const kit::AnimationValue& zero) {
    const kit::Animation* running = layer.animation(key);
    if (!running) return zero;
    const double now = kit::hasBackend() ? kit::clock().mediaTime() : 0;
    return running->valueAt(now, zero).value_or(zero);
  }

  // Sets the pose of the current state on the layer, each effect animated on its own.
  void apply() {
    const auto target = layer.lock();
    // Without a layer only the drawing is skipped; phase and token move on, and attach later
    // applies whatever state has been reached.
    if (!target) return;
    const double radians = rotation() * M_PI / 180;
    const QPointF offset = shift();
    if (isDragged()) {
      // Picked up: rests without animation.
      target->removeAnimation(kRotationKey);
      target->removeAnimation(kShiftKey);
      return;
    }
    if (isActive && phase == 2) {
      // `radians` is the phase 2 pose, so its negative is where the phase 1 ease ended; starting
      // there avoids a jump.
      swing(*target, kRotationKey, QStringLiteral("transform.rotation"), -radians, radians, p.rotationHalfPeriod);
      swing(*target, kShiftKey, QStringLiteral("position"), -offset, offset, p.offsetHalfPeriod);
      return;
    }
    // Phase 0 comes here too while the mode is on: the target is then zero, and a tile that was
    // moving eases back to rest during its start delay.
    if (isActive) {
      ease(*target, kRotationKey, QStringLiteral("transform.rotation"), 0.0, radians);
      ease(*target, kShiftKey, QStringLiteral("position"), QPointF(), offset);
      return;
    }
    settle(*target, kRotationKey, QStringLiteral("transform.rotation"), 0.0);
    settle(*target, kShiftKey, QStringLiteral("position"), QPointF());
  }

  // Between `from` and `to`, easing in and out over `half` seconds each way, for ever.
  static void swing(kit::Layer& layer, const QString& key, const QString& path, const kit::AnimationValue& from,
                    const kit::AnimationValue& to, double half) {
    kit::KeyframeAnimation animation(path);
    // Ending on the first value lets the repeats join without a jump. A half period of 0.12 s
    // makes a round of 0.24 s, with one timing function for each of the two legs.
    animation.values = {from, to, from};
    animation.duration = 2 * half;
    animation.repeatCount = kit::Animation::kRepeatForever;
    animation.additive = true;
    animation.timingFunctions = {kit::TimingFunction::easeInEaseOut(), kit::TimingFunction::easeInEaseOut()};
    layer.addAnimation(animation, key);
  }

  // To `to` within 0.07 s, held there.
  static void ease(kit::Layer& layer, const QString& key, const QString& path, const kit::AnimationValue& zero,
                   const kit::AnimationValue& to) {
    if (!layer.animation(key) && to == zero) return;  // at rest already
    kit::BasicAnimation animation(path);
    // Read before the new animation is added under the key, so the tile continues from the pose it
    // shows now.
    animation.from = shown(layer, key, zero);
    animation.to = to;
    animation.duration = 0.07;
    animation.timingFunction = kit::TimingFunction::easeInEaseOut();
    animation.additive = true;
    // Holds the tilt after the 0.07 s are over; otherwise the additive effect would vanish until
    // the swing starts at 0.09 s.
    animation.fillMode = kit::FillMode::Forwards;
    animation.removedOnCompletion = false;
    layer.addAnimation(animation, key);
  }

  // Back to rest on a critically damped spring of response 0.12 s.
  static void settle(kit::Layer& layer, const QString& key, const QString& path, const kit::AnimationValue& zero) {
    if (!layer.animation(key)) return;
    // With mass 1, omega is about 52.4, stiffness about 2742 and damping about 104.7; damping
    // squared equals four times the stiffness, the condition for critical damping.
    const double omega = 2 * M_PI / 0.12;
    kit::SpringAnimation animation(path, kit::SpringParameters{1.0, omega * omega, 2 * omega, 0.0});
    animation.from = shown(layer, key, zero);
    animation.to = zero;
    animation.additive = true;
    layer.addAnimation(animation, key);
  }
};

JiggleAnimationModifier::JiggleAnimationModifier(const QUuid& appId, const JiggleParameters& parameters)
    : state_(std::make_shared<State>()) {
  state_->appId = appId;
  state_->p = parameters;
}

JiggleAnimationModifier::~JiggleAnimationModifier() = default;

void JiggleAnimationModifier::attach(const kit::LayerPtr& layer) {
  state_->layer = layer;
  state_->apply();
}

void JiggleAnimationModifier::appear() {
  if (state_->isActive) startWobble(state_->p.startDelay);
}

void JiggleAnimationModifier::setInputs(const std::optional<QUuid>& draggedAppId, bool isActive) {
  State& s = *state_;
  const bool first = !s.inputsSeen;
  s.inputsSeen = true;
  const bool activeChanged = first ? isActive : s.isActive != isActive;
  const bool draggedChanged = !first && s.draggedAppId != draggedAppId;
  // Both are stored before the branches below, because startWobble and stopWobble call apply,
  // which reads them.
  s.draggedAppId = draggedAppId;
  s.isActive = isActive;
  if (activeChanged) {
    if (isActive) {
      startWobble(s.p.startDelay);
    } else {
      stopWobble();
    }
    return;
  }
  // When tile A is picked up, A stops while a swinging B only applies its pose again. On the drop
  // A is at phase 0 and starts anew after its delay.
  if (draggedChanged && isActive) {
    if (s.isDragged()) {
      stopWobble();  // this tile was picked up
    } else if (s.phase == 0) {
      startWobble(s.p.startDelay);  // a tile that rested resumes; swinging tiles keep their swing
    } else {
      s.apply();
    }
  }
}

void JiggleAnimationModifier::startWobble(double delay) {
  State& s = *state_;
  const int token = ++s.token;
  s.phase = 0;
  s.apply();
  std::weak_ptr<State> weak = state_;
  kit::mainQueue().after(delay, [weak, token] {
    const auto state = weak.lock();
    if (!state || state->token != token) return;
    state->phase = 1;
    state->apply();
    // The 0.07 s ease plus a margin of 0.02 s, so the tilt is complete before the swing takes
    // over. The token is checked again because a stop may fall in between.
    kit::mainQueue().after(0.07 + 0.02, [weak, token] {
      const auto later = weak.lock();
      if (!later || later->token != token) return;
      later->phase = 2;
      later->apply();
    });
  });
}

void JiggleAnimationModifier::stopWobble() {
  State& s = *state_;
  ++s.token;
  s.phase = 0;
  // How the tile comes to rest depends on the stored inputs: a dragged tile loses its animations
  // at once, while one whose mode was turned off settles on the spring.
  s.apply();
}

int JiggleAnimationModifier::phase() const { return state_->phase; }
int JiggleAnimationModifier::token() const { return state_->token; }
double JiggleAnimationModifier::rotationDegrees() const { return state_->rotation(); }
QPointF JiggleAnimationModifier::shift() const { return state_->shift(); }
