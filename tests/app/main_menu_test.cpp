// The main menu: the tree (titles, order, key equivalents with Ctrl for Command), the states that
// follow the settings, the catalogue and the update permission, the pickers, and the flows that
// only menu items start.

#include "app/main_menu.h"
#include "app/software_updates.h"
#include "catalogue/app_manager.h"
#include "kit/alert.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/key_codes.h"
#include "kit/desktop_picture.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests run the menu's items against a test backend and read back what happened from the
// settings, the test window server or the fixture's calls list, to which the command lambdas
// append one entry per run. Panel and modal alert answers are queued on the server before the item
// that asks for them, and work the menu puts off to a later turn runs when the virtual clock is
// moved. Tests that send keys install the menu in the application first and take it out again at
// the end. A Row is one expected line of a submenu, compared by position.
struct Row {
  // Not looked at for a separator, so those rows leave it empty.
  const char* title;
  const char* shortcut;  // "" for none, "-" for a separator
};

class MainMenuTest : public ::testing::Test {
 protected:
  // The menu comes last because it is given the settings, the catalogue and the permission made
  // above it. Settings and catalogue share one defaults store, which lets a test write a key there
  // and see the menu react.
  MainMenuTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    permission = std::make_unique<UpdatePermissionManager>(QStringLiteral("/opt/tilefold/bin/tilefold"),
                                                           UpdatePermissionManager::PrivacyInterface{}, nullptr);
    // Commands that no test here runs, such as showing the about window, stay unset. The lambdas
    // capture the fixture, so a test that performs a further item must add its command here and
    // log it in calls.
    MainMenu::Commands c;
    c.openSettingsWindow = [this] { calls << QStringLiteral("settings"); };
    c.relaunch = [this] { calls << QStringLiteral("relaunch"); };
    c.exportLayout = [this](const QString& path) { calls << QStringLiteral("export ") + path; };
    c.importLaunchpadFromFolderInBackground = [this](const QString& folder) { calls << QStringLiteral("import ") + folder; };
    c.sendTechnicalData = [this] { calls << QStringLiteral("technical data"); };
    menu = std::make_unique<MainMenu>(*settings, catalogue.get(), *permission, nullptr, std::move(c));
  }
  ~MainMenuTest() override {}

  // The title must be that of an existing top item with a submenu. Top titles are English and
  // compared as shown in the menu bar.
  kit::Menu& submenu(const QString& title) {
    kit::MenuItem* top = menu->menu()->itemWithTitle(title);
    EXPECT_NE(top, nullptr) << title.toStdString();
    return *top->submenu();
  }
  // Returns null when nothing matches. The search is by the title the item has now, so an item
  // whose title follows a state, like the update permission one, must be asked for by its current
  // wording.
  kit::MenuItem* find(const QString& menuTitle, const QString& title) { return submenu(menuTitle).itemWithTitle(title); }

  // Compares a whole submenu with the expected rows: first the count, then row by row the kind,
  // title and shortcut text. Hidden items count as rows too, as they stay in the menu.
  void expectRows(const QString& menuTitle, const std::vector<Row>& rows) {
    const kit::Menu& m = submenu(menuTitle);
    // The count must match before itemAt is called with indexes from the table. A failed ASSERT
    // leaves this helper but not the test, so the other menus are still compared.
    ASSERT_EQ(m.numberOfItems(), static_cast<int>(rows.size())) << menuTitle.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
      const kit::MenuItem& item = *m.itemAt(static_cast<int>(i));
      if (QString::fromUtf8(rows[i].shortcut) == QStringLiteral("-")) {
        EXPECT_TRUE(item.isSeparatorItem()) << menuTitle.toStdString() << " " << i;
        continue;
      }
      // The tables hold UTF-8 text, and titles such as "Settings…" contain a character outside
      // ASCII, hence fromUtf8 on the expected side.
      EXPECT_EQ(item.title(), QString::fromUtf8(rows[i].title));
      EXPECT_EQ(MainMenu::shortcutText(item), QString::fromUtf8(rows[i].shortcut)) << rows[i].title;
    }
  }

  // Builds the key press for a shortcut. The menu keeps Command and shows it as Ctrl, so
  // ctrlKey("e", option) carries command and option and stands for Ctrl+Alt+E. No key code is set:
  // the item is found by its character and modifiers.
  kit::Event ctrlKey(const QString& key, kit::ModifierFlags extra = 0) {
    kit::Event e;
    e.type = kit::EventType::keyDown;
    e.modifierFlags = kit::ModifierFlag::command | extra;
    e.charactersIgnoringModifiers = key;
    e.characters = key;
    return e;
  }

  // Members are destroyed in reverse order, so the menu goes before the permission, catalogue and
  // settings it was given, and the backend goes after them all. Keep this order when adding a
  // member.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<UpdatePermissionManager> permission;
  std::unique_ptr<MainMenu> menu;
  // What the commands did, in the order they ran; an empty list shows that an item started
  // nothing.
  QStringList calls;
};

