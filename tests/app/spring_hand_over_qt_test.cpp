// A tile dragged onto a folder tile on the Qt backend, through the program's own start-up, with
// pointer events delivered to the launcher's Qt window as the desktop sends them: when the
// spring-loaded drag takes the press over, the tile's gesture ends without a release, and neither
// the grid nor a tile reads a click from it; released inside the opened folder, the application
// lands there. The case runs in a process of its own, as the shared objects live as long as the
// process.

#include "app/app_delegate.h"
#include "app/launch_presentation_gate.h"
#include "app/shell_wiring.h"
#include "app/window_control.h"
#include "catalogue/app_manager.h"
#include "dragdrop/spring_folder_drag.h"
#include "grid/draggable_app_button.h"
#include "grid/paged_grid_view.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/property_list.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "support/qt_backend_fixture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(SpringHandOverQtTest, TheHandedOverPressIsNoClickAndTheDropLandsInTheFolder) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SpringHandOverProcess.DISABLED_DragOntoFolder"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted(30000));
  const bool finished = child.waitForFinished(180000);
  if (!finished) child.kill();
  child.waitForFinished(5000);
  const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
  ASSERT_TRUE(finished) << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
  // Taps print what they open or launch; the grid logs the clicks it reads.
  EXPECT_EQ(output.find("TAPPED"), std::string::npos) << output;
  EXPECT_EQ(output.find("Grid click"), std::string::npos) << output;
}

DraggableAppButton* findTile(kit::View* view, const QString& path) {
  if (auto* tile = dynamic_cast<DraggableAppButton*>(view); tile && !tile->config().isOverlay && tile->app().path == path) {
    return tile;
  }
  for (const kit::ViewPtr& child : view->subviews()) {
    if (DraggableAppButton* tile = findTile(child.get(), path)) return tile;
  }
  return nullptr;
}

// Runs the event loop for `ms` milliseconds of real time (the Qt backend's timers are real).
void pump(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class SpringHandOverProcess : public ::testing::Test {
 protected:
  SpringHandOverProcess() {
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

  kit::Window* launcherWindow() {
    kit::Window* found = nullptr;
    QtBackendScope::waitFor([&] {
      for (kit::Window* w : kit::application().windows()) {
        if (w->identifier() == QStringLiteral("TilefoldMainWindow") && w->isVisible()) found = w;
      }
      return found && !AppManager::shared().pages().isEmpty();
    });
    return found;
  }

  static QWindow* qtWindowOf(const kit::Window& window) {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->isVisible() && w->title() == window.title()) return w;
    }
    return nullptr;
  }

  // The pointer moved or pressed at `point` of the Qt window, as the desktop reports it: the
  // cursor's place first, then the event.
  static void mouse(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButtons held) {
    const QPointF global = window->mapToGlobal(point);
    QCursor::setPos(global.toPoint());
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  }

  TemporaryHome home;
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(SpringHandOverProcess, DISABLED_DragOntoFolder) {
  ASSERT_TRUE(lock);
  kit::Window* window = launcherWindow();
  ASSERT_TRUE(window);
  AppManager& catalogue = AppManager::shared();
  const QList<AppInfo> first = catalogue.pages().front();
  const Folder folder = catalogue.createFolder(QStringLiteral("Grove"), {first.at(0)}, true);
  const QString folderPath = QStringLiteral("folder_") + uuidString(folder.id);
  const AppInfo dragged = first.at(2);
  DraggableAppButton* from = nullptr;
  DraggableAppButton* onto = nullptr;
  ASSERT_TRUE(QtBackendScope::waitFor([&] {
    window->displayIfNeeded();
    from = findTile(window->contentView(), dragged.path);
    onto = findTile(window->contentView(), folderPath);
    return from && onto;
  }));
  QWindow* qtWindow = qtWindowOf(*window);
  ASSERT_TRUE(qtWindow);
  const QPointF start = from->convertPointTo(from->bounds().center(), nullptr);
  const QPointF target = onto->convertPointTo(onto->bounds().center(), nullptr);

  mouse(qtWindow, QEvent::MouseButtonPress, start, Qt::LeftButton);
  for (int i = 1; i <= 10; ++i) {
    pump(20);
    mouse(qtWindow, QEvent::MouseMove, start + (target - start) * (i / 10.0), Qt::LeftButton);
  }
  // Resting on the folder until the spring-loaded drag takes the press over and opens it.
  SpringFolderDrag& spring = SpringFolderDrag::shared();
  int nudge = 0;
  ASSERT_TRUE(QtBackendScope::waitFor([&] {
    if (!spring.openArmFolderId() && !spring.isActive()) {
      mouse(qtWindow, QEvent::MouseMove, target + QPointF(++nudge % 2, 0), Qt::LeftButton);
      pump(30);
    }
    return spring.isActive() && catalogue.currentlyOpenFolder();
  }));
  pump(500);

  // Into the opened folder's middle, and released there.
  const QPointF middle = window->contentView()->bounds().center();
  mouse(qtWindow, QEvent::MouseMove, middle, Qt::LeftButton);
  pump(300);
  mouse(qtWindow, QEvent::MouseMove, middle + QPointF(1, 0), Qt::LeftButton);
  pump(300);
  mouse(qtWindow, QEvent::MouseButtonRelease, middle + QPointF(1, 0), Qt::NoButton);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !spring.isActive(); }));
  pump(500);
  const std::optional<Folder> landed = AppManager::findFolder(folder.id, catalogue.folders());
  ASSERT_TRUE(landed);
  QStringList paths;
  for (const AppInfo& a : landed->apps) paths << a.path;
  EXPECT_TRUE(paths.contains(dragged.path)) << paths.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
