// Tilefold: an application launcher. The composition root: picks the platform backend, builds
// the shared objects, hands the start-up to the application delegate and runs the main loop.

#include "app/app_delegate.h"
#include "app/program_launch_host.h"
#include "app/app_folder_watching.h"
#include "app/launch_presentation_gate.h"
#include "app/reopen_request.h"
#include "app/shell_commands.h"
#include "app/shell_wiring.h"
#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "diagnostics/log_manager.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "kit/application.h"
#include "kit/dispatch_queue.h"
#include "kit/distributed_notification_center.h"
#include "kit/media_backend.h"
#include "kit/process_signals.h"
#include "kit/qt_backend.h"
#include "kit/reopen_socket.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"
#include "settings/window_fade_state.h"
#include "window/full_screen_presentation_controller.h"

#include <QGuiApplication>
#include <cstring>

int main(int argc, char* argv[]) {
  // The environment changes only while no other thread can read it.
  kit::chooseMediaBackend();
  const auto application = kit::makeQtApplication(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Tilefold"));
  QGuiApplication::setOrganizationDomain(QStringLiteral("marvek.com"));
  QGuiApplication::setQuitOnLastWindowClosed(false);

  // Asked to end by a signal, the program ends as Quit ends it: the launch statistics, the
  // settings and the instance lock are all seen to. It outlives the backend, so a signal during the
  // last steps cannot cut them short.
  kit::ProcessSignals processSignals([](int signalNumber) {
    if (!kit::hasBackend()) return;
    LogManager::shared().log(QStringLiteral("Signal %1 (%2) received, terminating")
                                 .arg(signalNumber)
                                 .arg(QString::fromLocal8Bit(strsignal(signalNumber))));
    kit::application().terminate();
  });
  kit::QtBackend backend;
  kit::installBackend(&backend);
  int status = 0;
  {
    LogManager::shared();
    kit::DistributedNotificationCenter& distributed = kit::backend().distributedNotificationCenter();
    const auto instanceLock = acquireInstanceLock(kit::paths().runtime);
    if (instanceLock) {
      static ProgramLaunchHost launchHost;
      const ComposedProgram program = installCompositionRoot(*instanceLock, launchHost);

      // The desktop's menu bar gets the main menu once the first window shows its content: making
      // the bar is slow work the first frame need not wait for.
      kit::application().holdMenuBar();
      // Menus, settings and onboarding windows, updates and relaunch, which the delegate drives;
      // made before it, they outlive it.
      ShellCommands commands(SettingsManager::shared(), &AppManager::shared(), program.relaunch, program.settingsWindow);
      AppDelegate delegate({SettingsManager::shared(), WindowControl::shared(), WindowFadeState::shared(),
                            LaunchPresentationGate::shared(), UsageAnalyticsBridge::shared(), program.services, commands,
                            &AppManager::shared(), [](const QString& line) { LogManager::shared().log(line); },
                            &distributed, &DockTileShortcutController::shared(),
                            &FullScreenPresentationController::shared()});
      kit::application().setDelegate(&delegate);
      // Without a session bus a second start reaches this instance over a socket instead.
      const auto reopenSocket =
          listenForReopenRequestsWithoutBus(distributed, kit::reopenSocketFolder(kit::paths()), [&delegate] {
            delegate.applicationShouldHandleReopen(delegate.hasVisibleWindow());
          });
      // Applications installed or removed while the program runs reach the catalogue in the background.
      AppFolderWatching folderWatching(AppManager::shared());
      delegate.applicationWillFinishLaunching();
      delegate.applicationDidFinishLaunching();
      // The launcher's first window, as the window group shows it at launch.
      delegate.showMainWindow();
      // The window asks the gate only once it is ready to show, later than this: the bar waits for
      // that first appearance and its opening animation, and a start that shows no window soon gets
      // its bar all the same.
      LaunchPresentationGate::shared().afterFirstAppearance(
          [] { kit::mainQueue().after(0.5, [] { kit::application().releaseMenuBar(); }); });
      kit::mainQueue().after(2.0, [] { kit::application().releaseMenuBar(); });

      status = QGuiApplication::exec();
      kit::application().setDelegate(nullptr);
      kit::standardUserDefaults().synchronize();
    } else {
      // Another instance runs: starting the program again reopens it, as a Dock icon click does.
      const auto log = [](const QString& line) { LogManager::shared().log(line); };
      log(QStringLiteral("LAUNCH: Tilefold is already running, asking it to reopen"));
      askRunningInstanceToReopen(distributed, kit::reopenSocketFolder(kit::paths()), log);
    }
  }
  // The program's shared objects live as long as the process, and some hold on to the backend's
  // centres and queues: the process ends here, with the backend still in place, rather than
  // tearing the backend down first and those objects after it at exit.
  kit::application().exitProcess(status);
  return status;
}
