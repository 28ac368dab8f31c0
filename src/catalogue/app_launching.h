#pragma once
// What launching an application asks of the rest of the program. The composition root fills
// the shared set; tests fill their own. Unfilled entries count nothing, defer nothing and
// track no installs; the launch road's lines go to the standard output.

#include "kit/workspace.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace kit {
class WindowList;
}

struct AppLaunchServices {
  kit::Workspace* workspace = nullptr;  // null: kit::workspace()
  kit::WindowList* windowList = nullptr;  // null: kit::windowList()
  std::function<void(const QUrl&)> recordLaunch;            // the launch statistics
  std::function<bool(const QString&)> isTrackingInstall;    // App Store progress of a path
  std::function<void(const QString&)> noteLaunch;           // update dots
  std::function<void(const QString& reason)> handDockBack;  // the Dock
  std::function<bool()> retryQuickQuitLaunches;
  std::function<bool()> usesRealLiquidGlass;
  std::function<bool()> presentationOptionsActive;  // full screen active in presentation-options mode
  std::function<void()> beginExternalAppLaunch;
  std::function<void()> blankMenuBarForLaunch;
  // The launched application (when known) and its display name, for deferred activation.
  std::function<void(const std::optional<kit::WorkspaceApplication>&, const QString& name)> registerLaunchedApp;
  std::function<void(const QString&)> print;  // the launch road's lines; null: standard output
};

AppLaunchServices& appLaunchServices();
