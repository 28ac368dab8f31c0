// The favourites row's reveal: the frame a row's height gives the window (rounding, the top edge,
// the minimum height, the bottom of the visible frame), the growth and the shrink on the virtual
// clock, a newer change or a hidden window ending a running one, and the path without animation.

#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "window/compact_window_frame.h"
#include "window/favorites_row_reveal.h"

#include <gtest/gtest.h>

namespace {

// Checks the reveal at two levels: the static frame arithmetic on plain rectangles, then whole
// resize calls on a 763 by 400 window whose animation follows the virtual clock. The fixture
// supplies the screen, the window in front and the measured grid height that an animated run
// needs, and records the notified insets in order. The tests read the window's frame, the inset
// and the shared compact adjustment flag between clock steps.
const QRectF kScreen(0, 0, 1440, 900);
const QRectF kVisible(0, 100, 1440, 800);

TEST(FavoritesRowRevealFrameTest, TheRowsHeightIsRoundedAndTheTopEdgeStays) {
  struct Case {
    const char* what;
    QRectF frame;
    bool showing;
    double requested;
    double minimum;
    std::optional<QRectF> visible;
    QRectF target;
  };
  const Case cases[] = {
      {"a row of 60 adds 89", QRectF(100, 150, 763, 400), true, 60 + 29, 120, kVisible, QRectF(100, 150, 763, 489)},
      {"a row of 60.5 adds 90", QRectF(100, 150, 763, 400), true, 60.5 + 29, 120, kVisible, QRectF(100, 150, 763, 490)},
      {"hiding takes it away", QRectF(100, 150, 763, 489), false, 89, 120, kVisible, QRectF(100, 150, 763, 400)},
      {"never below the minimum height", QRectF(100, 150, 763, 160), false, 89, 120, kVisible, QRectF(100, 150, 763, 120)},
      {"near the bottom it grows upwards", QRectF(100, 500, 763, 380), true, 89, 120, kVisible, QRectF(100, 431, 763, 469)},
      {"never taller than the visible frame", QRectF(100, 200, 763, 632), true, 89, 120, QRectF(0, 100, 1440, 600),
       QRectF(100, 100, 763, 600)},
      {"without a screen nothing is clamped", QRectF(100, 500, 763, 632), true, 89, 120, std::nullopt,
       QRectF(100, 500, 763, 721)},
  };
  for (const Case& c : cases) {
    // The change itself is positive in both directions, and the showing flag decides whether it is
    // added or taken away. With y growing downwards, a frame at y 500 with 380 + 89 = 469 of
    // height would end at 969, past the visible bottom of 900, so its top moves up to 431.
    const double delta = FavoritesRowReveal::roundedChange(c.requested);
    EXPECT_EQ(FavoritesRowReveal::targetFrameFor(c.frame, c.showing, delta, c.minimum, c.visible), c.target) << c.what;
  }
  EXPECT_EQ(FavoritesRowReveal::roundedChange(-89.5), -90);  // halves away from zero
}

class FavoritesRowRevealTest : public ::testing::Test {
 protected:
  FavoritesRowRevealTest() {
    // This state is reached through a free function and outlives the fixture, so it is reset here
    // and in the destructor to keep one test's flag from reaching the next.
    compactAdjustmentState() = CompactAdjustmentState{};
    backend.simulatedScreens().setScreens({kit::ScreenInfo{kScreen, kVisible, 1.0, 1, 60.0, QStringLiteral("main")}});
    window = kit::Window::create(QRectF(100, 150, 763, 400));
    window->setContentView(std::make_shared<kit::View>());
    window->orderFront();
    reveal.gridHeight = 300;
    reveal.observe([this] { insets.append(reveal.bottomInset); });
  }
  ~FavoritesRowRevealTest() override { compactAdjustmentState() = CompactAdjustmentState{}; }

