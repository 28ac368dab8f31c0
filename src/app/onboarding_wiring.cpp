// The About window and the onboarding's pieces wired into the shell: the About command of the
// menus, where the videos report a failure, and the companion tile's entry for the icon store.

#include "app/onboarding_wiring.h"

#include "app/shell_commands.h"
#include "diagnostics/log_manager.h"
#include "onboarding/about_window.h"
#include "onboarding/app_icon_store.h"
#include "onboarding/looping_video_view.h"
#include "onboarding/onboarding_view.h"
#include "settings/settings_manager.h"

void installOnboardingWiring(SettingsManager& settings) {
  ShellCommands::hooks().showAboutWindow = [&settings] { AboutWindowController::show(settings, AppIconStore::shared()); };
  LoopingVideoPlayerView::setLog([](const QString& line) { LogManager::shared().log(line); });
}

kit::ViewPtr makeOnboardingView(OnboardingModel& model, const OnboardingActions& actions) {
  return kit::View::make<OnboardingView>(model, actions);
}
