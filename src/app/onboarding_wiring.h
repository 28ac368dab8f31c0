#pragma once
// The onboarding window's pages and the About window, connected to the shell.

#include "kit/view.h"
#include "onboarding/onboarding_model.h"

class DockTileShortcutController;
class SettingsManager;

// The About window of every menu, over `settings` and the chosen icon; a second request brings
// the open one forward.
void showAboutWindow(SettingsManager& settings);
// The session log for the onboarding's videos and the companion tile's icon.
void installOnboardingWiring();
// The companion Dock tile takes the program's chosen icon through the icon store, which knows
// the companion's entry.
void connectCompanionTileIcon(DockTileShortcutController& companion);
// The onboarding window's content over the shell's model and ways out.
kit::ViewPtr makeOnboardingView(OnboardingModel& model, const OnboardingActions& actions);
