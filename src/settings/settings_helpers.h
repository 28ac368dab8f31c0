#pragma once
// Small functions and constants the settings object needs at start and when settings change, and
// that other subsystems reach through it: notification names, processor detection, conversions
// of older scale settings, the grid scale chosen from the screen, screen lookups and parsing.
// Nothing here keeps state except the user-defaults key "hardwareArchitecture".

#include "kit/screens.h"

#include <QColor>
#include <QLatin1String>
#include <QString>
#include <array>
#include <optional>

// --- Notification names posted on setting changes (no sender, no user info) ------------------
inline constexpr QLatin1String textColorChangedNotification{"textColorChanged"};
inline constexpr QLatin1String compactModeChangedNotification{"compactModeChanged"};
inline constexpr QLatin1String macOSLauncherStyleChangedNotification{"macOSLauncherStyleChanged"};
inline constexpr QLatin1String aiSortingCancelRequestedNotification{"aiSortingCancelRequested"};
inline constexpr QLatin1String anonymousUsageDataSettingChangedNotification{"anonymousUsageDataSettingChanged"};

// --- Processor family ----------------------------------------------------------------------
inline constexpr QLatin1String hardwareArchitectureKey{"hardwareArchitecture"};
inline constexpr QLatin1String hardwareArchitectureAppleSilicon{"AppleSilicon"};
inline constexpr QLatin1String hardwareArchitectureIntel{"Intel"};

// True on an arm64 processor. Any thread.
bool detectAppleSiliconHardware();
// The processor family, detected once per installation and remembered under
// "hardwareArchitecture"; a stored value other than the two known words is detected again.
bool isAppleSiliconMac();

// --- Grid scale ----------------------------------------------------------------------------
// The nine grid-scale percentages a grid-scale step index points into.
inline constexpr std::array<int, 9> gridScaleSteps{50, 70, 90, 95, 100, 105, 110, 130, 150};
// The older setting kept the grid scale as a factor; these factors map, in order, onto gridScaleSteps.
inline constexpr std::array<double, 9> legacyGridScaleAnchors{0.125, 0.3125, 0.5, 0.75, 1.0, 1.5, 2.0, 3.25, 4.0};

// The grid-scale step for the main screen's visible size; writes the detection lines to the
// session log. Main thread.
int detectGridScaleStep();
// The step whose anchor equals `factor` exactly; none otherwise.
std::optional<int> legacyGridScaleStep(double factor);
// An older factor turned into a percentage by interpolating between the anchors.
int interpolatedGridScalePercent(double factor);

// --- Older size factors --------------------------------------------------------------------
inline constexpr std::array<double, 9> legacyIconScaleSteps{0.8, 0.85, 0.9, 0.95, 1.0, 1.05, 1.1, 1.15, 1.2};
inline constexpr std::array<double, 11> legacyNameScaleSteps{0.5, 0.7, 0.8, 0.9, 0.95, 1.0, 1.05, 1.1, 1.2, 1.3, 1.5};

// A stored factor (absent when the key is missing or holds no number) as a whole percentage,
// clamped to minimum...maximum; an absent or non-positive factor gives `defaultPercent` unclamped.
int legacyIconScalePercent(std::optional<double> storedFactor, int defaultPercent, int minimum, int maximum);
int legacyNameScalePercent(std::optional<double> storedFactor, int defaultPercent, int minimum, int maximum);
// "appNameScale" of the standard user defaults as a percentage in 50...150; 100 when unusable.
int legacyAppNameScalePercent();

// --- Language, screens, folders ------------------------------------------------------------
// Whether the user's first preferred language is English ("en" prefix, case-sensitive).
bool isPreferredLanguageEnglish();

// The screen holding the global origin (the one with the menu bar), else the first; none
// without screens.
std::optional<kit::ScreenInfo> mainDisplayScreen();
// The screen under the pointer, else the one whose centre is nearest to it; none without screens.
std::optional<kit::ScreenInfo> activeScreenUnderMouse();

// Whether `path` is the home folder's Desktop, Documents or Downloads folder or lies inside one
// (case-sensitive, by whole path components). The cleaned path (".." and "." taken out) and, for
// an existing file, its path with every link resolved are each compared against the home folder
// as given and as resolved, so neither a detour through ".." nor a link leads into one unnoticed.
// Any thread.
bool isInProtectedHomeFolder(const QString& path);

// --- Tiles and texts -----------------------------------------------------------------------
// The vertical gap in points between a tile's icon and its name, for scale factors (1.0 = 100 %).
// `compactMode` is the setting of the same name: the compact window always uses 3 points.
double iconLabelSpacing(double iconScale, double nameScale, bool compactMode);

// The message of the alert that asks for the Accessibility permission.
QString accessibilityAlertMessage();

// "RRGGBB" or "RRGGBBAA" with an optional leading "#", surrounding blanks ignored, any case, as an
// sRGB colour; none for any other text.
std::optional<QColor> colorFromHex(const QString& text);
