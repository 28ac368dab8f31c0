#pragma once
// The Dock integration in the running program: the program's launcher entry on the session bus,
// the badge reader and the tiles' notification badges, the Dock menu and the tray item.

class AppNotificationManager;
class DockClickMonitor;
class DockMenuBuilder;
class HotCornersMenuBar;
class LaunchpadDockController;
struct FolderViewServices;
struct MainGridTileServices;
namespace kit {
class LauncherEntry;
}

void installDockWiring(MainGridTileServices& tiles);
// A closing folder gives the Dock back its own state.
void fillFolderDockServices(FolderViewServices& folder);

// The shared objects, created by `installDockWiring` (or on first use).
kit::LauncherEntry& programLauncherEntry();
AppNotificationManager& appNotificationManager();
DockMenuBuilder& dockMenuBuilder();
LaunchpadDockController& launchpadDockController();
DockClickMonitor& dockClickMonitor();
// A folder of the main grid starts to open: the Launchpad-style zoom makes the Dock wait for it.
void dockFolderWillOpen(bool launchpadStyle);
// The tray item, created on first use (its creation reads "showHotCornersMenuBar").
HotCornersMenuBar& hotCornersMenuBar();
