// The Dock menu: its name order, its entries per mode, the fixed items and its actions.

#include "dock/dock_menu_builder.h"
#include "dock/menu_name_order.h"
#include "dock_fixture.h"

#include <algorithm>

namespace {

TEST(MenuNameOrder, NamesNotBeginningWithAnAsciiLetterComeFirst) {
  struct Case {
    QString a, b;
    bool before;
  };
  // Names that differ only in case give false in both directions, which makes them equivalent and
  // keeps the order usable for sorting. Case is ignored between letters too: "Zoom" does not come
  // before "zebra", although a plain code comparison would put the capital first.
  const Case cases[] = {
      {"Éclair", "Apple", true},   {"Apple", "Éclair", false}, {"Яндекс", "Apple", true},
      {"1Password", "Apple", true}, {"", "Apple", true},        {"apple", "Banana", true},
      {"Banana", "apple", false},  {"Mail", "mail", false},    {"mail", "Mail", false},
      {"Zoom", "zebra", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menuNameOrder(c.a, c.b), c.before) << c.a.toStdString() << " / " << c.b.toStdString();
  }
}

// Replaces the builder's services with recorders: window and launch actions go to events in the
// order they happen, log lines go to lines. Tests that build or act several times clear these
// lists in between.
class DockMenuTest : public DockTest {
 protected:
  DockMenuTest() {
    DockMenuBuilder::Services services;
    services.hasVisibleMainWindow = [this] { return windowVisible; };
    services.closeMainWindow = [this] { events << QStringLiteral("close"); };
    services.launchApp = [this](const QString& path) { events << QStringLiteral("launch ") + path; };
    services.showAbout = [this] { events << QStringLiteral("about"); };
    services.log = [this](const QString& line) { lines << line; };
    builder = std::make_unique<DockMenuBuilder>(*settings, *catalogue, services);
  }

  // Grid: Mail, [Work], Éditeur, 7-Zip, an empty tile, Notes (also in Work by identifier), Hidden.
  // Folders: Work (Notes copy, Zed), Games (only a hidden app: never listed), Tools (no tile).
  void makeCatalogue() {
    // The two Notes entries have different names, paths and ids and share only the bundle
    // identifier, so leaving out the grid's copy can only come from matching identifiers.
    AppInfo notesInFolder = app("Notes copy", "org.notes");
    AppInfo notes = app("Notes", "org.notes");
    AppInfo hiddenApp = app("Hidden");
    work = folder("Work", {notesInFolder, app("Zed"), emptyTile()});
    Folder games = folder("Games", {hiddenApp, emptyTile()});
    // Stored with Wrench ahead of awl so that the two orders differ: sorted by name it is awl,
    // Wrench, in folder order Wrench, awl.
    Folder tools = folder("Tools", {app("Wrench"), app("awl")});
    catalogue->setFolders({work, games, tools});
    catalogue->setApps({app("Mail"), folderTile(work), app("Éditeur"), app("7-Zip"), emptyTile(), notes, hiddenApp,
                        folderTile(games)});
    hide({hiddenApp.path});
  }

