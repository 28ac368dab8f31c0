// F10 and the main menu on a desktop without a global menu bar: the key opens the one main menu
// at the launcher window's top left, its items run, and a global menu bar, a held modifier,
// another window or a recorded F10 open shortcut leave the key alone.

#include "app/main_menu.h"
#include "app/main_menu_key.h"
#include "app/software_updates.h"
#include "kit/application.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"

#include <gtest/gtest.h>

namespace {

namespace MF = kit::ModifierFlag;
namespace KC = kit::KeyCode;

class MainMenuKeyTest : public ::testing::Test {
 protected:
  MainMenuKeyTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    permission = std::make_unique<UpdatePermissionManager>(QStringLiteral("/opt/tilefold/bin/tilefold"),
                                                           UpdatePermissionManager::PrivacyInterface{}, nullptr);
    MainMenu::Commands commands;
    commands.showAbout = [this] { ++aboutShown; };
    menu = std::make_unique<MainMenu>(*settings, nullptr, *permission, nullptr, std::move(commands));
    key = std::make_unique<MainMenuKey>(menu->menu(), *settings);

    launcher = kit::Window::create(QRectF(240, 130, 800, 600), kit::WindowStyle::titled);
    launcher->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    launcher->setContentView(std::make_shared<kit::View>());
    launcher->makeKeyAndOrderFront();
  }
  ~MainMenuKeyTest() override {}

  kit::TestWindowServer& server() { return backend.testWindowServer(); }

  // Presses F10 (with `flags`) in the key window and lets the main queue run.
  void pressF10(kit::ModifierFlags flags = 0) {
    server().typeKey(KC::f10, flags);
    backend.virtualClock().runUntilIdle();
  }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<UpdatePermissionManager> permission;
  std::unique_ptr<MainMenu> menu;
  std::unique_ptr<MainMenuKey> key;
  std::shared_ptr<kit::Window> launcher;
  int aboutShown = 0;
};

TEST_F(MainMenuKeyTest, F10OpensTheMainMenuAtTheLauncherTopLeftAndItsItemsRun) {
  server().setMenuChooser([](kit::Menu& shown) -> kit::MenuItem* {
    kit::MenuItem* app = shown.itemWithTitle(QStringLiteral("Tilefold"));
    return app && app->submenu() ? app->submenu()->itemWithTitle(QStringLiteral("About Tilefold")) : nullptr;
  });
  pressF10();
  ASSERT_EQ(server().shownMenus(), QStringList{menu->menu()->title()});
  EXPECT_EQ(server().lastMenuLocation(), QPointF(240, 130));
  EXPECT_EQ(aboutShown, 1);
  EXPECT_FALSE(menu->menu()->isTracking());

  // Held down, the key opens the menu once.
  server().holdKey(KC::f10, 0, 5);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(server().shownMenus().size(), 2);
}

TEST_F(MainMenuKeyTest, F10IsLeftAloneWhereTheMenuHasAnotherPlaceOrTheKeyAnotherUse) {
  const struct {
    const char* what;
    bool globalMenuBar;
    kit::ModifierFlags flags;
    bool inSettings;                // pressed in another window of the program
    OpenShortcutType shortcut;
    const char* recorded;
    bool opens;
  } cases[] = {
      {"plain F10", false, 0, false, OpenShortcutType::f4, nullptr, true},
      {"a global menu bar shows the menu", true, 0, false, OpenShortcutType::f4, nullptr, false},
      {"Shift+F10", false, MF::shift, false, OpenShortcutType::f4, nullptr, false},
      {"Ctrl+F10", false, MF::command, false, OpenShortcutType::f4, nullptr, false},
      {"in the settings window", false, 0, true, OpenShortcutType::f4, nullptr, false},
      {"F10 recorded as the open shortcut", false, 0, false, OpenShortcutType::custom, "keyCode:109;mods:", false},
      {"F10 recorded with its fn mark", false, 0, false, OpenShortcutType::custom, "keyCode:109;mods:function", false},
      {"Shift+F10 recorded", false, 0, false, OpenShortcutType::custom, "keyCode:109;mods:shift", true},
      {"F10 stored but another kind chosen", false, 0, false, OpenShortcutType::doubleShift, "keyCode:109;mods:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().setGlobalMenuBar(c.globalMenuBar);
    settings->setOpenShortcut(c.shortcut);
    settings->setCustomOpenShortcut(c.recorded ? std::optional<QString>(QString::fromUtf8(c.recorded)) : std::nullopt);
    std::shared_ptr<kit::Window> other;
    if (c.inSettings) {
      other = kit::Window::create(QRectF(400, 200, 600, 400), kit::WindowStyle::titled);
      other->setTitle(QStringLiteral("Tilefold Settings"));
      other->setContentView(std::make_shared<kit::View>());
      other->makeKeyAndOrderFront();
    }
    // What the key does when the menu does not take it reaches the window's own handlers.
    bool passedOn = false;
    const kit::MonitorToken after = kit::application().addLocalMonitor(kit::EventMasks::keyDown, [&](const kit::Event& e) {
      passedOn = e.keyCode == KC::f10;
      return std::optional<kit::Event>(e);
    });
    const qsizetype shown = server().shownMenus().size();
    pressF10(c.flags);
    EXPECT_EQ(server().shownMenus().size() - shown, c.opens ? 1 : 0);
    EXPECT_EQ(passedOn, !c.opens);
    kit::application().removeMonitor(after);
    if (other) {
      other->close();
      launcher->makeKeyAndOrderFront();
    }
  }
}

TEST_F(MainMenuKeyTest, AHiddenLauncherOpensNoMenu) {
  // The key reached the launcher, but it went before the menu could open.
  server().typeKey(KC::f10);
  launcher->orderOut();
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(server().shownMenus().isEmpty());
}

}  // namespace
