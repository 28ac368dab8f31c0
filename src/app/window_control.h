#pragma once
// The launcher window's control at the level of the whole program: hiding it with its fade (the
// window object stays for the next show), closing and quitting, the deferred clean-up after a
// hide; the launch hold that keeps a freshly launched application from hiding the launcher, and
// bringing that application to the front once the launcher has hidden; where the program shows
// itself (Dock icon, menu-bar item, both or neither), open at login, and hiding when another
// program becomes frontmost. The state it works on lives in the settings object; what it asks of
// the presenter, the full-screen chrome and the Dock goes through its `WindowHidingServices`.
// Main thread only, except where an operation says "any thread".

#include "app/window_hiding_services.h"
#include "kit/window_server.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Window;
}  // namespace kit
class SettingsManager;
class WindowFadeState;

class WindowControl {
 public:
  struct Dependencies {
    std::function<void(const QString&)> log;  // the session log
    // The XDG autostart folder; empty: ~/.config/autostart under the kit's home.
    QString autostartFolder;
    // The command line the login item starts; empty: this executable.
    QString executablePath;
    // The tray item: whether it is wanted, and the assignment of that (none: no tray item).
    std::function<bool()> isMenuBarItemVisible{};
    std::function<void(bool)> setMenuBarItemVisible{};
  };

  static WindowControl& shared();
  WindowControl(SettingsManager& settings, WindowFadeState& fade, WindowHidingServices& services,
                Dependencies dependencies);
  ~WindowControl();
  WindowControl(const WindowControl&) = delete;
  WindowControl& operator=(const WindowControl&) = delete;

  SettingsManager& settings() { return settings_; }

  // --- Hiding, closing and quitting -------------------------------------------------------------
  void closeAfterAppLaunch();
  void closeMainWindow(bool launchpadExit);
  void hideWindow(kit::Window& window);
  void closeWindowAndQuit(bool launchpadExit);
  void quitAfterMissionControl();
  void closeWindowForShortcut();  // any thread
  void requestWindowFadeOut();
  // The common end of every hide (the gesture presenter calls it too).
  void finishWindowHide(kit::Window& window);
  void scheduleHiddenWindowCleanup(int generation, kit::Window& window);

  // --- Launch hold and the launched application ----------------------------------------------------
  void extendLaunchAnimationHold(double seconds);
  void registerLaunchedApp(std::optional<LaunchedApplication> app, std::optional<QString> name);  // any thread
  void activatePendingLaunchedApp();  // any thread
  bool isLaunchHoldActive() const;
  bool hasLaunchHoldClickMonitor() const;

  // --- Visibility, login item, focus loss ----------------------------------------------------------
  void applyAppVisibility();
  bool isMenuBarItemVisible() const;
  // Writes or removes the autostart entry to match `openAtLogin`.
  void applyOpenAtLogin();
  QString autostartEntryPath() const;
  // The close-on-focus-lost rule; `app` is the program that became frontmost, if known.
  void hideOnOtherAppActivation(const std::optional<kit::RunningApplication>& app);

 private:
  void fadeOutWindow(const std::shared_ptr<kit::Window>& window);
  void fadeWindowOutAndQuit(const std::shared_ptr<kit::Window>& window);
  void resetLauncherStateAfterHide(int generation, const std::weak_ptr<kit::Window>& window);
  void installLaunchHoldClickMonitor();
  void scheduleLaunchHoldCheck();
  void checkLaunchAnimationHold();
  void endLaunchHoldByClick();
  void removeLaunchHoldClickMonitor();
  void setPendingLaunchActivation(std::optional<LaunchedApplication> app, std::optional<QString> name);
  void bringLaunchedAppToFront();
  void terminate();
  void log(const QString& line) const;

  SettingsManager& settings_;
  WindowFadeState& fade_;
  WindowHidingServices& services_;
  Dependencies deps_;
  std::optional<LaunchedApplication> pendingLaunch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Animates the window's alpha to `target` over `duration` seconds on the main queue's clock
// with an ease-out curve; `completion` runs when it has arrived (at once for a zero duration).
void animateWindowAlpha(const std::shared_ptr<kit::Window>& window, double target, double duration,
                        std::function<void()> completion);

// Whether an autostart entry's text leaves it enabled (neither "Hidden=true" nor
// "X-GNOME-Autostart-enabled=false", in any case).
bool autostartEntryEnabled(const QByteArray& entry);
// Whether the autostart entry at `path` exists and is enabled; none when it cannot be read. Reads
// the file: any thread but the main one.
std::optional<bool> readAutostartEntry(const QString& path);
