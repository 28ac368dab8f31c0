// The settings window as the program builds it: the root view with its tabs fills the window the
// host opens, and a request to edit a folder opens the window on Folders with the edit sheet.

#include "app/settings_window_host.h"
#include "app/settings_window_wiring.h"
#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/settings_root_view.h"

#include <gtest/gtest.h>

namespace {

class SettingsWindowWiringTest : public ::testing::Test {
 protected:
  SettingsWindowWiringTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    undo = std::make_unique<GridUndoHistory>(*catalogue);
    saved = settingsWindowContent();
    installSettingsWindowWiring(*settings, *catalogue, *undo);
  }
  ~SettingsWindowWiringTest() override { settingsWindowContent() = saved; }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<GridUndoHistory> undo;
  SettingsWindowContent saved;
};

TEST_F(SettingsWindowWiringTest, TheWindowShowsTheRootViewAndAFolderRequestItsSheet) {
  settings->setSettingsSelectedTab(0);
  SettingsWindowHost host(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {});
  host.setShowSettings(true);
  ASSERT_NE(host.settingsWindow(), nullptr);
  auto* root = dynamic_cast<SettingsRootView*>(host.settingsWindow()->contentView());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->selectedTab(), 0);
  EXPECT_EQ(FolderSheets::defaultFindSettingsWindow(), host.settingsWindow());
  host.settingsWindow()->close();
  backend.virtualClock().advance(0);

  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  SettingsWindowHost scene(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {});
  scene.handleFolderEditRequest(folder);
  ASSERT_NE(scene.settingsWindow(), nullptr);
  root = dynamic_cast<SettingsRootView*>(scene.settingsWindow()->contentView());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->selectedTab(), 1);
  EXPECT_EQ(settings->settingsSelectedTab(), 1);
  backend.virtualClock().advance(0.2);
  EXPECT_NE(scene.settingsWindow()->attachedSheet(), nullptr) << "the edit sheet is attached";
}

}  // namespace
