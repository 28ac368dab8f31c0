// Keys typed into the launcher's window on the Qt backend, through the program's own start-up
// (the composition root and the application delegate, as main builds them): a key that the
// focused search field leaves unused reaches the grid's keyboard once, and a click that opens a
// folder leaves the keys with the search field once the folder has closed. Each case runs in a
// process of its own, as the shared objects live as long as the process.

#include "app/app_delegate.h"
#include "app/launch_presentation_gate.h"
#include "app/shell_wiring.h"
#include "app/window_control.h"
#include "catalogue/app_launching.h"
#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/grid_notifications.h"
#include "grid/paged_grid_view.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/property_list.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "support/qt_backend_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLockFile>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Runs the disabled case `name` of LauncherKeysProcess in a child process of this executable.
void runInOwnProcess(const QString& name) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=LauncherKeysProcess.DISABLED_") + name,
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted(30000));
  const bool finished = child.waitForFinished(180000);
  if (!finished) child.kill();
  child.waitForFinished(5000);
  const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
  ASSERT_TRUE(finished) << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

TEST(LauncherKeysQtTest, ReturnOnATileChosenWithTheArrowsLaunchesItOnce) {
  runInOwnProcess(QStringLiteral("ReturnLaunchesOnce"));
}

TEST(LauncherKeysQtTest, TypingAfterAFolderClosesReachesTheSearch) {
  runInOwnProcess(QStringLiteral("TypingAfterFolder"));
}

template <typename T>
T* findIn(kit::View* view) {
  if (auto* found = dynamic_cast<T*>(view)) return found;
  for (const kit::ViewPtr& child : view->subviews()) {
    if (T* found = findIn<T>(child.get())) return found;
  }
  return nullptr;
}

PagedGridView* findGrid(kit::View* view) { return findIn<PagedGridView>(view); }

// The program from its start-up to the first launcher window, on sample applications in a
// temporary system folder; the backend and the shared objects stay to the end of the process.
class LauncherKeysProcess : public ::testing::Test {
 protected:
  LauncherKeysProcess() {
    const QString system = home.path() + QStringLiteral("/system");
    for (const char* name : {"Alder", "Birch", "Cedar", "Damson", "Elm"}) {
      const QString bundle = system + QStringLiteral("/Applications/") + QLatin1String(name) + QStringLiteral(".app");
      QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
      kit::writePropertyListFile(bundle + QStringLiteral("/Contents/Info.plist"),
                                 QVariantMap{{"CFBundleName", QLatin1String(name)}, {"CFBundleExecutable", QLatin1String(name)}},
                                 kit::PropertyListFormat::Xml);
    }
    qputenv("TILEFOLD_ROOT", QFile::encodeName(system));
    kit::installBackend(new kit::QtBackend);
    lock = acquireInstanceLock(kit::paths().runtime);
    if (!lock) return;
    installCompositionRoot(*lock);
    SettingsManager::shared().setCompactMode(false);
    delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
        SettingsManager::shared(), WindowControl::shared(), WindowFadeState::shared(), LaunchPresentationGate::shared(),
        &AppManager::shared(), [](const QString&) {}, nullptr});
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
      return found && findGrid(found->contentView()) && !AppManager::shared().pages().isEmpty();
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
    QMouseEvent down(QEvent::MouseButtonPress, point, window->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, window->mapToGlobal(point), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
  }

  static QWindow* qtWindowOf(const kit::Window& window) {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->isVisible() && w->title() == window.title()) return w;
    }
    return nullptr;
  }

  TemporaryHome home;
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(LauncherKeysProcess, DISABLED_ReturnLaunchesOnce) {
  ASSERT_TRUE(lock);
  kit::Window* window = launcherWindow();
  ASSERT_TRUE(window);
  PagedGridView* grid = findGrid(window->contentView());
  auto* field = dynamic_cast<kit::TextField*>(window->firstResponder());
  ASSERT_TRUE(field) << "the search field takes the focus by itself";
  QWindow* qtWindow = qtWindowOf(*window);
  ASSERT_TRUE(qtWindow);

  QStringList launched;
  const AppLaunchServices saved = appLaunchServices();
  // The launch stops in the catalogue's launching before it starts a process.
  appLaunchServices().isTrackingInstall = [&launched](const QString& path) {
    launched << path;
    return true;
  };
  int launchAnimations = 0;
  const kit::ObserverToken observer = kit::notificationCenter().addObserver(
      GridNotification::triggerAppButtonAnimation, [&](const kit::Notification&) { ++launchAnimations; });

  click(qtWindow, field->convertRectTo(field->bounds(), nullptr).center());
  for (int i = 0; i < 3; ++i) press(qtWindow, Qt::Key_Right);
  EXPECT_EQ(grid->state().selectedAppIndex, std::optional(2)) << "the first arrow selects, the next two move";
  const AppInfo third = AppManager::shared().pages().front().at(2);
  press(qtWindow, Qt::Key_Return);
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return !launched.isEmpty(); }));
  QCoreApplication::processEvents();

  EXPECT_EQ(launchAnimations, 1);
  EXPECT_EQ(launched, QStringList{third.path});
  kit::notificationCenter().removeObserver(observer);
  appLaunchServices() = saved;
}

TEST_F(LauncherKeysProcess, DISABLED_TypingAfterFolder) {
  ASSERT_TRUE(lock);
  kit::Window* window = launcherWindow();
  ASSERT_TRUE(window);
  PagedGridView* grid = findGrid(window->contentView());
  AppManager& catalogue = AppManager::shared();
  const QList<AppInfo> first = catalogue.pages().front();
  const Folder folder = catalogue.createFolder(QStringLiteral("Grove"), {first.at(0), first.at(1)}, true);
  const QString folderPath = QStringLiteral("folder_") + uuidString(folder.id);
  const std::function<DraggableAppButton*(kit::View*)> findFolderTile = [&](kit::View* view) -> DraggableAppButton* {
    if (auto* tile = dynamic_cast<DraggableAppButton*>(view); tile && tile->app().path == folderPath) return tile;
    for (const kit::ViewPtr& child : view->subviews()) {
      if (DraggableAppButton* tile = findFolderTile(child.get())) return tile;
    }
    return nullptr;
  };
  DraggableAppButton* folderTile = nullptr;
  ASSERT_TRUE(QtBackendScope::waitFor([&] {
    folderTile = findFolderTile(window->contentView());
    return folderTile != nullptr;
  }));
  QWindow* qtWindow = qtWindowOf(*window);
  ASSERT_TRUE(qtWindow);

  bool opened = false;
  const kit::ObserverToken observer = kit::notificationCenter().addObserver(
      GridNotification::folderOpenAnimationFinished, [&opened](const kit::Notification&) { opened = true; });
  click(qtWindow, folderTile->convertRectTo(folderTile->bounds(), nullptr).center());
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return opened; }));
  kit::notificationCenter().removeObserver(observer);
  press(qtWindow, Qt::Key_Escape);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !grid->state().showingFolderView; }));

  press(qtWindow, Qt::Key_M, QStringLiteral("m"));
  press(qtWindow, Qt::Key_A, QStringLiteral("a"));
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return grid->searchText() == QStringLiteral("ma"); }))
      << "the search text is \"" << grid->searchText().toStdString() << '"';
}

}  // namespace
