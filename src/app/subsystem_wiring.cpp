#include "app/subsystem_wiring.h"

#include "app/folder_tile_icon.h"
#include "app/launched_app_activation.h"
#include "app/shell_commands.h"
#include "app/shell_services.h"
#include "app/window_control.h"
#include "backup/layout_backup_manager.h"
#include "backup/layout_recovery_window.h"
#include "catalogue/app_launching.h"
#include "catalogue/app_manager.h"
#include "catalogue/launch_stats.h"
#include "folders/folder_geometry.h"
#include "diagnostics/log_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/icon_cache.h"
#include "grid/launch_icon_flight.h"
#include "grid/main_grid_tile_menu_bridge.h"
#include "grid/paged_grid_view.h"
#include "grid/quick_look_panel.h"
#include "kit/appearance.h"
#include "kit/backend.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settings/settings_seams.h"

namespace {

// The desktop's appearance reaches the settings object as the platform's appearance key.
void publishDesktopAppearance(bool dark) {
  kit::standardUserDefaults().registerDefaults(
      {{QStringLiteral("AppleInterfaceStyle"), dark ? QStringLiteral("Dark") : QStringLiteral("Light")}});
}

}  // namespace

void installSubsystemWiring() {
  settingsSeams().observeApplicationAppearance = [](std::function<void()> onChange) {
    publishDesktopAppearance(kit::desktopPrefersDark());
    onChange();
    return kit::observeDesktopAppearance([onChange](bool dark) {
      publishDesktopAppearance(dark);
      onChange();
    });
  };

  // Icons and folder backgrounds for every tile read or built from here on.
  installIconCacheAsImageSource();
  recordImageSources().folderBackground = [] { return cachedFolderIconBackground(); };

  AppManager& catalogue = AppManager::shared();
  catalogue.hooks().makeFolderIcon = [](const QList<AppInfo>& apps, const QSet<QString>& hidden) {
    return makeFolderIcon(apps, hidden);
  };
  catalogue.hooks().deleteFolder = [&catalogue](const Folder& folder) { catalogue.deleteFolder(folder); };
  catalogue.hooks().prerenderFolderIcons = [&catalogue] { catalogue.prerenderFolderIcons(std::nullopt); };
  catalogue.operationHooks.prefetchFolderIcons = [](const QList<std::pair<QString, QImage>>& items) {
    const SettingsManager& settings = SettingsManager::shared();
    const FolderGeometrySettings geometry{settings.compactMode(), settings.launchpadStyleFolderSize(),
                                          settings.applyScalingToFolders(), settings.gridScalePercent(),
                                          settings.folderIconSizePercent()};
    const auto screen = kit::backend().screens().mainScreen();
    const auto pixels = folderPrerenderPixelSize(geometry, screen ? std::optional(screen->frame.width()) : std::nullopt,
                                                 screen ? std::optional(screen->backingScale) : std::nullopt);
    if (pixels) IconCache::sizedIcons().prefetchSizedIcons(items, *pixels);
  };
  catalogue.operationHooks.pruneIconCaches = [](const QString& path) { IconCache::pruneSharedCaches(path); };
  catalogue.operationHooks.setFoldersSortOptionCustom = [] {
    SettingsManager::shared().setFoldersListSortOption(FoldersListSortOption::custom);
  };

  // Undo records from now on; the catalogue's hooks lead to it.
  GridUndoHistory::shared();

  AppLaunchServices& launch = appLaunchServices();
  launch.recordLaunch = [](const QUrl& url) { AppLaunchStats::shared().recordLaunch(url); };
  launch.retryQuickQuitLaunches = [] { return SettingsManager::shared().retryQuickQuitLaunches(); };
  launch.usesRealLiquidGlass = [] { return SettingsManager::shared().usesRealLiquidGlass(); };
  launch.beginExternalAppLaunch = [] { SettingsManager::shared().beginExternalAppLaunch(); };
  // The launched program comes forward by what its launch reported: its process and bundle.
  launch.registerLaunchedApp = [](const std::optional<kit::WorkspaceApplication>& app, const QString& name) {
    std::optional<LaunchedApplication> launched;
    if (app) {
      launched = LaunchedApplication{app->processIdentifier, app->bundleURL ? app->bundleURL->toLocalFile() : QString(),
                                     name, true};
    }
    WindowControl::shared().registerLaunchedApp(launched, name);
  };
  installLaunchedAppActivation();

  // The main grid's tiles: the shell's launch hold and closing, their menus, the launch flight
  // and the windows of the file actions.
  MainGridTileSeams& tiles = mainGridTileSeams();
  tiles.extendLaunchAnimationHold = [](double seconds) { WindowControl::shared().extendLaunchAnimationHold(seconds); };
  tiles.closeAfterAppLaunch = [] { WindowControl::shared().closeAfterAppLaunch(); };
  tiles.applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
  tiles.closeMainWindow = [](bool launchpadExit) { WindowControl::shared().closeMainWindow(launchpadExit); };
  installMainGridTileMenus();
  installAppFileActionWindows();

  LogManager::shared().setBackupSource(&LayoutBackupManager::shared());
  ShellServices& shell = shellServices();
  shell.makeMainGridView = [] {
    return std::make_shared<PagedGridView>(SettingsManager::shared(), AppManager::shared());
  };
  shell.performAutomaticBackupIfNeeded = [] { LayoutBackupManager::shared().performAutomaticBackupIfNeeded(); };
  shell.startLaunchStats = [] { AppLaunchStats::shared().start(); };
  shell.isLaunchFlightPlaying = [] { return AppLaunchIconFlight::isFlying(); };
  shell.tearDownLaunchFlight = [] { AppLaunchIconFlight::tearDown(); };
  // The File menu's "Import Layout…" opens one more recovery window each time.
  ShellCommands::hooks().showRecoveryWindow = [] { showLayoutRecoveryWindow(); };
}
