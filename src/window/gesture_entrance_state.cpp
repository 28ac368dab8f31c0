/*
 * Holds the tiles' shared entrance progress and turns it into an offset or a scale. Changes notify
 * the observers synchronously; without a progress, or when disabled, the modifier gives the
 * resting pose.
 */
#include "window/gesture_entrance_state.h"

#include <algorithm>

void GestureEntranceState::setProgress(double value) {
  const double clamped = std::clamp(value, 0.0, 1.0);
  // An absent progress differs from 0, so the first 0 after clearProgress() does notify.
  if (progress_ == clamped) return;
  progress_ = clamped;
  changed();
}

void GestureEntranceState::clearProgress() {
  if (!progress_) return;
  progress_.reset();
  changed();
}

int GestureEntranceState::observe(std::function<void()> observer) {
  const int token = nextToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void GestureEntranceState::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void GestureEntranceState::changed() {
  // Iterates over a copy, so observers may add or remove entries; one removed during a round is
  // still called in that round.
  const auto snapshot = observers_;
  for (const auto& entry : snapshot) entry.second();
}

GestureEntranceState& GestureEntranceState::shared() {
  static GestureEntranceState* state = new GestureEntranceState;  // lives as long as the program
  return *state;
}

double GestureEntranceEffectModifier::yOffset(const GestureEntranceState& state) const {
  if (effect.kind != GestureEntranceEffect::Kind::buildUpOffset || !isEnabled || !state.progress()) return 0;
  // With a start of 40 and progress 0.25 the offset is 30.
  return (1.0 - *state.progress()) * effect.start;
}

double GestureEntranceEffectModifier::scale(const GestureEntranceState& state) const {
  if (effect.kind != GestureEntranceEffect::Kind::growingScale || !isEnabled || !state.progress()) return 1.0;
  // A start of 0.8 at progress 0.5 gives 0.9.
  return effect.start + (1.0 - effect.start) * *state.progress();
}

QTransform GestureEntranceEffectModifier::transform(const GestureEntranceState& state) const {
  const double k = scale(state);
  // Scales first, then translates, so the offset itself is not scaled.
  return QTransform::fromScale(k, k) * QTransform::fromTranslate(0, yOffset(state));
}
