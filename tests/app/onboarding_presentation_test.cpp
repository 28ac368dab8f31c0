// Presenting the onboarding window: once per run from the first-run paths, placed in the middle of
// the area the Dock leaves free, faded out by every way out (which marks onboarding completed),
// and a relaunch when it finishes in the other window mode.

#include "app/onboarding_presentation.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/main_window_configuration.h"

#include <gtest/gtest.h>

namespace {

class OnboardingTest : public ::testing::Test {
 protected:
  OnboardingTest() { setScreen(1440, 900); }
  void setScreen(double width, double height) {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, width, height),
                                                           QRectF(0, 25, width, height - 25), 1.0, 1, 60.0,
                                                           QStringLiteral("main")}});
  }
  OnboardingPresentation& make() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    OnboardingPresentation::Hooks hooks;
    hooks.configureAutomaticUpdates = [this] { ++updateConfigurations; };
    hooks.relaunch = [this] { ++relaunches; };
    hooks.log = [this](const QString& l) { lines << l; };
    presentation = std::make_unique<OnboardingPresentation>(*settings, std::move(hooks));
    return *presentation;
  }
  int windowsTitled(const QString& title) const {
    int n = 0;
    for (kit::Window* w : kit::application().windows()) n += w->isVisible() && w->title() == title;
    return n;
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<OnboardingPresentation> presentation;
  int updateConfigurations = 0;
  int relaunches = 0;
  QStringList lines;
};

TEST_F(OnboardingTest, AFreshInstallationShowsItOnce) {
  auto& p = make();
  p.checkInitialOnboarding();  // no main window yet: nothing
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(p.onboardingWindow(), nullptr);
  p.handleWindowReadyToShow();
  p.handleWindowReadyToShow();
  p.checkInitialOnboarding();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(updateConfigurations, 1);
  EXPECT_EQ(windowsTitled(QStringLiteral("Welcome to Tilefold")), 1);
  EXPECT_EQ(lines.filter(QStringLiteral("LAUNCH: Presenting initial onboarding")).size(), 1);
  kit::Window* w = p.onboardingWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->frame().size(), QSizeF(700, 490));
  EXPECT_EQ(w->level(), kit::WindowLevel::floating);
}

TEST_F(OnboardingTest, CompletedOnboardingIsNotShownAgain) {
  backend.standardUserDefaults().set(QStringLiteral("hasCompletedOnboarding"), true);
  auto& p = make();
  p.handleWindowReadyToShow();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(p.onboardingWindow(), nullptr);
  EXPECT_EQ(updateConfigurations, 1);
}

TEST_F(OnboardingTest, PlacedInTheDockFreeAreaAndLiftedOnLargeScreens) {
  // 1440 x 900: exactly in the middle of the visible frame less the 63-point default Dock.
  auto& p = make();
  p.showOnboardingWindow(true);
  const QRectF area(0, 25, 1440, 875 - 63);
  EXPECT_EQ(p.onboardingWindow()->frame().topLeft(),
            QPointF(std::round(area.center().x() - 350), std::round(area.center().y() - 245)));

  // 1512 x 982 with 64-point tiles: 79 points left out below, 15 points above the middle.
  setScreen(1512, 982);
  backend.userDefaults(QStringLiteral("com.apple.dock")).set(QStringLiteral("tilesize"), 64);
  const QRectF large(0, 25, 1512, 957 - 79);
  kit::Window* w = p.onboardingWindow();
  OnboardingPresentation::positionOnboardingWindow(*w);
  EXPECT_EQ(w->frame().topLeft(), QPointF(std::round(large.center().x() - 350), std::round(large.center().y() - 245 - 15)));

  // A Dock the user hides leaves the whole visible frame.
  backend.userDefaults(QStringLiteral("com.apple.dock")).set(QStringLiteral("autohide"), true);
  EXPECT_EQ(OnboardingPresentation::dockFreeVisibleFrame(*backend.screens().mainScreen()), QRectF(0, 25, 1512, 957));
}

TEST_F(OnboardingTest, TheCloseButtonFadesItOutAndMarksItCompleted) {
  auto& p = make();
  p.showOnboardingWindow(true);
  std::shared_ptr<kit::Window> w = p.onboardingWindow()->shared_from_this();
  w->performClose();
  EXPECT_TRUE(w->isVisible());
  backend.virtualClock().advance(0.3);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->alphaValue(), 1.0);
  EXPECT_EQ(p.onboardingWindow(), nullptr);
  EXPECT_TRUE(settings->hasCompletedOnboarding());
  EXPECT_TRUE(kit::application().windows().empty());  // the next showing builds a new one
  EXPECT_EQ(relaunches, 0);
}

TEST_F(OnboardingTest, FinishingInTheOtherModeRelaunches) {
  auto& p = make();
  p.showOnboardingWindow(true);
  p.actions().onFinish();  // full-screen mode: no relaunch
  backend.virtualClock().advance(0.3);
  EXPECT_EQ(relaunches, 0);

  p.showOnboardingWindow(true);
  p.actions().onFinishInCompactMode();
  backend.virtualClock().advance(0.3);
  EXPECT_TRUE(settings->compactMode());
  EXPECT_EQ(relaunches, 1);

  // In compact mode with compact mode left unchosen: back to full screen.
  p.showOnboardingWindow(true);
  p.model().setPrefersCompactMode(false);
  p.actions().onFinish();
  backend.virtualClock().advance(0.3);
  EXPECT_FALSE(settings->compactMode());
  EXPECT_EQ(relaunches, 2);
}

}  // namespace
