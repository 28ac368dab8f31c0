// The settings window as the program builds it: the root view with its tabs fills the window the
// host opens, a request to edit a folder opens the window on Folders with the edit sheet, and the
// Folders tab carries the AI sorting panel.

#include "app/app_relaunch.h"
#include "app/option_sections_wiring.h"
#include "app/settings_window_host.h"
#include "app/settings_window_wiring.h"
#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "layout/grid_undo_history.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "settingsui/ai_sorting_panel.h"
#include "settingsui/folders_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_root_view.h"

#include <gtest/gtest.h>

namespace {

template <typename T>
T* findView(kit::View* view) {
  if (!view) return nullptr;
  if (auto* found = dynamic_cast<T*>(view)) return found;
  for (const auto& child : view->subviews()) {
    if (T* found = findView<T>(child.get())) return found;
  }
  return nullptr;
}

class SettingsWindowWiringTest : public ::testing::Test {
 protected:
  SettingsWindowWiringTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    undo = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    installSettingsWindowWiring(*settings, *catalogue, *undo, optionsShell, *content);
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<GridUndoHistory> undo;
  AppRelaunch relaunch{AppRelaunch::Steps{}};  // never asked for here
  ProgramOptionSectionShell optionsShell{relaunch};
  std::shared_ptr<SettingsWindowContent> content = std::make_shared<SettingsWindowContent>();
};

TEST_F(SettingsWindowWiringTest, TheWindowShowsTheRootViewAndAFolderRequestItsSheet) {
  settings->setSettingsSelectedTab(0);
  SettingsWindowHost host(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {}, content);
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
  SettingsWindowHost scene(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {}, content);
  scene.handleFolderEditRequest(folder);
  ASSERT_NE(scene.settingsWindow(), nullptr);
  root = dynamic_cast<SettingsRootView*>(scene.settingsWindow()->contentView());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->selectedTab(), 1);
  EXPECT_EQ(settings->settingsSelectedTab(), 1);
  backend.virtualClock().advance(0.2);
  EXPECT_NE(scene.settingsWindow()->attachedSheet(), nullptr) << "the edit sheet is attached";
}

// The AI sorting panel sits in the Folders tab's slot, collapses it, refuses a run without a key
// in a sheet, and goes with the tab when another one is chosen.
TEST_F(SettingsWindowWiringTest, TheFoldersTabCarriesTheAISortingPanelInItsSlot) {
  settings->setSettingsSelectedTab(1);
  settings->setAiSortingCollapsedInSettings(false);
  SettingsWindowHost host(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {}, content);
  host.setShowSettings(true);
  kit::Window* window = host.settingsWindow();
  ASSERT_NE(window, nullptr);
  window->contentView()->layoutSubtreeIfNeeded();
  auto* tab = findView<FoldersTabView>(window->contentView());
  ASSERT_NE(tab, nullptr);
  auto* panel = findView<AISortingPanel>(&tab->aiSortingPanelSlot());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(tab->aiSortingPanelSlot().frame().height(), AISortingPanel::expandedHeight);
  EXPECT_EQ(panel->frame().size(), tab->aiSortingPanelSlot().bounds().size());

  // No key saved: the run is refused in the panel's alert, a sheet on the settings window.
  panel->model().organizeApps();
  ASSERT_FALSE(backend.testWindowServer().shownAlerts().isEmpty());
  EXPECT_EQ(backend.testWindowServer().shownAlerts().last().messageText, QString("API key required"));
  EXPECT_TRUE(backend.testWindowServer().shownAlerts().last().asSheet);
  EXPECT_TRUE(backend.testWindowServer().answerAlertSheet(*window, 1000));

  panel->collapseButton().performClick();
  window->contentView()->layoutSubtreeIfNeeded();
  EXPECT_TRUE(settings->aiSortingCollapsedInSettings());
  EXPECT_EQ(tab->aiSortingPanelSlot().frame().height(), AISortingPanel::collapsedHeight);

  auto* root = dynamic_cast<SettingsRootView*>(window->contentView());
  ASSERT_NE(root, nullptr);
  root->selectTab(0);
  EXPECT_EQ(findView<AISortingPanel>(window->contentView()), nullptr);
  host.settingsWindow()->close();
  backend.virtualClock().advance(0);
}

}  // namespace
