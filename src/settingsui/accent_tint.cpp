/*
 * Converts an accent to HSB, shifts its hue, raises low saturation and brightness to a floor, and
 * repeats this for the held tint on each appearance notification.
 */
#include "settingsui/accent_tint.h"

#include "kit/appearance.h"

#include <algorithm>
#include <cmath>

HSBA complementaryTint(HSBA accent) {
  const double h = accent.hue, s = accent.saturation, b = accent.brightness;
  // Hue 0.6, saturation 0.5, brightness 0.7 gives 0.08, 0.6, 0.85.
  if (h >= 0.52 && h <= 0.72) return HSBA{0.08, std::max(s, 0.6), std::max(b, 0.85), accent.alpha};
  double whole = 0;
  // modf keeps the fraction, so the hue wraps: 0.8 + 0.5 = 1.3 becomes 0.3.
  return HSBA{std::modf(h + 0.5, &whole), std::max(std::min(s, 1.0), 0.35), std::max(std::min(b + 0.1, 1.0), 0.4),
              accent.alpha};
}

QColor complementaryAccentColor(const QColor& accent) {
  QColor rgb = accent.toRgb();
  if (!rgb.isValid()) rgb = accent;
  float h = 0, s = 0, b = 0, a = 0;
  rgb.getHsvF(&h, &s, &b, &a);
  if (h < 0) h = 0;  // achromatic colours have no hue
  const HSBA tint = complementaryTint(HSBA{h, s, b, a});
  return QColor::fromHsvF(static_cast<float>(tint.hue), static_cast<float>(tint.saturation),
                          static_cast<float>(tint.brightness), static_cast<float>(tint.alpha));
}

QColor complementaryAccentColor() { return complementaryAccentColor(kit::controlAccentColor()); }

ComplementaryAccentTint::ComplementaryAccentTint(QColor initialTint) : tint_(initialTint) {
  // The callback captures this object's address, so the object must stay in place while observed.
  observation_ = kit::observeDesktopAppearance([this](bool) { refreshTint(); });
}

void ComplementaryAccentTint::refreshTint() {
  tint_ = complementaryAccentColor();
  if (onChange) onChange(tint_);
}
