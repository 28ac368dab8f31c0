#pragma once
// What the Options tab asks of the shell, answered by the test: no relaunch, no settings window
// and an empty icon until the test says otherwise.

#include "settingsui/option_section_shell.h"

#include <functional>

struct FakeOptionSectionShell final : OptionSectionShell {
  std::function<void()> onRelaunch;
  std::function<kit::Window*()> settingsWindow;
  std::function<QImage()> appIcon;

  void relaunch() override {
    if (onRelaunch) onRelaunch();
  }
  kit::Window* visibleSettingsWindow() override { return settingsWindow ? settingsWindow() : nullptr; }
  QImage currentAppIcon() override { return appIcon ? appIcon() : QImage(); }
};
