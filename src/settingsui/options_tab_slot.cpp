#include "kit/view.h"
#include "settingsui/settings_tab_context.h"

// The Options tab's place in the settings window; empty until its view exists.
kit::ViewPtr makeOptionsTab(const SettingsTabContext&) { return std::make_shared<kit::View>(); }
