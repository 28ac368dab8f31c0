// A tile dragged onto a folder tile on the Qt backend, through the program's own start-up, with
// pointer events delivered to the launcher's Qt window as the desktop sends them: when the
// spring-loaded drag takes the press over, the tile's gesture ends without a release, and neither
// the grid nor a tile reads a click from it; released inside the opened folder, the application
// lands there. The case runs in a process of its own, as the shared objects live as long as the
// process.

#include "catalogue/app_manager.h"
#include "dragdrop/spring_folder_drag.h"
#include "kit/window.h"
#include "support/launcher_program.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(SpringHandOverQtTest, TheHandedOverPressIsNoClickAndTheDropLandsInTheFolder) {
  std::string output;
  runCaseInOwnProcess(QStringLiteral("SpringHandOverProcess.DISABLED_DragOntoFolder"), &output);
  // Taps print what they open or launch; the grid logs the clicks it reads.
  EXPECT_EQ(output.find("TAPPED"), std::string::npos) << output;
  EXPECT_EQ(output.find("Grid click"), std::string::npos) << output;
}

// Runs the event loop for `ms` milliseconds of real time (the Qt backend's timers are real).
void pump(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class SpringHandOverProcess : public LauncherProgram {
 protected:
  // The pointer moved or pressed at `point` of the Qt window, as the desktop reports it: the
  // cursor's place first, then the event.
  static void mouse(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButtons held) {
    const QPointF global = window->mapToGlobal(point);
    QCursor::setPos(global.toPoint());
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
  }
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
    from = findGridTile(window->contentView(), dragged.path);
    onto = findGridTile(window->contentView(), folderPath);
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
