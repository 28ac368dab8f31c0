#pragma once
// Closes the launcher when the desktop's overview (Mission Control, App Exposé) comes on screen
// over it: while the main window shows, the on-screen window list is polled ten times a second
// for the overview's surface (a window of the Dock process at layer 18, or of the window-manager
// process at layer 19). A surface already up when polling starts never closes; one must be gone
// for three polls in a row before its return counts as a new opening. Without either process
// nothing polls. Polls run on the monitor's serial queue; the rest on the main thread.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DispatchQueue;
class WindowList;
}  // namespace kit

class MissionControlMonitor {
 public:
  static inline constexpr double kPollInterval = 0.1;
  static inline constexpr int kDockLayer = 18;
  static inline constexpr int kWindowManagerLayer = 19;
  static inline const QString dockBundleIdentifier = QStringLiteral("com.apple.dock");
  static inline const QString windowManagerBundleIdentifier = QStringLiteral("com.apple.WindowManager");

  struct Services {
    std::function<bool()> delegateExists;
    std::function<bool()> quitOnWindowClose;
    std::function<bool()> isGestureTracking;  // the presenter has a session and no landing
    std::function<void()> quitAfterMissionControl;
    std::function<void(bool launchpadExit)> closeWindowAndQuit;
    std::function<void(bool launchpadExit)> closeMainWindow;
    std::function<void(const QString&)> log;
  };

  struct Session {
    std::optional<qint64> dockPID;
    std::optional<qint64> windowManagerPID;
    bool hasBaseline = false;
    bool surfaceVisible = false;
    int missedChecks = 0;
  };

  static MissionControlMonitor& shared();
  // Over `list` (null: the kit's list in force).
  explicit MissionControlMonitor(kit::WindowList* list = nullptr);
  ~MissionControlMonitor();
  MissionControlMonitor(const MissionControlMonitor&) = delete;
  MissionControlMonitor& operator=(const MissionControlMonitor&) = delete;

  Services& services() { return services_; }
  void startObservingMainWindow();
  void start();
  void stop();
  bool isPolling() const { return timer_.has_value(); }

 private:
  void recheck();
  void poll(const std::shared_ptr<Session>& session);
  void close(const std::shared_ptr<Session>& session);
  kit::WindowList& list() const;

  kit::WindowList* list_;
  Services services_;
  std::unique_ptr<kit::DispatchQueue> queue_;
  std::optional<quint64> timer_;
  std::shared_ptr<Session> session_;
  std::optional<quint64> windowCloseObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
