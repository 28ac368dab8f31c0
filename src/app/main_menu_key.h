#pragma once
// F10, the desktop's key for a window's menu bar, opens the main menu as a menu at the top left
// of the launcher window, where no global menu bar of the desktop shows it: About, the icon
// choice, Help and the rest stay in reach on desktops without one (and often without a tray).
// A recorded open shortcut of F10 keeps the key. Main thread only.

#include "kit/event_monitor.h"

#include <memory>
#include <optional>

namespace kit {
class Menu;
}

class SettingsManager;

class MainMenuKey {
 public:
  // Watches the program's key presses from now until destroyed.
  MainMenuKey(std::shared_ptr<kit::Menu> menu, SettingsManager& settings);
  ~MainMenuKey();
  MainMenuKey(const MainMenuKey&) = delete;
  MainMenuKey& operator=(const MainMenuKey&) = delete;

  // Whether `event` opens the menu: F10 alone, pressed in the shown launcher window, on a desktop
  // without a global menu bar, and not the recorded open shortcut.
  bool opensMenu(const kit::Event& event) const;
  // Whether the user recorded F10 alone as the open shortcut.
  bool f10IsOpenShortcut() const;

 private:
  void openMenu();

  std::shared_ptr<kit::Menu> menu_;
  SettingsManager& settings_;
  std::optional<kit::MonitorToken> monitor_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
