// The tray item's menu: its application list per mode, the hot-corner switches and their check
// marks, Open at login, the icon, and the visibility rules.

#include "dock/dock_fixture.h"
#include "kit/status_item.h"
#include "kit/window_server_testing.h"
#include "triggers/hot_corners_manager.h"
#include "triggers/hot_corners_menu_bar.h"

#include <optional>

namespace {

// Builds the tray item's menu over a preference store, settings, a catalogue and a hot-corner
// manager, with the outside services replaced by lambdas that record what they were asked to do.
// Each test first puts its preferences, settings or applications in place, then calls make(),
// because some of them decide what the new object does at once. It then performs menu actions or
// calls the object directly and compares titles, check marks, launches and log lines. The manager
// must exist before make(), which passes it on by reference.
class HotCornersMenuBarTest : public DockTest {
 protected:
  HotCornersMenuBarTest() {
    HotCornersHooks hooks;
    // The manager's own messages are dropped, so `lines` holds nothing but what the menu bar
    // object logs.
    hooks.log = [](const QString&) {};
    corners = std::make_unique<HotCornersManager>(backend.standardUserDefaults(), hooks);
  }
  // The new object is built before the assignment destroys the old one, so tests that call this in
  // a loop reset `bar` first.
  void make() {
    HotCornersMenuBar::Services services;
    services.launchApp = [this](const QString& path) { launched << path; };
    services.toggleMainWindow = [this](const QString& source) { launched << "toggle " + source; };
    services.log = [this](const QString& line) { lines << line; };
    bar = std::make_unique<HotCornersMenuBar>(*settings, *catalogue, *corners, services);
  }
  // The flattened form is seen in the expected lists: a separator reads "-", and a folder's
  // submenu reads "Work>Notes copy,Zed".
  QStringList menuTitles() { return titles(*bar->buildMenu()); }

