#pragma once
// The colours of the onboarding and About windows in the light or the dark appearance: the kit's
// control look, with the few colours these windows add (links, primary text at an opacity).

#include "kit/control_style.h"

#include <QColor>

struct OnboardingColors {
  bool dark = false;

  static OnboardingColors forAppearance(bool dark) { return OnboardingColors{dark}; }
  // The desktop's appearance now.
  static OnboardingColors current() { return OnboardingColors{kit::ControlStyle::current().dark}; }

  kit::ControlStyle style() const { return kit::ControlStyle{dark}; }
  QColor windowBackground() const { return style().windowBackground(); }
  QColor controlBackground() const { return style().listBackground(); }
  // The primary text colour at `opacity` of its own.
  QColor primary(double opacity = 1) const {
    QColor c = style().label();
    c.setAlphaF(c.alphaF() * opacity);
    return c;
  }
  QColor secondary() const { return style().secondaryLabel(); }
  QColor accent() const { return kit::ControlStyle::accent(); }
  QColor link() const { return dark ? QColor(64, 156, 255) : QColor(0, 104, 218); }
};

// The platform's text style sizes, in points.
struct OnboardingFonts {
  static constexpr double titleSize = 22;
  static constexpr double title2Size = 17;
  static constexpr double headlineSize = 13;
  static constexpr double bodySize = 13;
};
