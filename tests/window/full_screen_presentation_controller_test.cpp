// The full-screen chrome: the launcher window holds the window manager's full-screen state exactly
// while the full-screen launcher shows with "hideMenuBarInFullScreen" on; a marker of a
// transparent menu bar left by an earlier run goes at start whatever its type; the program's own
// menus are blanked for a launch and come back after 5 s unless a newer blanking or restore came.

#include "kit/application.h"
#include "kit/menu.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "window/full_screen_presentation_controller.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FullScreenPresentationTest : public ::testing::Test {
 protected:
  FullScreenPresentationTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    window = kit::Window::create(QRectF(0, 0, 1440, 900), kit::WindowStyle::borderless);
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
  }
  ~FullScreenPresentationTest() override {
    controller.reset();
  }

  FullScreenPresentationController& make() {
    controller = std::make_unique<FullScreenPresentationController>(*settings, backend.standardUserDefaults());
    controller->services().log = [this](const QString& line) { logs << line; };
    controller->services().holdDockAfterActivation = [this] { ++dockHolds; };
    return *controller;
  }
  kit::TestWindowServer::PeerRecord record() { return backend.testWindowServer().peerRecord(*window); }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::shared_ptr<kit::Window> window;
  std::unique_ptr<FullScreenPresentationController> controller;
  QStringList logs;
  int dockHolds = 0;
};

TEST_F(FullScreenPresentationTest, TheLauncherIsFullScreenOnlyWhileTheChromeIsWanted) {
  struct Case {
    bool hideMenuBar, compact, visible, deferring;
    bool fullScreen;
  } cases[] = {
      {true, false, true, false, true},   {false, false, true, false, false}, {true, true, true, false, false},
      {true, false, false, false, false}, {true, false, true, true, false},
  };
  for (const Case& c : cases) {
    settings->setHideMenuBarInFullScreen(c.hideMenuBar);
    settings->setCompactMode(c.compact);
    if (c.visible) window->orderFront();
    else window->orderOut();
    FullScreenPresentationController& fs = make();
    fs.services().isDeferringFullscreenPresentationHandoff = [&] { return c.deferring; };
    fs.start();
    EXPECT_EQ(fs.isActiveWithPresentationOptions(), c.fullScreen);
    EXPECT_EQ(record().fullScreenState, c.fullScreen);
    EXPECT_EQ(fs.presentationOptions(), c.fullScreen ? 5 : 0);
    EXPECT_FALSE(fs.usesMenuBarAlpha());
    // The window's going ends the state on the next refresh.
    window->orderOut();
    fs.refresh();
    EXPECT_FALSE(record().fullScreenState);
    controller.reset();
  }
}

TEST_F(FullScreenPresentationTest, HidingAndShowingTheLauncherTogglesTheStateAndLogsOnce) {
  settings->setHideMenuBarInFullScreen(true);
  window->orderFront();
  FullScreenPresentationController& fs = make();
  fs.start();
  fs.refresh();
  EXPECT_EQ(logs.count(QStringLiteral("FullScreenPresentationController - Presentation options -> auto-hide menu bar and Dock")), 1);
  EXPECT_EQ(dockHolds, 1);
  window->orderOut();
  fs.refresh();
  EXPECT_TRUE(logs.contains(QStringLiteral("FullScreenPresentationController - Presentation options -> default")));
  window->orderFront();
  fs.refresh();
  EXPECT_EQ(record().fullScreenChanges, 3);
  // Quitting ends the chrome at once; nothing to wait for.
  EXPECT_EQ(fs.terminationDelay(), 0);
  EXPECT_FALSE(record().fullScreenState);
  fs.shutdown();
  fs.refresh();
  EXPECT_FALSE(record().fullScreenState);
}

TEST_F(FullScreenPresentationTest, AMarkerLeftBehindIsRemovedWhateverItsType) {
  for (const QVariant& marker : {QVariant(true), QVariant(QStringLiteral("yes")), QVariant(7)}) {
    backend.standardUserDefaults().set(FullScreenPresentationController::crashMarkerKey, marker);
    logs.clear();
    make().start();
    EXPECT_FALSE(backend.standardUserDefaults().contains(FullScreenPresentationController::crashMarkerKey));
    EXPECT_EQ(logs.count(QStringLiteral(
                  "FullScreenPresentationController - Restoring menu bar alpha left behind by a previous instance")),
              1);
  }
  logs.clear();
  make().start();
  EXPECT_TRUE(logs.filter(QStringLiteral("Restoring")).isEmpty());
}

TEST_F(FullScreenPresentationTest, ALaunchBlanksTheProgramsMenusForFiveSeconds) {
  auto menu = kit::Menu::create();
  auto file = menu->addItem(QStringLiteral("File"));
  auto edit = menu->addItem(QStringLiteral("Edit"));
  kit::application().setMainMenu(menu);
  kit::application().activate(true);
  settings->setHideMenuBarInFullScreen(true);
  window->orderFront();
  FullScreenPresentationController& fs = make();
  fs.start();

  fs.blankMenuBarForLaunch();
  EXPECT_TRUE(file->isHidden() && edit->isHidden());
  const int generation = fs.blanker().generation();
  fs.blankMenuBarForLaunch();  // still blanked: the same generation, the first restore still counts
  EXPECT_EQ(fs.blanker().generation(), generation);
  auto later = menu->addItem(QStringLiteral("Window"));
  EXPECT_TRUE(later->isHidden());
  backend.virtualClock().advance(5.0);
  EXPECT_FALSE(file->isHidden() || edit->isHidden() || later->isHidden());

  // A restore within the 5 s makes the pending one do nothing to a newer blanking.
  fs.blankMenuBarForLaunch();
  backend.virtualClock().advance(1.0);
  fs.restoreLaunchMenuBar();
  fs.blankMenuBarForLaunch();
  backend.virtualClock().advance(4.5);
  EXPECT_TRUE(file->isHidden());
  backend.virtualClock().advance(1.0);
  EXPECT_FALSE(file->isHidden());

  // Not presented full screen: nothing is blanked.
  window->orderOut();
  fs.refresh();
  fs.blankMenuBarForLaunch();
  EXPECT_FALSE(file->isHidden());
  kit::application().setMainMenu(nullptr);
}

}  // namespace
