// The context menus of main-grid and folder tiles: items, order and enabling, the routing of the
// chosen item, the bulk menu of a selection and the open tile recorded while a menu is up.

#include "fake_tile_menu_services.h"
#include "grid/app_file_actions.h"
#include "grid/context_menu_symbols.h"
#include "grid/draggable_app_button.h"
#include "grid/main_grid_tile_menu_bridge.h"
#include "grid/tile_context_menus.h"
#include "kit/menu.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "menu_description.h"

#include <gtest/gtest.h>

namespace {

const QUuid kAppId = QUuid::createUuid();
// Both menus and the bulk menu receive folders as id and name pairs; the name becomes the item's
// title and the id is what the action receives.
const TileMenuFolderChoice kWork{QUuid::createUuid(), QStringLiteral("Work")};
const TileMenuFolderChoice kGames{QUuid::createUuid(), QStringLiteral("Games")};

// The fixture builds menu values whose callbacks append a word to ran, so a test can compare both
// the items of a menu and the actions it started. The file actions reach the menus through
// services.files, and lines() turns a built menu into text.
class TileContextMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFileActionServices files;
    // The lambda reads the member at the time of the call, so a test may change showFileActions
    // after SetUp has run.
    files.showMoreOptionsInContextMenus = [this] { return showFileActions; };
    services.files = std::make_shared<AppFileActions>(std::move(files));
  }

  // An ordinary application with both page moves possible and two folders. Each test changes its
  // own copy, so no case affects the next.
  MainGridAppStableContextMenu mainGridMenu() {
    MainGridAppStableContextMenu value;
    value.appId = kAppId;
    value.appPath = QStringLiteral("/Applications/Safari.app");
    value.canMoveNext = true;
    value.canMovePrevious = true;
    value.folders = {kWork, kGames};
    value.onEditFolder = [this] { ran << "edit folder"; };
    value.onMoveToNextPage = [this] { ran << "next"; };
    value.onMoveToPreviousPage = [this] { ran << "previous"; };
    value.onCreateNewFolder = [this] { ran << "new folder"; };
    value.onAddToFolder = [this](const QUuid& id) { ran << "add to " + id.toString(); };
    value.onRemoveFolder = [this] { ran << "remove folder"; };
    value.onRemoveEmptyIcon = [this] { ran << "remove empty"; };
    value.onHideApp = [this] { ran << "hide"; };
    value.onRenameApp = [this] { ran << "rename"; };
    value.onDeleteApp = [this] { ran << "delete"; };
    return value;
  }

  // Only three callbacks are set here. The rest keep their defaults, so choosing an item such as
  // Rename App adds nothing to ran.
  FolderAppStableContextMenu folderMenu() {
    FolderAppStableContextMenu value;
    value.appId = kAppId;
    value.appPath = QStringLiteral("/Applications/Safari.app");
    value.canMoveNext = true;
    value.canMovePrevious = true;
    value.destinations = {kGames};
    value.onRemoveFromFolder = [this] { ran << "remove from folder"; };
    value.onMoveToFolder = [this](const QUuid& id) { ran << "move to " + id.toString(); };
    value.onHideApp = [this] { ran << "hide"; };
    return value;
  }

  template <typename Value>
  QStringList lines(const Value& value) {
    // The target is a separate object because items call their actions through it and not through
    // the menu value. Each call gets a fresh one, filled before the menu is built.
    auto target = std::make_shared<typename Value::MenuCallbacks>();
    value.syncTarget(*target);
    return describeMenu(*value.buildMenu(target, services));
  }

  // Declared first, so the backend exists before the services are built and is destroyed after
  // them.
  kit::TestBackend backend;
  FakeTileMenuServices services;
  // Decides whether Show in Finder, Get Info and Quick Look are listed; set it before building the
  // menu.
  bool showFileActions = true;
  // Words of the actions in the order they ran. It is not emptied between menus, so a test that
  // checks twice clears it in between.
  QStringList ran;
};