TEST_F(MainMenuTest, MenusAndItemsInOrderWithTheirShortcuts) {
  QStringList tops;
  for (const auto& item : menu->menu()->items()) tops << item->title();
  // Comparing the complete list also catches a new or missing top menu. The rows of Edit are not
  // listed in this test.
  EXPECT_EQ(tops, QStringList({"Tilefold", "File", "Edit", "Service", "Help"}));

  expectRows("Tilefold", {{"About Tilefold", ""},
                          {"Check for updates…", ""},
                          {"Settings…", "Ctrl+,"},
                          {"", "-"},
                          {"Compact mode", "Ctrl+Shift+C"},
                          {"", "-"},
                          {"Quit Tilefold", "Ctrl+Q"}});
  expectRows("File", {{"New Window", "Ctrl+N"},
                      {"", "-"},
                      {"Import Layout…", ""},
                      {"Export Layout…", ""},
                      {"", "-"},
                      {"Import Apple Launchpad…", ""},
                      {"Automatic Apple Launchpad import", ""}});
  // The two Liquid Glass rows are expected whatever the background style, because the style hides
  // them without removing them. The last title is the wording for a granted permission, which the
  // fixture has from the start.
  expectRows("Service", {{"New empty icon", "Ctrl+E"},
                         {"Show Empty Icons", "Ctrl+Alt+E"},
                         {"Remove All Empty Icons", "Ctrl+Shift+E"},
                         {"", "-"},
                         {"Restore original app names", ""},
                         {"", "-"},
                         {"Show notifications badges", "Ctrl+I"},
                         {"", "-"},
                         {"Refresh App List", "Ctrl+R"},
                         {"Refresh background wallpaper", "Ctrl+Alt+R"},
                         {"Main window Liquid Glass style", ""},
                         {"Folders Liquid Glass style", ""},
                         {"", "-"},
                         {"Sort all apps alphabetically", ""},
                         {"Sort alphabetically in this folder", ""},
                         {"", "-"},
                         {"Page switching", ""},
                         {"Force Touch actions", ""},
                         {"", "-"},
                         {"Tilefold updates are allowed", ""}});
  expectRows("Help", {{"Send technical data", ""},
                      {"", "-"},
                      {"How to use the program", ""},
                      {"Show tutorial", ""},
                      {"Send feedback about the program", ""}});
}

