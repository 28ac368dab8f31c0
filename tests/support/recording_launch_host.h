/*
 * Stands in for AppLaunchHost so that a test can watch what the launch code reports and steer the
 * answers it gets. Each override looks at a public member at the moment it is called, so a test
 * may set or swap a callback or pointer between two calls. The host keeps no record of its own:
 * whatever a test wants to remember lives in what its callbacks capture, and that has to outlive
 * the calls.
 */
#pragma once
// A launch host a test fills with what it wants to see or answer; what it leaves empty counts
// nothing, defers nothing and tracks no installs, opens through kit::workspace() and prints to
// the standard output.

#include "catalogue/app_launching.h"
#include "kit/standard_output.h"
#include "kit/window_list.h"

#include <functional>

class RecordingLaunchHost : public AppLaunchHost {
 public:
  // Neither override pointer is owned. The accessors hand out a reference to the object, so it
  // must live as long as the launch code may use it.
  kit::Workspace* workspaceOverride = nullptr;
  kit::WindowList* windowListOverride = nullptr;
  std::function<void(const QUrl&)> onRecordLaunch;
  std::function<bool(const QString&)> onIsTrackingInstall;
  std::function<void(const QString&)> onNoteLaunch;
  std::function<void(const QString&)> onHandDockBack;
  std::function<bool()> onRetryQuickQuitLaunches;
  std::function<bool()> onUsesRealLiquidGlass;
  std::function<bool()> onPresentationOptionsActive;
  std::function<void()> onBeginExternalAppLaunch;
  std::function<void()> onBlankMenuBarForLaunch;
  std::function<void(const std::optional<kit::WorkspaceApplication>&, const QString&)> onRegisterLaunchedApp;
  std::function<void(const QString&)> onPrint;

  kit::Workspace& workspace() override { return workspaceOverride ? *workspaceOverride : kit::workspace(); }
  kit::WindowList& windowList() override { return windowListOverride ? *windowListOverride : kit::windowList(); }
  void recordLaunch(const QUrl& url) override {
    if (onRecordLaunch) onRecordLaunch(url);
  }
  // Calling an empty std::function throws, so the check comes first, and an unset callback answers
  // false.
  bool isTrackingInstall(const QString& path) override { return onIsTrackingInstall && onIsTrackingInstall(path); }
  void noteLaunch(const QString& path) override {
    if (onNoteLaunch) onNoteLaunch(path);
  }
  void handDockBack(const QString& reason) override {
    if (onHandDockBack) onHandDockBack(reason);
  }
  bool retryQuickQuitLaunches() override { return onRetryQuickQuitLaunches && onRetryQuickQuitLaunches(); }
  bool usesRealLiquidGlass() override { return onUsesRealLiquidGlass && onUsesRealLiquidGlass(); }
  bool presentationOptionsActive() override { return onPresentationOptionsActive && onPresentationOptionsActive(); }
  void beginExternalAppLaunch() override {
    if (onBeginExternalAppLaunch) onBeginExternalAppLaunch();
  }
  void blankMenuBarForLaunch() override {
    if (onBlankMenuBarForLaunch) onBlankMenuBarForLaunch();
  }
  // The application may be absent, so a callback has to test it before reading from it.
  void registerLaunchedApp(const std::optional<kit::WorkspaceApplication>& app, const QString& name) override {
    if (onRegisterLaunchedApp) onRegisterLaunchedApp(app, name);
  }
  void print(const QString& line) override {
    // A callback takes the place of the output: a line it receives is not printed as well.
    if (onPrint) {
      onPrint(line);
    } else {
      kit::printLine(line);
    }
  }
};
