// Placeholder builders: the seven sections open empty until their rows are built.
#include "settingsui/options_sections.h"

// Answers the tab's calls with empty row lists and ignores the context, so nothing here reads a
// setting or keeps hold of the tab.
OptionsSectionRows gridSection(OptionsSectionContext&) { return {}; }
OptionsSectionRows appManagementSection(OptionsSectionContext&) { return {}; }
OptionsSectionRows localizationSection(OptionsSectionContext&) { return {}; }
OptionsSectionRows emptyIconsSection(OptionsSectionContext&) { return {}; }
OptionsSectionRows launchpadImportSection(OptionsSectionContext&) { return {}; }
OptionsSectionRows performanceSection(OptionsSectionContext&) { return {}; }
OptionsSectionRows otherOptionsSection(OptionsSectionContext&) { return {}; }
// The hover flag in the tab's state stays as it is.
void pauseTrackpadGuideHover(OptionsSectionContext&) {}
