/*
 * Drives the layout sliders from one table whose rows pair a getter and a setter of the settings
 * object with slider limits. A row wraps its pair in a binding, and the shared percent-step
 * functions read and write through it. The snapshot walks the same table, so its values match the
 * rows by index alone, and the sheet state decides when it is taken and written back.
 */
#include "settingsui/advanced_layout_rows.h"

#include "settings/settings_manager.h"

using SM = SettingsManager;
using Caption = AdvancedLayoutRow::Caption;

const std::array<AdvancedLayoutRow, 10>& advancedLayoutRows() {
  // The first row has 5 + 10 + 1 = 16 ticks, or 15 * 10 + 1 = 151 fine ones, one for each percent
  // from 0 to 150. The folder rows distance spans 18 * 10 = 180 percent of positions but a range
  // of only 175, so the limits can't be derived from the positions.
  static const std::array<AdvancedLayoutRow, 10> rows{{
      {"Columns distance", "Main grid columns distance slider label", &SM::normalModeMainGridColumnsDistancePercent,
       &SM::setNormalModeMainGridColumnsDistancePercent, 10, -10, 5, 0, 150, Caption::value},
      {"Columns distance in folders", "Folder columns distance slider label",
       &SM::normalModeFolderColumnsDistancePercent, &SM::setNormalModeFolderColumnsDistancePercent, 10, -20, 5, -100,
       150, Caption::value},
      {"Rows distance", "Rows distance slider label", &SM::normalModeRowsDistancePercent,
       &SM::setNormalModeRowsDistancePercent, 25, -4, 16, 0, 500, Caption::value},
      {"Rows distance in folders", "Folder rows distance slider label", &SM::normalModeFolderRowsDistancePercent,
       &SM::setNormalModeFolderRowsDistancePercent, 10, -10, 8, 0, 175, Caption::value},
      {"Folders box height (max number of rows)", "Full screen folder box height slider label",
       &SM::normalModeFolderBoxHeightPercent, &SM::setNormalModeFolderBoxHeightPercent, 5, -20, 20, 0, 200,
       Caption::scale},
      {"Folders box position", "Full screen folder box position slider label", &SM::normalModeFolderBoxPositionPercent,
       &SM::setNormalModeFolderBoxPositionPercent, 5, -6, 6, 70, 130, Caption::scaleWithEnds},
      {"App grid position (main grid)", "App grid position slider label", &SM::normalModeAppGridPositionPercent,
       &SM::setNormalModeAppGridPositionPercent, 5, -6, 6, 70, 130, Caption::scaleWithEnds},
      {"Search box position", "Search box position slider label", &SM::normalModeSearchBoxPositionPercent,
       &SM::setNormalModeSearchBoxPositionPercent, 5, -6, 6, 70, 130, Caption::scaleWithEnds},
      {"Page indicators position", "Page indicators position slider label",
       &SM::normalModePageIndicatorsPositionPercent, &SM::setNormalModePageIndicatorsPositionPercent, 5, -20, 10, 0,
       150, Caption::scaleWithEnds},
      {"Page indicators position in folders", "Folder page indicators position slider label",
       &SM::normalModeFolderPageIndicatorsPositionPercent, &SM::setNormalModeFolderPageIndicatorsPositionPercent, 5,
       -6, 6, 70, 130, Caption::scaleWithEnds},
  }};
  return rows;
}

IntSettingBinding AdvancedLayoutRow::binding(SettingsManager& settings) const {
  // The member pointers are copied into the lambdas, so the binding doesn't depend on the row, but
  // the settings object must outlive it.
  return {[&settings, get = get] { return (settings.*get)(); },
          [&settings, set = set](int value) { (settings.*set)(value); }};
}

double AdvancedLayoutRow::position(SettingsManager& settings) const {
  return percentStepPosition(binding(settings), step, lowestPosition, highestPosition, maximum);
}

void AdvancedLayoutRow::commit(SettingsManager& settings, double newPosition, bool optionKeyHeld) const {
  commitPercentStepPosition(newPosition, binding(settings), step, lowestPosition, highestPosition, minimum, maximum,
                            optionKeyHeld);
}

AdvancedLayoutSnapshot AdvancedLayoutSnapshot::capture(const SettingsManager& settings) {
  AdvancedLayoutSnapshot snapshot;
  for (size_t i = 0; i < advancedLayoutRows().size(); ++i) snapshot.values[i] = (settings.*advancedLayoutRows()[i].get)();
  return snapshot;
}

void AdvancedLayoutSnapshot::restore(SettingsManager& settings) const {
  // Every setter is called, even for an unchanged value, and while one runs the later rows still
  // hold their edited values.
  for (size_t i = 0; i < advancedLayoutRows().size(); ++i) (settings.*advancedLayoutRows()[i].set)(values[i]);
}

void AdvancedLayoutSheetState::appeared() {
  captureSnapshot();
  // Runs on each appearance, unlike the capture above.
  settings_.installMouseUpMonitor();
}

void AdvancedLayoutSheetState::captureSnapshot() {
  // A repeated appearance must not replace the first values with edited ones, or a restore would
  // bring back the edits.
  if (!snapshot_) snapshot_ = AdvancedLayoutSnapshot::capture(settings_);
}

void AdvancedLayoutSheetState::restoreSnapshot() {
  // Does nothing before the first capture, and keeps the snapshot, so a restore can be repeated.
  if (snapshot_) snapshot_->restore(settings_);
}