  QStringList launched;
  QStringList lines;  // before the item, whose removal at the end still logs
  // Members are destroyed in reverse order, so the manager stays alive until the bar built from it
  // is gone.
  std::unique_ptr<HotCornersManager> corners;
  std::unique_ptr<HotCornersMenuBar> bar;
};

// The end of the menu is the same in every mode, so each case below spells out just its head.
const QStringList kTail{"About Tilefold", "Check for updates…", "Settings…", "Toggle Tilefold window", "-",
                        "Open at login", "-", "Quit Tilefold"};

// Notes and Notes copy share one identifier, and the copy sits in Work, so the full list shows it
// there and has no separate Notes entry. Hidden stuff holds a single application, which is hidden,
// so neither the folder nor Secret appears. Éditeur must precede Mail, although a plain comparison
// of character codes would put É after M.
TEST_F(HotCornersMenuBarTest, ListModesAndHotCornerStates) {
  AppInfo notes = app("Notes", "org.notes");
  AppInfo inFolder = app("Notes copy", "org.notes");
  Folder work = folder("Work", {inFolder, app("Zed")});
  Folder allHidden = folder("Hidden stuff", {app("Secret")});
  catalogue->setFolders({work, allHidden});
  // The indices used below rely on this order: 0 is Mail and 3 is Éditeur, while 2 is the folder's
  // tile.
  catalogue->setApps({app("Mail"), notes, folderTile(work), app("Éditeur")});
  // Every installed application, as the last scan found them.
  catalogue->cachedAllAvailableApps = {catalogue->apps()[0], notes, catalogue->apps()[3], allHidden.apps[0]};
  hide({allHidden.apps[0].path});
  make();

  struct Case {
    MenuBarAppsListMode mode;
    bool cornersOn;
    QStringList head;
  };
  const QStringList corners4{"Top Left    ↖", "Top Right    ↗", "Bottom Left    ↙", "Bottom Right    ↘", "-"};
  const Case cases[] = {
      {MenuBarAppsListMode::disabled, false, {"Enable Hot Corners", "-"}},
      {MenuBarAppsListMode::showOnlyFolders, false, {"Work>Notes copy,Zed", "-", "Enable Hot Corners", "-"}},
      {MenuBarAppsListMode::showAllVisibleApps, true,
       QStringList{"Éditeur", "Mail", "Work>Notes copy,Zed", "-", "Disable Hot Corners", "-"} + corners4},
  };
  // One object serves all the cases, so buildMenu() must read the list mode and the manager's
  // state afresh on each call.
  for (const Case& c : cases) {
    settings->setMenuBarAppsListMode(c.mode);
    corners->setEnabled(c.cornersOn);
    EXPECT_EQ(menuTitles(), c.head + kTail) << rawValue(c.mode).toStdString();
  }
}

TEST_F(HotCornersMenuBarTest, ChoosingACornerTogglesItAndTheRebuiltMenuShowsIt) {
  settings->setTilefoldVisibility(TilefoldVisibility::dockAndMenuBar);
  // Stored before make(), since without this preference no status item is created and the test
  // could not go on.
  backend.standardUserDefaults().set(QStringLiteral("showHotCornersMenuBar"), true);
  make();
  ASSERT_TRUE(bar->statusItem());
  // Off: choosing "Enable Hot Corners" turns them on; the menu is rebuilt on the notification.
  bar->statusItem()->menu()->itemWithTitle(QStringLiteral("Enable Hot Corners"))->performAction();
  EXPECT_TRUE(corners->isEnabled());
  // Fetched again after the action, because the rebuild replaces the menu that was asked before.
  kit::Menu* menu = bar->statusItem()->menu();
  ASSERT_TRUE(menu->itemWithTitle(QStringLiteral("Disable Hot Corners")));
  kit::MenuItem* topRight = menu->itemWithTitle(QStringLiteral("Top Right    ↗"));
  ASSERT_TRUE(topRight);
  EXPECT_EQ(topRight->state(), kit::MenuItem::State::off);
  // This rebuilds the menu too, so `menu` and `topRight` must not be used afterwards; the checks
  // below start again from the status item.
  topRight->performAction();
  EXPECT_TRUE(corners->enabledCorners().contains(HotCorner::topRight));
  EXPECT_EQ(bar->statusItem()->menu()->itemWithTitle(QStringLiteral("Top Right    ↗"))->state(),
            kit::MenuItem::State::on);
  EXPECT_EQ(bar->statusItem()->menu()->itemWithTitle(QStringLiteral("Top Left    ↖"))->state(),
            kit::MenuItem::State::off);
  // Open at login flips the setting and its mark at once.
  kit::MenuItem* login = bar->statusItem()->menu()->itemWithTitle(QStringLiteral("Open at login"));
  // Here the same item is read after the action, so the mark has to change on it directly and not
  // just in a rebuilt menu.
  login->performAction();
  EXPECT_TRUE(settings->openAtLogin());
  EXPECT_EQ(login->state(), kit::MenuItem::State::on);
}

// The check marks are the hot-corner object's corners, so the default corner shows its mark before
// anything was stored; a stored set shows as it loads (names of no corner skipped).
TEST_F(HotCornersMenuBarTest, CornerCheckMarksAreTheEnabledCornersIncludingTheDefault) {
  const QString key = QStringLiteral("enabledHotCorners");
  const struct {
    const char* name;
    // No value means the key is removed, which differs from a stored empty list: the first gives
    // the default Bottom Left, the second leaves every corner unchecked.
    std::optional<QVariant> stored;
    QStringList checked;
  } cases[] = {
      {"nothing stored", std::nullopt, {"Bottom Left    ↙"}},
      {"a stored set", QVariant(QStringList{"Top Right", "Bottom Right", "Middle"}),
       {"Top Right    ↗", "Bottom Right    ↘"}},
      {"an empty set", QVariant(QStringList{}), {}},
      {"not strings", QVariant(QVariantList{1, 2}), {"Bottom Left    ↙"}},
  };
  for (const auto& c : cases) {
    // The bar goes first because the manager it refers to is replaced further down.
    bar.reset();
    if (c.stored) {
      backend.standardUserDefaults().set(key, *c.stored);
    } else {
      backend.standardUserDefaults().remove(key);
    }
    HotCornersHooks hooks;
    hooks.log = [](const QString&) {};
    // Stored corners are read at construction, so each case needs a new manager, made after the
    // preference is written.
    corners = std::make_unique<HotCornersManager>(backend.standardUserDefaults(), hooks);
    // The corner items are listed only while hot corners are on.
    corners->setEnabled(true);
    make();
    QStringList checked;
    // Kept in a variable so that the menu outlives the loop over its items.
    const auto menu = bar->buildMenu();
    for (const auto& item : menu->items()) {
      // Corner items carry a nonzero tag; anything with tag 0 is passed over even if it is
      // checked.
      if (item->tag() != 0 && item->state() == kit::MenuItem::State::on) checked << item->title();
    }
    EXPECT_EQ(checked, c.checked) << c.name;
  }
}

// The item is made with or without a tray (a tray that starts later docks it), but only a running
// tray makes the log say it was created successfully.
TEST_F(HotCornersMenuBarTest, TheLogSaysCreatedSuccessfullyOnlyWhenATrayRuns) {
  backend.standardUserDefaults().set(QStringLiteral("showHotCornersMenuBar"), true);
  const QString success = QStringLiteral("HotCornersMenuBar: Status item created successfully");
  const QString waiting = QStringLiteral("HotCornersMenuBar: Status item created; no tray runs yet, it shows when one starts");
  for (const bool trayRuns : {true, false}) {
    // Removing the old item still logs, so this comes before the lines are cleared.
    bar.reset();
    lines.clear();
    backend.testWindowServer().setStatusItemsAvailable(trayRuns);
    make();
    ASSERT_TRUE(bar->statusItem()) << trayRuns;
    EXPECT_TRUE(bar->statusItem()->isVisible()) << trayRuns;
    // Exactly one of the two messages may appear: with no tray, `success` must be missing and
    // `waiting` present.
    EXPECT_EQ(lines.contains(success), trayRuns) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.contains(waiting), !trayRuns) << lines.join(u'\n').toStdString();
  }
}

