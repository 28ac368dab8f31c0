#pragma once
// The onboarding window's pages and the About window, connected to the shell.

#include "kit/view.h"
#include "onboarding/onboarding_model.h"

class SettingsManager;

// The About command of every menu, and the session log for the onboarding's videos.
void installOnboardingWiring(SettingsManager& settings);
// The onboarding window's content over the shell's model and ways out.
kit::ViewPtr makeOnboardingView(OnboardingModel& model, const OnboardingActions& actions);
