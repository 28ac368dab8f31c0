#pragma once
// Clicks on a dock while the full-screen launcher covers the screen: a left click on a dock
// window marks a launch as pending, lifts the launcher window to the floating level and hands
// the Dock back; from 0.5 s after the button comes up it checks every 0.1 s, for up to 3 s,
// whether another program took the front. If the launcher is still active, the click launched
// nothing: the level goes back, the presentation is applied again and the Dock may be taken
// again at once. Main thread only.

#include "kit/event.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Window;
}
class SettingsManager;

class DockClickMonitor {
 public:
  struct Environment {
    std::function<kit::Window*()> launcherMainWindow;  // the visible main window, if any
    std::function<bool()> isDockWindowUnderPointer;
    std::function<bool()> isApplicationActive;
    // The Dock auto-hide controller.
    std::function<bool()> dockControllerHoldsDock;  // active and not shutting down
    std::function<void(const QString& reason)> handDockBack;
    std::function<void()> clearAppLaunchRelease;
    // Applies the full-screen presentation again (its controller checks its own mode).
    std::function<void()> reapplyPresentation;
    // Installs the global mouse monitor; false when none could be installed.
    std::function<bool(kit::EventMask, std::function<void(const kit::Event&)>)> addGlobalMonitor;
    std::function<void(const QString&)> log;
  };

  DockClickMonitor(SettingsManager& settings, Environment environment);
  ~DockClickMonitor();

  void start();
  void handleMouseEvent(const kit::Event& event);
  bool isLaunchPending() const { return isLaunchPending_; }

 private:
  void checkLaunchActivated(quint64 generation, double elapsed);
  void restoreWindowLevel(kit::Window* window);
  void log(const QString& line) const;

  SettingsManager& settings_;
  Environment env_;
  bool isLaunchPending_ = false;
  bool monitorInstalled_ = false;
  std::weak_ptr<kit::Window> raisedWindow_;
  quint64 generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
