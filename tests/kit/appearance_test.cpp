/*
 * Swaps the application's palette to check that a dark window colour counts as a dark preference
 * and a light one does not, and that an observer hears of both while its observation lives.
 */
#include "kit/appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(AppearanceTest, PaletteWindowColourDecidesAndChangesAreObserved) {
  const QPalette original = QGuiApplication::palette();
  QList<bool> seen;
  {
    auto observation = kit::observeDesktopAppearance([&](bool dark) { seen << dark; });
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(kit::desktopPrefersDark());
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    EXPECT_FALSE(kit::desktopPrefersDark());
  }
  QGuiApplication::setPalette(original);  // after the observation has ended: not seen
  // Stops the test here if reports are missing, before size() - 2 could index below zero.
  ASSERT_GE(seen.size(), 2);
  EXPECT_TRUE(seen[seen.size() - 2]);
  EXPECT_FALSE(seen.last());
}

}  // namespace
