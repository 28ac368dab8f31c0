#pragma once
// The one definition of "the launcher's main window": no part of the program keeps a reference
// to it; every part picks it out of the application's window list by its identifier (or title)
// and its level. Main thread only.

namespace kit {
class Window;
}

// Identifier "TilefoldMainWindow" or, without it, title exactly "Tilefold"; level normal or floating.
bool isMainWindow(const kit::Window& window);
// The first main window in the application's list that is visible, or null.
kit::Window* findVisibleMainWindow();
// The first main window in the application's list that is not visible, or null.
kit::Window* findHiddenMainWindow();

// The window-hiding paths' own, narrower test: the title alone, with the same levels.
bool isLauncherTitledWindow(const kit::Window& window);
