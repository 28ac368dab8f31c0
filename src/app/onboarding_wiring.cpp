// The About window and the onboarding's pieces wired into the shell: the About window the menus
// open, where the videos report a failure, and the companion tile's entry for the icon store.

#include "app/onboarding_wiring.h"

#include "diagnostics/log_manager.h"
#include "dock/dock_tile_shortcut_controller.h"
#include "onboarding/about_window.h"
#include "onboarding/app_icon_store.h"
#include "onboarding/onboarding_view.h"
#include "settings/settings_manager.h"

void showAboutWindow(SettingsManager& settings) { AboutWindowController::show(settings, AppIconStore::shared()); }

void installOnboardingWiring() {
  connectCompanionTileIcon(DockTileShortcutController::shared());
}

void connectCompanionTileIcon(DockTileShortcutController& companion) {
  // The companion tile is a desktop entry of its own: the icon store works on the entry, the
  // controller names its bundle.
  const QString entry = DockTileShortcutController::helperDesktopEntryName;
  DockTileShortcutController::IconServices& icons = companion.iconServices();
  icons.appliedIconMatchesSelection = [entry](const QString&) { return AppIconStore::appliedIconMatchesSelection(entry); };
  icons.selectedIconPath = [] { return AppIconStore::selectedIconPath(); };
  icons.applyCustomIcon = [entry](const QString& iconPath, const QString&) { AppIconStore::applyCustomIcon(iconPath, entry); };
  icons.syncBundleIcon = [entry](const QString&) { AppIconStore::shared().syncBundleIcon(entry); };
}

kit::ViewPtr makeOnboardingView(OnboardingModel& model, const OnboardingActions& actions) {
  OnboardingActions told = actions;
  if (!told.logVideoFailure) told.logVideoFailure = [](const QString& line) { LogManager::shared().log(line); };
  return kit::View::make<OnboardingView>(model, told);
}
