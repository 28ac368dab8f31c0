/*
 * Stores the tab's flags and, through changed(), calls onChange after a new value is in place;
 * setting a flag to the value it already has notifies nobody.
 */
#include "settingsui/options_sections.h"

void OptionsTabState::setImporting(bool importing) {
  if (importing_ == importing) return;
  importing_ = importing;
  changed();
}

void OptionsTabState::setManualImporting(bool importing) {
  if (manualImporting_ == importing) return;
  manualImporting_ = importing;
  changed();
}

void OptionsTabState::setTrackpadGuideHoverEnabled(bool enabled) {
  if (trackpadGuideHoverEnabled_ == enabled) return;
  trackpadGuideHoverEnabled_ = enabled;
  changed();
}

void OptionsTabState::changed() {
  if (onChange) onChange();
}
