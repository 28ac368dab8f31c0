// Stepping through the onboarding pages: the last page depends on the chosen presentation, the
// direction is set by every step, the dots count the pages.

#include "onboarding/onboarding_model.h"

#include <gtest/gtest.h>

namespace {

using Direction = OnboardingModel::NavigationDirection;

// Page numbers count from 0, so the last page is 6 with full screen and 5 in compact mode.
struct Step {
  bool compact;
  int from;
  bool forward;
  int to;
};

class NavigationTest : public ::testing::TestWithParam<Step> {};

TEST_P(NavigationTest, StepsStopAtTheEnds) {
  const Step s = GetParam();
  OnboardingModel model;
  model.setPrefersCompactMode(s.compact);
  model.setCurrentPage(s.from);
  // Starts from the opposite direction, so the final check proves that the step set it. That
  // includes steps that go nowhere: from page 6 forward the page stays 6, yet the direction must
  // still turn to forward.
  model.setNavigationDirection(s.forward ? Direction::backward : Direction::forward);
  s.forward ? model.goForward() : model.goBack();
  EXPECT_EQ(model.currentPage(), s.to);
  EXPECT_EQ(model.navigationDirection(), s.forward ? Direction::forward : Direction::backward);
}

INSTANTIATE_TEST_SUITE_P(Pages, NavigationTest,
                         ::testing::Values(Step{false, 0, true, 1}, Step{false, 5, true, 6}, Step{false, 6, true, 6},
                                           Step{true, 4, true, 5}, Step{true, 5, true, 5}, Step{false, 0, false, 0},
                                           Step{true, 3, false, 2}, Step{false, 6, false, 5}));

TEST(OnboardingModelTest, TheChoiceChangesThePageCountAtOnce) {
  OnboardingModel model;
  int announced = 0;
  QObject::connect(&model, &OnboardingModel::prefersCompactModeChanged, [&](bool) { ++announced; });
  EXPECT_EQ(model.pageCount(), 7);
  model.setPrefersCompactMode(true);
  // Setting the same value again must stay silent. Two calls but one real change leave announced
  // at 1, while the page count drops from 7 to 6.
  model.setPrefersCompactMode(true);
  EXPECT_EQ(model.pageCount(), 6);
  EXPECT_EQ(announced, 1);
}

}  // namespace
