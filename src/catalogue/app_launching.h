#pragma once
// What launching an application asks of the layers above the catalogue: the launch statistics,
// the App Store progress, the update dots, the Dock, the settings and the window control. A
// catalogue is given its host when it is made (the shared one gets the host the composition root
// provides); tests give their own. Without a host a launch counts nothing, defers nothing and
// tracks no installs, opens through the program's workspace, and the launch road's lines go to
// the standard output.

#include "kit/workspace.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace kit {
class WindowList;
}

class AppLaunchHost {
 public:
  virtual ~AppLaunchHost() = default;

  // Where applications are opened and running ones are found, and the windows they show.
  virtual kit::Workspace& workspace() = 0;
  virtual kit::WindowList& windowList() = 0;
  // The launch statistics.
  virtual void recordLaunch(const QUrl& url) = 0;
  // The App Store is installing the application at the path: the launch waits for it.
  virtual bool isTrackingInstall(const QString& path) = 0;
  // The update dots.
  virtual void noteLaunch(const QString& path) = 0;
  // The Dock comes back.
  virtual void handDockBack(const QString& reason) = 0;
  virtual bool retryQuickQuitLaunches() = 0;
  virtual bool usesRealLiquidGlass() = 0;
  // Full screen is active in its presentation-options mode.
  virtual bool presentationOptionsActive() = 0;
  virtual void beginExternalAppLaunch() = 0;
  virtual void blankMenuBarForLaunch() = 0;
  // The launched application (when known) and its display name, for deferred activation.
  virtual void registerLaunchedApp(const std::optional<kit::WorkspaceApplication>& app, const QString& name) = 0;
  // The launch road's lines.
  virtual void print(const QString& line) = 0;
};
