#pragma once
// The shell's commands and secondary windows, which the application delegate drives: the
// main menu (with F10 to open it where the desktop has no global menu bar) and its pruning, the
// settings window of both owners with the folder sheets, the onboarding presentation, updates
// and the App Management permission, self-relaunch and its grace, sending technical data, and
// the catalogue reloads the tile menus ask for. The composition root makes one before the
// delegate, hands it to the delegate as its menus and windows, and keeps it for the run. Main
// thread only.

#include "app/main_menu.h"
#include "app/shell_menus_and_windows.h"

#include <functional>
#include <memory>
#include <vector>

class AppManager;
class AppRelaunch;
class LayoutMenuFlows;
class MainMenuKey;
class MenuPruning;
class OnboardingPresentation;
class SettingsManager;
class SettingsWindowHost;
struct SettingsWindowContent;
class TechnicalDataSending;
class UpdatePermissionManager;

class ShellCommands final : public ShellMenusAndWindows {
 public:
  // `relaunch`: the program's, which the menus and the onboarding restart it through.
  // The settings windows show `settingsWindow` (ComposedProgram::settingsWindow).
  ShellCommands(SettingsManager& settings, AppManager* catalogue, AppRelaunch& relaunch,
                std::shared_ptr<const SettingsWindowContent> settingsWindow);
  ~ShellCommands() override;
  ShellCommands(const ShellCommands&) = delete;
  ShellCommands& operator=(const ShellCommands&) = delete;

  MainMenu& mainMenu() { return *menu_; }
  MenuPruning& pruning() { return *pruning_; }
  SettingsWindowHost& delegateSettings() { return *delegateSettings_; }
  SettingsWindowHost& sceneSettings() { return *sceneSettings_; }
  OnboardingPresentation& onboarding() { return *onboarding_; }
  TechnicalDataSending& technicalData() { return *technicalData_; }

  void installMenuPruneObservers() override;
  void pruneMenus() override;
  void raiseUpdateFrameworkWindow(kit::Window* window) override;
  void handleWindowReadyToShow() override;
  void checkInitialOnboarding() override;
  void openSettingsWindow() override;
  void closeSettingsWindow() override;

 private:
  void connectUpdatePermission();
  void observeOnboardingImportRequests();
  void observeReloadRequests(AppManager* catalogue);

  SettingsManager& settings_;
  std::unique_ptr<MenuPruning> pruning_;
  std::unique_ptr<SettingsWindowHost> delegateSettings_;
  std::unique_ptr<SettingsWindowHost> sceneSettings_;
  std::unique_ptr<OnboardingPresentation> onboarding_;
  std::unique_ptr<TechnicalDataSending> technicalData_;
  std::unique_ptr<LayoutMenuFlows> layoutFlows_;
  std::unique_ptr<MainMenu> menu_;
  std::unique_ptr<MainMenuKey> menuKey_;  // F10 where no global menu bar shows the menu
  std::vector<quint64> observers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