// In the expected lines a leading indent marks an item of a submenu, "-" is a separator and
// parentheses mark a disabled item. A move that is not possible, or a deletion that is not
// allowed, stays listed but disabled.
TEST_F(TileContextMenusTest, MainGridMenusListTheirItemsInOrder) {
  struct Case {
    const char* name;
    std::function<void(MainGridAppStableContextMenu&)> adjust;
    bool fileActions;
    QStringList expected;
  };
  const QStringList folderSubmenu{"  New folder", "  -", "  Work", "  Games"};
  QStringList app{"Move to Next Page", "Move to Previous Page", "-", "Add to Folder"};
  app << folderSubmenu << QStringList{"-", "Show in Finder", "Get Info", "Quick Look", "-", "Hide App", "Rename App",
                                      "Delete App"};
  QStringList noFileActions{"Move to Next Page", "Move to Previous Page", "-", "Add to Folder"};
  // Without file actions their separator goes too: a single "-" stands between the folder submenu
  // and Hide App.
  noFileActions << folderSubmenu << QStringList{"-", "Hide App", "Rename App", "(Delete App)"};
  // Folder and empty tiles have no Add to Folder item, yet the separators around its place remain,
  // hence the two dashes in a row in their lists.
  const Case cases[] = {
      {"application", [](auto&) {}, true, app},
      {"system application", [](auto& v) { v.isDeleteDisabled = true; }, false, noFileActions},
      {"folder tile", [](auto& v) { v.isFolderApp = true; }, true,
       {"Edit Folder", "-", "Move to Next Page", "Move to Previous Page", "-", "-", "Remove Folder"}},
      {"empty tile on the first page",
       [](auto& v) {
         v.isEmptyIcon = true;
         v.canMovePrevious = false;
       },
       true, {"Move to Next Page", "(Move to Previous Page)", "-", "-", "Remove Empty Icon"}},
  };
  for (const Case& c : cases) {
    MainGridAppStableContextMenu value = mainGridMenu();
    c.adjust(value);
    // This has to be set before lines() builds the menu, because the services ask for it through
    // the fixture.
    showFileActions = c.fileActions;
    EXPECT_EQ(lines(value), c.expected) << c.name;
  }
}

TEST_F(TileContextMenusTest, FolderMenusListTheirItemsInOrder) {
  FolderAppStableContextMenu app = folderMenu();
  app.canMoveNext = false;
  EXPECT_EQ(lines(app), (QStringList{"Remove from Folder", "Move to Folder", "  New folder", "  -", "  Games", "-",
                                     "(Move to Next Page)", "Move to Previous Page", "-", "Show in Finder", "Get Info",
                                     "Quick Look", "-", "Hide App", "Rename App", "Delete App"}));

  FolderAppStableContextMenu empty = folderMenu();
  // An empty tile keeps just the page moves and its own removal. Unlike on the main grid, a single
  // separator stands before Remove Empty Icon.
  empty.isEmptyIcon = true;
  EXPECT_EQ(lines(empty), (QStringList{"Move to Next Page", "Move to Previous Page", "-", "Remove Empty Icon"}));

  FolderAppStableContextMenu noDestinations = folderMenu();
  noDestinations.destinations.clear();
  showFileActions = false;
  // With no destinations the submenu holds New folder alone, without its separator. The fourth
  // line is not indented, so it is the separator of the outer menu that follows the submenu.
  EXPECT_EQ(lines(noDestinations).mid(0, 4), (QStringList{"Remove from Folder", "Move to Folder", "  New folder", "-"}));
}

TEST_F(TileContextMenusTest, AddToFavoritesComesFirstAmongTheAppItemsWhenTheRowOffersIt) {
  // The service decides for each path whether there is such an item; a null result leaves the item
  // out without a gap or an extra separator.
  services.favoritesItem = [](const QString& path) -> std::shared_ptr<kit::MenuItem> {
    if (path.contains(QStringLiteral("Safari"))) return kit::MenuItem::create(QStringLiteral("Add to Favorites"));
    return nullptr;
  };
  showFileActions = false;
  // Index 3 is the first place after the two page moves and their separator. In a folder's menu
  // there is nothing before the application items, so there it is the very first line.
  EXPECT_EQ(lines(mainGridMenu()).mid(3, 2), (QStringList{"Add to Favorites", "Add to Folder"}));
  EXPECT_EQ(lines(folderMenu()).first(), QStringLiteral("Add to Favorites"));
  MainGridAppStableContextMenu other = mainGridMenu();
  other.appPath = QStringLiteral("/Applications/Mail.app");
  EXPECT_EQ(lines(other).mid(3, 1), (QStringList{"Add to Folder"}));
}

