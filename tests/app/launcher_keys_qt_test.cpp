// Keys typed into the launcher's window on the Qt backend, through the program's own start-up
// (the composition root and the application delegate, as main builds them): a key that the
// focused search field leaves unused reaches the grid's keyboard once, and a click that opens a
// folder leaves the keys with the search field once the folder has closed. Each case runs in a
// process of its own, as the shared objects live as long as the process.

#include "app/app_delegate.h"
#include "app/launch_presentation_gate.h"
#include "app/shell_wiring.h"
#include "app/window_control.h"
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
#include "support/launcher_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

void runInOwnProcess(const QString& name) {
  runCaseInOwnProcess(QStringLiteral("LauncherKeysProcess.DISABLED_") + name);
}

TEST(LauncherKeysQtTest, ReturnOnATileChosenWithTheArrowsLaunchesItOnce) {
  runInOwnProcess(QStringLiteral("ReturnLaunchesOnce"));
}

TEST(LauncherKeysQtTest, TypingAfterAFolderClosesReachesTheSearch) {
  runInOwnProcess(QStringLiteral("TypingAfterFolder"));
}

PagedGridView* findGrid(kit::View* view) { return findViewOf<PagedGridView>(view); }

using LauncherKeysProcess = LauncherProgram;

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
  // The launch stops in the catalogue's launching before it starts a process.
  launchHost().take = [&launched](const QString& path) { launched << path; };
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
  launchHost().take = nullptr;
}

TEST_F(LauncherKeysProcess, DISABLED_TypingAfterFolder) {
  ASSERT_TRUE(lock);
  kit::Window* window = launcherWindow();
  ASSERT_TRUE(window);
  PagedGridView* grid = findGrid(window->contentView());
  AppManager& catalogue = AppManager::shared();
  const QList<AppInfo> first = catalogue.pages().front();
  const Folder folder = catalogue.createFolder(QStringLiteral("Grove"), {first.at(0), first.at(1)}, true);
  QWindow* qtWindow = qtWindowOf(*window);
  ASSERT_TRUE(qtWindow);
  ASSERT_TRUE(openFolderByClick(*window, qtWindow, folder));
  press(qtWindow, Qt::Key_Escape);
  ASSERT_TRUE(QtBackendScope::waitFor([&] { return !grid->state().showingFolderView; }));

  press(qtWindow, Qt::Key_M, QStringLiteral("m"));
  press(qtWindow, Qt::Key_A, QStringLiteral("a"));
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return grid->searchText() == QStringLiteral("ma"); }))
      << "the search text is \"" << grid->searchText().toStdString() << '"';
}

}  // namespace
