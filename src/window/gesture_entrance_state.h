#pragma once
// The entrance of the launcher's tiles while a gesture or a timed landing drives the window in or
// out: one shared progress from 0 (start pose) to 1 (resting pose), absent while nothing drives
// the tiles. The window presenter is its only writer; the tile views follow it through
// GestureEntranceEffectModifier with the effect and start value they choose. Main thread only.

#include <QSizeF>
#include <QTransform>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class GestureEntranceState {
 public:
  std::optional<double> progress() const { return progress_; }
  // Clamped to 0...1; storing the value already held notifies nobody.
  void setProgress(double value);
  void clearProgress();
  // The tiles must not follow while the window server scales the whole window; read only by
  // the presenter before it writes the progress.
  bool isSuppressed = false;

  int observe(std::function<void()> observer);
  void removeObserver(int token);

  static GestureEntranceState& shared();

 private:
  void changed();
  std::optional<double> progress_;
  std::vector<std::pair<int, std::function<void()>>> observers_;
  int nextToken_ = 1;
};

// How content enters: from a vertical offset in points, or from a scale about its centre.
struct GestureEntranceEffect {
  enum class Kind { buildUpOffset, growingScale };
  Kind kind = Kind::buildUpOffset;
  double start = 0;  // the offset or the scale at progress 0
  static GestureEntranceEffect buildUpOffset(double startOffset) { return {Kind::buildUpOffset, startOffset}; }
  static GestureEntranceEffect growingScale(double startScale) { return {Kind::growingScale, startScale}; }
};

// The pose an entrance gives content at the state's progress: the resting pose (no offset,
// scale 1) when disabled or when no entrance is in progress.
struct GestureEntranceEffectModifier {
  GestureEntranceEffect effect;
  bool isEnabled = false;
  double yOffset(const GestureEntranceState& state = GestureEntranceState::shared()) const;
  double scale(const GestureEntranceState& state = GestureEntranceState::shared()) const;
  // The pose as a layer transform about the content's centre (the anchor of a kit layer).
  QTransform transform(const GestureEntranceState& state = GestureEntranceState::shared()) const;
};