TEST_F(MainMenuTest, EnabledAndShownStatesFollowWhatTheItemsRead) {
  // With nothing stored yet, three of these items have nothing to work on and start disabled,
  // while sorting all apps is available at once.
  EXPECT_FALSE(find("Service", "Remove All Empty Icons")->isEnabled());
  EXPECT_FALSE(find("Service", "Restore original app names")->isEnabled());
  EXPECT_FALSE(find("Service", "Sort alphabetically in this folder")->isEnabled());
  EXPECT_TRUE(find("Service", "Sort all apps alphabetically")->isEnabled());

  // The stored count decides, whatever tiles are on screen.
  backend.standardUserDefaults().set(AppManager::emptyIconsCountKey, 2);
  // The count was written straight into the defaults, past any setter, so the menu has to be told
  // to read its states again. The style changes below go through the settings and need no such
  // call.
  menu->refresh();
  EXPECT_TRUE(find("Service", "Remove All Empty Icons")->isEnabled());

  struct Case {
    BackgroundStyle style;
    bool wallpaperEnabled;
    bool glassShown;
  };
  // Wallpaper refresh belongs to the blur style and the two glass items to the real glass style.
  // The last two cases have neither, so an item that merely followed "not the other style" would
  // fail there.
  for (const Case& c : {Case{BackgroundStyle::appleLaunchpadBlur, true, false}, Case{BackgroundStyle::realLiquidGlass, false, true},
                        Case{BackgroundStyle::transparentWhite, false, false}, Case{BackgroundStyle::darkBlur, false, false}}) {
    settings->setBackgroundStyle(c.style);
    EXPECT_EQ(find("Service", "Refresh background wallpaper")->isEnabled(), c.wallpaperEnabled) << rawValue(c.style).toStdString();
    EXPECT_EQ(!find("Service", "Main window Liquid Glass style")->isHidden(), c.glassShown);
    EXPECT_EQ(!find("Service", "Folders Liquid Glass style")->isHidden(), c.glassShown);
  }
  // The loop ended on darkBlur, which hides the glass items, so the glass style is chosen again.
  // Compact mode then disables the folders item and leaves the main window one usable.
  settings->setBackgroundStyle(BackgroundStyle::realLiquidGlass);
  settings->setCompactMode(true);
  EXPECT_FALSE(find("Service", "Folders Liquid Glass style")->isEnabled());
  EXPECT_TRUE(find("Service", "Main window Liquid Glass style")->isEnabled());
  // The setter changes the mode without the confirmation that the menu item asks for, and the
  // check mark follows the stored value.
  EXPECT_EQ(find("Tilefold", "Compact mode")->state(), kit::MenuItem::State::on);
}

TEST_F(MainMenuTest, PickersCheckTheSelectedRowAndSetTheSetting) {
  // The same submenu is read before and after the action: the check marks move on the existing
  // rows.
  kit::Menu& rows = *find("Service", "Page switching")->submenu();
  QStringList titles;
  for (const auto& row : rows.items()) titles << row->title();
  EXPECT_EQ(titles, QStringList({"Standard", "Launchpad style (Beta)", "Fast", "Bouncing", "Smooth", "No animation"}));
  rows.itemWithTitle(QStringLiteral("Smooth"))->performAction();
  EXPECT_EQ(settings->pageSwitchingStyle(), PageSwitchingStyle::smooth);
  // Both sides are compared as booleans, so the check covers the chosen row being on and the other
  // five being off.
  for (const auto& row : rows.items()) {
    EXPECT_EQ(row->state() == kit::MenuItem::State::on, row->title() == QStringLiteral("Smooth")) << row->title().toStdString();
  }
  // The row count is tied to the enum, so a new ForceTouchAction case without a row in the picker
  // fails here.
  EXPECT_EQ(find("Service", "Force Touch actions")->submenu()->numberOfItems(), allCases<ForceTouchAction>().size());
}

TEST_F(MainMenuTest, CtrlShortcutsRunTheirItemsThroughTheApplication) {
  // Key equivalents are looked up in the application's main menu, so without this call the key
  // presses below would find no item.
  menu->install();
  const bool before = settings->showNotificationBadges();
  // True means that an item took the key; the setting is compared with its earlier value, so the
  // default does not matter.
  EXPECT_TRUE(kit::application().performKeyEquivalent(ctrlKey(QStringLiteral("i"))));
  EXPECT_EQ(settings->showNotificationBadges(), !before);
  EXPECT_TRUE(kit::application().performKeyEquivalent(ctrlKey(QStringLiteral(","))));
  EXPECT_EQ(calls, QStringList({"settings"}));
  // Ctrl+E and Ctrl+Alt+E are different items.
  const bool emptyIcons = settings->showEmptyIcons();
  EXPECT_TRUE(kit::application().performKeyEquivalent(ctrlKey(QStringLiteral("e"), kit::ModifierFlag::option)));
  EXPECT_EQ(settings->showEmptyIcons(), !emptyIcons);
  // The application is reached through a global function, so the menu is taken out before the
  // fixture destroys it.
  kit::application().setMainMenu(nullptr);
}

