#pragma once
// The ten full-screen layout percentages of the advanced layout sheet: their rows (title, step,
// slider positions, percent range, tick counts, caption), the slider binding of each, and the
// snapshot that "Cancel" writes back. Main thread only.

#include "settings/slider_value_mapping.h"

#include <QString>
#include <array>
#include <optional>

class SettingsManager;

struct AdvancedLayoutRow {
  enum class Caption { value, scale, scaleWithEnds };
  const char* title;
  const char* comment;
  int (SettingsManager::*get)() const;
  void (SettingsManager::*set)(int);
  int step;  // percent per slider unit
  int lowestPosition, highestPosition;
  int minimum, maximum;  // percent
  Caption caption;

  int tickCount() const { return highestPosition - lowestPosition + 1; }
  int fineTickCount() const { return (highestPosition - lowestPosition) * step + 1; }
  IntSettingBinding binding(SettingsManager& settings) const;
  double position(SettingsManager& settings) const;
  // A slider's new position; `optionKeyHeld` gives whole percents.
  void commit(SettingsManager& settings, double position, bool optionKeyHeld) const;
};

const std::array<AdvancedLayoutRow, 10>& advancedLayoutRows();

// The ten values at the sheet's first appearance, in the rows' order.
struct AdvancedLayoutSnapshot {
  std::array<int, 10> values{};
  bool operator==(const AdvancedLayoutSnapshot&) const = default;

  static AdvancedLayoutSnapshot capture(const SettingsManager& settings);
  // Writes the ten values back in order, each through its setting's reaction.
  void restore(SettingsManager& settings) const;
};

// The sheet's own state: the snapshot is taken once, on the first appearance.
class AdvancedLayoutSheetState {
 public:
  explicit AdvancedLayoutSheetState(SettingsManager& settings) : settings_(settings) {}
  // First appearance: the snapshot, and the mouse-up monitor that ends slider tracking.
  void appeared();
  void captureSnapshot();
  void restoreSnapshot();
  const std::optional<AdvancedLayoutSnapshot>& snapshot() const { return snapshot_; }

 private:
  SettingsManager& settings_;
  std::optional<AdvancedLayoutSnapshot> snapshot_;
};
