#include "app/option_sections_wiring.h"

#include "onboarding/app_icon_store.h"
#include "app/app_relaunch.h"
#include "app/settings_window_host.h"

void ProgramOptionSectionShell::relaunch() { relaunch_.relaunch(); }

// The settings window the sheets go on: the one lookup the folder sheets use too.
kit::Window* ProgramOptionSectionShell::visibleSettingsWindow() {
  const auto& find = FolderSheets::findSettingsWindow();
  return find ? find() : nullptr;
}

QImage ProgramOptionSectionShell::currentAppIcon() { return AppIconStore::shared().currentIcon(); }
