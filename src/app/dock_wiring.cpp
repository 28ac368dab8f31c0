/*
 * Builds the program's Dock-related objects and connects them with the tiles, the folders, the
 * full-screen presentation and the desktop's launcher entry. Each accessor makes its object on the
 * first call and returns the same one afterwards; the objects are never deleted, so closures can
 * reach them until the process ends. The closures go through the accessors instead of holding
 * pointers, so the order in which the objects come into being follows from their use. The moment
 * of the last presentation is shared state, written by the presentation hook and read by the Dock
 * controller.
 */
#include "app/dock_wiring.h"

#include "app/app_delegate.h"
#include "app/onboarding_wiring.h"
#include "app/software_updates.h"
#include "app/window_control.h"
#include "bars/favorite_apps_store.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "dock/app_notification_manager.h"
#include "dock/dock_auto_hide_backend.h"
#include "dock/dock_click_monitor.h"
#include "dock/dock_drag_controller.h"
#include "kit/window_list.h"
#include "dock/dock_menu_builder.h"
#include "dock/launchpad_dock_controller.h"
#include "folders/folder_view_services.h"
#include "folders/folder_zoom_transition.h"
#include "kit/dock_stand_in.h"
#include "settings/notification_badge_switch.h"
#include "triggers/global_event_manager.h"
#include "window/full_screen_presentation_controller.h"
#include "window/gesture_window_presenter.h"
#include "grid/draggable_app_button.h"
#include "grid/paged_grid_state.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/dbus_menu_exporter.h"
#include "kit/dock_badges.h"
#include "kit/launcher_entry.h"
#include "settings/settings_manager.h"
#include "triggers/hot_corners_manager.h"
#include "triggers/hot_corners_menu_bar.h"
#include "window/main_window_lookup.h"

#include <QUrl>

namespace {

// The program's desktop entry, as the autostart entry and the desktop's menu name it.
const QString kDesktopEntryId = QStringLiteral("tilefold.desktop");

void logLine(const QString& line) { LogManager::shared().log(line); }

void launchFromMenu(const QString& path) {
  AppManager::shared().launchApp(QUrl::fromLocalFile(path), std::nullopt, false, true);
}

}  // namespace

// One entry serves both the badge reader and the quicklist, so the two work on the same bus object
// under the same desktop entry.
kit::LauncherEntry& programLauncherEntry() {
  static kit::LauncherEntry* entry = new kit::LauncherEntry(kit::sessionLauncherEntryBus(), kDesktopEntryId);
  return *entry;
}

namespace {

// Making the reader also makes the launcher entry if nothing has asked for it yet.
kit::DockBadgeReader& badgeReader() {
  // Names come from the catalogue, which has read the desktop entries already: an Update costs
  // no disk read, and entries of applications that are not installed are not kept.
  static kit::DockBadgeReader* reader = new kit::DockBadgeReader(programLauncherEntry(), [](const QString& id) {
    return AppNotificationManager::installedEntryName(AppManager::shared(), id);
  });
  return *reader;
}

}  // namespace

// The notification manager gets its outside knowledge through three sources, which are called when
// it needs them. Badge children come from the reader above, which is itself made only at the first
// request.
AppNotificationManager& appNotificationManager() {
  static AppNotificationManager* manager = [] {
    AppNotificationManager::Sources sources;
    sources.dockChildren = [] { return badgeReader().children(); };
    // The delegate is tested first, so before it exists the answer is no and no window is looked
    // up.
    sources.hasVisibleMainWindow = [] { return AppDelegate::shared() && findVisibleMainWindow(); };
    // The work runs on a utility queue, away from the caller's thread, so it must not count on
    // being on the main thread.
    sources.background = [](std::function<void()> work) {
      kit::DispatchQueue::global(kit::QualityOfService::Utility).async(std::move(work));
    };
    return new AppNotificationManager(SettingsManager::shared(), AppManager::shared(), std::move(sources));
  }();
  return *manager;
}

namespace {
// When the full-screen presentation last switched to auto-hiding the Dock and menu bar.
std::optional<double> gLastPresentationActivation;
}  // namespace

