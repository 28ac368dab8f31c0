#include "app/option_sections_wiring.h"

#include "onboarding/app_icon_store.h"
#include "app/app_relaunch.h"
#include "app/settings_window_host.h"

void ProgramOptionSectionShell::relaunch() { relaunch_.relaunch(); }

// The settings window the sheets go on: the one lookup the folder sheets use too.
kit::Window* ProgramOptionSectionShell::visibleSettingsWindow() { return FolderSheets::defaultFindSettingsWindow(); }

QImage ProgramOptionSectionShell::currentAppIcon() { return AppIconStore::shared().currentIcon(); }
