/*
 * Stands between the sliders and the settings: the position getters turn a stored value into a
 * slider position, and the commit methods turn a position into a value and store it through the
 * same binding. Compact mode is checked on the way in, so the grid values stored for the normal
 * mode survive it. The bindings capture this object and must not outlive it.
 */
#include "settingsui/option_section_actions.h"

#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"

#include <cmath>

int OptionSectionActions::displayedGridScalePercent() const {
  // Only the answer is fixed at 100; the stored percent is left alone and shows again after
  // compact mode.
  return settings_.compactMode() ? 100 : settings_.gridScalePercent();
}

void OptionSectionActions::setGridScalePercent(int percent) {
  if (settings_.compactMode()) return;
  settings_.setGridScalePercent(percent);
}

void OptionSectionActions::gridScaleDidChange(int percent) {
  if (percent == 100) return;
  // Switching detection off saves the percent now in force.
  if (settings_.autoDetectGridScale()) settings_.setAutoDetectGridScale(false);
}

IntSettingBinding OptionSectionActions::gridScaleBinding() {
  // Writing through `setGridScalePercent` gives users of the binding the compact-mode guard as
  // well.
  return {[this] { return displayedGridScalePercent(); }, [this](int percent) { setGridScalePercent(percent); }};
}

double OptionSectionActions::gridScalePosition() { return stopTableSliderPosition(gridScaleBinding(), gridScaleSteps); }

void OptionSectionActions::commitGridScalePosition(double position, bool optionKeyHeld) {
  // In compact mode the binding drops the write; the after-change action must not run either.
  if (settings_.compactMode()) return;
  commitStopTableSliderPosition(position, gridScaleBinding(), gridScaleSteps, gridScaleMinimum, gridScaleMaximum,
                                optionKeyHeld, [this](int percent) { gridScaleDidChange(percent); });
}

void OptionSectionActions::setAutoDetectGridScale(bool on) {
  if (settings_.compactMode()) return;
  settings_.setAutoDetectGridScale(on);
}

IntSettingBinding OptionSectionActions::folderNamePositionBinding() {
  return {[this] { return settings_.folderNamePositionPercent(); },
          [this](int percent) { settings_.setFolderNamePositionPercent(percent); }};
}

double OptionSectionActions::folderNamePosition() {
  return steppedSliderPosition(folderNamePositionBinding(), folderNameLower, folderNameStep);
}

void OptionSectionActions::commitFolderNamePosition(double position, bool optionKeyHeld) {
  commitSteppedSliderPosition(position, folderNamePositionBinding(), folderNameLower, folderNameUpper, folderNameStep,
                              optionKeyHeld);
}

void OptionSectionActions::setNormalModeRows(int rows) {
  if (settings_.compactMode()) return;
  settings_.setNormalModeRows(rows);
}

double OptionSectionActions::gestureSensitivityPosition() const {
  // A stored index outside the slider is shown at the nearer end, 7 as 4 for example, and is not
  // corrected in the settings.
  return std::clamp(settings_.gestureSensitivityIndex(), 0, gestureSensitivityHighest);
}

void OptionSectionActions::setGestureSensitivity(double value) {
  if (!std::isfinite(value)) return;
  // The clamp keeps the cast within the range of int, and the check above stops NaN, which would
  // pass through it. Truncation goes towards zero: 2.9 gives 2 and -0.5 gives 0.
  settings_.setGestureSensitivityIndex(static_cast<int>(std::trunc(std::clamp(value, -1.0, 5.0))));
}