LaunchpadDockController& launchpadDockController() {
  static LaunchpadDockController* controller = [] {
    // The Dock here is the program's own stand-in: its auto-hide calls are always there, so the
    // script path is never taken outside tests.
    kit::DockStandIn& dock = kit::DockStandIn::shared();
    DockAutoHideBackend::Dependencies deps;
    deps.coreDock.get = [&dock] { return dock.autoHideEnabled(); };
    deps.coreDock.set = [&dock](bool value) { dock.setAutoHideEnabled(value); };
    deps.holdQueue = [](std::function<void()> work) {
      kit::DispatchQueue::global(kit::QualityOfService::UserInteractive).async(std::move(work));
    };
    deps.log = logLine;
    LaunchpadDockController::Environment env;
    env.hasLauncherMainWindow = [] { return findVisibleMainWindow() != nullptr; };
    env.isApplicationActive = [] { return kit::application().isActive(); };
    env.isDeferringDockReveal = [] { return GestureWindowPresenter::shared().isDeferringDockReveal(); };
    env.isPresentedThroughPresentationOptions = [] {
      return FullScreenPresentationController::shared().isActiveWithPresentationOptions();
    };
    // Empty until the first presentation; installDockWiring's last hook supplies the value.
    env.lastActivationTime = [] { return gLastPresentationActivation; };
    // The style the main grid latched for its open or prepared folder, as the folder tiles read it.
    env.latchedLaunchpadStyleFolderAnimation = [] { return FolderAnimationStyle::shared().pinned; };
    env.log = logLine;
    // The controller takes ownership of the backend, while the settings, catalogue and user
    // defaults are shared with the rest of the program.
    return new LaunchpadDockController(SettingsManager::shared(), AppManager::shared(),
                                       SettingsManager::shared().userDefaults(),
                                       std::make_unique<DockAutoHideBackend>(std::move(deps)), std::move(env));
  }();
  return *controller;
}

// The monitor acts on the Dock only through the controller above, so the two cannot disagree about
// who holds it.
DockClickMonitor& dockClickMonitor() {
  static DockClickMonitor* monitor = [] {
    DockClickMonitor::Environment env;
    env.launcherMainWindow = [] { return findVisibleMainWindow(); };
    env.isDockWindowUnderPointer = [] { return kit::windowList().isDockWindowUnderPointer(); };
    env.isApplicationActive = [] { return kit::application().isActive(); };
    // A controller that is shutting down no longer counts as holding the Dock, even while it is
    // still active.
    env.dockControllerHoldsDock = [] {
      const LaunchpadDockController& dock = launchpadDockController();
      return dock.isActive() && !dock.isShuttingDown();
    };
    env.handDockBack = [](const QString& reason) { launchpadDockController().handDockBack(reason); };
    env.clearAppLaunchRelease = [] { launchpadDockController().clearAppLaunchRelease(); };
    env.reapplyPresentation = [] { FullScreenPresentationController::shared().reapplyPresentationOptions(); };
    // The kit's optional result is reduced to a yes or no: false tells the monitor that no global
    // monitoring was started.
    env.addGlobalMonitor = [](kit::EventMask mask, std::function<void(const kit::Event&)> handler) {
      return kit::application().addGlobalMonitor(mask, std::move(handler)).has_value();
    };
    env.log = logLine;
    return new DockClickMonitor(SettingsManager::shared(), std::move(env));
  }();
  return *monitor;
}

// With the launchpad style the controller is only told to wait here; the layered zoom's own step,
// set in installDockWiring, calls folderWillOpen later. Other styles have no such wait and call it
// at once.
void dockFolderWillOpen(bool launchpadStyle) {
  if (launchpadStyle) {
    launchpadDockController().waitForFolderZoom();
  } else {
    launchpadDockController().folderWillOpen();
  }
}

DockMenuBuilder& dockMenuBuilder() {
  static DockMenuBuilder* builder = [] {
    DockMenuBuilder::Services services;
    services.hasVisibleMainWindow = [] { return findVisibleMainWindow() != nullptr; };
    // False asks for an ordinary close, not the launchpad exit that is used for a pending Dock
    // launch.
    services.closeMainWindow = [] { WindowControl::shared().closeMainWindow(false); };
    services.launchApp = launchFromMenu;
    services.showAbout = [] { showAboutWindow(SettingsManager::shared()); };
    services.log = logLine;
    return new DockMenuBuilder(SettingsManager::shared(), AppManager::shared(), std::move(services));
  }();
  return *builder;
}

// The menu bar object is also registered as the class's shared instance, so this function has to
// run before code that looks it up there.
HotCornersMenuBar& hotCornersMenuBar() {
  static HotCornersMenuBar* bar = [] {
    HotCornersMenuBar::Services services;
    services.toggleMainWindow = [](const QString& source) {
      // Without a delegate there is nobody to toggle the window, so the visibility setting is
      // applied and the program is brought forward instead.
      if (AppDelegate* delegate = AppDelegate::shared()) {
        delegate->toggleMainWindow(source);
      } else {
        WindowControl::shared().applyAppVisibility();
        kit::application().activate(true);
      }
    };
    services.checkForUpdates = [] { checkForUpdates(SettingsManager::shared(), SoftwareUpdateController::shared()); };
    services.showAbout = [] { showAboutWindow(SettingsManager::shared()); };
    services.quit = [] { kit::application().terminate(); };
    services.launchApp = launchFromMenu;
    services.log = logLine;
    auto* made = new HotCornersMenuBar(SettingsManager::shared(), AppManager::shared(), HotCornersManager::shared(),
                                       std::move(services));
    HotCornersMenuBar::setShared(made);
    return made;
  }();
  return *bar;
}

