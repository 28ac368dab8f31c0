#pragma once
// Shows the Dock on the main grid and hides it while a folder is open, as the former launcher
// did, by taking over the Dock's own auto-hide value while the full-screen launcher shows and the
// option is on. The user's value comes back whenever the launcher is not shown, on a launch,
// when another program comes to the front, when the window closes and at quit; while it is held
// it is also kept under "launchpadDockSavedUserAutoHide", so that a later start can put back a
// value a killed instance left behind. Main thread only.

#include "dock/dock_auto_hide_backend.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"

#include <QMetaObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppManager;
class SettingsManager;
namespace kit {
class UserDefaults;
}

class LaunchpadDockController {
 public:
  static inline const QString savedUserAutoHideKey = QStringLiteral("launchpadDockSavedUserAutoHide");

  // What the controller reads of the window side.
  struct Environment {
    std::function<bool()> hasLauncherMainWindow;
    std::function<bool()> isApplicationActive;
    std::function<bool()> isDeferringDockReveal;
    // The full-screen presentation is active through the application's presentation options.
    std::function<bool()> isPresentedThroughPresentationOptions;
    // Media time of the presentation's last activation, if any.
    std::function<std::optional<double>()> lastActivationTime;
    // The folder style the main grid latched for a folder, if any.
    std::function<std::optional<bool>()> latchedLaunchpadStyleFolderAnimation;
    std::function<void(const QString&)> log;
  };

  LaunchpadDockController(SettingsManager& settings, AppManager& apps, kit::UserDefaults& defaults,
                          std::unique_ptr<DockAutoHideBackend> backend, Environment environment);
  ~LaunchpadDockController();

  DockAutoHideBackend& backend() { return *backend_; }

  void start();
  void refresh();
  void scheduleRefresh();
  void holdAfterActivation();
  void handDockBack(const QString& reason);
  void clearAppLaunchRelease();
  void folderWillOpen();
  void waitForFolderZoom();
  void folderWillClose();
  void shutdown();
  void handleAppActivation(const QString& bundleIdentifier, qint64 processIdentifier);
  void openFolderDidChange(std::optional<QUuid> folderId);

  bool isActive() const { return isActive_; }
  bool isShuttingDown() const { return isShuttingDown_; }
  bool isFolderOpening() const { return isFolderOpening_; }
  bool isWaitingForFolderZoom() const { return isWaitingForFolderZoom_; }
  bool isAutomationPermissionDenied() const { return isAutomationPermissionDenied_; }
  std::optional<bool> savedUserAutoHide() const { return savedUserAutoHide_; }
  std::optional<bool> appliedAutoHide() const { return appliedAutoHide_; }

 private:
  void evaluateLaunchFolderRestore();
  std::optional<bool> recoverLeftBehindAutoHide();
  void takeControl(std::optional<bool> value);
  void applyDecision(bool desired);
  void reassert(quint64 generation, bool value, bool logging);
  void restoreUserAutoHide(bool waitForWrite, bool skipWhenUnchanged);
  void syncAutomationDenied();
  void handleCoreDockFailure();
  void writeWithFailureRule(bool value);
  void cancelHold();
  void after(double seconds, std::function<void()> work);
  void log(const QString& line) const;

  SettingsManager& settings_;
  AppManager& apps_;
  kit::UserDefaults& defaults_;
  std::unique_ptr<DockAutoHideBackend> backend_;
  Environment env_;

  bool isActive_ = false;
  bool isAutomationPermissionDenied_ = false;
  bool isStarted_ = false;
  bool hasCheckedCrashRecovery_ = false;
  bool isShuttingDown_ = false;
  bool isRefreshScheduled_ = false;
  std::vector<kit::ObserverToken> observers_;
  QMetaObject::Connection folderConnection_;
  std::optional<QUuid> lastOpenFolderId_;
  std::optional<bool> savedUserAutoHide_;
  std::optional<bool> appliedAutoHide_;
  quint64 reassertGeneration_ = 0;
  std::shared_ptr<DockAutoHideBackend::CancellationToken> presentationHoldToken_;
  bool isFolderClosing_ = false;
  std::optional<double> folderCloseStartedAt_;
  std::optional<bool> launchFolderRestorePending_;
  std::optional<double> appLaunchReleaseAt_;
  std::optional<bool> announcedFolderOpen_;
  bool isFolderOpening_ = false;
  quint64 folderOpeningGeneration_ = 0;
  bool isWaitingForFolderZoom_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
