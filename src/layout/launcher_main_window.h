#pragma once
// Which window is the launcher's main window.

namespace kit {
class Window;
}  // namespace kit

// The launcher's main window: identifier "TilefoldMainWindow" or title "Tilefold", at the normal
// or the floating level.
bool isLauncherMainWindow(const kit::Window& window);
