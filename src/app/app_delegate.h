#pragma once
// The application delegate: the shell's spine. It drives start-up in a fixed order, answers the
// platform's reopen and termination questions, and owns the showing of the one main window:
// the toggle, the window-creation guard (a barrier test-and-set on its own queue), closing
// surplus windows, focusing a visible one, reusing a hidden one or building a new one, the
// visibility hooks after every change, and the bookkeeping after a hide. Main thread only,
// except the barrier blocks on the window-creation queue.

#include "kit/application.h"
#include "kit/dispatch_queue.h"
#include "kit/screens.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DistributedNotificationCenter;
class Window;
}  // namespace kit
class AppManager;
class DockTileShortcutController;
class FullScreenPresentationController;
class LaunchPresentationGate;
class SettingsManager;
class ShellMenusAndWindows;
class ShellServices;
class UsageAnalyticsBridge;
class WindowControl;
class WindowFadeState;

// A second start of the program asks the running one to reopen, as a Dock icon click does.
inline const QString kReopenNotification = QStringLiteral("com.marvek.ostrel.app.reopen");

class AppDelegate : public kit::ApplicationDelegate {
 public:
  enum class WindowRefreshPolicy { fullReload, cachedOnly };

  struct Dependencies {
    SettingsManager& settings;
    WindowControl& control;
    WindowFadeState& fade;
    LaunchPresentationGate& gate;
    UsageAnalyticsBridge& analytics;                        // the usage-analytics reporter's switch
    ShellServices& services;                                // the later subsystems it starts and asks
    ShellMenusAndWindows& menus;                            // the menus, settings and onboarding windows
    AppManager* catalogue = nullptr;                        // none: no catalogue to refresh
    std::function<void(const QString&)> log;                // the session log
    kit::DistributedNotificationCenter* distributed = nullptr;  // the companion tile's toggle
    DockTileShortcutController* dockTile = nullptr;             // the companion tile's icon
    // Hides the menu bar over the full-screen window; none: nothing hides it.
    const FullScreenPresentationController* presentation = nullptr;
  };

  // The one delegate, or null before it exists.
  static AppDelegate* shared();
  explicit AppDelegate(Dependencies dependencies);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // --- Launch and termination -----------------------------------------------------------------
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  // The Dock icon (here: a second start of the program) while running; never opens a window itself.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  void handleDockTileToggle();
  kit::TerminateReply applicationShouldTerminate() override;
  void applicationWillTerminate() override;

  // --- Showing ---------------------------------------------------------------------------------
  void toggleMainWindow(const QString& source);
  void showMainWindow();
  void openNewWindow();
  void mainWindowDidHide();
  void updateVisibilityHooks();
  void checkShownWindowFrame();
  void createOrReuseMainWindow();

  bool hasVisibleWindow() const { return hasVisibleWindow_; }
  void setHasVisibleWindow(bool visible) { hasVisibleWindow_ = visible; }
  // The delayed refocus of a reused window the gesture presenter has shown, `delay` seconds on.
  void prepareReusedWindow(kit::Window& window, double delay);
  // Level, behaviour, shadow and frame of a main window about to be shown.
  void configureMainWindowForPresentation(kit::Window& window);
  WindowRefreshPolicy windowRefreshPolicy() const { return windowRefreshPolicy_; }
  // Reads the creation flag inside a barrier block, as every access does.
  bool isCreatingWindow();

  // The opening screen: the preference's screen, else the main display; none without screens.
  std::optional<kit::ScreenInfo> openingScreen() const;
  // The compact frame for a window of the given size on the opening screen.
  QRectF compactFrame(const kit::ScreenInfo& screen, QSizeF current) const;

 private:
  bool beginWindowCreation();
  void retryWindowCreation(int attempt);
  void resetWindowCreationFlag();
  void presentReusedMainWindow(const std::shared_ptr<kit::Window>& window);
  void createMainWindow();
  void applyFrameIfDifferent(kit::Window& window, const QRectF& frame);
  void scheduleRefocus(const std::shared_ptr<kit::Window>& window, bool refocusesSearch, double delay,
                       bool onlyIfVisible);
  void refocus(kit::Window& window, bool refocusesSearch);
  void requestSearchFieldRefocus();
  void refreshCatalogue();
  void handleWindowShown();
  void handleWorkspaceActivation(const QVariantMap& userInfo);
  void handleLaunchHoldEndedByClick();
  void log(const QString& line) const;
  template <typename F>
  void later(double seconds, F work);

  Dependencies deps_;
  bool isCreatingWindow_ = false;
  kit::DispatchQueue windowCreationQueue_;
  bool hasVisibleWindow_ = false;
  WindowRefreshPolicy windowRefreshPolicy_ = WindowRefreshPolicy::fullReload;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
