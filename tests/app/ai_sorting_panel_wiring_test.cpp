// The AI sorting panel as the program builds it: at the bottom of the Folders tab of the settings
// window, collapsing the tab's slot, refusing a run without a key in a sheet, and gone with the
// tab when another one is chosen.

#include "app/settings_window_host.h"
#include "app/settings_window_wiring.h"
#include "catalogue/app_manager.h"
#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "settingsui/ai_sorting_panel.h"
#include "settingsui/folders_tab_view.h"
#include "settingsui/settings_buttons.h"
#include "settingsui/settings_root_view.h"

#include <gtest/gtest.h>

namespace {

// Depth-first search that tests the view itself before its subviews, so the first match in tree
// order wins. Gives null for a null view or when nothing matches; the view tree keeps ownership of
// the result.
template <typename T>
T* findView(kit::View* view) {
  if (!view) return nullptr;
  if (auto* found = dynamic_cast<T*>(view)) return found;
  for (const auto& child : view->subviews()) {
    if (T* found = findView<T>(child.get())) return found;
  }
  return nullptr;
}

class AISortingPanelWiringTest : public ::testing::Test {
 protected:
  AISortingPanelWiringTest() {
    backend.simulatedScreens().setScreens(
        {kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    undo = std::make_unique<GridUndoHistory>(*catalogue);
    // Saved before the wiring replaces the shared content. The destructor body puts it back while
    // settings, catalogue and undo still exist, so a later test is not left with content wired to
    // objects that are gone.
    saved = settingsWindowContent();
    installSettingsWindowWiring(*settings, *catalogue, *undo);
  }
  ~AISortingPanelWiringTest() override { settingsWindowContent() = saved; }

  // Declared first so that it is destroyed last: the settings and the catalogue below are built on
  // its user defaults.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<GridUndoHistory> undo;
  SettingsWindowContent saved;
};

TEST_F(AISortingPanelWiringTest, TheFoldersTabCarriesThePanelInItsSlot) {
  settings->setSettingsSelectedTab(1);
  settings->setAiSortingCollapsedInSettings(false);
  SettingsWindowHost host(SettingsWindowHost::Owner::scene, *settings, [](const QString&) {});
  host.setShowSettings(true);
  kit::Window* window = host.settingsWindow();
  ASSERT_NE(window, nullptr);
  // The heights below are read from frames that a layout pass sets, so one is forced here and
  // again after the panel collapses.
  window->contentView()->layoutSubtreeIfNeeded();
  auto* tab = findView<FoldersTabView>(window->contentView());
  ASSERT_NE(tab, nullptr);
  // The search starts at the slot, so a panel placed elsewhere in the tab would not count.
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
  // The click has to reach the stored setting as well as the slot's height, or the panel would not
  // stay collapsed in a later window.
  EXPECT_TRUE(settings->aiSortingCollapsedInSettings());
  EXPECT_EQ(tab->aiSortingPanelSlot().frame().height(), AISortingPanel::collapsedHeight);

  auto* root = dynamic_cast<SettingsRootView*>(window->contentView());
  ASSERT_NE(root, nullptr);
  root->selectTab(0);
  // Searched afresh from the content view, because tab and panel may no longer point at live views
  // once another tab is selected.
  EXPECT_EQ(findView<AISortingPanel>(window->contentView()), nullptr);
  host.settingsWindow()->close();
  backend.virtualClock().advance(0);
}

}  // namespace
