#pragma once
// Presenting the onboarding window: at the first start (once per run, after a main window is
// visible or ready) and from the Help menu's tutorial command. The window is built on first use,
// placed in the middle of the part of the screen that the Dock leaves free, faded out by every way
// out of it, which also records that onboarding was completed; finishing in the other window mode
// relaunches the program. The window group's readiness also configures the updater once per run.
// The pages come from `Hooks::makeView` (the onboarding's root view); without it the window is
// empty. Main thread only.

#include "onboarding/onboarding_model.h"

#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class View;
class Window;
struct ScreenInfo;
using ViewPtr = std::shared_ptr<View>;
}  // namespace kit
class SettingsManager;

class OnboardingPresentation {
 public:
  static constexpr double contentWidth = 700;
  static constexpr double contentHeight = 490;
  static constexpr double fadeDuration = 0.28;
  static constexpr double secondCheckDelay = 0.75;

  // The ways out of the pages, handed to the pages' view.
  using Actions = OnboardingActions;
  struct Hooks {
    std::function<kit::ViewPtr(OnboardingModel&, const Actions&)> makeView;  // empty: an empty view
    std::function<void()> configureAutomaticUpdates;
    std::function<void()> relaunch;
    std::function<bool()> hasVisibleWindow;  // the delegate's own record of a shown window
    std::function<void(const QString&)> log;
  };

  static OnboardingPresentation* shared();
  OnboardingPresentation(SettingsManager& settings, Hooks hooks);
  ~OnboardingPresentation();
  OnboardingPresentation(const OnboardingPresentation&) = delete;
  OnboardingPresentation& operator=(const OnboardingPresentation&) = delete;

  void handleWindowReadyToShow();
  void checkInitialOnboarding();
  void presentInitialOnboarding(bool reset);
  void showOnboardingWindow(bool reset);
  void fadeOnboardingWindow(std::function<void()> followUp);

  kit::Window* onboardingWindow() const { return window_.get(); }
  OnboardingModel& model() { return model_; }
  const Actions& actions() const { return actions_; }
  bool hasPresentedInitialOnboarding() const { return hasPresentedInitialOnboarding_; }
  bool wantsFullScreen() const;
  void finishOnboardingInFullScreenMode();
  void finishOnboardingInCompactMode();
  void grantWallpaperAccessAfterOnboarding(bool wantsFullScreen);

  static void positionOnboardingWindow(kit::Window& window);
  // The screen's visible frame less the Dock when the program keeps it hidden (y grows downwards).
  static QRectF dockFreeVisibleFrame(const kit::ScreenInfo& screen);
  static bool isMainWindowVisible();

 private:
  void log(const QString& line) const;

  SettingsManager& settings_;
  Hooks hooks_;
  Actions actions_;
  OnboardingModel model_;
  std::shared_ptr<kit::Window> window_;
  std::unique_ptr<class OnboardingWindowDelegate> windowDelegate_;
  std::function<void()> onboardingClosedHandler_;
  bool hasPresentedInitialOnboarding_ = false;
  bool hasConfiguredAutoUpdatesFromWindowReady_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
