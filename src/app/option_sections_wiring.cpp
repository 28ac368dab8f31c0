#include "app/option_sections_wiring.h"

#include "onboarding/app_icon_store.h"
#include "app/app_relaunch.h"
#include "app/settings_window_host.h"
#include "settingsui/option_section_services.h"

void installOptionSectionsWiring() {
  OptionSectionServices& services = optionSectionServices();
  services.relaunch = [] { AppRelaunch::relaunch(); };
  // The settings window the sheets go on: the one lookup the folder sheets use too.
  services.visibleSettingsWindow = [] {
    const auto& find = FolderSheets::findSettingsWindow();
    return find ? find() : nullptr;
  };
  services.currentAppIcon = [] { return AppIconStore::shared().currentIcon(); };
}
