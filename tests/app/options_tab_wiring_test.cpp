// The Options tab as the program builds it: the settings window opened on Options shows the tab,
// and its sheets go on that window through the shell's lookup.

#include "app/app_relaunch.h"
#include "app/option_sections_wiring.h"
#include "app/settings_window_host.h"
#include "app/settings_window_wiring.h"
#include "catalogue/app_manager.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/other_tab_view.h"
#include "settingsui/settings_root_view.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionsTabWiringTest, TheSettingsWindowShowsTheOptionsTabAndCarriesItsSheets) {
  kit::TestBackend backend;
  backend.simulatedScreens().setScreens(
      {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
  SettingsManager settings(backend.standardUserDefaults());
  AppManager catalogue(backend.standardUserDefaults(), AppManager::Settings{}, false);
  GridUndoHistory undo(catalogue, {});
  auto content = std::make_shared<SettingsWindowContent>();
  AppRelaunch relaunch{AppRelaunch::Steps{}};  // never asked for here
  ProgramOptionSectionShell optionsShell(relaunch);
  installSettingsWindowWiring(settings, catalogue, undo, optionsShell, *content);

  settings.setSettingsSelectedTab(2);
  SettingsWindowHost host(SettingsWindowHost::Owner::scene, settings, [](const QString&) {}, content);
  host.setShowSettings(true);
  ASSERT_NE(host.settingsWindow(), nullptr);
  auto* root = dynamic_cast<SettingsRootView*>(host.settingsWindow()->contentView());
  ASSERT_NE(root, nullptr);
  auto* tab = dynamic_cast<OtherTabView*>(root->tabView());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(&tab->objects().settings, &settings);
  EXPECT_NE(tab->objects().dockTile, nullptr);

  // The grid section's button goes through the main queue to the sheet on the settings window.
  tab->sectionContext().performOnMainQueue(tab->sectionContext().presentAdvancedLayoutSheet);
  EXPECT_EQ(host.settingsWindow()->attachedSheet(), nullptr);
  backend.virtualClock().advance(0);
  kit::Window* sheet = host.settingsWindow()->attachedSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->frame().width(), 500);
  sheet->sendEvent(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::escape));
  EXPECT_EQ(host.settingsWindow()->attachedSheet(), nullptr);

  host.settingsWindow()->close();
  backend.virtualClock().advance(0);
}

}  // namespace