// Gives open folders their two messages to the Dock controller: a closing folder reports itself,
// and an app launch hands the Dock back with its reason.
void fillFolderDockServices(FolderViewServices& folder) {
  folder.folderWillClose = [] { launchpadDockController().folderWillClose(); };
  folder.handDockBack = [] { launchpadDockController().handDockBack(QStringLiteral("an app launch")); };
}

// To be called once: the signal connections and the notification observer are added, not replaced,
// so a second call would make them run twice. The tile services passed in are filled here and are
// not kept by reference.
void installDockWiring(MainGridTileServices& tiles) {
  // Badges: the tiles ask while they draw; the shell starts and stops the poll with the window.
  tiles.badgeCount = [](const AppInfo& app) { return appNotificationManager().badgeCount(app); };
  tiles.badgeCountForFolder = [](const Folder& folder) { return appNotificationManager().badgeCountForFolder(folder); };
  // The closure goes through the accessor, so monitoring always switches on the one shared
  // manager.
  QObject::connect(&SettingsManager::shared(), &SettingsManager::notificationBadgeMonitoringRequested,
                   [](bool on) { appNotificationManager().setMonitoring(on); });
  // Created now: with the setting on, counts are read from the first load on.
  appNotificationManager();

  // The Dock's auto-hide follows the full-screen launcher; every way out hands it back.
  QObject::connect(&SettingsManager::shared(), &SettingsManager::launchpadDockRefreshRequested,
                   &SettingsManager::shared(), [] { launchpadDockController().refresh(); }, Qt::DirectConnection);
  // Second half of the launchpad-style opening: dockFolderWillOpen has put the controller into its
  // wait, and the zoom announces here that the folder opens.
  LayeredFolderZoom::shared().steps().folderWillOpen = [] { launchpadDockController().folderWillOpen(); };
  // Both stages count, the wait for the zoom and the opening itself; testing only one would leave
  // a gap in which the input hub takes the folder as not opening.
  GlobalEventManager::shared().hooks().isFullScreenFolderOpening = [] {
    const LaunchpadDockController& dock = launchpadDockController();
    return dock.isWaitingForFolderZoom() || dock.isFolderOpening();
  };
  // Docks that read a quicklist get the Dock menu, built when they ask for it.
  static kit::DBusMenuExporter* quicklist =
      new kit::DBusMenuExporter(QStringLiteral("/org/tilefold/DockMenu"), [] { return dockMenuBuilder().buildMenu(); });
  // If the export failed there is no menu to announce, so the launcher entry gets no quicklist and
  // no observers are set up.
  if (quicklist->isExported()) {
    programLauncherEntry().setQuicklist(quicklist->objectPath());
    // The menu depends on the settings, so both this notification, which a change of open at login
    // also posts, and the signal for a changed setting mark the exported menu as out of date.
    kit::notificationCenter().addObserver(hotCornersSettingsChangedNotification,
                                          [](const kit::Notification&) { quicklist->invalidate(); });
    QObject::connect(&SettingsManager::shared(), &SettingsManager::settingChanged, [] { quicklist->invalidate(); });
  }

  // Tiles leave the window through the Dock-drag controller, which places the drag image where
  // the pressed icon is; the rearranging mode keeps them in.
  DockDragController::Environment drag;
  // The setting and the mode are asked during the drag, so switching either takes effect without
  // setting the environment again.
  drag.draggingIconsToDock = [] { return SettingsManager::shared().draggingIconsToDock(); };
  drag.isDragDropModeActive = [] { return GlobalEventManager::shared().isDragDropModeActive; };
  drag.hasApplicationDelegate = [] { return AppDelegate::shared() != nullptr; };
  drag.addFavorites = [](const QList<AppInfo>& apps, qsizetype index) { FavoriteAppsStore::shared().add(apps, index); };
  DockDragController::shared().setEnvironment(std::move(drag));
  tiles.recordIconPress = [](const AppInfo& app, double iconSize) {
    DockDragController::shared().recordIconPress(app, iconSize);
  };

  // The time is stored before the hold because the controller can read it through
  // lastActivationTime. With activations at 10 and 40, the reverse order would show it 10 during
  // the second hold, and nothing at all during the first.
  FullScreenPresentationController::shared().services().holdDockAfterActivation = [] {
    gLastPresentationActivation = kit::clock().mediaTime();
    launchpadDockController().holdAfterActivation();
  };
}
