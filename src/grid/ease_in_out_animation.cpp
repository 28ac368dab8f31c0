/*
 * Each call opens its own transaction scope, so the duration, curve or disabled actions set here
 * end with it; an empty body is skipped.
 */
#include "grid/ease_in_out_animation.h"

#include "kit/animation.h"
#include "kit/transaction.h"

void withEaseInOutAnimation(double duration, const std::function<void()>& body) {
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(duration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  if (body) body();
}

void withoutAnimation(const std::function<void()>& body) {
  kit::Transaction::Scope scope;
  kit::Transaction::setDisableActions(true);
  if (body) body();
}
