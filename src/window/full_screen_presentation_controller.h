#pragma once
// The desktop's chrome around the full-screen launcher: while the full-screen launcher window
// shows and "hideMenuBarInFullScreen" is on, the window asks the window manager for its
// full-screen state, which stacks it above the desktop's panels and docks. No program may change
// another program's panel, so the menu bar's alpha and its reveal animation are not available
// here and the chrome is always applied by that state (the presentation options "auto-hide menu
// bar and Dock"). Also hides the program's own main-menu items while another application is
// launched from the grid, and clears the transparent-menu-bar marker a previous run left. One
// long-lived object; main thread only (refresh and the blanking hop there).

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class MenuItem;
class UserDefaults;
class Window;
}  // namespace kit
class SettingsManager;

// Hides the program's own top-level main-menu items and shows them again.
class LaunchMenuBarBlanker {
 public:
  LaunchMenuBarBlanker() = default;
  ~LaunchMenuBarBlanker();
  LaunchMenuBarBlanker(const LaunchMenuBarBlanker&) = delete;
  LaunchMenuBarBlanker& operator=(const LaunchMenuBarBlanker&) = delete;

  void blank();
  void restore();
  bool isBlanked() const { return isBlanked_; }
  int generation() const { return generation_; }

 private:
  void hideVisibleItems();
  std::vector<std::weak_ptr<kit::MenuItem>> hiddenItems_;
  std::optional<quint64> addItemObserver_;
  bool isBlanked_ = false;
  int generation_ = 0;
};

class FullScreenPresentationController {
 public:
  enum class Mode { presentationOptions, menuBarAlpha };
  // Presentation options, as the platform numbers them.
  static inline constexpr int kNoOptions = 0;
  static inline constexpr int kAutoHideDockAndMenuBar = 5;
  static inline const QString crashMarkerKey = QStringLiteral("fullScreenMenuBarAlphaHidden");

  struct Services {
    std::function<bool()> showsDockIcon;
    std::function<void()> applyAppVisibility;
    std::function<bool()> isDeferringFullscreenPresentationHandoff;  // the gesture presenter
    std::function<void()> holdDockAfterActivation;                   // the Dock controller
    std::function<void(const QString&)> log;                         // null: the system log
  };

  static FullScreenPresentationController& shared();
  FullScreenPresentationController(SettingsManager& settings, kit::UserDefaults& defaults);
  ~FullScreenPresentationController();
  FullScreenPresentationController(const FullScreenPresentationController&) = delete;
  FullScreenPresentationController& operator=(const FullScreenPresentationController&) = delete;

  Services& services() { return services_; }

  void start();
  void refresh();
  void scheduleRefresh();
  // Neither menu-bar alpha function exists here.
  bool usesMenuBarAlpha() const { return false; }
  double terminationDelay();
  void shutdown();
  void blankMenuBarForLaunch();
  void restoreLaunchMenuBar();
  void reapplyPresentationOptions();

  bool isActive() const { return isActive_; }
  // The program is ending: the menu bar is being handed back for good.
  bool isTerminationPending() const { return isTerminationPending_; }
  std::optional<Mode> mode() const { return mode_; }
  bool isActiveWithPresentationOptions() const { return isActive_ && mode_ == Mode::presentationOptions; }
  int presentationOptions() const { return presentationOptions_; }
  const LaunchMenuBarBlanker& blanker() const { return blanker_; }

 private:
  void recoverMenuBarAlpha();
  void setPresentationOptions(int options);
  void log(const QString& line) const;

  SettingsManager& settings_;
  kit::UserDefaults& defaults_;
  Services services_;
  LaunchMenuBarBlanker blanker_;
  bool isActive_ = false;
  std::optional<Mode> mode_;
  bool isTerminationPending_ = false;
  bool isShuttingDown_ = false;
  bool hasCheckedCrashRecovery_ = false;
  bool isStarted_ = false;
  bool isRefreshScheduled_ = false;
  int presentationOptions_ = kNoOptions;
  std::weak_ptr<kit::Window> fullScreenWindow_;
  std::vector<quint64> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
