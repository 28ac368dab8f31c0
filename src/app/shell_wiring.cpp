#include "app/shell_wiring.h"

#include "app/app_relaunch.h"
#include "app/option_sections_wiring.h"
#include "app/status_wiring.h"
#include "app/subsystem_wiring.h"
#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/qt_backend.h"
#include "layout/app_grid_page_store.h"
#include "settings/english_strings.h"
#include "settings/settings_manager.h"
#include "settings/settings_seams.h"

#include <QDir>
#include <QFile>

void installShellSeams() {
  auto& seams = settingsSeams();
  seams.applyAppVisibility = [] { WindowControl::shared().applyAppVisibility(); };
  seams.applyOpenAtLogin = [] { WindowControl::shared().applyOpenAtLogin(); };
  const QString autostartPath = kit::paths().home + QStringLiteral("/.config/autostart/tilefold.desktop");
  seams.readLoginItemStatus = [autostartPath] { return readAutostartEntry(autostartPath); };
  seams.installLeftMouseUpMonitor = [](std::function<void()> onLeftMouseUp) -> std::optional<quint64> {
    return kit::application().addLocalMonitor(kit::EventMasks::leftMouseUp,
                                              [onLeftMouseUp](const kit::Event& e) -> std::optional<kit::Event> {
                                                onLeftMouseUp();
                                                return e;
                                              });
  };
  if (!seams.refreshApps) {
    seams.refreshApps = [](bool skipDiskReload, bool forceDiskReload) {
      AppManager& catalogue = AppManager::shared();
      if (skipDiskReload && !forceDiskReload) catalogue.repaginateOnMain();
      // The shared catalogue starts its first load when it is created; a second one would only
      // scan the same disk again.
      else if (catalogue.hasCompletedInitialAppLoad() || forceDiskReload) catalogue.loadApps();
    };
  }
}

std::unique_ptr<kit::InstanceLock> acquireInstanceLock(const QString& runtimeFolder) {
  QDir().mkpath(runtimeFolder);
  return kit::InstanceLock::tryAcquire(runtimeFolder + QStringLiteral("/tilefold.lock"));
}

void installCompositionRoot(kit::InstanceLock& instanceLock) {
  installEnglishStrings();
  installShellSeams();
  SettingsManager::shared();
  // Creating the catalogue starts the first scan of the installed applications. Its page
  // layout store follows it before that scan can finish on the main queue.
  LogManager::shared().setCatalogueSource(&AppManager::shared());
  AppGridPageStore::shared();
  installSubsystemWiring();
  installOptionSectionsWiring();
  installStatusWiring(dynamic_cast<kit::QtBackend*>(&kit::backend()) != nullptr);
  AppRelaunch::hooks().releaseInstanceLock = [&instanceLock] { instanceLock.unlock(); };
}