  // Belongs to the derived fixture, so it is destroyed before the settings and catalogue it was
  // built from.
  std::unique_ptr<DockMenuBuilder> builder;
  bool windowVisible = true;
  QStringList events;
  QStringList lines;
  Folder work;
};

TEST_F(DockMenuTest, ListsTheCatalogueAsEachModeSays) {
  makeCatalogue();
  struct Case {
    DockIconContextMenuMode mode;
    QStringList expected;
  };
  // In name order 7-Zip and Éditeur lead because neither begins with an ASCII letter, and folders
  // are sorted in among the applications. In grid order Tools, which has no tile, follows
  // everything that has one. Notes is absent at the top level in both, since Work already holds
  // its identifier, and empty tiles and Games are absent in every mode.
  const Case cases[] = {
      {DockIconContextMenuMode::appsAlphabetical,
       {"7-Zip", "Éditeur", "Mail", "Tools>awl,Wrench", "Work>Notes copy,Zed"}},
      {DockIconContextMenuMode::foldersAlphabetical, {"Tools>awl,Wrench", "Work>Notes copy,Zed"}},
      {DockIconContextMenuMode::appsTilefoldOrder,
       {"Mail", "Work>Notes copy,Zed", "Éditeur", "7-Zip", "Tools>Wrench,awl"}},
      {DockIconContextMenuMode::foldersTilefoldOrder, {"Work>Notes copy,Zed", "Tools>Wrench,awl"}},
  };
  for (const Case& c : cases) {
    settings->setDockIconContextMenuMode(c.mode);
    lines.clear();
    auto menu = builder->buildMenu();
    ASSERT_TRUE(menu) << rawValue(c.mode).toStdString();
    EXPECT_EQ(titles(*menu), c.expected) << rawValue(c.mode).toStdString();
    // The logged number counts top-level items only: the first mode logs 5, although its two
    // submenus hold four more.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Dock menu: built %1 items").arg(c.expected.size())});
  }
}

TEST_F(DockMenuTest, FixedItemsAndTheDisabledMode) {
  struct Case {
    DockIconContextMenuMode mode;
    bool moreOptions;
    // No value and an empty list are different results: the disabled mode without further options
    // yields a null menu and logs nothing, while an application mode over an empty catalogue
    // yields a menu with 0 items and logs that.
    std::optional<QStringList> expected;  // none: no menu
    QStringList log;
  };
  const QStringList fixed{"About Tilefold", "Settings…", "Open at login"};
  const Case cases[] = {
      {DockIconContextMenuMode::disabled, false, std::nullopt, {}},
      {DockIconContextMenuMode::disabled, true, fixed, {"Dock menu: built 3 items"}},
      {DockIconContextMenuMode::appsAlphabetical, false, QStringList{}, {"Dock menu: built 0 items"}},
      {DockIconContextMenuMode::appsAlphabetical, true, fixed, {"Dock menu: built 3 items"}},
  };
  for (const Case& c : cases) {
    settings->setDockIconContextMenuMode(c.mode);
    settings->setShowMoreOptionsInTheDock(c.moreOptions);
    lines.clear();
    auto menu = builder->buildMenu();
    EXPECT_EQ(menu != nullptr, c.expected.has_value());
    if (menu && c.expected) {
      EXPECT_EQ(titles(*menu), *c.expected);
    }
    EXPECT_EQ(lines, c.log);
  }
  // Continues with the settings of the last case, name order with the fixed items shown. The
  // separator appears now that there is an application above the fixed items; without one the list
  // started directly with them.
  catalogue->setApps({app("Mail")});
  auto menu = builder->buildMenu();
  EXPECT_EQ(titles(*menu), (QStringList{"Mail", "-", "About Tilefold", "Settings…", "Open at login"}));
}

TEST_F(DockMenuTest, OpenAtLoginFlipsAndTheNextMenuShowsIt) {
  settings->setDockIconContextMenuMode(DockIconContextMenuMode::disabled);
  settings->setShowMoreOptionsInTheDock(true);
  auto menu = builder->buildMenu();
  kit::MenuItem* login = menu->itemWithTitle(QStringLiteral("Open at login"));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->state(), kit::MenuItem::State::off);
  login->performAction();
  EXPECT_TRUE(settings->openAtLogin());
  // The action updates the item of the menu already built as well as the setting. The next check
  // builds a second menu, whose state has to come from the setting.
  EXPECT_EQ(login->state(), kit::MenuItem::State::on);
  EXPECT_EQ(builder->buildMenu()->itemWithTitle(QStringLiteral("Open at login"))->state(), kit::MenuItem::State::on);
}

TEST_F(DockMenuTest, LaunchingClosesTheFullScreenWindowButNotTheCompactOne) {
  const AppInfo mail = app("Mail");
  catalogue->setApps({mail});
  // The window counts as visible in both passes, so the compact setting alone decides whether it
  // is closed. When it is, the close comes before the launch.
  for (const bool compact : {false, true}) {
    settings->setCompactMode(compact);
    events.clear();
    lines.clear();
    auto menu = builder->buildMenu();
    menu->itemWithTitle(QStringLiteral("Mail"))->performAction();
    const QStringList expected = compact ? QStringList{"launch " + mail.path} : QStringList{"close", "launch " + mail.path};
    EXPECT_EQ(events, expected) << compact;
    EXPECT_TRUE(lines.contains("Dock menu: launching app at " + mail.path));
  }
  // An item without a payload launches nothing.
  auto stray = kit::MenuItem::create(QStringLiteral("x"));
  builder->launchAppFromDockMenu(*stray);
  // The one event is the launch left over from the compact pass, so an unchanged count means the
  // stray item added nothing.
  EXPECT_EQ(events.size(), 1);
}

TEST_F(DockMenuTest, ItemsCarryTheirImagesAndPayloads) {
  makeCatalogue();
  settings->setDockIconContextMenuMode(DockIconContextMenuMode::appsAlphabetical);
  auto menu = builder->buildMenu();
  const kit::MenuItem* mail = menu->itemWithTitle(QStringLiteral("Mail"));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->image().size(), QSize(DockMenuBuilder::kIconSide, DockMenuBuilder::kIconSide));
  const auto payload = mail->representedObject().value<DockMenuItemPayload>();
  // An application uses one path for both launching and its picture. A folder has no launch path
  // and names a system icon instead, as the checks below show.
  EXPECT_EQ(payload.launchPath, payload.iconPath);
  const auto folderPayload = menu->itemWithTitle(QStringLiteral("Work"))->representedObject().value<DockMenuItemPayload>();
  EXPECT_FALSE(folderPayload.launchPath);
  EXPECT_EQ(folderPayload.systemIcon, DockMenuBuilder::kFolderSystemIcon);
}

}  // namespace
