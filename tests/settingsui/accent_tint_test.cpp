#include "settingsui/accent_tint.h"

#include <gtest/gtest.h>

namespace {

// Blue accents (hue 0.52...0.72, both ends included) give orange; others turn half a circle, with
// the saturation kept within 0.35...1 and the brightness raised by 0.1 within 0.4...1.
TEST(ComplementaryAccentColor, FollowsTheTintTable) {
  struct Case {
    HSBA accent;
    HSBA tint;
  };
  const Case cases[] = {
      {{0.52, 0.5, 0.5, 0.75}, {0.08, 0.6, 0.85, 0.75}}, {{0.72, 0.9, 0.95, 1}, {0.08, 0.9, 0.95, 1}},
      {{0.60, 0.8, 0.9, 1}, {0.08, 0.8, 0.9, 1}},        {{0.30, 0.5, 0.5, 1}, {0.80, 0.5, 0.6, 1}},
      {{0.90, 0.5, 0.5, 1}, {0.40, 0.5, 0.6, 1}},        {{0.10, 0.0, 0.2, 1}, {0.60, 0.35, 0.4, 1}},
      {{0.10, 0.6, 0.95, 0.5}, {0.60, 0.6, 1.0, 0.5}},   {{0.51, 0.6, 0.5, 1}, {0.01, 0.6, 0.6, 1}},
  };
  for (const Case& c : cases) {
    const HSBA tint = complementaryTint(c.accent);
    EXPECT_NEAR(tint.hue, c.tint.hue, 1e-9) << c.accent.hue;
    EXPECT_NEAR(tint.saturation, c.tint.saturation, 1e-9) << c.accent.hue;
    EXPECT_NEAR(tint.brightness, c.tint.brightness, 1e-9) << c.accent.hue;
    EXPECT_DOUBLE_EQ(tint.alpha, c.tint.alpha) << c.accent.hue;
  }
  // Through colours: a blue accent comes back orange.
  const QColor orange = complementaryAccentColor(QColor(0, 122, 255));
  EXPECT_NEAR(orange.hsvHueF(), 0.08, 0.01);
}

}  // namespace
