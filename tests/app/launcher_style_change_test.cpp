// The compact window following the launcher-style setting while it is open.

#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/compact_window_frame.h"
#include "window/main_window_configuration.h"

#include <gtest/gtest.h>

namespace {

using namespace kit::WindowStyle;

// Checks that an open compact window follows a switch of the launcher-style setting. The fixture
// wires settings, delegate and window together once, and each test then flips settings and reads
// the window's style mask, corner radius or frame. A window standing at its minimum height also
// shrinks, unless the shared compact adjustment state names it as expanded.
class LauncherStyleChangeTest : public ::testing::Test {
 protected:
  LauncherStyleChangeTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setCompactMode(true);
    // Set before the window is configured, so each test starts from the titled style and turning
    // the setting on is a real change.
    settings->setMacOSLauncherStyle(false);
    delegate = std::make_unique<MainWindowDelegate>(*settings, MainWindowDelegate::Actions{});
    window = kit::Window::create(QRectF(100, 100, 763, 632));
    configureCompactWindow(*window, *settings, *delegate, false);
  }
  ~LauncherStyleChangeTest() override {
    // This state outlives the fixture and may hold a raw pointer to its window, so it is cleared
    // before the next test.
    compactAdjustmentState() = CompactAdjustmentState{};
    window->setDelegate(nullptr);
  }

  // Members are destroyed in reverse order: the delegate goes before the settings it was given by
  // reference, and the backend goes last.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<MainWindowDelegate> delegate;
  std::shared_ptr<kit::Window> window;
};

TEST_F(LauncherStyleChangeTest, ATallWindowOnlyChangesItsStyle) {
  ASSERT_EQ(window->styleMask(), titled | closable | miniaturizable | resizable | fullSizeContentView);
  const QRectF frame = window->frame();
  settings->setMacOSLauncherStyle(true);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(window->styleMask(), resizable | fullSizeContentView);
  EXPECT_EQ(window->contentView()->layer()->cornerRadius(), kLauncherStyleCornerRadius);
  EXPECT_EQ(window->frame(), frame);

  settings->setMacOSLauncherStyle(false);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(window->styleMask(), titled | closable | miniaturizable | resizable | fullSizeContentView);
  EXPECT_EQ(window->contentView()->layer()->cornerRadius(), 0);
}

TEST_F(LauncherStyleChangeTest, AWindowAtItsSmallestHeightShrinksToTheLauncherRow) {
  // Raising the minimum to the current 632 puts the window at its smallest height, the case that
  // shrinks to 120.
  window->setMinSize(QSizeF(400, window->frame().height()));
  const QRectF frame = window->frame();
  settings->setMacOSLauncherStyle(true);
  EXPECT_EQ(window->frame(), QRectF(frame.x(), frame.y(), frame.width(), 120));  // top edge kept

  // A window whose height the compact height code has expanded keeps its height.
  window->setFrame(frame);
  settings->setMacOSLauncherStyle(false);
  // Must be marked before the setting changes, because the frame is adjusted within the setter
  // call.
  compactAdjustmentState().expandedCompactWindow = window.get();
  settings->setMacOSLauncherStyle(true);
  EXPECT_EQ(window->frame(), frame);
}

TEST_F(LauncherStyleChangeTest, OutsideCompactModeNothingChanges) {
  settings->setCompactMode(false);
  const auto style = window->styleMask();
  // The same minimum that leads to shrinking in compact mode, so an unchanged 632 comes from the
  // mode and not from the height.
  window->setMinSize(QSizeF(400, window->frame().height()));
  settings->setMacOSLauncherStyle(true);
  EXPECT_EQ(window->styleMask(), style);
  EXPECT_EQ(window->frame().height(), 632);
}

}  // namespace
