#pragma once
// The program's answers to what a launch asks of the layers above the catalogue: the launch
// statistics, the App Store progress, the update dots, the Dock controller, the shared settings,
// the full-screen presentation and the window control, each reached when a launch asks. The
// program makes one before the composition root makes the shared catalogue and keeps it for the
// life of the program.

#include "catalogue/app_launching.h"

class ProgramLaunchHost : public AppLaunchHost {
 public:
  kit::Workspace& workspace() override;
  kit::WindowList& windowList() override;
  void recordLaunch(const QUrl& url) override;
  bool isTrackingInstall(const QString& path) override;
  void noteLaunch(const QString& path) override;
  void handDockBack(const QString& reason) override;
  bool retryQuickQuitLaunches() override;
  bool usesRealLiquidGlass() override;
  bool presentationOptionsActive() override;
  void beginExternalAppLaunch() override;
  void blankMenuBarForLaunch() override;
  void registerLaunchedApp(const std::optional<kit::WorkspaceApplication>& app, const QString& name) override;
  void print(const QString& line) override;
};
