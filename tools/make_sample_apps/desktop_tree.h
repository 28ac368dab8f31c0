#pragma once
// A large tree of desktop entries in a user's data folder, for measurements at scale: numbered
// entries in <data-home>/applications, half of them with PNG icons in every bitmap size of the
// hicolor theme, half with SVG icons in its scalable folder, and a few naming an icon file by its
// absolute path instead of a theme name.

#include "make_sample_apps/sample_apps.h"

#include <QString>

namespace sampleapps {

// The bitmap sizes a PNG icon of the tree is written in, as the hicolor theme's folders name them.
inline constexpr int kDesktopTreeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// Whether entry `number` names its icon by absolute path: two in every hundred, one PNG and one
// SVG (the even numbers have SVG icons).
inline bool desktopTreeIconIsAbsolute(int number) { return number % 100 == 0 || number % 100 == 1; }
inline bool desktopTreeIconIsScalable(int number) { return number % 2 == 0; }

// "<data-home>/applications/tilefold-sample-<n>.desktop", n from 1, four digits.
QString desktopTreeEntryPath(const QString& dataHome, int number);

// Writes `count` entries and their icons under `dataHome` (made if missing), replacing files of
// the same names. `result.bundles` counts the entries written. Needs a QGuiApplication for the
// icons' fonts.
WriteResult writeDesktopTree(const QString& dataHome, int count);

}  // namespace sampleapps
