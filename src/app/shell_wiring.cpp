#include "app/shell_wiring.h"

#include "app/app_relaunch.h"
#include "app/dock_wiring.h"
#include "app/folder_tile_icon.h"
#include "app/program_shell_services.h"
#include "app/settings_window_host.h"
#include "app/shell_settings_system.h"
#include "app/status_wiring.h"
#include "app/subsystem_wiring.h"
#include "app/window_control.h"
#include "backup/layout_backup_manager.h"
#include "catalogue/app_manager.h"
#include "catalogue/empty_icon_appearance.h"
#include "diagnostics/log_manager.h"
#include "dock/launchpad_dock_controller.h"
#include "grid/icon_cache.h"
#include "grid/main_grid_tile_services.h"
#include "kit/backend.h"
#include "kit/qt_backend.h"
#include "layout/app_grid_page_store.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFile>

void connectSettingsToShell(SettingsManager& settings) {
  QObject::connect(&settings, &SettingsManager::appVisibilityApplyRequested, &settings,
                   [] { WindowControl::shared().applyAppVisibility(); }, Qt::DirectConnection);
  QObject::connect(&settings, &SettingsManager::openAtLoginApplyRequested, &settings,
                   [] { WindowControl::shared().applyOpenAtLogin(); }, Qt::DirectConnection);
  QObject::connect(
      &settings, &SettingsManager::appsRefreshRequested, &settings,
      [](bool skipDiskReload, bool forceDiskReload) {
        AppManager& catalogue = AppManager::shared();
        if (skipDiskReload && !forceDiskReload) catalogue.repaginateOnMain();
        // The shared catalogue starts its first load when it is created; a second one would only
        // scan the same disk again.
        else if (catalogue.hasCompletedInitialAppLoad() || forceDiskReload) catalogue.loadApps();
      },
      Qt::DirectConnection);
}

void connectSettingsToCatalogue(SettingsManager& settings, AppManager& catalogue) {
  QObject::connect(&settings, &SettingsManager::folderTilesRefreshRequested, &catalogue,
                   [&catalogue] { catalogue.refreshFolderTiles(); }, Qt::DirectConnection);
  QObject::connect(&settings, &SettingsManager::emptyIconsVisibilityChanged, &catalogue,
                   [](bool visible) { EmptyIconAppearance::shared().setIsVisible(visible); }, Qt::DirectConnection);
}

std::unique_ptr<kit::InstanceLock> acquireInstanceLock(const QString& runtimeFolder) {
  QDir().mkpath(runtimeFolder);
  return kit::InstanceLock::tryAcquire(runtimeFolder + QStringLiteral("/tilefold.lock"));
}

ComposedProgram installCompositionRoot(kit::InstanceLock& instanceLock, AppLaunchHost& launchHost) {
  installEnglishStrings();
  // The settings object is made first and asks the running system while it is built; the system
  // lives as long as the program.
  static ShellSettingsSystem* system =
      new ShellSettingsSystem(kit::paths().home + QStringLiteral("/.config/autostart/tilefold.desktop"));
  SettingsManager::provideSharedSystem(*system);
  connectSettingsToShell(SettingsManager::shared());
  AppManager::provideSharedLaunchHost(launchHost);
  // Icons and folder backgrounds for every record the catalogue reads or builds, from its first
  // scan on.
  RecordImageSources images = iconCacheImageSources();
  images.folderBackground = [] { return cachedFolderIconBackground(); };
  AppManager::provideSharedImageSources(std::move(images));
  // Creating the catalogue starts the first scan of the installed applications. Its page
  // layout store follows it before that scan can finish on the main queue.
  LogManager::shared().setCatalogueSource(&AppManager::shared());
  connectSettingsToCatalogue(SettingsManager::shared(), AppManager::shared());
  AppGridPageStore::shared();
  // The relaunch restores the Dock and gives up the instance lock before the next instance starts.
  AppRelaunch::Steps steps = AppRelaunch::machineSteps([](const QString& line) { LogManager::shared().log(line); });
  steps.shutdownLaunchpadDock = [] { launchpadDockController().shutdown(); };
  steps.releaseInstanceLock = [&instanceLock] { instanceLock.unlock(); };
  static AppRelaunch* relaunch = nullptr;
  relaunch = new AppRelaunch(std::move(steps));
  // What the tiles reach of the subsystems: one record, filled by the wirings below and handed
  // to every tile by the grid, the folder view and the bars that make them.
  auto tiles = std::make_shared<MainGridTileServices>();
  // The settings window's views, made by the wiring below for the shell's settings windows.
  auto settingsWindow = std::make_shared<SettingsWindowContent>();
  MainGridViewFactory makeMainGridView = installSubsystemWiring(*system, *relaunch, tiles, *settingsWindow);
  const bool watchMachine = dynamic_cast<kit::QtBackend*>(&kit::backend()) != nullptr;
  installStatusWiring(watchMachine, *tiles);
  // Made last: the main grid's maker comes from the wiring above.
  static ProgramShellServices* services = nullptr;
  services = new ProgramShellServices(*system, LayoutBackupManager::shared(), std::move(makeMainGridView), watchMachine);
  return {*services, *relaunch, tiles, settingsWindow};
}