TEST_F(MainMenuTest, CompactModeChangesOnlyAfterTheConfirmation) {
  auto& server = backend.testWindowServer();
  // No window: the alert runs modally; Cancel leaves everything as it was.
  server.queueAlertResponse(kit::Alert::secondButtonReturn);
  // A modal alert is answered inside this call, so its response had to be queued beforehand. The
  // second button is Cancel, as the list of buttons below shows.
  find("Tilefold", "Compact mode")->performAction();
  EXPECT_FALSE(settings->compactMode());
  // The check mark shows the stored mode, not the click, so a cancelled change leaves it off.
  EXPECT_EQ(find("Tilefold", "Compact mode")->state(), kit::MenuItem::State::off);
  ASSERT_EQ(server.shownAlerts().size(), 1);
  EXPECT_EQ(server.shownAlerts().front().buttons, QStringList({"Change and relaunch", "Cancel"}));
  EXPECT_FALSE(server.shownAlerts().front().asSheet);
  EXPECT_TRUE(calls.isEmpty());

  // With a window the alert is a sheet on it; the first button stores the mode, then relaunches.
  auto window = kit::Window::create(QRectF(100, 100, 400, 300));
  window->makeKeyAndOrderFront();
  // This time the call returns with the sheet still open, and the answer is given separately
  // below.
  find("Tilefold", "Compact mode")->performAction();
  EXPECT_TRUE(server.shownAlerts().back().asSheet);
  // Cleared so that the last comparison sees just what the answer to the sheet causes.
  calls.clear();
  ASSERT_TRUE(server.answerAlertSheet(*window, kit::Alert::firstButtonReturn));
  EXPECT_TRUE(settings->compactMode());
  // The relaunched program starts from the defaults, so the mode must have reached them and not
  // just the settings object.
  EXPECT_TRUE(backend.standardUserDefaults().boolValue(QStringLiteral("compactMode")));
  EXPECT_EQ(calls, QStringList({"relaunch"}));
}

TEST_F(MainMenuTest, ExportSuggestsADatedNameAndWritesTheChosenFile) {
  // Month, day and minute are single digits here to show the padding: 3, 3 and 5 become 03, 03 and
  // 05. The hour is on the 24-hour clock.
  EXPECT_EQ(MainMenu::suggestedExportFileName(QDateTime(QDate(2026, 3, 3), QTime(14, 5), Qt::LocalTime)),
            QStringLiteral("TilefoldLayout_2026-03-03_14-05.tilefoldbackup"));
  // An empty result stands for a cancelled panel, after which the export command must not run.
  backend.testWindowServer().queueSavePanelResult(std::nullopt);
  menu->exportLayoutWithSavePanel();
  EXPECT_TRUE(calls.isEmpty());
  backend.testWindowServer().queueSavePanelResult(QUrl::fromLocalFile(QStringLiteral("/tmp/out.tilefoldbackup")));
  menu->exportLayoutWithSavePanel();
  // The command receives a plain file path, not the URL that the panel returned.
  EXPECT_EQ(calls, QStringList({"export /tmp/out.tilefoldbackup"}));
}

