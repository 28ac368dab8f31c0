#pragma once
// What the window control asks of the later subsystems while it hides, closes and quits the
// launcher and brings a launched application forward: the gesture presenter's timed closes, the
// full-screen chrome, the Dock, the relaunch grace, the catalogue's rename and the input hub's
// drag-and-drop mode. The program's implementation is `ProgramWindowHidingServices`; a test
// passes a fake. Main thread only.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace kit {
class Window;
}

// The application the launcher started, as its launch reported it. The process id and bundle
// path identify it; the name is only for log lines.
struct LaunchedApplication {
  qint64 processIdentifier = 0;
  QString bundlePath;
  QString name;
  bool isRegularApplication = true;  // shows itself in the Dock (not an accessory or agent)
};

class WindowHidingServices {
 public:
  virtual ~WindowHidingServices() = default;

  // Every hide and quit ends an inline rename and the drag-and-drop mode first.
  virtual void endRenaming() = 0;
  virtual void exitDragDropMode() = 0;

  // --- The gesture window presenter ---------------------------------------------------------------
  // Takes a close with its own timed landing; false when it declines. `completion` runs after the
  // landing has finished the hide.
  virtual bool beginTimedClose(kit::Window& window, bool launchpadExit, std::function<void()> completion) = 0;
  // Hides the window at once; false when the window control is to finish the hide itself.
  virtual bool closeWithoutAnimation(kit::Window& window) = 0;
  virtual bool isGestureSessionOrLandingActive() = 0;

  // --- The full-screen chrome and the Dock ----------------------------------------------------------
  virtual void refreshFullScreenPresentation() = 0;
  virtual void refreshLaunchpadDock() = 0;
  virtual void shutdownLaunchpadDock() = 0;  // the Dock comes back before the program quits
  // The launcher is presented full screen through the application's presentation options.
  virtual bool isPresentedThroughPresentationOptions() = 0;
  virtual bool isDockLaunchPending() = 0;
  virtual void restoreLaunchMenuBar() = 0;

  // End of the relaunch grace (activations of other programs are ignored until then).
  virtual std::optional<double> relaunchGraceEndsAtMediaTime() = 0;
  // Brings another program to the front; false when it could not.
  virtual bool activateApplication(const LaunchedApplication& app) = 0;
};
