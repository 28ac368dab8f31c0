// The context menu of search results and favourites tiles: its items for each kind of tile, and
// the actions that change the catalogue.

#include "fake_tile_menu_services.h"
#include "grid/app_tile_context_menu.h"
#include "kit/alert.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/paths.h"
#include "kit/user_defaults.h"
#include "kit/window_server_testing.h"
#include "layout/grid_undo_history.h"
#include "layout/layout_test_support.h"
#include "menu_description.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

using layout_test::CatalogueFixture;

// Holds two apps and a folder around the catalogue of the base fixture: Firefox stands free and
// Slack sits in Work. The folder is just a value at first, so a test that needs it passes it to
// setFolders.
class AppTileContextMenuTest : public CatalogueFixture {
 protected:
  AppTileContextMenuTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    history = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    // Names outside the platform's own applications, whose deletion is always refused.
    firefox = app(QStringLiteral("Firefox"), backend.root() + "/Applications/Firefox.app");
    slack = app(QStringLiteral("Slack"), backend.root() + "/Applications/Slack.app");
    work = makeFolder(QStringLiteral("Work"), {slack});
  }
  // The history goes before the settings, and both go while the base fixture's catalogue and
  // backend, which they were built from, still exist.
  ~AppTileContextMenuTest() override {
    history.reset();
    settings.reset();
  }

  // Makes a new id on every call, so two tiles built from the same path are still different tiles.
  static AppInfo app(const QString& name, const QString& path) {
    AppInfo made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.path = path;
    return made;
  }
  static Folder makeFolder(const QString& name, const QList<AppInfo>& apps) {
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = name;
    folder.apps = apps;
    return folder;
  }

  // Builds the menu of a search result, or of a favourites tile when the favourite actions are
  // given. The environment holds plain pointers into the fixture, so a menu must not outlive its
  // test.
  AppTileContextMenu menuFor(const AppInfo& tile, std::optional<FavoriteTileActions> favorites = std::nullopt) {
    AppTileContextMenu menu;
    menu.app = tile;
    menu.favoriteActions = std::move(favorites);
    menu.environment = {catalogue.get(), settings.get(), history.get(), &backend.standardUserDefaults(), nullptr, {}, menus, {}};
    return menu;
  }
  // Turns the menu into text: "-" is a separator, two leading spaces mark a submenu's item, and
  // parentheses mark a disabled one.
  QStringList lines(const AppTileContextMenu& menu) { return describeMenu(*menu.makeMenu()); }

  // The row needs these settings together. Turning compact mode off again is enough to take "Add
  // to Favorites" out of the menu.
  void enableFavoritesRow() {
    settings->setCompactMode(true);
    settings->setMacOSLauncherStyle(true);
    settings->setShowFavoriteAppsRow(true);
  }

  kit::TestWindowServer& server() { return backend.testWindowServer(); }

  // Shared with the menus that menuFor makes, so a test can change what the fake answers between
  // two menus.
  std::shared_ptr<FakeTileMenuServices> menus = std::make_shared<FakeTileMenuServices>();
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<GridUndoHistory> history;
  AppInfo firefox, slack;
  Folder work;
};

// The items that follow the folder entry for an ordinary application. The first separator divides
// them from that entry.
const QStringList kAppTail{"-", "Show in Finder", "Get Info", "Quick Look", "-", "Hide App", "Rename App", "Delete App"};

TEST_F(AppTileContextMenuTest, EachKindOfTileGetsItsItemsInOrder) {
  // Work has to be in the catalogue: it supplies the last entry of the submenu, and Slack is
  // recognised as being in a folder through it.
  catalogue->setFolders({work});
  AppInfo folderTile = AppManager::makeFolderTile(work);
  AppInfo empty = app(QString(), QStringLiteral("empty_icon_1"));
  empty.isEmptyIcon = true;
  AppInfo calculator = app(QStringLiteral("Calculator"), kit::paths().system("/System/Applications") + "/Calculator.app");
  AppInfo itself = app(QStringLiteral("Tilefold"), backend.root() + "/Applications/Tilefold.app");
  const QStringList addToFolder{"Add to Folder", "  New folder", "  -", "  Work"};
  // Same as the usual tail but with deletion disabled, for the system application and for the
  // launcher itself.
  const QStringList lockedTail{"-", "Show in Finder", "Get Info", "Quick Look", "-", "Hide App", "Rename App",
                               "(Delete App)"};

  struct Case {
    const char* name;
    AppInfo tile;
    QStringList expected;
  };
  // An app already in a folder gets "Remove from Folder" in place of the whole "Add to Folder"
  // submenu. Folder and empty tiles have no file on disk to act on, so they get none of the file
  // actions.
  const Case cases[] = {
      {"application", firefox, addToFolder + kAppTail},
      {"application in a folder", slack, QStringList{"Remove from Folder"} + kAppTail},
      {"folder tile", folderTile, {"Edit Folder", "-", "-", "Remove Folder"}},
      {"empty tile", empty, {"-", "Remove Empty Icon"}},
      {"system application", calculator, addToFolder + lockedTail},
      {"the launcher itself", itself, addToFolder + lockedTail},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(menuFor(c.tile)), c.expected) << c.name;
}

