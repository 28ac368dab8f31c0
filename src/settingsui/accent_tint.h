#pragma once
// A tint complementary to the user's accent colour, and a holder that keeps it current. Blue
// accents give an orange tint; other hues are turned half a circle. The desktop has no accent
// colour of its own: the kit's accent (the palette's highlight) stands in, and its change is the
// palette's change. Main thread only.

#include <QColor>
#include <functional>
#include <memory>

// Hue, saturation, brightness and alpha, each 0...1.
struct HSBA {
  double hue = 0, saturation = 0, brightness = 0, alpha = 1;
};
// The complementary tint of an accent given by its components.
HSBA complementaryTint(HSBA accent);
// The complementary tint of `accent`.
QColor complementaryAccentColor(const QColor& accent);
// The complementary tint of the accent colour now.
QColor complementaryAccentColor();

class ComplementaryAccentTint {
 public:
  explicit ComplementaryAccentTint(QColor initialTint = complementaryAccentColor());

  const QColor& tint() const { return tint_; }
  // Takes the tint of the accent colour now; reports it.
  void refreshTint();
  // Called with the new tint after each change of the accent or system colours.
  std::function<void(const QColor&)> onChange;

 private:
  QColor tint_;
  std::shared_ptr<void> observation_;
};
