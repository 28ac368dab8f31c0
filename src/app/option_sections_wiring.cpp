#include "app/option_sections_wiring.h"

#include "app/app_relaunch.h"
#include "settingsui/option_section_services.h"

void installOptionSectionsWiring() { optionSectionServices().relaunch = [] { AppRelaunch::relaunch(); }; }
