#pragma once

#include "kit/event.h"
#include "kit/event_monitor.h"

#include <QRectF>
#include <functional>
#include <optional>

// The first click into a just-opened box: the box rectangle it tests against, written by the
// folder view; its monitor is installed by the main grid when a folder is shown. A quick click
// outside the box after the click that opened it is reported by the platform as a double click;
// it reaches the views as the single click it is, and so does its mouse-up.
struct FolderFirstClick {
  std::optional<kit::MonitorToken> monitor;
  bool isArmed = false;
  bool rewritesMouseUp = false;
  QRectF boxFrame;

  // Whether the launcher shows in compact mode now, as the monitor reads it.
  std::function<bool()> compactMode;

  // Installs the monitor once (left mouse-down and mouse-up) and examines the next mouse-down.
  void arm();
  // The event to deliver in place of `event`.
  kit::Event rewriteEvent(const kit::Event& event, bool compactMode);

  static FolderFirstClick& shared();
};
