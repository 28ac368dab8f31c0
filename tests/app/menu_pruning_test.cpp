// Menu pruning: the two passes on a menu model, and the requests that wait while a menu of the
// main menu is open or a prune runs.

#include "app/menu_pruning.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/menu.h"
#include "kit/test_backend.h"

#include <gtest/gtest.h>

namespace {

using kit::Menu;
using kit::MenuItem;

// A menu from a compact description: "-" a separator, "Title|action:" an item with an action.
std::shared_ptr<Menu> makeMenu(const QString& title, const QStringList& items) {
  auto menu = Menu::create(title);
  for (const QString& entry : items) {
    if (entry == QStringLiteral("-")) {
      menu->addItem(MenuItem::separator());
      continue;
    }
    // "Quit|terminate:" gives the title "Quit" and the action name "terminate:". An entry without
    // a bar has no second part, and value(1) then returns an empty string instead of failing.
    const QStringList parts = entry.split(u'|');
    menu->addItem(MenuItem::create(parts.value(0), [](MenuItem&) {}, {}, parts.value(1)));
  }
  return menu;
}

// Builds a whole main menu in the given order. The top item and its submenu share a title, and an
// empty list gives a submenu without items.
std::shared_ptr<Menu> mainMenu(const QList<std::pair<QString, QStringList>>& menus) {
  auto main = Menu::create(QStringLiteral("Main"));
  for (const auto& [title, items] : menus) {
    auto top = MenuItem::create(title);
    top->setSubmenu(makeMenu(title, items));
    main->addItem(top);
  }
  return main;
}

// Writes separators as "-", so results read like the descriptions given to makeMenu, without the
// action names.
QStringList titles(const Menu& menu) {
  QStringList out;
  for (const auto& item : menu.items()) out << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
  return out;
}

// A removed menu yields "<gone>", so a comparison fails with a readable text instead of following
// a null pointer.
QStringList submenuTitles(const Menu& main, const QString& title) {
  const MenuItem* item = main.itemWithTitle(title);
  return item ? titles(*item->submenu()) : QStringList{QStringLiteral("<gone>")};
}

class MenuPruningTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
};

TEST_F(MenuPruningTest, FirstPassRemovesTabAndFullScreenItemsAndTidiesSeparators) {
  // Items are recognised by title or by action: "Show All Tabs" has no action, and "Vollbild" is
  // known by its action alone. View keeps nothing but separators and Extra loses its one item, so
  // both menus should disappear.
  auto main = mainMenu({
      {"App", {"About", "-", "Quit|terminate:"}},
      {"View", {"-", "Show Tab Bar|toggleTabBar:", "-", "Enter Full Screen|toggleFullScreen:", "-"}},
      {"Window", {"Minimize|miniaturize:", "-", "-", "Show All Tabs", "-", "-", "Zoom|performZoom:", "-",
                  "Tab Overview|toggleTabOverview:"}},
      {"Extra", {"exit full screen"}},  // lower case matches too
      {"Localised", {"Vollbild|toggleFullScreen:", "Behalten"}},
  });
  removeTabAndFullScreenMenuItems(*main);
  EXPECT_EQ(titles(*main), QStringList({"App", "Window", "Localised"}));
  EXPECT_EQ(submenuTitles(*main, "App"), QStringList({"About", "-", "Quit"}));
  // Taking out "Show All Tabs" brings four separators together, which shrink to one; the one left
  // at the end by "Tab Overview" goes as well.
  EXPECT_EQ(submenuTitles(*main, "Window"), QStringList({"Minimize", "-", "Zoom"}));
  EXPECT_EQ(submenuTitles(*main, "Localised"), QStringList({"Behalten"}));
}

TEST_F(MenuPruningTest, SecondPassRemovesOneViewMenuAndEmptyMenusBetweenEditAndWindow) {
  auto main = mainMenu({
      {"Edit", {"Cut|cut:", "Copy|copy:"}},
      {"View", {"Show Toolbar|toggleToolbarShown:", "Keep me"}},
      {"Sidebar", {"Toggle Sidebar|toggleSidebar:"}},
      {"Empty", {}},
      {"Separators", {"-", "-"}},
      {"Service", {"Refresh"}},
      {"Window", {"Minimize|miniaturize:"}},
      {"After", {}},
  });
  auto plain = MenuItem::create(QStringLiteral("Plain"));  // no submenu: stays
  // Index 3 puts it after Sidebar and before Empty, inside the stretch from Edit to Window where
  // empty menus are removed.
  main->insertItem(plain, 3);
  // View goes for its toolbar item and Sidebar stays for a later pass. Empty and Separators go
  // because they lie between Edit and Window; After is just as empty but lies behind Window.
  removeToolbarSidebarMenuAndEmptyMenus(*main);
  // Only the first view-like menu goes in one pass, even though it holds other items.
  EXPECT_EQ(titles(*main), QStringList({"Edit", "Sidebar", "Plain", "Service", "Window", "After"}));

  // Without a Window menu, nothing empty is removed.
  auto noWindow = mainMenu({{"Edit", {"Paste|paste:"}}, {"Empty", {}}, {"Other", {"x"}}});
  removeToolbarSidebarMenuAndEmptyMenus(*noWindow);
  EXPECT_EQ(titles(*noWindow), QStringList({"Edit", "Empty", "Other"}));
}