TEST_F(TileContextMenusTest, ChosenItemsCallTheirActionsAndFolderItemsPassTheFolderId) {
  const MainGridAppStableContextMenu value = mainGridMenu();
  auto target = std::make_shared<MainGridAppStableContextMenu::MenuCallbacks>();
  value.syncTarget(*target);
  auto menu = value.buildMenu(target, services);
  // The titles are looked up in submenus as well: New folder and Games are items of Add to Folder.
  // The order of this list is the order expected in ran.
  for (const char* title : {"Move to Next Page", "Move to Previous Page", "New folder", "Games", "Hide App",
                            "Rename App", "Delete App"}) {
    ASSERT_TRUE(findMenuItem(*menu, QString::fromLatin1(title))->performAction()) << title;
  }
  EXPECT_EQ(ran, (QStringList{"next", "previous", "new folder", "add to " + kGames.id.toString(), "hide", "rename",
                              "delete"}));

  ran.clear();
  kit::MenuItem* games = findMenuItem(*menu, QStringLiteral("Games"));
  // The folder id travels in the item's represented object. With an object that holds no id the
  // item must do nothing, not call the action with a null id.
  games->setRepresentedObject(QStringLiteral("not a folder id"));
  games->performAction();
  EXPECT_TRUE(ran.isEmpty());

  auto folderTarget = std::make_shared<FolderAppStableContextMenu::MenuCallbacks>();
  // The target is filled from one temporary value and the menu is built from a second. That works
  // because both have the same items and the actions are looked up in the target.
  folderMenu().syncTarget(*folderTarget);
  auto inFolder = folderMenu().buildMenu(folderTarget, services);
  findMenuItem(*inFolder, QStringLiteral("Games"))->performAction();
  findMenuItem(*inFolder, QStringLiteral("Remove from Folder"))->performAction();
  findMenuItem(*inFolder, QStringLiteral("Rename App"))->performAction();  // a no-op in a fresh target
  EXPECT_EQ(ran, (QStringList{"move to " + kGames.id.toString(), "remove from folder"}));
}

TEST_F(TileContextMenusTest, ItemsOutliveNoTargetAndSendNothingOnceItIsGone) {
  auto target = std::make_shared<MainGridAppStableContextMenu::MenuCallbacks>();
  mainGridMenu().syncTarget(*target);
  auto menu = mainGridMenu().buildMenu(target, services);
  // The items do not keep the target alive, so whoever shows a menu must hold its target for as
  // long as an item may be chosen. Afterwards choosing one is harmless and runs nothing.
  target.reset();
  findMenuItem(*menu, QStringLiteral("Hide App"))->performAction();
  EXPECT_TRUE(ran.isEmpty());
}

TEST_F(TileContextMenusTest, ASelectionOfSeveralTilesShowsTheBulkMenuAndTheOpenTileIsRecorded) {
  QList<QUuid> selection{kAppId, QUuid::createUuid(), QUuid::createUuid()};
  std::optional<QUuid> contextMenuAppId;
  QList<TileMenuFolderChoice> bulkDestinations;
  // Stands in for the grid's selection rule: a right click outside the selection clears it, and
  // true asks for the bulk menu, which needs at least two selected tiles including the clicked
  // one.
  services.prepareContextMenu = [&](const QUuid& id) {
    if (!selection.contains(id)) selection.clear();
    return selection.size() >= 2 && selection.contains(id);
  };
  // Receives the folders of the clicked tile's own menu value, so the bulk menu offers the same
  // destinations in the same order.
  services.bulkMenu = [&](const QList<TileMenuFolderChoice>& destinations, bool pageMoves) {
    bulkDestinations = destinations;
    EXPECT_TRUE(pageMoves);
    return kit::Menu::create(QStringLiteral("Bulk"));
  };
  // The opened and closed calls are expected as a pair around the menu; between them the id names
  // the tile whose menu is up.
  services.menuOpened = [&](const QUuid& id) { contextMenuAppId = id; };
  services.menuClosed = [&] { contextMenuAppId.reset(); };

  auto window = kit::Window::create(QRectF(0, 0, 300, 300));
  auto tile = std::make_shared<kit::View>(QRectF(10, 10, 80, 80));
  window->contentView()->addSubview(tile);
  window->makeKeyAndOrderFront();
  // Starts empty and is passed to both installs below, the way a tile keeps one overlay while its
  // menu value changes.
  std::shared_ptr<PassThroughRightClickNSView> overlay;
  mainGridMenu().install(*tile, overlay, services);

  std::optional<QUuid> seenWhileOpen;
  kit::TestWindowServer& server = backend.testWindowServer();
  // The chooser runs while the menu is up, which is the only moment at which the recorded tile can
  // be seen. Returning nullptr closes the menu without choosing an item.
  server.setMenuChooser([&](kit::Menu&) {
    seenWhileOpen = contextMenuAppId;
    return nullptr;
  });
  // (30, 30) lies inside the tile's frame, which reaches from 10 to 90 on both axes.
  server.mouse(kit::EventType::rightMouseDown, QPointF(30, 30));
  EXPECT_EQ(server.shownMenus().last(), QStringLiteral("Bulk"));
  EXPECT_EQ(bulkDestinations, (QList<TileMenuFolderChoice>{kWork, kGames}));
  EXPECT_EQ(seenWhileOpen, kAppId);
  // The id must be gone after the menu closes even though no item was chosen.
  EXPECT_FALSE(contextMenuAppId.has_value());

  // A tile outside the selection clears it and shows its own menu.
  MainGridAppStableContextMenu outside = mainGridMenu();
  // The view is the same but the id is new and not in the selection, so the service clears the
  // selection and returns false.
  outside.appId = QUuid::createUuid();
  outside.install(*tile, overlay, services);
  server.mouse(kit::EventType::rightMouseDown, QPointF(30, 30));
  EXPECT_TRUE(selection.isEmpty());
  // A tile's own menu has no title, which tells it apart from the one called "Bulk".
  EXPECT_EQ(server.shownMenus().last(), QString());
  EXPECT_EQ(seenWhileOpen, outside.appId);
}

