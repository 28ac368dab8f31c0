/*
 * Builds the objects behind the application's menu and ties them together: two settings window
 * hosts, onboarding, layout import and export, and the menu with its key handling. Menu choices
 * run as callbacks that forward to these objects, while notifications bring in reload and
 * onboarding import requests. The constructor's order matters, because later objects take raw
 * pointers to earlier ones and the menu must exist before its key handler. The notification
 * handlers hold a weak `alive_` token and do nothing once it has expired.
 */
#include "app/shell_commands.h"

#include "app/app_delegate.h"
#include "app/app_relaunch.h"
#include "app/main_menu_key.h"
#include "app/menu_pruning.h"
#include "app/onboarding_presentation.h"
#include "app/onboarding_wiring.h"
#include "app/settings_window_host.h"
#include "app/software_updates.h"
#include "app/technical_data_sending.h"
#include "backup/launchpad_importer.h"
#include "backup/layout_backup_manager.h"
#include "backup/layout_menu_flows.h"
#include "backup/layout_recovery_window.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/notification_center.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"

namespace {

void logLine(const QString& line) { LogManager::shared().log(line); }

}  // namespace

// Both hosts receive the same shared content object, so one set of view builders serves the
// delegate's window and the scene's. The `settings` and `relaunch` references are captured by
// callbacks that outlast this constructor, so both objects must outlive this one.
ShellCommands::ShellCommands(SettingsManager& settings, AppManager* catalogue, AppRelaunch& relaunch,
                             std::shared_ptr<const SettingsWindowContent> settingsWindow)
    : settings_(settings),
      pruning_(std::make_unique<MenuPruning>()),
      delegateSettings_(std::make_unique<SettingsWindowHost>(SettingsWindowHost::Owner::delegate, settings, logLine,
                                                             settingsWindow)),
      sceneSettings_(std::make_unique<SettingsWindowHost>(SettingsWindowHost::Owner::scene, settings, logLine,
                                                          settingsWindow)) {
  OnboardingPresentation::Hooks onboardingHooks;
  onboardingHooks.makeView = makeOnboardingView;
  onboardingHooks.configureAutomaticUpdates = [&settings] {
    configureAutomaticUpdates(settings, SoftwareUpdateController::shared(), kit::standardUserDefaults());
  };
  onboardingHooks.relaunch = [&relaunch] { relaunch.relaunch(); };
  // Without an application delegate this answers false, so callers never reach through a null
  // pointer.
  onboardingHooks.hasVisibleWindow = [] { return AppDelegate::shared() && AppDelegate::shared()->hasVisibleWindow(); };
  onboardingHooks.log = logLine;
  // The hooks are moved away here, so every one of them has to be set above this line.
  onboarding_ = std::make_unique<OnboardingPresentation>(settings, std::move(onboardingHooks));

  // Takes plain pointers to both hosts, which is why they are created in the initializer list;
  // `technicalData_` does not own them.
  technicalData_ = std::make_unique<TechnicalDataSending>(
      TechnicalDataSending::Dependencies{LogManager::shared(), delegateSettings_.get(), sceneSettings_.get()});
  layoutFlows_ = std::make_unique<LayoutMenuFlows>(LayoutBackupManager::shared(), LaunchpadImportTarget::shared(),
                                                   &kit::backend().pendingWrites());

  MainMenu::Commands commands;
  commands.showAbout = [&settings] { showAboutWindow(settings); };
  commands.checkForUpdates = [&settings] { checkForUpdates(settings, SoftwareUpdateController::shared()); };
  // The menu command does nothing without an application delegate, whereas the
  // `openSettingsWindow` method below goes straight to the host.
  commands.openSettingsWindow = [this] {
    if (AppDelegate::shared()) delegateSettings_->openSettingsWindow();
  };
  commands.openNewWindow = [] {
    if (AppDelegate::shared()) AppDelegate::shared()->openNewWindow();
  };
  commands.quit = [] { kit::application().terminate(); };
  // The File menu's "Import Layout…" opens one more recovery window each time.
  commands.showRecoveryWindow = [] { showLayoutRecoveryWindow(); };
  // The layout commands copy this raw pointer instead of capturing `this`; `layoutFlows_` keeps
  // ownership, so replacing it later would leave them pointing at the old object.
  LayoutMenuFlows* flows = layoutFlows_.get();
  commands.exportLayout = [flows](const QString& path) { flows->exportLayout(path); };
  commands.importLaunchpadFromFolderInBackground = [flows](const QString& folder) {
    flows->importLaunchpadFromFolderInBackground(folder);
  };
  commands.runAutomaticLaunchpadImport = [flows] { flows->runAutomaticLaunchpadImport(); };
  commands.sendTechnicalData = [this] { technicalData_->sendTechnicalData(); };
  commands.presentOnboardingFromStart = [this] {
    if (AppDelegate::shared()) onboarding_->presentInitialOnboarding(true);
  };
  commands.relaunch = [&relaunch] { relaunch.relaunch(); };
  commands.applyAppVisibility = [&settings] { settings.applyAppVisibility(); };
  // The catalogue may be null here and is passed on as a pointer. The commands are moved in, so
  // any new one must be assigned before this point.
  menu_ = std::make_unique<MainMenu>(settings, catalogue, UpdatePermissionManager::shared(), &GridUndoHistory::shared(),
                                     std::move(commands));
  menu_->install();
  menuKey_ = std::make_unique<MainMenuKey>(menu_->menu(), settings);
  // Only the scene's host subscribes to the settings requests; the delegate's host is opened by
  // direct calls.
  sceneSettings_->observeSceneRequests();
  observeOnboardingImportRequests();
  observeReloadRequests(catalogue);
  connectUpdatePermission();
}

