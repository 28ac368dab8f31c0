// The full-screen window's configuration keeps the window on its screen: the grid's top inset and
// a second look at the frame after the configuration, and both again at every change of the
// screens; compact windows and windows served by another delegate are left alone, and the inset
// stays put while the presentation controller hides the menu bar or the program is ending.

#include "kit/test_backend.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/full_screen_presentation_controller.h"
#include "window/main_window_configuration.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

kit::ScreenInfo screen(QRectF frame, QRectF visible) { return kit::ScreenInfo{frame, visible, 1.0, 1, 60.0, QStringLiteral("main")}; }

class FullScreenConfigurationTest : public ::testing::Test {
 protected:
  FullScreenConfigurationTest() {
    backend.simulatedScreens().setScreens({screen(QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875))});
    backend.simulatedScreens().setPointerLocation(QPointF(700, 400));
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    delegate = std::make_unique<MainWindowDelegate>(*settings, MainWindowDelegate::Actions{});
    window = kit::Window::create(QRectF(100, 100, 800, 600));
  }
  ~FullScreenConfigurationTest() override {
    window->setDelegate(nullptr);
  }

  void settle() { backend.virtualClock().runUntilIdle(); }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<MainWindowDelegate> delegate;
  std::shared_ptr<kit::Window> window;
};

TEST_F(FullScreenConfigurationTest, ConfigurationFollowsTheScreenOnTheNextTurn) {
  settings->setNormalModeTopContentInset(0);
  configureFullScreenWindow(*window, *settings, *delegate);
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1440, 900));
  // The inset reaches the grid on a later turn, after the window's configuration.
  EXPECT_EQ(settings->normalModeTopContentInset(), 0);
  settle();
  EXPECT_EQ(settings->normalModeTopContentInset(), 25);

  // Another window for the same content: configured anew. The screen changes before the next
  // turn without a word to the window; the second look at the frame fits it.
  auto next = kit::Window::create(QRectF(100, 100, 800, 600));
  configureFullScreenWindow(*next, *settings, *delegate);
  backend.simulatedScreens().setScreens({screen(QRectF(0, 0, 1280, 800), QRectF(0, 25, 1280, 775))});
  settle();
  EXPECT_EQ(next->frame(), QRectF(0, 0, 1280, 800));
  next->setDelegate(nullptr);
}

TEST_F(FullScreenConfigurationTest, AScreenChangeReFitsTheWindowAndTheInset) {
  configureFullScreenWindow(*window, *settings, *delegate);
  settle();
  struct Case {
    const char* name;
    kit::ScreenInfo screen;
    QRectF frame;
    double inset;
  };
  const Case cases[] = {
      {"larger resolution", screen(QRectF(0, 0, 1920, 1200), QRectF(0, 32, 1920, 1168)), QRectF(0, 0, 1920, 1200), 32},
      {"smaller resolution", screen(QRectF(0, 0, 1024, 768), QRectF(0, 25, 1024, 743)), QRectF(0, 0, 1024, 768), 25},
      // No bar on top and a panel at the left: the panel's strip stays free, the full height is kept.
      {"panel at the side", screen(QRectF(0, 0, 1440, 900), QRectF(64, 0, 1376, 900)), QRectF(64, 0, 1376, 900), 0},
      {"bar moved to the bottom", screen(QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 860)), QRectF(0, 0, 1440, 900), 0},
  };
  for (const Case& c : cases) {
    backend.changeScreens({c.screen});
    settle();
    EXPECT_EQ(window->frame(), c.frame) << c.name;
    EXPECT_EQ(settings->normalModeTopContentInset(), c.inset) << c.name;
  }
}

TEST_F(FullScreenConfigurationTest, CompactWindowsAndWindowsOfOtherDelegatesStayWhereTheyAre) {
  configureFullScreenWindow(*window, *settings, *delegate);
  settle();

  settings->setCompactMode(true);
  backend.changeScreens({screen(QRectF(0, 0, 1920, 1200), QRectF(0, 32, 1920, 1168))});
  settle();
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1440, 900));
  EXPECT_EQ(settings->normalModeTopContentInset(), 25);

  // The window now belongs to another configuration: this delegate no longer moves it.
  settings->setCompactMode(false);
  MainWindowDelegate other(*settings, {});
  window->setDelegate(&other);
  backend.changeScreens({screen(QRectF(0, 0, 1280, 800), QRectF(0, 25, 1280, 775))});
  settle();
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1440, 900));
  window->setDelegate(nullptr);

  // A delegate that is gone leaves nothing behind that a screen change could reach.
  delegate.reset();
  backend.changeScreens({screen(QRectF(0, 0, 1920, 1200), QRectF(0, 32, 1920, 1168))});
  settle();
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1440, 900));
}

TEST_F(FullScreenConfigurationTest, TheInsetStaysWhileThePresentationHidesTheMenuBarOrTheProgramEnds) {
  FullScreenPresentationController presentation(*settings, backend.standardUserDefaults());
  presentation.services().log = [](const QString&) {};
  MainWindowDelegate watched(*settings, MainWindowDelegate::Actions{}, nullptr, &presentation);
  settings->setNormalModeTopContentInset(25);
  settings->setHideMenuBarInFullScreen(true);
  configureFullScreenWindow(*window, *settings, watched);
  window->orderFront();
  presentation.start();
  settle();
  ASSERT_TRUE(presentation.isActive());

  struct Case {
    const char* name;
    bool hideMenuBar;
    bool ending;
    double inset;  // after a screen change to a 32 pt bar
  } cases[] = {
      {"menu bar hidden over the window", true, false, 25},
      {"menu bar shown", false, false, 32},
      // Ending: the bar coming back is not the grid's to follow either.
      {"program ending", false, true, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setNormalModeTopContentInset(25);
    settings->setHideMenuBarInFullScreen(c.hideMenuBar);
    if (c.ending) presentation.terminationDelay();
    presentation.refresh();
    settle();
    backend.changeScreens({screen(QRectF(0, 0, 1920, 1200), QRectF(0, 32, 1920, 1168))});
    settle();
    EXPECT_EQ(window->frame(), QRectF(0, 0, 1920, 1200)) << "the frame follows the screen in every case";
    EXPECT_EQ(settings->normalModeTopContentInset(), c.inset);
    backend.changeScreens({screen(QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875))});
    settle();
  }
  window->setDelegate(nullptr);
}

}  // namespace
