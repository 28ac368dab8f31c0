#pragma once
// The desktop's light or dark appearance. Qt 6.4 has no colour-scheme query, so the window
// colour of the application palette decides: a dark window colour means a dark appearance.

#include <QColor>
#include <functional>
#include <memory>

#include <QString>

namespace kit {

// A named appearance that a view can be given instead of inheriting the desktop's.
enum class AppearanceName { aqua, darkAqua, vibrantLight, vibrantDark };

// The platform's name of it ("NSAppearanceNameVibrantDark").
QString appearanceRawName(AppearanceName name);
bool isDarkAppearance(AppearanceName name);

bool desktopPrefersDark();

// The user's accent colour: the palette's highlight colour (the desktop's selection colour),
// blue where there is no palette.
QColor controlAccentColor();

// Calls `onChange` with the new answer whenever the application palette changes; the observation
// lasts as long as the returned handle.
std::shared_ptr<void> observeDesktopAppearance(std::function<void(bool dark)> onChange);

}  // namespace kit