// The compact window floats: while the export panel is on screen, it is raised again at the
// floating level at 0, 0.05 ... 0.45 s, and the program comes forward with it. A pass that comes
// after the panel has closed has nothing to raise; in full screen the passes change nothing.
TEST_F(MainMenuTest, ExportPanelIsRaisedWhileItIsShownInCompactModeOnly) {
  auto& server = backend.testWindowServer();
  struct Case {
    bool compact;
    double secondsShown;
    int level;
    int raises;
  };
  // There are ten passes. A panel shown for 0.6 s outlasts them all; at 0.22 s the passes at 0,
  // 0.05, 0.10, 0.15 and 0.20 find it, which makes five; at 0 s just the first one does. Outside
  // compact mode nothing is raised and the level stays 0.
  for (const Case& c : {Case{true, 0.6, 3, 10}, Case{true, 0.22, 3, 5}, Case{true, 0, 3, 1}, Case{false, 0.6, 0, 0}}) {
    settings->setCompactMode(c.compact);
    // The server's counter runs on through the loop, so each case measures a difference. Compact
    // mode gives 1 + 10 = 11 even for a panel that closed early, as the later passes still ask for
    // activation.
    const int activationsBefore = server.activationRequests();
    // The second argument is how long the panel stays on screen in virtual seconds; the empty
    // result cancels it, so no export is logged.
    server.queueSavePanelResult(std::nullopt, c.secondsShown);
    find("File", "Export Layout…")->performAction();
    backend.virtualClock().advance(1.0);  // the passes due after the panel closed
    const auto& shown = server.shownSavePanels().back();
    const std::string name = (c.compact ? "compact, shown " : "full screen, shown ") + std::to_string(c.secondsShown);
    EXPECT_EQ(shown.title, QStringLiteral("Export Layout")) << name;
    EXPECT_EQ(shown.level, c.level) << name;
    // Builds a list with the floating level repeated once per expected raise, which is an empty
    // list for the last case.
    EXPECT_EQ(shown.raisedAtLevels, QList<int>(c.raises, kit::WindowLevel::floating)) << name;
    // Once as the panel opens, then with every pass in compact mode.
    EXPECT_EQ(server.activationRequests() - activationsBefore, c.compact ? 11 : 1) << name;
  }
  EXPECT_TRUE(calls.isEmpty());
}

// A held key equivalent opens a window, a panel, an alert or a document once; the other items
// run again at every repeat of the key.
TEST_F(MainMenuTest, ItemsThatOpenSomethingDoNotRepeatWithAHeldKey) {
  // Listed in menu order, since seen is collected while walking the menus from left to right and
  // top to bottom. A new item that opens something must be entered at its place.
  const QStringList once{"About Tilefold",
                         "Check for updates…",
                         "Settings…",
                         "Compact mode",
                         "New Window",
                         "Import Layout…",
                         "Export Layout…",
                         "Import Apple Launchpad…",
                         "Automatic Apple Launchpad import",
                         "Tilefold updates are allowed",
                         "Send technical data",
                         "How to use the program",
                         "Show tutorial",
                         "Send feedback about the program"};
  QStringList seen;
  for (const auto& top : menu->menu()->items()) {
    for (const auto& entry : top->submenu()->items()) {
      if (entry->isSeparatorItem()) continue;
      EXPECT_EQ(entry->autoRepeat(), !once.contains(entry->title())) << entry->title().toStdString();
      if (!entry->autoRepeat()) seen << entry->title();
    }
  }
  // The loop alone would not notice a listed title that is gone from the menu; comparing the two
  // lists does.
  EXPECT_EQ(seen, once);

  menu->install();
  auto& server = backend.testWindowServer();
  // The number counts repeats after the first press, so the key goes down six times and the
  // settings window is still asked for once.
  server.holdKey(kit::KeyCode::comma, kit::ModifierFlag::command, 5);
  EXPECT_EQ(calls, QStringList({"settings"}));
  const bool badges = settings->showNotificationBadges();
  server.holdKey(kit::KeyCode::i, kit::ModifierFlag::command, 1);  // toggled twice
  EXPECT_EQ(settings->showNotificationBadges(), badges);
  kit::application().setMainMenu(nullptr);
}

