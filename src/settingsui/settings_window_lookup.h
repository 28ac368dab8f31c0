#pragma once
// Finding the open settings window: the test a window must pass (visible, not a sheet, titled
// "Tilefold Settings" or with "Settings" in its title) and the lookup the folder-sheet presenters
// use. Main thread only.

#include <QString>
#include <functional>

namespace kit {
class Window;
}

// The settings window's localised title.
QString settingsWindowTitle();
bool isSettingsWindow(const kit::Window* window, const QString& localizedTitle);
// The key window when it passes; else the window the application delegate reports as its visible
// settings window, when it passes; else the first passing window of the application's list; else
// none.
kit::Window* findSettingsWindow(const std::function<kit::Window*()>& delegatesVisibleSettingsWindow);
