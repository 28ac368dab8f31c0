#pragma once
// What the controls of the Options tab's grid and gesture rows write: the two sides of the
// "Grid Scale" value with its compact-mode guard and the end of automatic scaling, the folder-name
// position in steps of 5 %, the rows picker, the gesture sensitivity. Every write goes through the
// setting's setter, so its reaction saves it and carries out its effect. Main thread only.

#include "settings/slider_value_mapping.h"

class SettingsManager;

class OptionSectionActions {
 public:
  static constexpr int gridScaleMinimum = 50;
  static constexpr int gridScaleMaximum = 150;
  static constexpr int folderNameLower = 70;
  static constexpr int folderNameUpper = 130;
  static constexpr int folderNameStep = 5;
  static constexpr int gestureSensitivityHighest = 4;

  explicit OptionSectionActions(SettingsManager& settings) : settings_(settings) {}

  // --- Grid scale: 100 in compact mode, where writes are dropped --------------------------------
  int displayedGridScalePercent() const;
  void setGridScalePercent(int percent);
  // After a change by the slider: any percent but 100 ends automatic scaling.
  void gridScaleDidChange(int percent);
  IntSettingBinding gridScaleBinding();
  double gridScalePosition();
  void commitGridScalePosition(double position, bool optionKeyHeld);

  // Dropped in compact mode.
  void setAutoDetectGridScale(bool on);

  // --- Folder name position: 70...130 % in steps of 5, every whole percent with Alt ------------
  IntSettingBinding folderNamePositionBinding();
  double folderNamePosition();
  void commitFolderNamePosition(double position, bool optionKeyHeld);

  // Dropped in compact mode.
  void setNormalModeRows(int rows);

  // --- Gesture sensitivity: a slider over 0...4 in whole steps ---------------------------------
  double gestureSensitivityPosition() const;
  // The slider's value cut to a whole number.
  void setGestureSensitivity(double value);

 private:
  SettingsManager& settings_;
};
