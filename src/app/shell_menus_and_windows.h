#pragma once
// What the application delegate asks of the shell's menus and secondary windows: the pruning of
// the main menu, the update framework's window, the onboarding and the settings window. The
// shell's commands implement it (`ShellCommands`); a test passes a fake. Main thread only.

namespace kit {
class Window;
}

class ShellMenusAndWindows {
 public:
  virtual ~ShellMenusAndWindows() = default;

  virtual void installMenuPruneObservers() = 0;
  virtual void pruneMenus() = 0;
  // A window became key: the update framework's window comes above the launcher.
  virtual void raiseUpdateFrameworkWindow(kit::Window* window) = 0;
  // A main window is ready to show: onboarding and the update framework may present theirs.
  virtual void handleWindowReadyToShow() = 0;
  virtual void checkInitialOnboarding() = 0;
  virtual void openSettingsWindow() = 0;
  // The main window became key: a settings window that may close does.
  virtual void closeSettingsWindow() = 0;
};
