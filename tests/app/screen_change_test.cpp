// A display change as the running program meets it: the full-screen window that the delegate
// built re-fits the changed screen, and the grid's place moves under the new top bar. The compact
// window keeps its own frame.

#include "shell_fixture.h"

#include "app/main_window_root_view.h"

namespace {

using ScreenChangeTest = ShellTest;

kit::ScreenInfo screen(QRectF frame, QRectF visible) { return kit::ScreenInfo{frame, visible, 1.0, 1, 60.0, QStringLiteral("main")}; }

TEST_F(ScreenChangeTest, TheFullScreenWindowReFitsAChangedScreen) {
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window* window = mainWindows().front();
  auto* root = dynamic_cast<MainWindowRootView*>(window->contentView());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1440, 900));
  root->layoutSubtreeIfNeeded();  // as the next frame drawn does
  EXPECT_EQ(root->gridHost()->frame(), QRectF(0, 25, 1440, 875));

  backend.changeScreens({screen(QRectF(0, 0, 1920, 1200), QRectF(0, 32, 1920, 1168))});
  advance(0);
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1920, 1200));
  EXPECT_EQ(settings->normalModeTopContentInset(), 32);
  root->layoutSubtreeIfNeeded();
  EXPECT_EQ(root->gridHost()->frame(), QRectF(0, 32, 1920, 1168));

  backend.changeScreens({screen(QRectF(0, 0, 1280, 800), QRectF(0, 25, 1280, 775))});
  advance(0);
  EXPECT_EQ(window->frame(), QRectF(0, 0, 1280, 800));
  EXPECT_EQ(settings->normalModeTopContentInset(), 25);
}

TEST_F(ScreenChangeTest, TheCompactWindowKeepsItsFrame) {
  settings->setCompactMode(true);
  makeDelegate().showMainWindow();
  advance(1.2);
  ASSERT_EQ(mainWindows().size(), 1u);
  kit::Window* window = mainWindows().front();
  const QRectF frame = window->frame();
  backend.changeScreens({screen(QRectF(0, 0, 1920, 1200), QRectF(0, 32, 1920, 1168))});
  advance(0);
  EXPECT_EQ(window->frame(), frame);
}

}  // namespace