TEST_F(AppTileContextMenuTest, FavouritesTilesOfferPinningAndNeverAddToFavorites) {
  enableFavoritesRow();
  // Lets the row accept any app, so a missing "Add to Favorites" on the favourites tiles comes
  // from the kind of tile and not from a refusal.
  menus->addable = [](const QList<AppInfo>& apps) { return apps; };
  FavoriteTileActions pinned{true, [] {}, [] {}, [] {}};
  const QStringList head{"(Pin)", "Unpin", "Remove from Favorites", "-", "Add to Folder", "  New folder"};
  // The pinned tile has "Pin" disabled and "Unpin" enabled; the unpinned one below has them the
  // other way round. No folder is in the catalogue here, so the submenu holds "New folder" alone.
  EXPECT_EQ(lines(menuFor(firefox, pinned)).mid(0, 6), head);
  FavoriteTileActions unpinned{false, [] {}, [] {}, [] {}};
  EXPECT_EQ(lines(menuFor(firefox, unpinned)).mid(0, 2), (QStringList{"Pin", "(Unpin)"}));

  // A search result offers the row while the row is in use, disabled when nothing can be added.
  EXPECT_EQ(lines(menuFor(firefox)).first(), QStringLiteral("Add to Favorites"));
  // Choosing it appends the app to the row.
  QList<std::pair<QString, qsizetype>> added;
  menus->added = [&](const QList<AppInfo>& apps, qsizetype index) {
    for (const AppInfo& a : apps) added.append({a.name, index});
  };
  // The temporary menu lives until the end of this statement, long enough for its first item to
  // run.
  menuFor(firefox).makeMenu()->items().front()->performAction();
  // The largest possible index stands for the end of the row, so the caller need not know how many
  // apps it holds.
  EXPECT_EQ(added, (QList<std::pair<QString, qsizetype>>{{QStringLiteral("Firefox"),
                                                          std::numeric_limits<qsizetype>::max()}}));
  menus->addable = [](const QList<AppInfo>&) { return QList<AppInfo>{}; };
  EXPECT_EQ(lines(menuFor(firefox)).first(), QStringLiteral("(Add to Favorites)"));
  // Outside compact mode the item goes away altogether, while a row that accepts nothing merely
  // disables it.
  settings->setCompactMode(false);
  EXPECT_EQ(lines(menuFor(firefox)).first(), QStringLiteral("Add to Folder"));
}

TEST_F(AppTileContextMenuTest, TheFileActionsFollowTheirUserDefault) {
  backend.standardUserDefaults().set(QStringLiteral("showMoreOptionsInContextMenus"), false);
  // The three file actions leave together with their separator, so a single one remains between
  // the folder entry and "Hide App".
  EXPECT_EQ(lines(menuFor(firefox)), (QStringList{"Add to Folder", "  New folder", "-", "Hide App", "Rename App",
                                                 "Delete App"}));
  AppTileContextMenu noRename = menuFor(firefox);
  noRename.allowsRename = false;
  EXPECT_FALSE(lines(noRename).contains(QStringLiteral("Rename App")));
}

TEST_F(AppTileContextMenuTest, RemoveFromFolderTakesTheAppOutOfTheFirstFolderHoldingIt) {
  Folder other = makeFolder(QStringLiteral("Other"), {slack, firefox});
  // Slack is in both folders, and Work comes first in the list, so Work is the one that must lose
  // it.
  catalogue->setFolders({work, other});
  catalogue->setApps({firefox});
  catalogue->rebuildPages();
  int reloads = 0;
  backend.notificationCenter().addObserver(QStringLiteral("ReloadApps"), [&](const kit::Notification&) { ++reloads; });

  menuFor(slack).removeFromFolder();
  const std::optional<Folder> workNow = AppManager::findFolder(work.id, catalogue->folders());
  // Slack was the only app in Work, so the test accepts either outcome: the emptied folder is
  // gone, or it remains without Slack.
  EXPECT_TRUE(!workNow || !AppTileContextMenu::containingFolder(slack, {*workNow})) << "out of Work";
  const std::optional<Folder> otherNow = AppManager::findFolder(other.id, catalogue->folders());
  ASSERT_TRUE(otherNow.has_value());
  EXPECT_TRUE(AppTileContextMenu::containingFolder(slack, {*otherNow}).has_value()) << "still in Other";
  EXPECT_EQ(reloads, 1);

  const int before = reloads;
  // This app is in neither folder, so the call must return before it announces a reload.
  menuFor(app(QStringLiteral("Notes"), QStringLiteral("/nowhere/Notes.app"))).removeFromFolder();
  EXPECT_EQ(reloads, before) << "an app in no folder changes nothing";
}

