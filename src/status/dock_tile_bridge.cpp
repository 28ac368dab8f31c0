/*
 * Passes progress and attention requests to the launcher entry, remembering the last value sent to
 * filter out repeats and tiny steps.
 */
#include "status/dock_tile_bridge.h"

#include "kit/backend.h"
#include "kit/launcher_entry.h"

#include <algorithm>
#include <cmath>

DockTileBridge::DockTileBridge(kit::LauncherEntry& entry, std::function<void()> fallbackAttention)
    : entry_(entry), fallbackAttention_(std::move(fallbackAttention)) {}

void DockTileBridge::setProgress(std::optional<double> value) {
  if (value) {
    // NaN and infinities count as 0.
    const double v = std::isfinite(*value) ? std::clamp(*value, 0.0, 1.0) : 0.0;
    // The ends are exempt from the step filter: going from 0.999 to 1 is sent.
    if (lastValue_ && (v == *lastValue_ || (v > 0 && v < 1 && std::fabs(v - *lastValue_) < 0.002))) return;
    lastValue_ = v;
    entry_.setProgress(v, true);
    return;
  }
  if (!lastValue_) return;
  lastValue_.reset();
  entry_.setProgress(0, false);
}

void DockTileBridge::requestAttention() {
  if (!entry_.isConnected()) {
    if (fallbackAttention_) fallbackAttention_();
    return;
  }
  entry_.setUrgent(true);
  const unsigned generation = ++*attentionGeneration_;
  // The weak pointer turns the timer into a no-op once the bridge is gone.
  kit::mainQueue().after(kAttentionSeconds, [this, weak = std::weak_ptr<unsigned>(attentionGeneration_), generation] {
    // A newer bounce keeps the tile urgent for its own second.
    const auto current = weak.lock();
    if (current && *current == generation) entry_.setUrgent(false);
  });
}
