#pragma once
// What the Options tab asks of the application shell: the relaunch (after names were restored to
// English, after the window mode changed), the settings window its sheets go on, the chosen icon.

#include "settingsui/option_section_shell.h"

class AppRelaunch;

// The settings window's lookup and the icon store are the program's; the relaunch is given.
class ProgramOptionSectionShell final : public OptionSectionShell {
 public:
  explicit ProgramOptionSectionShell(AppRelaunch& relaunch) : relaunch_(relaunch) {}

  void relaunch() override;
  kit::Window* visibleSettingsWindow() override;
  QImage currentAppIcon() override;

 private:
  AppRelaunch& relaunch_;
};