TEST_F(HotCornersMenuBarTest, LaunchesByPathAndTogglesTheWindow) {
  const AppInfo mail = app("Mail");
  catalogue->setApps({mail});
  catalogue->cachedAllAvailableApps = {mail};
  settings->setMenuBarAppsListMode(MenuBarAppsListMode::showAllVisibleApps);
  make();
  auto menu = bar->buildMenu();
  menu->itemWithTitle(QStringLiteral("Mail"))->performAction();
  menu->itemWithTitle(QStringLiteral("Toggle Tilefold window"))->performAction();
  EXPECT_EQ(launched, (QStringList{mail.path, "toggle menu bar"}));
  EXPECT_EQ(menu->itemWithTitle(QStringLiteral("Mail"))->image().size(), QSize(30, 30));
  // An item whose represented object is not a path launches nothing.
  auto stray = kit::MenuItem::create(QStringLiteral("x"));
  stray->setRepresentedObject(42);
  // Called directly, as this item belongs to no menu; the count stays at the two entries recorded
  // above.
  bar->launchAppFromMenu(*stray);
  EXPECT_EQ(launched.size(), 2);
}

TEST_F(HotCornersMenuBarTest, VisibilityIsKeptAndEveryAssignmentIsApplied) {
  make();
  EXPECT_FALSE(bar->statusItem());
  lines.clear();
  bar->setIsVisible(true);
  EXPECT_TRUE(bar->statusItem());
  EXPECT_EQ(backend.standardUserDefaults().typedBool(QStringLiteral("showHotCornersMenuBar")), true);
  // Being the first line, the message must come before anything logged while the item is created.
  EXPECT_EQ(lines.first(), QStringLiteral("HotCornersMenuBar: isVisible changed from false to true"));
  lines.clear();
  // Assigning the value it already has must not return early, hence the "from true to true" line.
  bar->setIsVisible(true);
  EXPECT_EQ(lines.first(), QStringLiteral("HotCornersMenuBar: isVisible changed from true to true"));
  bar->setIsVisible(false);
  EXPECT_FALSE(bar->statusItem());
}

TEST_F(HotCornersMenuBarTest, UnknownIconNamesFallBackToTheDefaultSymbol) {
  make();
  const struct {
    QVariant stored;
    QString name;
  } cases[] = {{QVariant(), "square.grid.4x3.fill"},
               {QStringLiteral("house"), "house"},
               {QStringLiteral("rm -rf"), "square.grid.4x3.fill"},
               {42, "square.grid.4x3.fill"}};
  for (const auto& c : cases) {
    // The bar is not rebuilt between cases, so the name has to be looked up in the preferences on
    // each call.
    backend.standardUserDefaults().set(QStringLiteral("menuBarIcon"), c.stored);
    EXPECT_EQ(bar->storedMenuBarIconName(), c.name);
  }
}

TEST_F(HotCornersMenuBarTest, FolderImageShowsAtMostNineIcons) {
  QList<AppInfo> apps;
  // Twelve is three more than the grid takes, so the surplus must not change the image's size or
  // its first cell.
  for (int i = 0; i < 12; ++i) apps << app(QStringLiteral("App %1").arg(i));
  make();
  const QImage image = bar->folderMenuIcon(folder("Many", apps), {});
  EXPECT_EQ(image.size(), QSize(30, 30));
  // The top-left cell of the grid is drawn (red icons); the corner outside the grid is not.
  EXPECT_EQ(QColor(image.pixel(8, 8)).red(), 255);
  // Alpha is tested here, since the colour of a fully transparent pixel says nothing.
  EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}

}  // namespace