  // Declared first so that it is destroyed last, after the window and the reveal.
  kit::TestBackend backend;
  FavoritesRowReveal reveal;
  std::shared_ptr<kit::Window> window;
  QList<double> insets;
  int completions = 0;
};

// The frame jumps to its full 489 while the inset starts at 89, which leaves 400 uncovered, as
// before the change; the inset then falls to 0.
TEST_F(FavoritesRowRevealTest, AGrowthTakesItsFrameAtOnceAndUncoversItOverTheInset) {
  int applied = 0;
  reveal.resize(*window, true, true, [&] { ++applied; }, 89, [&] { ++completions; });
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(reveal.isActive);
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 489));
  EXPECT_DOUBLE_EQ(reveal.bottomInset, 89);
  EXPECT_DOUBLE_EQ(reveal.frozenGridHeight, 300);
  EXPECT_TRUE(compactAdjustmentState().isApplyingAutomaticCompactHeight);
  EXPECT_EQ(reveal.revealShadow().parentWindow(), window.get());
  backend.virtualClock().advance(0.2);
  EXPECT_GT(reveal.bottomInset, 0);
  EXPECT_LT(reveal.bottomInset, 89);
  backend.virtualClock().advance(0.2);
  EXPECT_FALSE(reveal.isActive);
  EXPECT_DOUBLE_EQ(reveal.bottomInset, 0);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(compactAdjustmentState().isApplyingAutomaticCompactHeight);
  EXPECT_EQ(reveal.revealShadow().parentWindow(), nullptr);
  EXPECT_TRUE(window->hasShadow());
  // The inset only went down.
  EXPECT_TRUE(std::is_sorted(insets.rbegin(), insets.rend()));
  backend.virtualClock().advance(1);
  EXPECT_EQ(completions, 1);
}

// The mirror of the growth: the inset rises from 0 while the window keeps its 400, and the end
// sets 400 - 89 = 311. Cutting the frame first would take the row away before it had been covered.
TEST_F(FavoritesRowRevealTest, AShrinkKeepsItsFrameUntilTheEnd) {
  reveal.resize(*window, false, true, {}, 89, [&] { ++completions; });
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 400));
  EXPECT_DOUBLE_EQ(reveal.bottomInset, 0);
  backend.virtualClock().advance(0.2);
  EXPECT_GT(reveal.bottomInset, 0);
  backend.virtualClock().advance(0.2);
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 311));
  EXPECT_EQ(completions, 1);
}

TEST_F(FavoritesRowRevealTest, ANewerChangeOrAHiddenWindowEndsTheRunningOneAtItsTarget) {
  int first = 0;
  reveal.resize(*window, true, true, {}, 89, [&] { ++first; });
  backend.virtualClock().advance(0.1);
  reveal.resize(*window, false, true, {}, 89, [&] { ++completions; });
  EXPECT_EQ(first, 1);
  // The new change starts from where the first one ended: its target.
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 489));
  window->orderOut();
  // Two frames of the 60 Hz screen are far less than the run needs, so an end by now comes from
  // the hidden window and not from the animation running out; the target is 489 - 89 = 400.
  backend.virtualClock().advance(1.0 / 30);
  EXPECT_FALSE(reveal.isActive);
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 400));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(reveal.revealShadow().parentWindow(), nullptr);
}

TEST_F(FavoritesRowRevealTest, WithoutAnimationTheFrameIsSetAtOnce) {
  struct Case {
    const char* what;
    bool animated, visible;
    double gridHeight, requested;
  };
  // Each case fails just one of the conditions for animating. The last rounds 0.4 to a change of
  // 0, so the height stays 400, but the completion still has to run.
  for (const Case& c : {Case{"not animated", false, true, 300, 89}, Case{"hidden window", true, false, 300, 89},
                        Case{"no measured grid", true, true, 0, 89}, Case{"below a point", true, true, 300, 0.4}}) {
    window->setFrame(QRectF(100, 150, 763, 400));
    if (c.visible) window->orderFront();
    else window->orderOut();
    reveal.gridHeight = c.gridHeight;
    completions = 0;
    reveal.resize(*window, true, c.animated, {}, c.requested, [&] { ++completions; });
    EXPECT_FALSE(reveal.isActive) << c.what;
    EXPECT_EQ(completions, 1) << c.what;
    EXPECT_EQ(window->frame().height(), 400 + FavoritesRowReveal::roundedChange(c.requested)) << c.what;
    EXPECT_FALSE(compactAdjustmentState().isApplyingAutomaticCompactHeight) << c.what;
  }
}

}  // namespace
