#pragma once
// How the launcher's main window is set up once its content is in it: the full-screen
// presentation (borderless, normal level, covering the screen, its frame held on the screen's
// rectangle when something else moves or shrinks it, the grid's top inset following the menu
// bar) and the compact presentation (a floating window of its own size, standard titled or the
// borderless launcher style with round corners, its frame saved when the user moves or resizes
// it). Both route close requests and key changes through one window delegate. Main thread only.

#include "kit/screens.h"
#include "kit/window.h"

#include <QColor>
#include <QRectF>
#include <functional>
#include <optional>

class AppManager;
class FullScreenPresentationController;
class SettingsManager;

inline const QString kMainWindowIdentifier = QStringLiteral("TilefoldMainWindow");
inline const QString kMainWindowTitle = QStringLiteral("Tilefold");
inline constexpr double kLauncherStyleCornerRadius = 30;

// The frame the full-screen window must have on a screen: the whole screen, except when the
// menu bar takes no height and a Dock sits at a side, where the Dock's strip stays free.
QRectF fullScreenWindowFrame(const kit::ScreenInfo& screen);

// The screen for the window's configuration: the preference's screen, else the window's own,
// else the main display.
std::optional<kit::ScreenInfo> preferenceFirstScreen(const SettingsManager& settings, const kit::Window& window);
// The window's own screen first, for frame corrections and the top inset.
std::optional<kit::ScreenInfo> windowFirstScreen(const SettingsManager& settings, const kit::Window& window);

// The launcher style: compact mode with the launcher-style setting on.
bool usesLauncherStyle(const SettingsManager& settings);
// Almost clear in the launcher style (so the round window still takes clicks), clear otherwise.
QColor compactWindowBackgroundColor(const SettingsManager& settings);

// The window delegate of the main window: its close button never closes it, but hides it (or
// quits, in compact mode with quit-on-close); becoming key closes an open settings window.
class MainWindowDelegate : public kit::WindowDelegate {
 public:
  struct Actions {
    std::function<void(kit::Window&)> hideWindow;            // SettingsManager.hideWindow
    std::function<void(bool launchpadExit)> closeWindowAndQuit;
    std::function<void()> closeSettingsWindow;               // closes a closable settings window
  };
  // `catalogue` is the program's catalogue, which says whether the compact window shows a grid
  // (none: it always does). `presentation` hides the menu bar over the full-screen window; while
  // it does, or while the program ends, the screen's top strip says nothing about a menu bar, so
  // the grid's top inset is left alone (none: no such controller runs).
  MainWindowDelegate(SettingsManager& settings, Actions actions, const AppManager* catalogue = nullptr,
                     const FullScreenPresentationController* presentation = nullptr);
  const AppManager* catalogue() const { return catalogue_; }
  ~MainWindowDelegate() override;

  bool windowShouldClose(kit::Window& window) override;
  void windowWillClose(kit::Window& window) override;
  void windowDidBecomeKey(kit::Window& window) override;
  void windowDidMove(kit::Window& window) override;
  void windowDidResize(kit::Window& window) override;
  void windowDidChangeScreen(kit::Window& window) override;

  // Puts the full-screen frame back after something else changed it; retried 0.06 s apart,
  // given up after more than 20 failures in a row.
  void enforceFullScreenFrame(kit::Window& window);
  int consecutiveFrameCorrectionFailures() const { return failures_; }

  // Keeps a just configured full-screen window on its screen: the grid's top inset follows the
  // screen now, the frame is checked once more on the next turn (after whatever the desktop did
  // to the new window), and both again whenever the screens change (a resolution change, a
  // screen added or removed, a panel moved).
  void followScreens(kit::Window& window);

  // Follows the launcher-style setting for `window` from now on (once per delegate): the style is
  // applied again, and a window at its smallest height shrinks to the launcher's row.
  void observeLauncherStyle(kit::Window& window);
  void handleLauncherStyleChange(kit::Window& window);

 private:
  void compactFrameChanged(kit::Window& window, const char* what);
  void updateTopContentInset(kit::Window& window);

  SettingsManager& settings_;
  Actions actions_;
  const AppManager* catalogue_;
  const FullScreenPresentationController* presentation_;
  bool isEnforcingFullScreenFrame_ = false;
  int failures_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<quint64> styleObserver_;
  std::optional<quint64> screensObserver_;
  std::weak_ptr<kit::Window> screensWindow_;  // the full-screen window configured last
};

// Configures `window` for the full-screen presentation and installs `delegate` on it.
void configureFullScreenWindow(kit::Window& window, SettingsManager& settings, MainWindowDelegate& delegate);
// Configures `window` for the compact presentation and installs `delegate` on it, with the frame
// for the delegate's catalogue; `keepTransparentUntilShown` keeps it transparent until the launch
// presentation gate lets it appear.
void configureCompactWindow(kit::Window& window, SettingsManager& settings, MainWindowDelegate& delegate,
                            bool keepTransparentUntilShown);
// The launcher style or the standard titled style, as the settings say now.
void applyCompactWindowStyle(kit::Window& window, const SettingsManager& settings);
