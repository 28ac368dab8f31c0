#pragma once
// Detects a Force Touch (a deep press) on a launcher tile and reports it once per deep push. The
// view lies over the tile, takes no part in hit testing and is never first responder: it only
// watches the program's pressure and left-mouse-down events through a local event monitor, so
// clicks still reach the tile beneath. It also keeps the input hub's Force Touch state, so that
// the click which ends a Force Touch is not also a tap and a Force Touch does not start a
// click-and-hold drag. Main thread only.

#include "kit/event_monitor.h"
#include "kit/view.h"
#include "window/force_touch_state.h"

#include <functional>
#include <optional>

class SettingsManager;

class PressureTrackingView final : public kit::View {
 public:
  static constexpr double kIconTapSuppression = 1.5;
  static constexpr double kMouseDragDropSuppression = 0.2;

  // `onForceClick` runs inside the handling of the pressure event that fires; `state` is where
  // the view keeps the Force Touch state (the input hub's in the program; null, for a tile made
  // outside the program: a record nothing reads).
  PressureTrackingView(std::function<void()> onForceClick, const SettingsManager& settings, ForceTouchState* state);
  ~PressureTrackingView() override;
  // One deep push fires at most one view: set when any view fires, cleared by the next light
  // stage inside any view.
  static bool forceClickLatch();
  static void resetForceClickLatch();

  bool hasMonitor() const { return localMonitor_.has_value(); }

  View* hitTest(QPointF) override { return nullptr; }
  bool acceptsFirstResponder() const override { return false; }
  void viewWillMoveToWindow(kit::Window* window) override;
  void viewDidMoveToWindow() override;

 private:
  void installMonitor();
  void removeMonitor();
  void handlePressure(const kit::Event& event);

  std::function<void()> onForceClick_;
  const SettingsManager& settings_;
  ForceTouchState& state_;
  bool hasTriggered_ = false;
  std::optional<kit::MonitorToken> localMonitor_;
};
