#pragma once
// The program from its start-up (the composition root and the application delegate, as main
// builds them, without the menus and secondary windows) to the first full-screen launcher window
// on the Qt backend, over sample
// applications in a temporary system folder; the views tests look for in its windows; and the
// runner of a case in a process of its own, as the shared objects live as long as the process.

#include "app/app_delegate.h"
#include "app/launch_presentation_gate.h"
#include "app/program_launch_host.h"
#include "app/shell_menus_and_windows.h"
#include "app/shell_wiring.h"
#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/environment.h"
#include "kit/notification_center.h"
#include "kit/property_list.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/usage_analytics_bridge.h"
#include "settings/window_fade_state.h"
#include "support/qt_backend_fixture.h"
#include "window/full_screen_presentation_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Runs the disabled cases matching `filter` (a gtest filter) in a child process of this
// executable and checks that exactly one ran and passed; its merged output goes to `output`.
inline void runCaseInOwnProcess(const QString& filter, std::string* output = nullptr) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted(30000));
  const bool finished = child.waitForFinished(180000);
  if (!finished) child.kill();
  child.waitForFinished(5000);
  const std::string text = QString::fromLocal8Bit(child.readAll()).toStdString();
  if (output) *output = text;
  ASSERT_TRUE(finished) << text;
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << text;
  EXPECT_EQ(child.exitCode(), 0) << text;
  // Exactly the one case ran, and passed.
  EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << text;
}

// The first view of type T in `view`'s tree, `view` included.
template <typename T>
T* findViewOf(kit::View* view) {
  if (auto* found = dynamic_cast<T*>(view)) return found;
  for (const kit::ViewPtr& child : view->subviews()) {
    if (T* found = findViewOf<T>(child.get())) return found;
  }
  return nullptr;
}

// The grid's own tile (not a drag's floating copy) of the application or folder at `path`.
inline DraggableAppButton* findGridTile(kit::View* view, const QString& path) {
  if (auto* tile = dynamic_cast<DraggableAppButton*>(view); tile && !tile->config().isOverlay && tile->app().path == path) {
    return tile;
  }
  for (const kit::ViewPtr& child : view->subviews()) {
    if (DraggableAppButton* tile = findGridTile(child.get(), path)) return tile;
  }
  return nullptr;
}

// The program's menus and secondary windows, left out: nothing prunes, presents or opens them.
class NoMenusAndWindows final : public ShellMenusAndWindows {
 public:
  void installMenuPruneObservers() override {}
  void pruneMenus() override {}
  void raiseUpdateFrameworkWindow(kit::Window*) override {}
  void handleWindowReadyToShow() override {}
  void checkInitialOnboarding() override {}
  void openSettingsWindow() override {}
  void closeSettingsWindow() override {}
};

// The program's launch host, except that a test may take the launches: a taken launch is recorded
// and goes no further, as one whose application the App Store still installs.
class TakingLaunchHost final : public ProgramLaunchHost {
 public:
  std::function<void(const QString& path)> take;
  bool isTrackingInstall(const QString& path) override {
    if (!take) return ProgramLaunchHost::isTrackingInstall(path);
    take(path);
    return true;
  }
};

class LauncherProgram : public ::testing::Test {
 protected:
  LauncherProgram() : LauncherProgram(nullptr) {}
  // `prepare` chooses the settings the program starts with, before its window is made.
  explicit LauncherProgram(const std::function<void(SettingsManager&)>& prepare) {
    const QString system = home.path() + QStringLiteral("/system");
    for (const char* name : {"Alder", "Birch", "Cedar", "Damson", "Elm"}) {
      const QString bundle = system + QStringLiteral("/Applications/") + QLatin1String(name) + QStringLiteral(".app");
      QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
      kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                                 QVariantMap{{"CFBundleName", QLatin1String(name)}, {"CFBundleExecutable", QLatin1String(name)}},
                                 kit::PropertyListFormat::Xml);
    }
    kit::setEnvironmentVariable("TILEFOLD_ROOT", QFile::encodeName(system));
    kit::installBackend(new kit::QtBackend);
    lock = acquireInstanceLock(kit::paths().runtime);
    if (!lock) return;
    const ComposedProgram program = installCompositionRoot(*lock, launchHost());
    ShellServices& services = program.services;
    relaunch = &program.relaunch;
    settingsWindow = program.settingsWindow;
    SettingsManager::shared().setCompactMode(false);
    if (prepare) prepare(SettingsManager::shared());
    delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
        SettingsManager::shared(), WindowControl::shared(), WindowFadeState::shared(), LaunchPresentationGate::shared(), UsageAnalyticsBridge::shared(),
        services, menus,
        &AppManager::shared(), [](const QString&) {}, nullptr, nullptr, &FullScreenPresentationController::shared()});
    kit::application().setDelegate(delegate.get());
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    delegate->showMainWindow();
  }

  // The launcher's window once its grid shows the catalogue's applications.
  kit::Window* launcherWindow() {
    kit::Window* found = nullptr;
    QtBackendScope::waitFor([&] {
      for (kit::Window* w : kit::application().windows()) {
        if (w->identifier() == QStringLiteral("TilefoldMainWindow") && w->isVisible()) found = w;
      }
      return found && findViewOf<PagedGridView>(found->contentView()) && !AppManager::shared().pages().isEmpty();
    });
    return found;
  }

  // A key pressed and released on the window as the desktop delivers it: to the Qt window, which
  // hands it to its focused control.
  static void press(QWindow* window, Qt::Key key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &up);
  }

  static void click(QWindow* window, QPointF point) {
    QMouseEvent down(QEvent::MouseButtonPress, point, window->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, window->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
  }

  // Waits for the grid's tile of a folder just made, clicks it and waits until the folder has
  // opened; null when either does not happen.
  static DraggableAppButton* openFolderByClick(kit::Window& window, QWindow* qtWindow, const Folder& folder) {
    DraggableAppButton* tile = nullptr;
    if (!QtBackendScope::waitFor([&] {
          tile = findGridTile(window.contentView(), QStringLiteral("folder_") + uuidString(folder.id));
          return tile != nullptr;
        })) {
      return nullptr;
    }
    bool opened = false;
    const kit::ObserverToken observer = kit::notificationCenter().addObserver(
        GridNotification::folderOpenAnimationFinished, [&opened](const kit::Notification&) { opened = true; });
    click(qtWindow, tile->convertRectTo(tile->bounds(), nullptr).center());
    const bool done = QtBackendScope::waitFor([&] { return opened; });
    kit::notificationCenter().removeObserver(observer);
    return done ? tile : nullptr;
  }

  static QWindow* qtWindowOf(const kit::Window& window) {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->isVisible() && w->title() == window.title()) return w;
    }
    return nullptr;
  }

  // The shared catalogue's launch host, which lives as long as the process, as the catalogue does.
  static TakingLaunchHost& launchHost() {
    static TakingLaunchHost host;
    return host;
  }

  TemporaryHome home;
  std::unique_ptr<kit::InstanceLock> lock;
  AppRelaunch* relaunch = nullptr;  // the program's, for the shell's commands a test makes
  std::shared_ptr<const SettingsWindowContent> settingsWindow;  // what its settings windows show
  NoMenusAndWindows menus;
  std::unique_ptr<AppDelegate> delegate;
};
