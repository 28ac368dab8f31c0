/*
 * Keeps the onboarding's position and presentation choice, and emits a change signal only when the
 * page or the choice really differs.
 */
#include "onboarding/onboarding_model.h"

void OnboardingModel::setCurrentPage(int page) {
  if (page == currentPage_) return;
  currentPage_ = page;
  emit currentPageChanged(page);
}

void OnboardingModel::setNavigationDirection(NavigationDirection direction) { navigationDirection_ = direction; }

void OnboardingModel::setPrefersCompactMode(bool compact) {
  if (compact == prefersCompactMode_) return;
  prefersCompactMode_ = compact;
  emit prefersCompactModeChanged(compact);
}

void OnboardingModel::goForward() {
  navigationDirection_ = NavigationDirection::forward;
  // The last index is 6, or 5 in compact mode, where a step forward from page 5 changes only the
  // direction.
  if (currentPage_ < wallpaperPage - (prefersCompactMode_ ? 1 : 0)) setCurrentPage(currentPage_ + 1);
}

void OnboardingModel::goBack() {
  navigationDirection_ = NavigationDirection::backward;
  if (currentPage_ >= 1) setCurrentPage(currentPage_ - 1);
}