// "How to use the program" opens the help document the build puts next to the program, or the
// one an installation puts in share/tilefold beside the program's bin folder.
TEST_F(MainMenuTest, HelpDocumentIsFoundNextToTheBuiltOrInstalledProgram) {
  const QString name = QStringLiteral("Tilefold | Docs.pdf");
  const QString built = QStringLiteral(TILEFOLD_PROGRAM_DIR) + u'/' + name;
  QFile document(built);
  // The build must have put the document there before the test runs; the copy for the installed
  // case is made from it.
  ASSERT_TRUE(document.open(QIODevice::ReadOnly)) << built.toStdString();
  // A PDF file begins with these five bytes, so an empty or wrong file under the right name is
  // noticed.
  EXPECT_EQ(document.read(5), QByteArray("%PDF-"));
  document.close();

  QTemporaryDir prefix;
  // The bin folder stays empty, so in the installation case the document can be found only by
  // going from bin to share/tilefold beside it.
  QDir().mkpath(prefix.path() + QStringLiteral("/bin"));
  QDir().mkpath(prefix.path() + QStringLiteral("/share/tilefold"));
  const QString installed = prefix.path() + QStringLiteral("/share/tilefold/") + name;
  ASSERT_TRUE(QFile::copy(built, installed));

  struct Case {
    const char* where;
    QString programFolder;
    QString document;
  };
  auto& server = backend.testWindowServer();
  for (const Case& c : {Case{"build tree", QStringLiteral(TILEFOLD_PROGRAM_DIR), built},
                        Case{"installation", prefix.path() + QStringLiteral("/bin"), installed}}) {
    // The lookup starts from the bundle path, so changing it moves the program without starting
    // another one.
    backend.mutableMainBundle().bundlePath = c.programFolder;
    menu->openHelpDocument();
    ASSERT_FALSE(server.openedURLs().isEmpty()) << c.where;
    // Canonical paths make the comparison independent of symbolic links and ".." parts in the way
    // the document was reached.
    EXPECT_EQ(QFileInfo(server.openedURLs().back().toLocalFile()).canonicalFilePath(),
              QFileInfo(c.document).canonicalFilePath())
        << c.where;
  }
  EXPECT_TRUE(server.shownAlerts().isEmpty());
}

TEST_F(MainMenuTest, LaunchpadFolderNeedsItsDatabase) {
  QTemporaryDir root;
  const QString valid = root.path() + QStringLiteral("/valid");
  const QString walOnly = root.path() + QStringLiteral("/wal-only");
  QDir().mkpath(valid);
  QDir().mkpath(walOnly);
  // Opening for writing creates the file, and the temporary object closes it at once. It stays
  // empty: the folder is accepted for having a file named db, whatever is in it.
  QFile(valid + QStringLiteral("/db")).open(QIODevice::WriteOnly);
  // SQLite's side files alone do not make a database, so this folder must be refused although both
  // are present.
  QFile(walOnly + QStringLiteral("/db-wal")).open(QIODevice::WriteOnly);
  QFile(walOnly + QStringLiteral("/db-shm")).open(QIODevice::WriteOnly);
  auto& server = backend.testWindowServer();

  server.queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(walOnly)});
  menu->chooseLaunchpadDatabaseFolder();
  ASSERT_EQ(server.shownAlerts().size(), 1);
  EXPECT_EQ(server.shownAlerts().front().messageText, QStringLiteral("Invalid Folder"));
  EXPECT_TRUE(calls.isEmpty());

  server.queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(valid)});
  menu->chooseLaunchpadDatabaseFolder();
  // The import is handed the chosen folder, not the db file inside it, and the refused folder
  // above has left no entry.
  EXPECT_EQ(calls, QStringList({QStringLiteral("import ") + valid}));
}

