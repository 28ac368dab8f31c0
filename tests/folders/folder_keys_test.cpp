// The open folder's keys as the program delivers them: through the monitors the box's page strip
// installs when it is placed, in the launcher window, over a three-page folder.

#include "folder_life_fixture.h"

#include "folders/folder_page_view.h"
#include "grid/draggable_app_button.h"
#include "grid/folder_app_button.h"
#include "kit/application.h"
#include "kit/paths.h"
#include "kit/security_scope.h"
#include "support/fake_tile_launch.h"

#include <QDir>

using namespace folder_life_test;

namespace {

// Sends key events through the application's local monitors to an open three-page folder and
// checks whether they are consumed and what they change. The fixture replaces the services around
// the folder with recorders: tile actions, launches and two grid notifications are appended to
// calls in the order they happen, so a test can compare a whole sequence. Services are set before
// the folder is opened, and time moves on the virtual clock alone. Tests that open several folders
// remove each view before the next, since a placed view keeps its monitors installed.
class FolderKeysTest : public FolderLifeTest {
 protected:
  FolderKeysTest() {
    // The program-wide record of the last navigation key, as the wiring keeps it beside the hub.
    services.setLastKeyboardNavigationUptime = [this](double uptime) { lastNavigation = uptime; };
    // The view writes the time of a navigation key and the page code reads it back from the same
    // variable, which lets a page turn be related to the key before it.
    pageServices.lastKeyboardNavigationUptime = [this] { return std::optional(lastNavigation); };
    auto tiles = std::make_shared<MainGridTileServices>();
    tiles->extendLaunchAnimationHold = [this](double s) { calls << QStringLiteral("hold %1").arg(s); };
    tiles->closeAfterAppLaunch = [this] { calls << QStringLiteral("closeAfterAppLaunch"); };
    tiles->applyAppVisibility = [this] { calls << QStringLiteral("applyAppVisibility"); };
    services.tiles = tiles;
    tileLaunch = &launch;
    // The line names the path, then the base folder if one was given, then "recorded" if the
    // record flag is set; the unnamed flag is ignored.
    launch.launched = [this](const QUrl& url, const std::optional<QUrl>& base, bool, bool record) {
      calls << QStringLiteral("launch ") + url.toLocalFile() + (base ? QStringLiteral(" base=") + base->toLocalFile() : QString()) +
                   (record ? QStringLiteral(" recorded") : QString());
    };
    triggerToken = backend.notificationCenter().addObserver(
        GridNotification::triggerAppButtonAnimation, [this](const kit::Notification& n) {
          calls << QStringLiteral("trigger %1").arg(n.userInfo.value(QStringLiteral("globalIndex")).toInt());
        });
    refocusToken = backend.notificationCenter().addObserver(
        GridNotification::refocusSearchField, [this](const kit::Notification&) { calls << QStringLiteral("refocus"); });
  }
  // Both observers write to calls through this, so they must be gone before the members are
  // destroyed.
  ~FolderKeysTest() override {
    backend.notificationCenter().removeObserver(triggerToken);
    backend.notificationCenter().removeObserver(refocusToken);
  }

  // A three-page folder shown at once and laid out, so that its strip is placed.
  FolderDetailView& openThreePages() {
    show(ViewOptions().atOnce(), threePages());
    window->displayIfNeeded();
    return *view;
  }

  // Seven columns times the rows from the settings. Selection indexes run on across pages, so page
  // n starts at n * pageSize().
  int pageSize() const { return 7 * settings->normalModeRows(); }

  // The key as the program dispatches it: true when a monitor consumed it.
  bool press(quint16 code, kit::ModifierFlags flags = 0, kit::Window* in = nullptr) {
    // The event goes to the monitors alone and is not delivered to a view afterwards. runLocal()
    // hands the event back when it was let through, so an empty result means a monitor consumed
    // it.
    kit::Event e = kit::Event::key(kit::EventType::keyDown, code, flags);
    e.window = in ? in : window.get();
    return !kit::application().monitors().runLocal(e).has_value();
  }

  // The page the folder shows once any change has settled.
  int settledPage() {
    // This moves the clock a full second, which later checks of the recorded key time have to
    // subtract.
    advance(1.0);
    return view->displayedPage();
  }