TEST_F(AppTileContextMenuTest, AddToFolderMovesTheAppOffTheGridOrSaysItIsAlreadyThere) {
  catalogue->setFolders({work});
  QList<AppInfo> grid = layout_test::numberedTiles(24);
  // The grid now has 26 tiles: 24 numbered ones, Firefox and the folder's own tile.
  grid << firefox << AppManager::makeFolderTile(work);
  catalogue->setApps(grid);
  catalogue->rebuildPages();

  // Slack is already in Work, so this call shows the alert.
  menuFor(slack).addToFolder(work);
  ASSERT_EQ(server().shownAlerts().size(), 1);
  EXPECT_EQ(server().shownAlerts()[0].messageText, QStringLiteral("App Already in Folder"));
  EXPECT_EQ(server().shownAlerts()[0].informativeText, QStringLiteral("'Slack' is already in the folder 'Work'."));

  menuFor(firefox).addToFolder(work);
  // Without a started page store the grid is cut into pages of 21, whatever the presentation.
  EXPECT_EQ(layout_test::pageSizes(catalogue->pages()), (QList<int>{21, 4}));
  // Runs the work still queued on the virtual clock before the folders and the grid are read.
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(AppTileContextMenu::containingFolder(firefox, catalogue->folders()).has_value());
  for (const AppInfo& tile : catalogue->apps()) EXPECT_NE(tile.id, firefox.id);
}

TEST_F(AppTileContextMenuTest, DeletingAsksFirstAndNamesTheAppWhenItFails) {
  int departures = 0;
  AppTileContextMenu menu = menuFor(firefox);  // no bundle on disk: the move fails
  // Counts departures without running their step. A cancelled or failed deletion must leave the
  // tile where it is, so the count has to end at 0.
  menu.depart = [&](std::function<void()>) { ++departures; };

  // The second button is Cancel. The queued answer serves the first confirmation alone, which is
  // why just one alert has been shown below.
  server().queueAlertResponse(kit::Alert::secondButtonReturn);
  menu.deleteApp();
  ASSERT_EQ(server().shownAlerts().size(), 1);
  EXPECT_EQ(server().shownAlerts()[0].informativeText,
            QStringLiteral("Are you sure you want to move 'Firefox' to the Trash?"));
  EXPECT_EQ(server().shownAlerts()[0].buttons, (QStringList{"Delete", "Cancel"}));

  menu.app.customName = QStringLiteral("Browser");
  // No answer is queued this time and the deletion goes ahead, so two alerts join the first: the
  // confirmation and the error, three in all.
  menu.deleteApp();
  ASSERT_EQ(server().shownAlerts().size(), 3);
  EXPECT_EQ(server().shownAlerts()[2].messageText, QStringLiteral("Error"));
  // The message uses the app's own name even though a custom name was set just before.
  EXPECT_TRUE(server().shownAlerts()[2].informativeText.startsWith(QStringLiteral("Failed to remove 'Firefox'.")));
  EXPECT_EQ(departures, 0);
}

TEST_F(AppTileContextMenuTest, HidingDepartsFirstWhenTheTileCanDepart) {
  catalogue->setApps({firefox});
  catalogue->rebuildPages();
  std::function<void()> step;
  AppTileContextMenu menu = menuFor(firefox);
  // Keeps the step instead of running it, as if the tile's animation were still under way.
  menu.depart = [&](std::function<void()> s) { step = std::move(s); };
  menu.hideApp();
  ASSERT_TRUE(step);
  // Nothing may be hidden yet: the catalogue changes in the step that follows the departure.
  EXPECT_FALSE(catalogue->loadHiddenApps().contains(firefox.path));
  step();
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(firefox.path));
}

TEST_F(AppTileContextMenuTest, EditFolderNamesAnExistingFolderOnly) {
  catalogue->setFolders({work});
  QList<QVariant> posted;
  backend.notificationCenter().addObserver(QStringLiteral("openSettingsWithFolderEdit"),
                                           [&](const kit::Notification& n) { posted << n.userInfo.value("folder"); });
  menuFor(AppManager::makeFolderTile(work)).editFolder();
  // The text after the prefix is not a valid id, so no folder can be looked up. The next call has
  // a valid id, but of a folder that the catalogue does not hold. Neither may post.
  menuFor(app(QStringLiteral("Gone"), QStringLiteral("folder_not-a-uuid"))).editFolder();
  menuFor(AppManager::makeFolderTile(makeFolder(QStringLiteral("Deleted"), {}))).editFolder();
  ASSERT_EQ(posted.size(), 1);
  // The notification carries the folder itself, not just its id, so a receiver can read it
  // straight from the user info.
  EXPECT_EQ(posted[0].value<Folder>().id, work.id);
}

}  // namespace
