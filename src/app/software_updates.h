#pragma once
// Software updates and the App Management permission. No update framework exists on this
// desktop: the updater controller is a stand-in that checks nothing, finds no update, and never
// downloads or runs anything; it answers a user's check with a "no update" message and keeps the
// preferences the launcher mirrors into it. The permission manager follows the platform's App
// Management permission, which only matters for a program installed under "/Applications/":
// elsewhere it is granted without asking. Main thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class UserDefaults;
class Window;
}  // namespace kit
class SettingsManager;

// The updater controller stand-in.
class SoftwareUpdateController {
 public:
  // The update preferences in the standard user defaults.
  static inline const QString automaticChecksKey = QStringLiteral("TilefoldUpdatesAutomaticChecks");
  static inline const QString checkIntervalKey = QStringLiteral("TilefoldUpdatesCheckInterval");
  static inline const QString firstBackgroundCheckKey = QStringLiteral("TilefoldUpdatesFirstBackgroundCheckDone");
  static inline const QString windowTitle = QStringLiteral("Software Update");

  // `sharedUpdaterController`: created on first use, never released.
  static SoftwareUpdateController& shared();
  explicit SoftwareUpdateController(std::function<void(const QString&)> log = {});

  // The user asked: reports that this version is the newest.
  void checkForUpdates();
  // A silent check: finds nothing.
  void checkForUpdatesInBackground();
  int userChecks() const { return userChecks_; }
  int backgroundChecks() const { return backgroundChecks_; }

 private:
  std::function<void(const QString&)> log_;
  int userChecks_ = 0;
  int backgroundChecks_ = 0;
};

// `AppDelegate.checkForUpdates`: the user's check, with the update windows kept in front of the
// compact launcher for 1.36 s.
void checkForUpdates(SettingsManager& settings, SoftwareUpdateController& controller);
// Once per run when a window is ready: mirrors the daily-check setting and starts the one
// background check of an installation.
void configureAutomaticUpdates(SettingsManager& settings, SoftwareUpdateController& controller,
                               kit::UserDefaults& defaults);
bool isUpdateFrameworkWindow(const kit::Window& window);
void raiseUpdateWindows();
// A window of the update framework became key: in compact mode it floats above the launcher.
void raiseUpdateFrameworkWindow(SettingsManager& settings, kit::Window* window);

class UpdatePermissionManager {
 public:
  enum class Status { authorized, denied, notDetermined, unknown };

  // The platform's privacy interface; missing functions answer "not available".
  struct PrivacyInterface {
    std::function<std::optional<int>()> preflight;  // none: the function could not be found
    // Asks the platform and calls `done` later, on any thread; empty: the function could not be found.
    std::function<void(std::function<void(bool granted)> done)> request;
    std::function<bool()> openSettingsPane;  // false when the pane's address cannot be formed
  };

  static UpdatePermissionManager& shared();
  // `programPath` is where the program runs from; `log` the session log.
  UpdatePermissionManager(QString programPath, PrivacyInterface privacy, std::function<void(const QString&)> log);
  ~UpdatePermissionManager();
  UpdatePermissionManager(const UpdatePermissionManager&) = delete;
  UpdatePermissionManager& operator=(const UpdatePermissionManager&) = delete;

  Status status() const { return status_; }
  bool isRequesting() const { return isRequesting_; }
  // Called after every change of `status`.
  void observeStatus(std::function<void()> handler) { observers_.push_back(std::move(handler)); }

  void refresh();
  void requestIfNeeded();
  void requestPermission();
  void finishRequest(bool granted);
  void openPrivacyPane();
  Status currentAppManagementStatus() const;

  static QString description(Status status);

 private:
  QString programPath_;
  PrivacyInterface privacy_;
  std::function<void(const QString&)> log_;
  Status status_ = Status::unknown;
  bool isRequesting_ = false;
  quint64 becomeActiveObserver_ = 0;
  std::vector<std::function<void()>> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
