/*
 * Holds the heights and hidden-row flags that views read while the compact window resizes. New
 * values are written before notify runs, so observers read the finished change.
 */
#include "window/compact_window_height_animation.h"

#include "kit/animation.h"
#include "kit/transaction.h"

CompactWindowHeightAnimation& CompactWindowHeightAnimation::shared() {
  static CompactWindowHeightAnimation instance;
  return instance;
}

void CompactWindowHeightAnimation::resetState() {
  // Assigning a fresh object would drop the observers as well, so they are moved out first and put
  // back.
  auto observers = std::move(observers_);
  *this = CompactWindowHeightAnimation{};
  observers_ = std::move(observers);
}

void CompactWindowHeightAnimation::notify() const {
  // The loop runs over a copy, so an observer that registers another one meanwhile does not
  // invalidate it.
  const auto observers = observers_;
  for (const auto& observer : observers) observer();
}

void CompactWindowHeightAnimation::setContentHeights(std::optional<double> frozen, std::optional<double> settled) {
  if (!frozen) settled.reset();
  if (frozen == frozenContentHeight && settled == settledContentHeight) return;
  kit::Transaction::withoutActions([&] {
    frozenContentHeight = frozen;
    settledContentHeight = settled;
    notify();
  });
}

void CompactWindowHeightAnimation::revealAll() {
  if (hidesFavoritesRow) {
    kit::Transaction::withoutActions([&] {
      hidesFavoritesRow = false;
      notify();
    });
  }
  if (hidesMainGrid) {
    kit::Transaction::Scope scope;
    kit::Transaction::setAnimationDuration(0.18);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
    hidesMainGrid = false;
    notify();
  }
}