  FakeTileLaunch launch;
  // Minus infinity stands for no navigation key so far: however early the clock is, the last key
  // lies infinitely long ago.
  double lastNavigation = -std::numeric_limits<double>::infinity();
  QStringList calls;
  kit::ObserverToken triggerToken = 0, refocusToken = 0;
};

constexpr kit::ModifierFlags cmd = kit::ModifierFlag::command;

enum class Before { nothing, renamingTile, editingTitle, dragDropMode, iconDrag, compactMode };

// One key pressed in one starting state. stateEnds is compared for a rename, a title edit,
// drag-and-drop mode and an icon drag; in rows with nothing or compactMode it has no effect.
struct KeyCase {
  const char* label;
  Before before;
  quint16 key;
  kit::ModifierFlags flags;
  bool consumed;
  int page;       // the page shown afterwards, from page 0
  bool closes;
  bool stateEnds;  // the rename, title edit, mode or drag the folder was in is over
};

TEST_F(FolderKeysTest, KeysAreConsumedPassedOrActedOnInTheirOrder) {
  using namespace kit::KeyCode;
  const KeyCase cases[] = {
      {"a letter stops at the folder", Before::nothing, a, 0, true, 0, false, false},
      {"Command with a letter passes", Before::nothing, a, cmd, false, 0, false, false},
      {"Command-Comma passes", Before::nothing, comma, cmd, false, 0, false, false},
      {"Command-Q passes", Before::nothing, q, cmd, false, 0, false, false},
      {"Escape closes", Before::nothing, escape, 0, true, 0, true, false},
      {"Command-Right turns on", Before::nothing, rightArrow, cmd, true, 1, false, false},
      {"Command-Left wraps to the last page", Before::nothing, leftArrow, cmd, true, 2, false, false},
      {"a tile's rename takes letters", Before::renamingTile, a, 0, false, 0, false, false},
      {"Escape only ends a tile's rename", Before::renamingTile, escape, 0, true, 0, false, true},
      {"Command-Left ends a rename and turns", Before::renamingTile, leftArrow, cmd, true, 2, false, true},
      {"Command-Q passes a rename", Before::renamingTile, q, cmd, false, 0, false, false},
      {"the title field takes letters", Before::editingTitle, a, 0, false, 0, false, false},
      {"Command-Comma passes a title edit", Before::editingTitle, comma, cmd, false, 0, false, false},
      {"Escape drops the title edit", Before::editingTitle, escape, 0, true, 0, false, true},
      {"Escape leaves drag-and-drop mode", Before::dragDropMode, escape, 0, true, 0, false, true},
      {"Escape cancels an icon drag", Before::iconDrag, escape, 0, true, 0, false, true},
      {"compact mode passes letters", Before::compactMode, a, 0, false, 0, false, false},
      {"compact mode passes Escape", Before::compactMode, escape, 0, false, 0, false, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    bool dragDropMode = c.before == Before::dragDropMode;
    bool iconDrag = c.before == Before::iconDrag;
    // These lambdas refer to locals of this round, so each round replaces them before it opens its
    // folder and no view gets to call those of an earlier one.
    services.isDragDropModeActive = [&] { return dragDropMode; };
    services.exitDragDropMode = [&] { dragDropMode = false; };
    // Ends the drag and reports whether there was one, so the folder can tell an Escape that
    // cancelled a drag from one that found nothing to cancel.
    services.cancelIconDrag = [&] { return std::exchange(iconDrag, false); };
    openThreePages();
    // Without the monitor each key would count as passed, and the rows expecting that would
    // succeed for the wrong reason.
    ASSERT_TRUE(view->keyboardEventMonitor);
    const QString name = view->liveFolder().name;
    // A tile's rename is held by the catalogue and not by the view, so it outlives the view and is
    // cleared at the end of the round.
    if (c.before == Before::renamingTile) catalogue->renamingAppId = folder.apps[0].id;
    if (c.before == Before::editingTitle) {
      view->beginFolderRename();
      view->editedFolderName = QStringLiteral("Typed");
    }
    // Compact mode is switched on after the folder was opened normally, so its monitor is
    // installed and has to let the key through by itself. It is switched off again straight after
    // the key.
    if (c.before == Before::compactMode) settings->setCompactMode(true);

    EXPECT_EQ(press(c.key, c.flags), c.consumed);
    // Read before settledPage() moves the clock on, so this shows the immediate effect of the key.
    EXPECT_EQ(view->isClosing, c.closes);
    if (c.before == Before::compactMode) settings->setCompactMode(false);
    EXPECT_EQ(settledPage(), c.page);
    switch (c.before) {
      case Before::renamingTile: EXPECT_EQ(!catalogue->renamingAppId, c.stateEnds); break;
      case Before::editingTitle:
        EXPECT_EQ(!view->isEditingFolderName, c.stateEnds);
        if (c.stateEnds) {
          EXPECT_EQ(view->editedFolderName, name);
          EXPECT_EQ(view->liveFolder().name, name) << "the typed name is dropped";
          EXPECT_FALSE(view->folderNameClickMonitor);
        }
        break;
      case Before::dragDropMode: EXPECT_EQ(!dragDropMode, c.stateEnds); break;
      case Before::iconDrag: EXPECT_EQ(!iconDrag, c.stateEnds); break;
      default: break;
    }
    // Takes this folder's monitors away; otherwise the next round's key would meet them as well as
    // those of the new folder.
    view->removeFromSuperview();
    catalogue->renamingAppId.reset();
  }
}

TEST_F(FolderKeysTest, EscapeStepsBackOneThingAtATime) {
  bool dragDropMode = true;
  services.isDragDropModeActive = [&] { return dragDropMode; };
  services.exitDragDropMode = [&] { dragDropMode = false; };
  openThreePages();
  EXPECT_TRUE(press(kit::KeyCode::escape));
  EXPECT_FALSE(dragDropMode);
  EXPECT_FALSE(view->isClosing) << "the first Escape only leaves drag-and-drop mode";
  // The mode's flag is false by now, so the same key falls through to closing the folder.
  EXPECT_TRUE(press(kit::KeyCode::escape));
  EXPECT_TRUE(view->isClosing);
}

TEST_F(FolderKeysTest, ADroppedTitleEditHandsTheKeysBackToTheSearchField) {
  openThreePages();
  view->beginFolderRename();
  EXPECT_TRUE(press(kit::KeyCode::escape));
  // The search field is not asked for during the key event itself; the request follows within 0.05
  // seconds, and exactly once.
  EXPECT_FALSE(calls.contains(QStringLiteral("refocus")));
  advance(0.05);
  EXPECT_EQ(calls.count(QStringLiteral("refocus")), 1);
}

TEST_F(FolderKeysTest, ArrowsMoveTheSelectionAcrossPagesAndTurnThePage) {
  openThreePages();
  const int last = pageSize() - 1;
  EXPECT_FALSE(press(kit::KeyCode::rightArrow)) << "arrows go on after the folder has used them";
  EXPECT_EQ(view->selectedAppIndex, 0) << "the first arrow only shows the selection";
  EXPECT_TRUE(view->isKeyboardNavigationActive);
  press(kit::KeyCode::leftArrow);
  EXPECT_EQ(view->selectedAppIndex, 0) << "nothing lies left of the first tile";
  press(kit::KeyCode::rightArrow);
  EXPECT_EQ(view->selectedAppIndex, 1);
  press(kit::KeyCode::downArrow);
  // Down moves one row of seven tiles: 1 + 7 = 8.
  EXPECT_EQ(view->selectedAppIndex, 8);

  // The last tile of the first page, so one step right must cross to the first tile of the second.
  view->selectedAppIndex = last;
  press(kit::KeyCode::rightArrow);
  EXPECT_EQ(view->selectedAppIndex, last + 1);
  EXPECT_EQ(settledPage(), 1) << "the selection took the page with it";
  EXPECT_EQ(view->selectedAppIndex, last + 1) << "a page turn right after a key keeps the selection";
  // The key was pressed before settledPage() advanced the clock by one second, hence the
  // subtraction. The page turn did not overwrite the time.
  EXPECT_EQ(lastNavigation, backend.virtualClock().mediaTime() - 1.0);

  // A page turned by other means leaves the selection behind: the next arrow fetches it.
  press(kit::KeyCode::rightArrow, cmd);
  EXPECT_EQ(settledPage(), 2);
  // The selection is placed on the first page by hand while the third is shown. Down then does not
  // give 3 + 7 = 10 but the first tile of the shown page, 2 * pageSize().
  view->selectedAppIndex = 3;
  view->isKeyboardNavigationActive = true;
  press(kit::KeyCode::downArrow);
  EXPECT_EQ(view->selectedAppIndex, 2 * pageSize());
}

TEST_F(FolderKeysTest, ANavigationKeyOfAnotherWindowIsOnlyRecorded) {
  openThreePages();
  auto other = kit::Window::create(QRectF(0, 0, 400, 300), kit::WindowStyle::fullSizeContentView);
  other->setTitle(QStringLiteral("Settings"));
  // Moves the clock so that the time recorded for the next key can be told from the moment of
  // opening.
  advance(2);
  EXPECT_FALSE(press(kit::KeyCode::downArrow, 0, other.get()));
  EXPECT_EQ(lastNavigation, backend.virtualClock().mediaTime());
  EXPECT_FALSE(view->isKeyboardNavigationActive);
  // In the folder's own window this letter would be consumed; here it passes because the event
  // belongs to another window.
  EXPECT_FALSE(press(kit::KeyCode::a, 0, other.get()));
  other->close();
}

TEST_F(FolderKeysTest, ReturnLaunchesTheSelectedApplicationAndClosesTheLauncher) {
  openThreePages();
  // The first arrow shows the selection at index 0 and the second moves it to 1, which is why the
  // trigger below carries 1.
  press(kit::KeyCode::downArrow);
  press(kit::KeyCode::rightArrow);
  EXPECT_FALSE(press(kit::KeyCode::returnKey));
  const AppInfo& app = view->cachedPages[0][1];
  // The order matters as much as the content: the launch comes last, after the hold, the close and
  // the visibility. There is no base, as this path does not go through the home folder's access.
  EXPECT_EQ(calls, (QStringList{"trigger 1", "hold 0.3", "closeAfterAppLaunch", "applyAppVisibility",
                                "launch " + app.path + " recorded"}));
  EXPECT_EQ(printed.mid(printed.size() - 2),
            (QStringList{"=== FOLDER BUTTON KEYBOARD TRIGGERED ===", "App: " + app.name}));
}

TEST_F(FolderKeysTest, ReturnLaunchesNothingWithoutASelectableTile) {
  struct Case {
    const char* label;
    bool selectionOn;
    bool emptyTile;
  } cases[] = {{"selection switched off", false, false}, {"an empty tile", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    settings->setEnableKeyboardSelection(c.selectionOn);
    openThreePages();
    // Navigation is switched on and a tile selected by hand, so what stops the launch is the row's
    // own condition and not a missing selection.
    view->isKeyboardNavigationActive = true;
    view->selectedAppIndex = 0;
    if (c.emptyTile) view->cachedPages[0][0].isEmptyIcon = true;
    press(kit::KeyCode::returnKey);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    view->removeFromSuperview();
  }
}

// An application under the home's Applications folder goes through its security-scoped access;
// a path that only looks like it is launched as it is.
TEST_F(FolderKeysTest, TheKeyboardLaunchFollowsTheTilesRuleForTheHomeApplicationsFolder) {
  const QString home = QDir::cleanPath(kit::paths().home);
  const QString apps = home + QStringLiteral("/Applications");
  ASSERT_TRUE(QDir().mkpath(apps));
  // The bookmark for the Applications folder must be stored before the launch, which draws its
  // scoped access from it.
  backend.standardUserDefaults().set(QStringLiteral("UserApplicationsBookmark"), kit::makeSecurityScopedBookmark(apps));
  struct Case {
    // The second path starts with the Applications folder as text but resolves to Private beside
    // it, and the third merely shares the beginning of the name; both launch without a base. In
    // the last row access is refused, so neither the launch nor the close happens and the
    // visibility call is the final one.
    QString path;
    bool accessStarts;
    QString expected;  // the last call
  } cases[] = {
      {apps + QStringLiteral("/Notes.app"), true, "launch " + apps + "/Notes.app base=" + apps + " recorded"},
      {apps + QStringLiteral("/../Private/Tool.app"), true, "launch " + home + "/Private/Tool.app recorded"},
      {home + QStringLiteral("/ApplicationsOld/Old.app"), true, "launch " + home + "/ApplicationsOld/Old.app recorded"},
      {apps + QStringLiteral("/Notes.app"), false, "applyAppVisibility"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    calls.clear();
    launch.access = [&c](const QUrl&) { return c.accessStarts; };
    openThreePages();
    // A copy of a real tile's record with just the path changed, passed straight to the launch so
    // that no key or selection plays a part.
    AppInfo app = view->cachedPages[0][0];
    app.path = c.path;
    view->launchFromKeyboard(app);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), c.expected);
    EXPECT_EQ(calls.contains(QStringLiteral("closeAfterAppLaunch")), c.accessStarts);
    view->removeFromSuperview();
  }
}

TEST_F(FolderKeysTest, TheMonitorsLiveWhileTheStripIsPlaced) {
  // Other monitors may already be installed, so the count is compared with its starting value:
  // placing the strip adds two, and removing the view takes both away.
  const int before = kit::application().monitors().localCount();
  openThreePages();
  EXPECT_TRUE(view->eventMonitor);
  EXPECT_TRUE(view->keyboardEventMonitor);
  EXPECT_EQ(kit::application().monitors().localCount(), before + 2);
  view->removeFromSuperview();
  EXPECT_FALSE(view->keyboardEventMonitor);
  EXPECT_EQ(kit::application().monitors().localCount(), before);
  EXPECT_FALSE(press(kit::KeyCode::a)) << "a letter reaches the grid again";
}

}  // namespace