TEST_F(TileContextMenusTest, ItemsShowSymbolsOnlyOnSystemsWhoseMenusDo) {
  // The desktop has an image for the trash symbol and none for the others.
  QImage trash(32, 32, QImage::Format_ARGB32);
  trash.fill(Qt::red);
  backend.testWindowServer().setSymbolImage(QStringLiteral("trash"), trash);
  // Returns the image of the delete item and checks on the way that the other items of the menu
  // have none. The item is found by its action name, and the target can stay unfilled because
  // nothing is chosen.
  const auto deleteItemImage = [&] {
    auto target = std::make_shared<MainGridAppStableContextMenu::MenuCallbacks>();
    auto menu = mainGridMenu().buildMenu(target, services);
    QImage image;
    for (const auto& item : menu->items()) {
      if (item->actionName() == QStringLiteral("deleteApp:")) image = item->image();
      else EXPECT_TRUE(item->image().isNull()) << item->title().toStdString();
    }
    return image;
  };

  // Only the reported system version differs between the two halves: at 15 no item has an image
  // although the trash symbol exists, at 26 the delete item gets it.
  backend.mutableSystemInfo().compatibilityVersion = {15, 0, 0};
  EXPECT_FALSE(contextMenusShowSymbols());
  EXPECT_TRUE(deleteItemImage().isNull());

  backend.mutableSystemInfo().compatibilityVersion = {26, 0, 0};
  EXPECT_TRUE(contextMenusShowSymbols());
  const QImage shown = deleteItemImage();
  ASSERT_EQ(shown.size(), QSize(16, 16));  // at the size of a menu item's image
  EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
}

TEST_F(TileContextMenusTest, TheMenuBuiltFromAGridTilesModelMatchesTheInstalledOne) {
  MainGridAppStableContextMenu value = mainGridMenu();
  // Disables one item, so the comparison below covers the enabled state as well as the titles.
  value.canMovePrevious = false;
  std::optional<QUuid> contextMenuAppId;
  std::optional<QUuid> seenWhileOpen;
  services.menuOpened = [&](const QUuid& id) { contextMenuAppId = id; };
  services.menuClosed = [&] { contextMenuAppId.reset(); };

  // No target is passed here, unlike with buildMenu. The returned menu has to keep its own alive,
  // otherwise choosing Hide App below would run nothing.
  std::shared_ptr<kit::Menu> menu = makeMainGridTileMenu(value, services);
  EXPECT_EQ(describeMenu(*menu), lines(value));

  backend.testWindowServer().setMenuChooser([&](kit::Menu& shown) {
    seenWhileOpen = contextMenuAppId;
    return findMenuItem(shown, QStringLiteral("Hide App"));
  });
  // The call returns after the menu has closed, so the recorded tile, its clearing and the chosen
  // action can all be checked straight away.
  menu->popUp(QPointF(0, 0));
  EXPECT_EQ(seenWhileOpen, kAppId);
  EXPECT_FALSE(contextMenuAppId.has_value());
  EXPECT_EQ(ran, (QStringList{"hide"}));
}

}  // namespace