// "ReloadApps" (the tile menus post it after changing folders) brings the catalogue up to date,
// from disk unless a scan is under way or has just run.
void ShellCommands::observeReloadRequests(AppManager* catalogue) {
  // With no catalogue there is nothing to refresh, so no observer is registered, and the handler
  // can use the pointer without checking it.
  if (!catalogue) return;
  std::weak_ptr<bool> alive = alive_;
  observers_.push_back(kit::notificationCenter().addObserver(
      QStringLiteral("ReloadApps"), [catalogue, alive](const kit::Notification&) {
        if (!alive.expired()) catalogue->refreshApps(false, false);
      }));
}

// The onboarding's import buttons reach the scene as notifications.
void ShellCommands::observeOnboardingImportRequests() {
  auto& center = kit::notificationCenter();
  LayoutMenuFlows* flows = layoutFlows_.get();
  std::weak_ptr<bool> alive = alive_;
  observers_.push_back(center.addObserver(QStringLiteral("OnboardingAutomaticAppleLaunchpadImportRequested"),
                                          [flows, alive](const kit::Notification&) {
                                            if (alive.expired()) return;
                                            // The automatic import is queued on a global queue, so
                                            // posting the notification does not wait for it to
                                            // finish.
                                            kit::DispatchQueue::global(kit::QualityOfService::UserInitiated)
                                                .async([flows] { flows->runAutomaticLaunchpadImport(); });
                                          }));
  observers_.push_back(center.addObserver(QStringLiteral("OnboardingManualAppleLaunchpadImportRequested"),
                                          [this, alive](const kit::Notification&) {
                                            // The manual request goes through the menu's own
                                            // folder chooser and runs inside the handler, not on a
                                            // background queue.
                                            if (!alive.expired()) menu_->chooseLaunchpadDatabaseFolder();
                                          }));
}

ShellCommands::~ShellCommands() {
  // The notification center is used only while a backend exists, so destruction after the backend
  // has gone skips the removal.
  if (kit::hasBackend()) {
    for (quint64 token : observers_) kit::notificationCenter().removeObserver(token);
  }
  // The main menu is cleared only if it is still the one installed here, so a menu set by someone
  // else stays. This runs in the destructor's body because `menu_` is still alive there.
  if (kit::hasBackend() && kit::application().mainMenu() == menu_->menu().get()) kit::application().setMainMenu(nullptr);
}

void ShellCommands::installMenuPruneObservers() { pruning_->installMenuPruneObservers(); }

void ShellCommands::pruneMenus() { pruning_->pruneMenus(); }

// The leading `::` selects the free function; without it, name lookup would stop at this member.
void ShellCommands::raiseUpdateFrameworkWindow(kit::Window* window) { ::raiseUpdateFrameworkWindow(settings_, window); }

void ShellCommands::handleWindowReadyToShow() { onboarding_->handleWindowReadyToShow(); }

void ShellCommands::checkInitialOnboarding() { onboarding_->checkInitialOnboarding(); }

void ShellCommands::openSettingsWindow() { delegateSettings_->openSettingsWindow(); }

void ShellCommands::closeSettingsWindow() { delegateSettings_->closeSettingsWindowIfClosable(); }

void ShellCommands::connectUpdatePermission() {
  // With `settings_` as both sender and context, the connection lasts as long as the settings
  // object, not this one. That works because the lambda captures nothing. The direct connection
  // makes the request run inside the emit, on the emitting thread.
  QObject::connect(&settings_, &SettingsManager::updatePermissionRequested, &settings_,
                   [] { UpdatePermissionManager::shared().requestIfNeeded(); }, Qt::DirectConnection);
}