TEST_F(MainMenuTest, UpdatePermissionItemFollowsTheStatus) {
  // Outside "/Applications/" the permission is granted without asking.
  EXPECT_EQ(permission->status(), UpdatePermissionManager::Status::authorized);
  // Once permission is granted there is nothing left to ask for, so the item is disabled.
  EXPECT_FALSE(find("Service", "Tilefold updates are allowed")->isEnabled());

  int answer = 2;  // not determined
  int requests = 0;
  UpdatePermissionManager::PrivacyInterface privacy;
  // Captured by reference, so the test can change the system's answer later by assigning to the
  // variable.
  privacy.preflight = [&answer]() -> std::optional<int> { return answer; };
  // The reply is given inside the call, yet the request counts as open until the queue has run.
  // That is why performing the item twice below makes one request.
  privacy.request = [&requests](std::function<void(bool)> done) {
    ++requests;
    done(true);
  };
  // A path under /Applications/ makes the manager consult the privacy functions, unlike the
  // fixture's path. The fixture's menu cannot be used here, so a second one is built around this
  // manager.
  UpdatePermissionManager installed(QStringLiteral("/Applications/Tilefold.app"), privacy, nullptr);
  MainMenu second(*settings, nullptr, installed, nullptr, {});
  kit::MenuItem* item = second.menu()->itemWithTitle(QStringLiteral("Service"))->submenu()->itemWithTitle(
      QStringLiteral("Allow Tilefold updates"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  item->performAction();
  item->performAction();  // the first request has not been answered yet
  EXPECT_EQ(requests, 1);
  // Set before the queue runs, so that a preflight made then finds the permission granted.
  answer = 0;
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(installed.status(), UpdatePermissionManager::Status::authorized);
  // The item found earlier by its old title is the same object; its title and enabled state change
  // in place.
  EXPECT_EQ(item->title(), QStringLiteral("Tilefold updates are allowed"));
  EXPECT_FALSE(item->isEnabled());
}

TEST_F(MainMenuTest, HelpAndFeedbackOpenTheirAddresses) {
  menu->openFeedbackPage();
  ASSERT_EQ(backend.testWindowServer().openedURLs().size(), 1);
  EXPECT_EQ(backend.testWindowServer().openedURLs().front().scheme(), QStringLiteral("https"));
  // No help document next to the test program: the error alert.
  menu->openHelpDocument();
  ASSERT_EQ(backend.testWindowServer().shownAlerts().size(), 1);
  EXPECT_EQ(backend.testWindowServer().shownAlerts().front().informativeText, QStringLiteral("Help document not found."));
  // Sending technical data starts on a later turn.
  find("Help", "Send technical data")->performAction();
  EXPECT_TRUE(calls.isEmpty());
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(calls, QStringList({"technical data"}));
}

// Ctrl+Alt+R on a desktop that names no picture: the picture is asked for and kept, access is
// granted, and the refresh shows it blurred for the screen; the request's flag holds until then.
TEST_F(MainMenuTest, RefreshingTheWallpaperAsksForAPictureWhereTheDesktopNamesNone) {
  kit::ScreenInfo screen;
  // The number comes back below as the key under which the blurred picture is cached.
  screen.number = 3;
  screen.frame = QRectF(0, 0, 1280, 800);
  screen.visibleFrame = screen.frame;
  backend.simulatedScreens().setScreens({screen});
  const QString picture = backend.root() + QStringLiteral("/chosen.png");
  // A real image has to be on disk, because the refresh loads and blurs it.
  QImage image(160, 100, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(picture));
  backend.testWindowServer().queueOpenPanelResult(QList<QUrl>{QUrl::fromLocalFile(picture)});
  menu->install();
  // The refresh item is enabled for this style, so the style must be chosen before the key is
  // sent.
  settings->setBackgroundStyle(BackgroundStyle::appleLaunchpadBlur);
  EXPECT_TRUE(kit::application().performKeyEquivalent(ctrlKey(QStringLiteral("r"), kit::ModifierFlag::option)));
  EXPECT_EQ(backend.standardUserDefaults().string(kit::chosenDesktopPicturePathKey), picture);
  EXPECT_EQ(settings->appleLaunchpadBlurWallpaperAccess(), AppleLaunchpadWallpaperAccess::granted);
  // Choosing the picture and recording the access happen within the key press, while the blurred
  // image is made on a later turn; until then the flag stays set.
  EXPECT_TRUE(settings->isWallpaperFolderAccessRequestInProgress);
  backend.virtualClock().runUntilIdle();
  EXPECT_FALSE(settings->isWallpaperFolderAccessRequestInProgress);
  EXPECT_TRUE(settings->cachedWallpaperImageByScreenNumber.contains(3));
  EXPECT_FALSE(settings->launchpadBackdropImage(screen).isNull());
  // A second refresh does not ask again.
  EXPECT_TRUE(kit::application().performKeyEquivalent(ctrlKey(QStringLiteral("r"), kit::ModifierFlag::option)));
  backend.virtualClock().runUntilIdle();
  // Counted over both refreshes: the second one uses the stored path.
  EXPECT_EQ(backend.testWindowServer().panelsShown(), 1);
  kit::application().setMainMenu(nullptr);
}

}  // namespace
