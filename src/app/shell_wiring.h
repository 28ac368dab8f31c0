#pragma once
// Connects the shell to the settings object (visibility, open at login, the login-item
// state, the mouse-up monitor, the catalogue refresh), answers the question whether another
// instance of the program already runs for this user, and builds the composition root of the
// instance that runs. Main thread only.

#include "kit/instance_lock.h"

#include <QString>
#include <memory>

class AppLaunchHost;
class AppManager;
class AppRelaunch;
struct MainGridTileServices;
struct SettingsWindowContent;
class SettingsManager;
class ShellServices;

// Connects what the settings object asks of the shell (visibility, open at login, the catalogue
// refresh) to the shared window control and catalogue.
void connectSettingsToShell(SettingsManager& settings);
// Connects what the settings object asks of the catalogue (folder tiles, empty icons) to `catalogue`.
void connectSettingsToCatalogue(SettingsManager& settings, AppManager& catalogue);

// Holds the per-user instance lock while the program runs; null when another instance holds it.
std::unique_ptr<kit::InstanceLock> acquireInstanceLock(const QString& runtimeFolder);

// Builds the program's shared objects and connects them, in start-up order, for the instance
// that holds `instanceLock`; a relaunch that has to start the next instance itself lets go of
// the lock first. The shared catalogue's launches go through `launchHost`, which lives as long as
// the program. What it returns lives as long as the program.
struct ComposedProgram {
  ShellServices& services;  // what the application delegate starts and asks of the subsystems
  AppRelaunch& relaunch;    // the program's relaunch, for the shell's commands
  // What the tiles reach of the subsystems, as the wirings filled it.
  std::shared_ptr<const MainGridTileServices> tiles;
  // What the settings windows show, as the wirings filled it.
  std::shared_ptr<const SettingsWindowContent> settingsWindow;
};
ComposedProgram installCompositionRoot(kit::InstanceLock& instanceLock, AppLaunchHost& launchHost);

