#pragma once
// The overall App Store progress as a bar on the program's own launcher tile, and its request
// for attention when an install finishes. The tile is the program's entry in the desktop's dock
// (kit::LauncherEntry): a progress, and "urgent" for one second. Without a dock on the session
// bus there is no bar, and attention is the window manager's urgency hint. Main thread only.

#include <functional>
#include <memory>
#include <optional>

namespace kit {
class LauncherEntry;
}

class DockTileBridge {
 public:
  // `fallbackAttention`: the platform's informational attention request.
  DockTileBridge(kit::LauncherEntry& entry, std::function<void()> fallbackAttention);

  // Shows `value` (clamped to 0...1) on the tile, or takes the bar away with none. Values that
  // move by less than 0.002 inside (0, 1) are not sent.
  void setProgress(std::optional<double> value);
  // One bounce.
  void requestAttention();
  std::optional<double> lastValue() const { return lastValue_; }

  static constexpr double kAttentionSeconds = 1.0;

 private:
  kit::LauncherEntry& entry_;
  std::function<void()> fallbackAttention_;
  std::optional<double> lastValue_;
  std::shared_ptr<unsigned> attentionGeneration_ = std::make_shared<unsigned>(0);
};