TEST_F(MenuPruningTest, RequestsWhileAMainMenuMenuIsOpenRunOnceAfterItCloses) {
  MenuPruning pruning;
  pruning.installMenuPruneObservers();
  // View holds nothing but a full screen item, so its presence shows whether a prune has run.
  auto main = mainMenu({{"View", {"Enter Full Screen|toggleFullScreen:"}}, {"Edit", {"Copy|copy:"}}});
  kit::application().setMainMenu(main);
  Menu* edit = main->itemWithTitle(QStringLiteral("Edit"))->submenu();

  edit->beginTracking();
  EXPECT_TRUE(pruning.isMenuTracking());
  // Setting the main menu may already have caused runs, so the test counts from here.
  const int runsBefore = pruning.pruneRuns();
  for (int i = 0; i < 5; ++i) pruning.pruneMenus();
  edit->addItem(MenuItem::create(QStringLiteral("Added")));  // a menu change asks too
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(pruning.pruneRuns(), runsBefore);
  EXPECT_TRUE(pruning.isMenuPrunePending());
  EXPECT_NE(main->itemWithTitle(QStringLiteral("View")), nullptr);

  edit->endTracking();
  backend.virtualClock().runUntilIdle();
  // Five calls and one menu change were waiting, and together they make a single run.
  EXPECT_EQ(pruning.pruneRuns(), runsBefore + 1);
  EXPECT_EQ(main->itemWithTitle(QStringLiteral("View")), nullptr);
  EXPECT_FALSE(pruning.isMenuPrunePending());
  EXPECT_FALSE(pruning.isMenuPruneScheduled());
  kit::application().setMainMenu(nullptr);
}

TEST_F(MenuPruningTest, AContextMenuDoesNotDelayPruning) {
  MenuPruning pruning;
  pruning.installMenuPruneObservers();
  auto main = mainMenu({{"View", {"Enter Full Screen|toggleFullScreen:"}}});
  kit::application().setMainMenu(main);
  // This menu is not part of the main menu, so tracking it must not hold prunes back.
  auto context = makeMenu(QStringLiteral("Context"), {"Open"});
  context->beginTracking();
  EXPECT_FALSE(pruning.isMenuTracking());
  const int runsBefore = pruning.pruneRuns();
  pruning.pruneMenus();
  // The clock has not been moved: with no main menu open, the prune runs inside the call.
  EXPECT_EQ(pruning.pruneRuns(), runsBefore + 1);
  EXPECT_EQ(main->numberOfItems(), 0);
  context->endTracking();
  kit::application().setMainMenu(nullptr);
}

TEST_F(MenuPruningTest, ARequestDuringAPassBecomesOneDeferredRun) {
  MenuPruning pruning;
  // One item matches and "Keep" stays, so the pass makes one removal and the Window menu itself
  // survives. The observers are not installed here; the test's own observer makes the request.
  auto main = mainMenu({{"Window", {"Enter Full Screen|toggleFullScreen:", "Keep"}}});
  kit::application().setMainMenu(main);
  // Whatever the pass changes asks for another prune while the pass still runs.
  int requestsDuringPass = 0;
  kit::notificationCenter().addObserver(kit::MenuNotification::didRemoveItem, [&](const kit::Notification&) {
    ++requestsDuringPass;
    pruning.pruneMenus();
  });
  const int runsBefore = pruning.pruneRuns();
  pruning.pruneMenus();
  EXPECT_EQ(requestsDuringPass, 1);
  // The request from inside the pass did not start a nested run; it was put off to the next turn.
  EXPECT_EQ(pruning.pruneRuns(), runsBefore + 1);
  EXPECT_TRUE(pruning.isMenuPruneScheduled());
  backend.virtualClock().runUntilIdle();
  // The deferred run finds nothing more to remove, so no notification follows and no further run
  // is scheduled.
  EXPECT_EQ(pruning.pruneRuns(), runsBefore + 2);
  EXPECT_FALSE(pruning.isMenuPruneScheduled());
  EXPECT_EQ(submenuTitles(*main, "Window"), QStringList({"Keep"}));
  kit::application().setMainMenu(nullptr);
}

}  // namespace
