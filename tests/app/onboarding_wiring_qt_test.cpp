// The onboarding and About windows as the program wires them, on the Qt backend: presenting the
// onboarding shows its pages in its window, and the About command of the menus leaves one About
// window however often it runs.

#include "app/onboarding_wiring.h"
#include "app/onboarding_presentation.h"
#include "app/shell_commands.h"
#include "kit/application.h"
#include "kit/window.h"
#include "onboarding/about_window.h"
#include "onboarding/onboarding_intro_pages.h"
#include "onboarding/onboarding_view.h"
#include "support/launcher_program.h"

#include <gtest/gtest.h>

namespace {

class OnboardingWiringProcess : public LauncherProgram {};

TEST(OnboardingWiringQtTest, TheTutorialShowsThePagesAndAboutOpensOnce) {
  runCaseInOwnProcess(QStringLiteral("OnboardingWiringProcess.DISABLED_Tutorial"));
}

TEST_F(OnboardingWiringProcess, DISABLED_Tutorial) {
  ASSERT_TRUE(lock);
  ASSERT_TRUE(launcherWindow());
  // The shell's commands as the program's entry makes them.
  ShellCommands commands(SettingsManager::shared(), &AppManager::shared(), *relaunch, settingsWindow);
  // The Help menu's "Show tutorial" path (a first start takes the same one).
  ASSERT_TRUE(OnboardingPresentation::shared());
  OnboardingPresentation::shared()->presentInitialOnboarding(true);
  kit::Window* onboarding = nullptr;
  EXPECT_TRUE(QtBackendScope::waitFor([&] {
    for (kit::Window* w : kit::application().windows()) {
      if (w->title() == QStringLiteral("Welcome to Tilefold") && w->isVisible()) onboarding = w;
    }
    return onboarding != nullptr;
  }));
  ASSERT_TRUE(onboarding);
  auto* root = findViewOf<OnboardingView>(onboarding->contentView());
  ASSERT_TRUE(root);
  EXPECT_NE(dynamic_cast<OnboardingPage1View*>(root->currentPageView()), nullptr);

  showAboutWindow(SettingsManager::shared());
  showAboutWindow(SettingsManager::shared());
  int about = 0;
  for (kit::Window* w : kit::application().windows()) about += w->isVisible() && w->title() == QStringLiteral("About Tilefold");
  EXPECT_EQ(about, 1);
  EXPECT_TRUE(findViewOf<AboutWindow>(AboutWindowController::current()->window().contentView()));
}

}  // namespace
