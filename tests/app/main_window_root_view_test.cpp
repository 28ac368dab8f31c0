#include "app/main_window_root_view.h"
#include "window/window_backgrounds.h"
#include "shell_fixture.h"
#include "window/window_backgrounds.h"

namespace {

using RootViewTest = ShellTest;

// The launcher-style compact window's stand-in fill stays readable under the titles: dark under
// white titles, light under the black titles in a light appearance; other presentations show the
// style's background instead.
TEST_F(RootViewTest, PlainFillFollowsTheTitleColour) {
  settings->setTextColorStyle(TextColorStyle::white);
  settings->setMacOSLauncherStyle(true);
  settings->setCompactMode(true);
  settings->setIsSystemAppearanceDark(false);
  MainWindowRootView root(true, *settings, fade, *gate, *control, shell, shell);
  const auto lightness = [&] { return root.backgroundLayer()->backgroundColor().lightnessF(); };
  EXPECT_GT(lightness(), 0.5);

  settings->setIsSystemAppearanceDark(true);
  EXPECT_LT(lightness(), 0.5);

  settings->setIsSystemAppearanceDark(false);
  settings->setMacOSLauncherStyle(false);
  EXPECT_TRUE(root.backgroundLayer()->isHidden());
  EXPECT_NE(root.styleBackground()->child(), nullptr);
}

// A grid put into a root that has not appeared yet is hidden at once, not drawn fading out
// until the launch gate lets the content appear.
TEST_F(RootViewTest, AGridBeforeTheFirstAppearanceStartsHidden) {
  MainWindowRootView root(false, *settings, fade, *gate, *control, shell, shell);
  auto grid = std::make_shared<kit::View>();
  root.setGridView(grid);
  EXPECT_EQ(root.gridHost(), grid.get());
  EXPECT_EQ(grid->layer()->opacity(), 0.0);
  EXPECT_FALSE(grid->layer()->hasAnimations());
}

}  // namespace
