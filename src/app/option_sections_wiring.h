#pragma once
// What the Options tab asks of the application shell: the relaunch (after names were restored to
// English, after the window mode changed), the settings window its sheets go on, the chosen icon.

#include "settingsui/option_section_shell.h"

// Holds no state: the relaunch, the settings window's lookup and the icon store are the program's.
class ProgramOptionSectionShell final : public OptionSectionShell {
 public:
  void relaunch() override;
  kit::Window* visibleSettingsWindow() override;
  QImage currentAppIcon() override;
};
