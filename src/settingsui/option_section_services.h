#pragma once
// What the Options tab and its sections reach in the application shell, which sits above the
// settings window: filled by the composition root. Unset members do nothing.

#include <QImage>
#include <functional>

namespace kit {
class Window;
}

struct OptionSectionServices {
  std::function<void()> relaunch;  // AppRelaunch.relaunch: starts a new instance and ends this one
  // The open settings window (the sheets go on it); null without one.
  std::function<kit::Window*()> visibleSettingsWindow;
  // The application icon the user chose.
  std::function<QImage()> currentAppIcon;
};

OptionSectionServices& optionSectionServices();
