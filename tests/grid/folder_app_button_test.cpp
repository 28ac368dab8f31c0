// The tile inside an open folder: which clicks launch, the launch through the catalogue and its
// URL, the keyboard launch, the press darkening, the hold into drag-and-drop mode, the growing
// entrance, the badges and the routing of a drag gesture's end; the menu's actions, the delete
// confirmation and its alerts, the delete badge and Force Touch.

#include "grid/folder_app_button.h"

#include "support/recording_launch_host.h"
#include "catalogue/app_manager.h"
#include "grid/draggable_app_button.h"
#include "grid/tile_context_menus.h"
#include "grid/tile_icon_parts.h"
#include "grid/tile_menu_services.h"
#include "kit/alert.h"
#include "kit/compositor.h"
#include "kit/paths.h"
#include "kit/security_scope.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "layout/grid_undo_history.h"
#include "settings/settings_manager.h"
#include "status/app_store_update_progress_manager.h"
#include "support/fake_tile_launch.h"
#include "grid/tile_progress_views.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Each call makes a fresh random id, so two calls with the same name give two different
// applications. Without a path the name supplies it: "Notes" becomes "/Applications/Notes.app".
// The icon is one flat colour, which lets the drawing tests compare single pixels with it.
AppInfo application(const QString& name, const QString& path = {}) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = name;
  app.path = path.isEmpty() ? QStringLiteral("/Applications/%1.app").arg(name) : path;
  QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(200, 90, 40));
  app.icon = icon;
  return app;
}

// The callbacks given to the tile append a line to `calls`, so one list comparison checks both
// what happened and in which order. The flags at the end are the answers the tile gets to its
// questions; a test flips them between steps, and the lambdas read them at the moment of the call.
class FolderAppButtonTest : public ::testing::Test {
 public:
  FolderAppButtonTest() {
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    AppManager::Settings catalogueSettings;
    // The settings are read through `this` on each call, so a test can switch compact mode after
    // the catalogue exists.
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false, &launchHost);
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Tools");
    // The folder must be open in the catalogue before a click, because the Command-click record
    // compares the id it receives with this folder's id.
    catalogue->setCurrentlyOpenFolder(folder);

    MainGridTileServices& s = *tileServices;
    s.isDragDropModeActive = [this] { return dropMode; };
    // The setter also stores the mode, so isDragDropModeActive answers true from then on. A second
    // tile made in the same test therefore starts inside the mode unless the test resets
    // `dropMode`.
    s.setMouseDragDropMode = [this](bool on) {
      calls << QStringLiteral("dropMode %1").arg(on);
      dropMode = on;
    };
    s.shouldSuppressIconTap = [this] { return suppressIconTap; };
    s.isDeselectPressHeld = [this] { return deselectHeld; };
    s.tapSuppressedUntil = [this] { return tapSuppressedUntil; };
    // True means the click was used up by pausing or resuming a download, and the launch must not
    // follow.
    s.togglePauseResume = [this](const AppInfo&) { return downloading; };
    s.badgeCount = [this](const AppInfo&) { return badge; };
    s.extendLaunchAnimationHold = [this](double seconds) { calls << QStringLiteral("hold %1").arg(seconds); };
    s.closeAfterAppLaunch = [this] { calls << QStringLiteral("closeAfterAppLaunch"); };
    s.applyAppVisibility = [this] { calls << QStringLiteral("applyAppVisibility"); };
    s.folder.handleCommandClick = [this](const AppInfo&, const QUuid& id) {
      calls << QStringLiteral("commandClick ") + (id == folder.id ? "open folder" : "other");
      return commandClick;
    };
    s.folder.beginDrag = [this](FolderAppButton& tile, QPointF, QPointF) {
      calls << QStringLiteral("beginDrag");
      tile.setDragging(true);
    };
    s.folder.completeDrag = [this](FolderAppButton&, QPointF, QPointF) { calls << QStringLiteral("completeDrag"); };
    launch.prepared = [this](const AppInfo& app, const QString&) { calls << "prepare " + app.name; };
    // Only the part of the marker before its first hyphen is recorded, so the expected text stays
    // the same whatever follows it. Returning true reports that the flight started.
    launch.flight = [this](const AppInfo& app, const QString& marker) {
      calls << "flight " + app.name + " " + marker.section('-', 0, 0);
      return true;
    };
    // A launch without a scoped folder is written as "base=-", and the two flags print as 0 or 1:
    // "launch /Applications/Notes.app base=- 1 1".
    launch.launched = [this](const QUrl& url, const std::optional<QUrl>& base, bool defer, bool record) {
      calls << QStringLiteral("launch %1 base=%2 %3 %4")
                   .arg(url.toLocalFile(), base ? base->toLocalFile() : QStringLiteral("-"))
                   .arg(defer)
                   .arg(record);
    };
  }
  // The tiles go first because their environment carries raw pointers to the catalogue and the
  // settings. The catalogue goes before the settings, which its own callbacks read.
  ~FolderAppButtonTest() override {
    tiles.clear();
    catalogue.reset();
    settings.reset();
  }

  // The fixture keeps a reference to the tile, so dropping the returned pointer does not destroy
  // it. Tiles made earlier in a test stay alive and can still react to a notification posted for a
  // later one.
  std::shared_ptr<FolderAppButton> makeTile(const AppInfo& app, int appIndex = 0) {
    FolderAppButton::Config config;
    config.app = app;
    config.appIndex = appIndex;
    config.layout.cellWidth = 120;
    config.layout.iconSize = 60;
    config.layout.fontSize = 13;
    config.layout.rowHeight = 110;
    config.layout.iconTextSpacing = 8;
    // onAppLaunch is the owner's callback, which for a folder means closing it; here it only
    // leaves its name in `calls`.
    config.onAppLaunch = [this] { calls << QStringLiteral("onAppLaunch"); };
    auto tile = std::make_shared<FolderAppButton>(config, environment());
    tiles.push_back(tile);
    return tile;
  }
  // The test's catalogue, settings, launch and output.
  TileEnvironment environment(GridUndoHistory* undoHistory = nullptr) {
    TileEnvironment environment{catalogue.get(), settings.get(), undoHistory, nullptr, nullptr, {}, {}, {}};
    // The tile gets a pointer to the fixture's `launch`, not a copy, so a test may replace one of
    // its callbacks after the tile was made.
    environment.launch = &launch;
    environment.printLine = [this](const QString& line) { printed << line; };
    environment.tiles = tileServices;
    return environment;
  }
  // Posted without a sender, the way the tiles receive presses, resets and keyboard launches;
  // `info` carries the values some of them need.
  void post(const QString& name, const QVariantMap& info = {}) { backend.notificationCenter().post(name, {}, info); }
  // Time moves only when a test asks for it. advance(0) leaves the clock where it is and still
  // runs the work that is already due.
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  RecordingLaunchHost launchHost;
  std::unique_ptr<AppManager> catalogue;
  Folder folder;
  // Shared with the environment of each tile, so it can outlive a test body. A callback that needs
  // state local to a test has to own it, for example through a shared pointer captured by value.
  std::shared_ptr<MainGridTileServices> tileServices = std::make_shared<MainGridTileServices>();
  FakeTileLaunch launch;
  std::vector<std::shared_ptr<FolderAppButton>> tiles;
  QStringList calls, printed;
  // With these false, no suppression time and no badge, a click on an ordinary tile runs all the
  // way to the launch. Each one that is switched on takes away one precondition.
  bool dropMode = false, suppressIconTap = false, deselectHeld = false, commandClick = false, downloading = false;
  std::optional<QDateTime> tapSuppressedUntil;
  int badge = 0;
};

// --- Click and launch ---------------------------------------------------------------------

TEST_F(FolderAppButtonTest, AClickLaunchesThroughTheCatalogueClosesTheLauncherAndClosesTheFolder) {
  const AppInfo notes = application(QStringLiteral("Notes"));
  auto tile = makeTile(notes);
  // The rename in progress belongs to some other id, not to this tile, so the check below shows
  // that a click ends a rename wherever it is.
  catalogue->renamingAppId = QUuid::createUuid();
  tile->handleClick();
  EXPECT_FALSE(catalogue->renamingAppId.has_value()) << "a click ends a rename first";
  // The order is part of the contract: the selection is offered the click first, the hold and the
  // flight come before the launcher closes, and the folder's own callback comes last, after the
  // launch.
  EXPECT_EQ(calls, (QStringList{"commandClick open folder", "hold 0.3", "flight Notes TilefoldIcon",
                                "closeAfterAppLaunch", "applyAppVisibility",
                                "launch /Applications/Notes.app base=- 1 1", "onAppLaunch"}));
  // The pressed look and the flight do not end with the click. They last until ResetAppButtonState
  // arrives, and the test gives that 0.2 seconds to take effect.
  EXPECT_TRUE(tile->isPressed());
  EXPECT_TRUE(tile->isLaunchFlightActive());
  ASSERT_TRUE(catalogue->lastAppLaunchedFromFolder.has_value());
  EXPECT_EQ(catalogue->lastAppLaunchedFromFolder->id, notes.id);

  post(QStringLiteral("ResetAppButtonState"));
  advance(0.2);
  EXPECT_FALSE(tile->isPressed());
  EXPECT_FALSE(tile->isLaunchFlightActive());
}

// Each row switches on exactly one reason to stop a click and leaves the others off, so a failing
// row names the check that was lost. A new reason to refuse a click needs a row here.
TEST_F(FolderAppButtonTest, EachClaimOnAClickStopsItBeforeTheLaunch) {
  struct Case {
    const char* name;
    std::function<void(FolderAppButtonTest&, FolderAppButton&)> arrange;
  };
  const Case cases[] = {
      {"swallowed once", [](FolderAppButtonTest&, FolderAppButton& t) { t.setSuppressNextTap(true); }},
      {"after a Force Touch", [](FolderAppButtonTest& f, FolderAppButton&) { f.suppressIconTap = true; }},
      {"not the current page",
       [](FolderAppButtonTest&, FolderAppButton& t) {
         // setConfig takes a whole Config, so the test copies the current one, changes one field
         // and hands it back; starting from an empty one would lose the app and the layout.
         FolderAppButton::Config c = t.config();
         c.isOnCurrentPage = false;
         t.setConfig(c);
       }},
      {"deselect press held", [](FolderAppButtonTest& f, FolderAppButton&) { f.deselectHeld = true; }},
      {"taps suppressed",
       [](FolderAppButtonTest& f, FolderAppButton&) { f.tapSuppressedUntil = kit::clock().now().addSecs(1); }},
      {"command click", [](FolderAppButtonTest& f, FolderAppButton&) { f.commandClick = true; }},
      {"drag-and-drop mode", [](FolderAppButtonTest& f, FolderAppButton&) { f.dropMode = true; }},
      {"download paused", [](FolderAppButtonTest& f, FolderAppButton&) { f.downloading = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // The flags belong to the fixture and would leak from one row into the next, so they are
    // cleared before `arrange` sets its own. The tile is new each time for the same reason: its
    // swallowed tap is its own state.
    suppressIconTap = deselectHeld = commandClick = dropMode = downloading = false;
    tapSuppressedUntil.reset();
    auto tile = makeTile(application(QStringLiteral("Maps")));
    c.arrange(*this, *tile);
    tile->handleClick();
    // The filter is case-sensitive, so it finds the record "launch /Applications/…" but not
    // "closeAfterAppLaunch" or "onAppLaunch". Earlier records such as "commandClick" are allowed,
    // since some rows stop the click only after that offer.
    EXPECT_FALSE(calls.filter(QStringLiteral("launch")).size()) << calls.join(", ").toStdString();
    EXPECT_FALSE(tile->isPressed());
    // Matters most for the first row, which sets the flag to true: the click has to consume it, or
    // the following click would be lost as well.
    EXPECT_FALSE(tile->suppressNextTap()) << "a swallowed click is swallowed only once";
  }

  // An empty tile launches nothing, but a Command-click on it is still offered to the selection.
  calls.clear();
  AppInfo empty;
  empty.id = QUuid::createUuid();
  empty.path = QStringLiteral("empty_icon_x");
  empty.isEmptyIcon = true;
  makeTile(empty)->handleClick();
  // The exact list shows that the offer is made before the tile's emptiness ends the click:
  // nothing is held, flown, closed or launched after it.
  EXPECT_EQ(calls, QStringList{"commandClick open folder"});
}

// launchTarget gets the path, the home folder, the bookmark lookup, the access call and the output
// as arguments, so the rows need no files and no real home.
TEST_F(FolderAppButtonTest, LaunchUrlsStayInsideTheRealHomesApplicationsFolder) {
  const QString home = QStringLiteral("/home/ann");
  const QUrl bookmark = QUrl::fromLocalFile(QStringLiteral("/bookmarked/Apps"));
  struct Case {
    QString path;
    bool hasBookmark;
    // What starting access to the bookmarked folder answers. It has an effect only where the path
    // is inside the home's Applications folder and a bookmark exists.
    bool accessStarts;
    std::optional<QString> url;  // none: the click ends without a launch
    std::optional<QString> base;
    // How many lines are printed on the way. The count tells the routes apart: 0 outside the
    // folder, 2 without a bookmark, 3 when access is refused, 4 when the path is moved onto the
    // bookmark.
    int lines;
  };
  // Inside the folder, the part after "/home/ann/Applications" is put behind the bookmark:
  // "Games/Chess.app" gives "/bookmarked/Apps/Games/Chess.app". Dots are resolved before the
  // comparison, so "Applications/../Private/Tool.app" becomes "/home/ann/Private/Tool.app", which
  // lies outside and goes without a base, while "Applications/./Notes.app" stays inside.
  // "/Users/ann" is not the home passed in, so that path is left as it is.
  const Case cases[] = {
      {"/Applications/Notes.app", true, true, "/Applications/Notes.app", {}, 0},
      {"/home/ann/Applications/Notes.app", false, true, "/home/ann/Applications/Notes.app", {}, 2},
      {"/home/ann/Applications/Notes.app", true, true, "/bookmarked/Apps/Notes.app", "/bookmarked/Apps", 4},
      {"/home/ann/Applications/Games/Chess.app", true, true, "/bookmarked/Apps/Games/Chess.app", "/bookmarked/Apps", 4},
      // A sibling whose name only begins like the folder, and paths that climb out, are not inside.
      {"/home/ann/Applications Old/Notes.app", true, true, "/home/ann/Applications Old/Notes.app", {}, 0},
      {"/home/ann/ApplicationsX.app", true, true, "/home/ann/ApplicationsX.app", {}, 0},
      {"/home/ann/Applications/../Private/Tool.app", true, true, "/home/ann/Private/Tool.app", {}, 0},
      {"/home/ann/Applications/./Notes.app", true, true, "/bookmarked/Apps/Notes.app", "/bookmarked/Apps", 4},
      {"/Users/ann/Applications/Notes.app", true, true, "/Users/ann/Applications/Notes.app", {}, 0},
      {"/home/ann/Applications/Notes.app", true, false, std::nullopt, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QStringList lines;
    const auto target = FolderAppButton::launchTarget(
        c.path, home, [&]() -> std::optional<QUrl> { return c.hasBookmark ? std::optional(bookmark) : std::nullopt; },
        [&](const QUrl&) { return c.accessStarts; }, [&](const QString& line) { lines << line; });
    // A fatal check, because the lines below read *c.url and may only do so when both sides have a
    // value or neither has.
    ASSERT_EQ(target.has_value(), c.url.has_value());
    if (target) {
      EXPECT_EQ(target->url.toLocalFile(), *c.url);
      // Both sides are compared as optionals, so a base that appears where none is expected fails
      // just as a wrong one does.
      EXPECT_EQ(target->scopedBase ? std::optional(target->scopedBase->toLocalFile()) : std::nullopt, c.base);
    }
    EXPECT_EQ(lines.size(), c.lines) << lines.join(" | ").toStdString();
  }
}

TEST_F(FolderAppButtonTest, RefusedFolderAccessEndsTheClickWithoutFlightOrClose) {
  // Unlike the table above, this goes through a real click, so the folder has to exist under the
  // test's home before a bookmark can be made for it.
  const QString folderPath = kit::paths().home + "/Applications";
  ASSERT_TRUE(QDir().mkpath(folderPath));
  backend.standardUserDefaults().set(QStringLiteral("UserApplicationsBookmark"),
                                     kit::makeSecurityScopedBookmark(folderPath));
  auto tile = makeTile(application(QStringLiteral("Notes"), folderPath + "/Notes.app"));
  // Set after the tile was made: the tile reaches `launch` through its pointer and sees the
  // refusal.
  launch.access = [](const QUrl&) { return false; };
  tile->handleClick();
  // The access is tried after the hold has begun but before the flight and the close. The refusal
  // therefore leaves the launcher open with its visibility brought up to date, and the folder's
  // onAppLaunch is not called.
  EXPECT_EQ(calls, (QStringList{"commandClick open folder", "hold 0.3", "applyAppVisibility"}));
  EXPECT_EQ(printed.last(), "Failed to start accessing security-scoped resource for app launch");

  calls.clear();
  // Without a callback the fake grants access, so the same bookmark now leads to a launch.
  launch.access = nullptr;
  auto granted = makeTile(application(QStringLiteral("Maps"), folderPath + "/Maps.app"));
  granted->handleClick();
  // The bookmark names the very folder the app is in, so the path comes out unchanged. The
  // difference from an ordinary launch is the base, which is now the folder instead of "-".
  EXPECT_TRUE(calls.contains("launch " + folderPath + "/Maps.app base=" + folderPath + " 1 1"))
      << calls.join(", ").toStdString();
}

TEST_F(FolderAppButtonTest, TheFormerDirectLaunchNowGoesThroughTheCataloguesLaunch) {
  // Neither real glass nor the presentation-options mode: the branch that used to open the URL
  // itself and never looked at the answer.
  launch.launched = [this](const QUrl& url, const std::optional<QUrl>& base, bool hold, bool record) {
    catalogue->launchApp(url, base, hold, record);
  };
  launchHost.onNoteLaunch = [this](const QString& path) { calls << "noteLaunch " + path; };
  launchHost.onHandDockBack = [this](const QString& reason) { calls << "handDockBack " + reason; };
  // The host's printed lines play no part in this test and are dropped.
  launchHost.onPrint = [](const QString&) {};
  auto tile = makeTile(application(QStringLiteral("Notes")));
  tile->handleClick();
  // Contains instead of an exact list, since the tile's own records for the same click stand in
  // `calls` too.
  EXPECT_TRUE(calls.contains("noteLaunch /Applications/Notes.app")) << calls.join(", ").toStdString();
  EXPECT_TRUE(calls.contains("handDockBack an app launch"));
}

TEST_F(FolderAppButtonTest, AKeyboardLaunchAnswersOnlyItsOwnWholeNumber) {
  auto tile = makeTile(application(QStringLiteral("Mail")), 5);
  // No number, the right number as text, a neighbour's number, and the right value as a
  // floating-point number. The last two values of the row look alike only after conversion, so the
  // tile has to check the stored type before it compares.
  const QVariantMap ignored[] = {{}, {{"globalIndex", QStringLiteral("5")}}, {{"globalIndex", 4}}, {{"globalIndex", 5.0}}};
  for (const QVariantMap& info : ignored) post(QStringLiteral("triggerAppButtonAnimation"), info);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(tile->isPressed());
  post(QStringLiteral("triggerAppButtonAnimation"), {{"globalIndex", 5}});
  // The notification plays the flight and the pressed look, nothing more: the exact list holds no
  // hold, no close and no launch.
  EXPECT_EQ(calls, QStringList{"flight Mail TilefoldIcon"});
  EXPECT_TRUE(tile->isPressed());
}

// --- Press, hold and entrance ---------------------------------------------------------------

TEST_F(FolderAppButtonTest, PressDarkeningIsImmediateInFullScreenAndWaitsInCompactMode) {
  auto full = makeTile(application(QStringLiteral("A")));
  full->pressBegan();
  EXPECT_TRUE(full->showsPressDarkening());
  // Lets the work that is due now run without moving the clock, so the darkening checked above
  // cannot be the result of time passing.
  advance(0);
  EXPECT_EQ(calls, QStringList{"prepare A"}) << "the flight's snapshot is made on the press";
  post(QStringLiteral("iconPressReleased"));
  EXPECT_FALSE(full->isMouseHeld());

  settings->setCompactMode(true);
  // Released after 0.1 seconds, before the compact-mode delay ends. The further 0.2 seconds go
  // past the moment when the darkening would have come, which shows that the release cancelled it
  // and did not merely come first.
  auto quick = makeTile(application(QStringLiteral("B")));
  quick->pressBegan();
  advance(0.1);
  post(QStringLiteral("iconPressReleased"));
  advance(0.2);
  EXPECT_FALSE(quick->isMouseHeld()) << "a quick click never darkens";

  auto held = makeTile(application(QStringLiteral("C")));
  held->pressBegan();
  // Brackets the delay of 0.15 seconds: at 0.149 the tile is not yet held, at 0.151 it is.
  advance(0.149);
  EXPECT_FALSE(held->isMouseHeld());
  advance(0.002);
  EXPECT_TRUE(held->isMouseHeld());

  auto moved = makeTile(application(QStringLiteral("D")));
  // No time passes between the press and the drag notification, so the held state can only come
  // from the movement.
  moved->pressBegan();
  post(QStringLiteral("iconPressDragged"));
  EXPECT_TRUE(moved->isMouseHeld()) << "moving 3 points shows the press at once";
  // Once the tile is being dragged, the darkening goes, although the press had already been shown.
  moved->setDragging(true);
  EXPECT_FALSE(moved->showsPressDarkening());
}

TEST_F(FolderAppButtonTest, TheLongHoldEntersDragAndDropModeAndSwallowsOneClick) {
  settings->setClickAndHoldToEnterDragDropMode(true);
  auto tile = makeTile(application(QStringLiteral("Mail")));
  // Called directly, as if the hold had lasted long enough; how long that is plays no part here.
  tile->enterMouseDragDropMode();
  EXPECT_EQ(calls, QStringList{"dropMode 1"});
  EXPECT_TRUE(tile->suppressNextTap());
  // The swallowed tap lapses after a quarter of a second even if no click comes. Without that, the
  // release after the hold would be covered, but the user's next deliberate click could be lost.
  advance(0.25);
  EXPECT_FALSE(tile->suppressNextTap());

  calls.clear();
  auto again = makeTile(application(QStringLiteral("Maps")));
  again->enterMouseDragDropMode();  // already in the mode
  FolderAppButton::Config other = again->config();
  // The first tile left the mode on. It is switched off here so that the page is the sole reason
  // for the refusal; the last tile is then refused by the setting alone. `calls` was cleared
  // before the three attempts, so one empty list covers them.
  dropMode = false;
  other.isOnCurrentPage = false;
  again->setConfig(other);
  again->enterMouseDragDropMode();
  settings->setClickAndHoldToEnterDragDropMode(false);
  makeTile(application(QStringLiteral("Notes")))->enterMouseDragDropMode();
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(FolderAppButtonTest, TheGrowingEntranceStartsSmallerUnlessAGestureDrivesTheWindow) {
  auto tile = makeTile(application(QStringLiteral("Mail")));
  // The entrance scales the tile's first sublayer and not the tile's own layer, so that is where
  // the scale has to be read.
  const kit::LayerPtr cell = tile->layer()->sublayers().front();
  auto scaleAt = [&](double later) {
    // Asks for the layer as it would appear at a later media time, without advancing the clock.
    // m11 of the transform is the horizontal scale.
    return cell->presentation(backend.clock().mediaTime() + later).transform.m11();
  };
  post(QStringLiteral("TriggerLaunchAnimation"));
  EXPECT_DOUBLE_EQ(scaleAt(0), 1) << "only the growing style";
  settings->setLaunchAnimationStyle(LaunchAnimationStyle::growing);
  settings->isInteractiveGestureSessionActive = true;
  post(QStringLiteral("TriggerLaunchAnimation"));
  EXPECT_DOUBLE_EQ(scaleAt(0), 1) << "not while a gesture drives the window";
  settings->isInteractiveGestureSessionActive = false;
  post(QStringLiteral("TriggerLaunchAnimation"));
  // The entrance grows from 0.85 to 1 in 0.16 seconds: the start is checked exactly, the middle at
  // 0.08 only as lying between the two, and the end as exactly 1.
  EXPECT_NEAR(scaleAt(0), 0.85, 1e-9);
  EXPECT_GT(scaleAt(0.08), 0.85);
  EXPECT_LT(scaleAt(0.08), 1);
  EXPECT_DOUBLE_EQ(scaleAt(0.16), 1);
  // The tile's own value is 1 while the animation still shows it smaller, since the clock has not
  // moved. Code that reads launchScale gets the final size, not the one on screen.
  EXPECT_EQ(tile->launchScale(), 1);
}

// --- Look ------------------------------------------------------------------------------------

TEST_F(FolderAppButtonTest, BadgeAliasAndActionLooksFollowTheirInputs) {
  settings->setShowNotificationBadges(true);
  auto tile = makeTile(application(QStringLiteral("Mail")));
  // The count is asked for on each call, so the change to 0 shows up without a new configuration
  // or an update.
  badge = 3;
  EXPECT_EQ(tile->badgeCount(), 3);
  badge = 0;
  EXPECT_EQ(tile->badgeCount(), 0);
  badge = 3;
  FolderAppButton::Config c = tile->config();
  c.deferHeavyInteractions = true;
  tile->setConfig(c);
  EXPECT_EQ(tile->badgeCount(), 0) << "no badge while the folder opens or pages";
  EXPECT_FALSE(tile->showsDragGesture());
  // The delay is lifted together with this, so the setting alone is what hides the count of 3.
  settings->setShowNotificationBadges(false);
  c.deferHeavyInteractions = false;
  tile->setConfig(c);
  EXPECT_EQ(tile->badgeCount(), 0);

  settings->setShowAliasIcon(true);
  AppInfo alias = application(QStringLiteral("Link"));
  alias.isAlias = true;
  EXPECT_TRUE(makeTile(alias)->showsAliasBadge());
  // An empty tile shows no arrow even if it is marked as an alias.
  alias.isEmptyIcon = true;
  EXPECT_FALSE(makeTile(alias)->showsAliasBadge());

  struct Case {
    bool remove, moveIn, hide, shouldRemove;
    double scale, opacity;
  };
  // The rows fix the priority: removal wins over moving and hiding with 1.35, moving and hiding
  // share 0.65, and an app that is only flagged for removal fades without changing its size. Each
  // row sets the inputs afresh, so the same tile can serve for the whole table.
  const Case cases[] = {{true, true, true, true, 1.35, 0}, {false, true, true, false, 0.65, 0},
                        {false, false, true, false, 0.65, 0}, {false, false, false, true, 1, 0},
                        {false, false, false, false, 1, 1}};
  for (const Case& k : cases) {
    c.shouldRemove = k.shouldRemove;
    tile->setConfig(c);
    tile->setActionAnimations(k.remove, k.moveIn, k.hide);
    EXPECT_EQ(tile->actionScale(), k.scale);
    EXPECT_EQ(tile->actionOpacity(), k.opacity);
  }
}

// --- Drag routing ----------------------------------------------------------------------------

TEST_F(FolderAppButtonTest, AGestureEndWithoutADragIsAClickOnlyOutsideDragAndDropMode) {
  auto tile = makeTile(application(QStringLiteral("Mail")));
  // Four points are too few for a drag, so the end of this gesture counts as a click and launches.
  tile->dragGestureChanged(QPointF(4, 0), QPointF());
  tile->dragGestureEnded(QPointF(4, 0), QPointF());
  EXPECT_TRUE(calls.filter("launch").size());

  calls.clear();
  auto inMode = makeTile(application(QStringLiteral("Maps")));
  dropMode = true;
  // The tile notes the mode at the first change. The mode is off again by the time the gesture
  // ends, yet nothing happens, not even the Command-click offer.
  inMode->dragGestureChanged(QPointF(4, 0), QPointF());
  dropMode = false;  // the mode latched at the gesture's start decides
  inMode->dragGestureEnded(QPointF(4, 0), QPointF());
  EXPECT_TRUE(calls.isEmpty());

  auto dragged = makeTile(application(QStringLiteral("Notes")));
  // Eleven points are enough to begin the drag, after which the end completes it. It is not a
  // click any more, so the launch records are missing from the list.
  dragged->dragGestureChanged(QPointF(11, 0), QPointF());
  dragged->dragGestureEnded(QPointF(40, 0), QPointF());
  EXPECT_EQ(calls, (QStringList{"beginDrag", "completeDrag"}));
}

TEST_F(FolderAppButtonTest, ATileDrawsItsIconAliasArrowBadgeAndPressedLook) {
  auto window = kit::Window::create(QRectF(0, 0, 400, 200), kit::WindowStyle::titled);
  settings->setShowAliasIcon(true);
  settings->setShowNotificationBadges(true);
  badge = 7;
  AppInfo alias = application(QStringLiteral("Link"));
  alias.isAlias = true;
  auto tile = makeTile(alias);
  auto pressed = makeTile(application(QStringLiteral("Held")));
  // Each tile keeps the size it gave itself and is only moved. With cells 120 wide, starting at 20
  // and at 200, the two do not overlap in the 400-point window.
  tile->setFrame(QRectF(QPointF(20, 20), tile->frame().size()));
  pressed->setFrame(QRectF(QPointF(200, 20), pressed->frame().size()));
  window->contentView()->addSubview(tile);
  window->contentView()->addSubview(pressed);
  pressed->pressBegan();
  // Long enough for the press to show in full before the picture is taken.
  advance(0.3);
  window->displayIfNeeded();
  kit::Compositor compositor;
  // Rendered as of one second later, so animations still running have reached their end while the
  // virtual clock stays put. The picture has one pixel per point, so view coordinates can be used
  // on it directly.
  const QImage shot =
      compositor.renderToImage(*window->contentView()->layer(), QSize(400, 200), backend.clock().mediaTime() + 1);
  // Turns a fraction of the icon into a pixel of the picture: (0.5, 0.5) is the icon's centre and
  // (0.1, 0.9) lies near its bottom-left corner. iconFrame is relative to the tile, so the tile's
  // position is added first.
  auto at = [&](const FolderAppButton& t, double x, double y) {
    const QRectF icon = t.iconFrame().translated(t.frame().topLeft());
    return shot.pixelColor((icon.topLeft() + QPointF(x * icon.width(), y * icon.height())).toPoint());
  };
  // The centre shows the icon's own colour exactly, so neither the arrow nor the badge covers it
  // and no darkening lies on it.
  EXPECT_EQ(at(*tile, 0.5, 0.5), QColor(200, 90, 40));
  EXPECT_GT(at(*tile, 0.1, 0.9).blue(), 200) << "the arrow's white plate";
  const QColor badgeColour = at(*tile, 0.72, 0.14);  // beside the digit
  EXPECT_GT(badgeColour.red(), 200);
  EXPECT_LT(badgeColour.green(), 90) << "the red badge on the top-trailing corner";
  // The plain icon has a red value of 200, so the held one must come out below 120.
  EXPECT_LT(at(*pressed, 0.5, 0.5).red(), 200 * 0.6) << "the held icon is darkened";
  // The fixture keeps the tiles longer than this local window lives, so they are taken out of it
  // first.
  window->contentView()->removeAllSubviews();
}

// A tile inside a folder whose application downloads shows it as the grid's tile does: grey
// under the capsule, the phase with the bytes under it; it is plain again when the item goes.
TEST_F(FolderAppButtonTest, ADownloadingApplicationShowsItsProgress) {
  // A quarter done: 500000 of 2000000 bytes, with the fraction 0.25 given to match.
  auto item = std::make_shared<AppStoreProgressItem>(
      QStringLiteral("/Applications/Notes.app"),
      app_store_progress::Snapshot{app_store_progress::Phase::downloading, 0.25, 500000, 2000000});
  // The fixture's record outlives this body: the member holds what it answers with.
  auto current = std::make_shared<std::shared_ptr<AppStoreProgressItem>>(item);
  // The callback shares the slot with the test. Emptying the slot later changes the answer without
  // replacing the callback.
  tileServices->progressItem = [current](const AppInfo&) { return *current; };
  auto window = kit::Window::create(QRectF(0, 0, 400, 200), kit::WindowStyle::titled);
  auto tile = makeTile(application(QStringLiteral("Notes")));
  tile->setFrame(QRectF(QPointF(20, 20), tile->frame().size()));
  window->contentView()->addSubview(tile);
  window->displayIfNeeded();
  kit::Compositor compositor;
  const QImage shot =
      compositor.renderToImage(*window->contentView()->layer(), QSize(400, 200), backend.clock().mediaTime() + 1);
  const QRectF icon = tile->iconFrame().translated(tile->frame().topLeft());
  // Taken at 0.3 of the height, halfway across, where the icon itself is seen and not the progress
  // drawn over it.
  const QColor grey = shot.pixelColor((icon.topLeft() + QPointF(0.5 * icon.width(), 0.3 * icon.height())).toPoint());
  // The icon's colour is (200, 90, 40), so three equal channels can only come from the grey look.
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
  const auto named = [&](const QString& name) {
    // Searches depth first and gives back the first layer of that name, or null. It is held in a
    // std::function because a plain lambda has no name by which to call itself.
    std::function<const kit::Layer*(const kit::Layer&)> find = [&](const kit::Layer& l) -> const kit::Layer* {
      if (l.name() == name) return &l;
      for (const kit::LayerPtr& sub : l.sublayers()) {
        if (const kit::Layer* hit = find(*sub)) return hit;
      }
      return nullptr;
    };
    return find(*tile->layer());
  };
  EXPECT_FALSE(named(QStringLiteral("progressTrack"))->isHidden());
  EXPECT_FALSE(named(QStringLiteral("progressBytes"))->isHidden());
  *current = nullptr;
  // The slot is empty now, and the update makes the tile ask again. The progress layers are
  // hidden, not taken away, so the same names are still found below.
  tile->update();
  EXPECT_TRUE(named(QStringLiteral("progressTrack"))->isHidden());
  EXPECT_TRUE(named(QStringLiteral("progressBytes"))->isHidden());
  window->contentView()->removeAllSubviews();
}

TEST_F(FolderAppButtonTest, EditModeWobblesEveryTileButTheDraggedOneAndTheLiftedCopy) {
  auto jiggle = std::make_shared<bool>(false);
  // The flag is captured by value as a shared pointer, since the services can be called after this
  // body has ended.
  tileServices->isJiggleModeActive = [jiggle] { return *jiggle; };
  const AppInfo dragged = application(QStringLiteral("Dragged"));
  // The wobble sits on the second sublayer of the tile's cell, and its animation keys are read
  // there. A change in the order of the tile's layers has to be followed here.
  auto iconBox = [](FolderAppButton& tile) { return tile.layer()->sublayers().front()->sublayers().at(1); };
  auto plain = makeTile(application(QStringLiteral("Plain")));
  auto held = makeTile(dragged);
  FolderAppButton::Config c = held->config();
  c.draggedAppId = [&] { return std::optional(dragged.id); };
  held->setConfig(c);
  // The lifted copy has the same app id as the tile being dragged. Its draggedAppId is emptied, so
  // being an overlay is the only thing that keeps it still.
  auto lifted = makeTile(dragged);
  c.isOverlay = true;
  c.draggedAppId = nullptr;
  lifted->setConfig(c);
  *jiggle = true;
  // The tiles learn of the changed mode through an update; setting the flag alone starts nothing.
  for (auto& tile : {plain, held, lifted}) tile->update();
  backend.virtualClock().advance(0.3);  // past every tile's start delay and first tilt
  EXPECT_TRUE(iconBox(*plain)->animationKeys().contains("jiggleRotation"));
  EXPECT_TRUE(iconBox(*held)->animationKeys().isEmpty());
  EXPECT_TRUE(iconBox(*lifted)->animationKeys().isEmpty());
  *jiggle = false;
  plain->update();
  backend.virtualClock().advance(1);  // the spring has settled the tile
  EXPECT_TRUE(iconBox(*plain)->animationKeys().isEmpty());
}

}  // namespace

// --- Actions of the menu, the delete badge and Force Touch

namespace {

class FolderTileActionsTest : public FolderAppButtonTest {
 public:
  FolderTileActionsTest() {
    // The undo history holds the catalogue by reference, and the tiles get a raw pointer to the
    // history.
    history = std::make_unique<GridUndoHistory>(*catalogue, GridUndoHistory::Environment{});
    other.id = QUuid::createUuid();
    other.name = QStringLiteral("Games");
  }
  // Runs before the base fixture's destructor, which frees the catalogue. The order is therefore
  // tiles, then history, then catalogue, each going before what it refers to.
  ~FolderTileActionsTest() override {
    tiles.clear();
    history.reset();
  }
  // A tile of the open folder "Tools", which also holds `app`.
  std::shared_ptr<FolderAppButton> tileIn(const AppInfo& app, int page = 0) {
    // Each call replaces the folder's content with this one app and hands the catalogue both
    // folders again, with "Games" empty. A test that makes several tiles thus starts each from the
    // same state, but the catalogue then knows only the app of the latest tile.
    folder.apps = {app};
    catalogue->setFolders({folder, other});
    catalogue->setCurrentlyOpenFolder(folder);
    FolderAppButton::Config config;
    config.app = app;
    config.pageIndex = page;
    config.layout.cellWidth = 120;
    config.layout.iconSize = 60;
    config.layout.rowHeight = 110;
    // Only records the removal: the catalogue's folder is not changed by it, so the tests look for
    // this line instead of a missing app.
    config.onAppRemove = [this](const AppInfo& removed) { calls << QStringLiteral("onAppRemove ") + removed.name; };
    auto tile = std::make_shared<FolderAppButton>(config, environment(history.get()));
    tiles.push_back(tile);
    return tile;
  }
  // The list grows over the whole test, so an index into it counts the alerts since the test
  // began.
  const QList<kit::TestWindowServer::ShownAlert>& alerts() { return backend.testWindowServer().shownAlerts(); }

  std::unique_ptr<GridUndoHistory> history;
  Folder other;
};

TEST_F(FolderTileActionsTest, TheMenuNeverOffersTheOpenFolderAndThePreviousPageNeedsOne) {
  auto moves = std::make_shared<int>(0);
  tileServices->folder.moveApps = [moves](const FolderAppButton&, int delta) { *moves += delta; };
  auto first = tileIn(application(QStringLiteral("Notes")));
  FolderAppStableContextMenu menu = first->menuModel();
  // Of the two folders in the catalogue only "Games" is offered, because "Tools" is the one the
  // tile is in.
  EXPECT_EQ(menu.destinations, (QList<TileMenuFolderChoice>{{other.id, other.name}}));
  EXPECT_FALSE(menu.canMovePrevious);
  EXPECT_TRUE(menu.canMoveNext);
  EXPECT_FALSE(menu.isDeleteDisabled);
  // Called although the menu shows it as unavailable: the action checks the page itself and does
  // not rely on the menu item being disabled.
  menu.onMoveToPreviousPage();
  EXPECT_EQ(*moves, 0) << "nothing before the first page";
  menu.onMoveToNextPage();
  EXPECT_EQ(*moves, 1);
  EXPECT_TRUE(tileIn(application(QStringLiteral("Notes")), 1)->menuModel().canMovePrevious);
  // One is refused although its path is an ordinary one in /Applications, the other lies under
  // /System/Applications.
  for (const AppInfo& refused : {application(QStringLiteral("Tilefold")),
                                 application(QStringLiteral("Maps"), QStringLiteral("/System/Applications/Maps.app"))}) {
    EXPECT_TRUE(tileIn(refused)->menuModel().isDeleteDisabled) << refused.name.toStdString();
  }
}

TEST_F(FolderTileActionsTest, AnActionsChangeFollowsItsAnimationEvenWhenTheTileHasGone) {
  struct Case {
    const char* what;
    double duration;
    std::function<void(FolderAppButton&)> act;
    std::function<bool(FolderTileActionsTest&)> changed;
  };
  const AppInfo app = application(QStringLiteral("Notes"));
  // The duration is that of the animation, and the change follows about 0.05 seconds after it. For
  // hiding with 0.12 seconds, nothing may have happened at 0.16 and the app must be hidden at
  // 0.18.
  for (const Case& c : std::vector<Case>{
           {"remove from folder", 7.0 / 75, [](FolderAppButton& t) { t.removeFromFolder(); },
            [](FolderTileActionsTest& t) { return t.calls.contains(QStringLiteral("onAppRemove Notes")); }},
           {"move to folder", 0.18, [this](FolderAppButton& t) { t.menuModel().onMoveToFolder(other.id); },
            [](FolderTileActionsTest& t) {
              const auto games = AppManager::findFolder(t.other.id, t.catalogue->folders());
              return games && games->apps.size() == 1;
            }},
           {"hide", 0.12, [](FolderAppButton& t) { t.hideApp(); },
            [app](FolderTileActionsTest& t) { return t.catalogue->loadHiddenApps().contains(app.path); }}}) {
    calls.clear();
    auto tile = tileIn(app);
    c.act(*tile);
    EXPECT_DOUBLE_EQ(tile->actionOpacity(), 0) << c.what;
    // A second action during the first would change the folder twice; the count at the end of the
    // loop shows that at most one removal got through.
    tile->removeFromFolder();  // refused while one animates
    // Both references are dropped, which destroys the tile while its action is still waiting. The
    // change has to be carried by something other than the tile.
    tile.reset();
    tiles.clear();
    advance(c.duration + 0.04);
    EXPECT_FALSE(c.changed(*this)) << c.what;
    advance(0.02);
    backend.virtualClock().runUntilIdle();
    EXPECT_TRUE(c.changed(*this)) << c.what;
    EXPECT_LE(calls.count(QStringLiteral("onAppRemove Notes")), 1) << c.what;
  }
  // Moving to a folder that has gone does nothing.
  auto tile = tileIn(app);
  // The id belongs to no folder. The opacity staying at 1 shows that the animation did not even
  // begin, so the tile cannot vanish without having been moved.
  tile->moveToFolderWithId(QUuid::createUuid());
  EXPECT_DOUBLE_EQ(tile->actionOpacity(), 1);
}

TEST_F(FolderTileActionsTest, DeletingTrashesTheAppOrAlertsAndKeepsTheTile) {
  // A bundle that exists under the test's home moves to the Trash and leaves the folder.
  const QString bundle = kit::paths().home + QStringLiteral("/Apps/Chess.app");
  ASSERT_TRUE(QDir().mkpath(bundle));
  const AppInfo chess = application(QStringLiteral("Chess"), bundle);
  auto tile = tileIn(chess);
  // Queued before the tap, because the answer has to be waiting when the alert appears.
  backend.testWindowServer().queueAlertResponse(kit::Alert::firstButtonReturn);
  tile->deleteBadgeTapped();
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_EQ(alerts()[0].informativeText, QStringLiteral("Are you sure you want to move 'Chess' to the Trash?"));
  // The bundle is gone as soon as the confirmation is answered, while the folder's entry waits for
  // the animation that has only just begun.
  EXPECT_FALSE(QFileInfo::exists(bundle));
  EXPECT_TRUE(tile->isHideAnimating());
  EXPECT_TRUE(tile->suppressNextTap());
  // The tile is destroyed in the middle of its animation, and the folder is still told of the
  // removal.
  tiles.clear();
  tile.reset();
  advance(0.17);
  EXPECT_EQ(calls, QStringList{QStringLiteral("onAppRemove Chess")});

  // A bundle that cannot be moved: the delete error, and the tile stays.
  auto ghost = tileIn(application(QStringLiteral("Ghost")));
  backend.testWindowServer().queueAlertResponse(kit::Alert::firstButtonReturn);
  ghost->confirmDelete();
  // Three since the start of the test: the question about Chess, the question about Ghost, and
  // then the error.
  ASSERT_EQ(alerts().size(), 3);
  EXPECT_EQ(alerts()[2].informativeText,
            QStringLiteral("Failed to delete 'Ghost'. It may be a system app, an app from the App Store, or you may not "
                           "have permission to delete it for some other reasons."));
  EXPECT_FALSE(ghost->isHideAnimating());
}

TEST_F(FolderTileActionsTest, ADeepPressRunsTheChosenActionWhereTheTileOffersIt) {
  // The tile alone in a window, pressed through its pressure view up to `stage` and let go.
  auto window = kit::Window::create(QRectF(0, 0, 400, 300));
  window->setContentView(std::make_shared<kit::View>(QRectF(0, 0, 400, 300)));
  window->orderFront();
  // One press is two events: the chosen stage, then stage 0 for letting go. The earlier tile is
  // taken out first so that only the new one lies under the point, which is halfway across a cell
  // 120 wide.
  const auto press = [&](const std::shared_ptr<FolderAppButton>& tile, int stage) {
    window->contentView()->removeAllSubviews();
    window->contentView()->addSubview(tile);
    window->displayIfNeeded();
    backend.testWindowServer().send(kit::Event::pressureEvent(QPointF(60, 40), stage == 2 ? 1.0f : 0.5f, stage),
                                    window.get());
    backend.testWindowServer().send(kit::Event::pressureEvent(QPointF(60, 40), 0, 0), window.get());
  };
  settings->setForceTouchAction(ForceTouchAction::none);
  auto untouched = tileIn(application(QStringLiteral("Notes")));
  // With no action chosen, even a full press leaves the following click alone.
  press(untouched, 2);
  EXPECT_FALSE(untouched->suppressNextTap());

  settings->setForceTouchAction(ForceTouchAction::hideApp);
  const AppInfo notes = application(QStringLiteral("Notes"));
  auto tile = tileIn(notes);
  // Stage 1 is an ordinary press and must not hide the app; only the deeper stage 2 does.
  press(tile, 1);
  EXPECT_FALSE(tile->isHideAnimating());
  press(tile, 2);
  EXPECT_TRUE(tile->isHideAnimating());
  // The release after a deep press would otherwise count as a click and launch the app that is
  // being hidden. As with the long hold, this lapses within 0.25 seconds.
  EXPECT_TRUE(tile->suppressNextTap());
  advance(0.25);
  EXPECT_FALSE(tile->suppressNextTap());
  backend.virtualClock().runUntilIdle();
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(notes.path));

  AppInfo empty = application(QStringLiteral("Empty"));
  empty.isEmptyIcon = true;
  auto emptyTile = tileIn(empty);
  press(emptyTile, 2);
  EXPECT_FALSE(emptyTile->suppressNextTap()) << "no surface on empty tiles";

  // Deleting a system app is refused with its error, without the confirmation.
  settings->setForceTouchAction(ForceTouchAction::deleteApp);
  // No answer is queued, and just one alert is counted: the refusal comes in place of the
  // question, not after it.
  press(tileIn(application(QStringLiteral("Maps"), QStringLiteral("/System/Applications/Maps.app"))), 2);
  ASSERT_EQ(alerts().size(), 1);
  EXPECT_TRUE(alerts()[0].informativeText.startsWith(QStringLiteral("Failed to remove 'Maps'.")));
  window->contentView()->removeAllSubviews();
  window->close();
}

TEST_F(FolderTileActionsTest, TheDeleteBadgeShowsOnlyInDropModeAndNeverOnProtectedTiles) {
  dropMode = true;
  struct Case {
    AppInfo app;
    bool shows;
  };
  AppInfo empty = application(QStringLiteral("Empty"));
  empty.isEmptyIcon = true;
  // Only the first is an ordinary app. Safari is refused although it lies in /Applications like
  // Notes, so the folder alone does not decide.
  for (const Case& c : {Case{application(QStringLiteral("Notes")), true},
                        Case{application(QStringLiteral("Safari"), QStringLiteral("/Applications/Safari.app")), false},
                        Case{application(QStringLiteral("Maps"), QStringLiteral("/System/Applications/Maps.app")), false},
                        Case{application(QStringLiteral("Tilefold")), false}, Case{empty, false}}) {
    auto tile = tileIn(c.app);
    EXPECT_EQ(tile->showsDeleteBadge(), c.shows) << c.app.name.toStdString();
    tile->update();
    bool drawn = false;
    // Looks for a delete badge among the subviews that is not hidden, so what is drawn is checked
    // as well as what the tile answers. A badge view that exists but is hidden counts as not
    // drawn.
    for (const kit::ViewPtr& sub : tile->subviews()) {
      if (dynamic_cast<TileDeleteBadgeView*>(sub.get()) && !sub->isHidden()) drawn = true;
    }
    EXPECT_EQ(drawn, c.shows) << c.app.name.toStdString();
  }
  dropMode = false;
  // Notes had the badge a moment ago; the mode is the only thing that has changed.
  EXPECT_FALSE(tileIn(application(QStringLiteral("Notes")))->showsDeleteBadge());
}

}  // namespace

namespace {

// "Rename App" on a tile of the open folder puts the field in place of its title, focused and
// holding the name; Return renames the app in the folder, Escape ends the rename unchanged.
TEST_F(FolderTileActionsTest, RenameAppShowsTheFieldWhichReturnCommitsAndEscapeEnds) {
  const AppInfo app = application(QStringLiteral("Calculator"));
  auto tile = tileIn(app);
  // Three outcomes stay apart: the custom name, no value when the app has none, and "(gone)" when
  // no folder holds the app. A rename that lost the app would therefore not pass for an unchanged
  // one.
  const auto customName = [&]() -> std::optional<QString> {
    for (const Folder& f : catalogue->folders()) {
      for (const AppInfo& a : f.apps) {
        if (a.id == app.id) return a.customName;
      }
    }
    return QStringLiteral("(gone)");
  };
  auto window = kit::Window::create(QRectF(0, 0, 400, 300), kit::WindowStyle::titled);
  // The window has to be the key window, because the keys typed below go through the window server
  // and not straight to the field.
  window->makeKeyAndOrderFront();
  window->contentView()->addSubview(tile);
  tile->menuModel().onRenameApp();
  // The field is put in place and focused by work that is due at once but runs only when the clock
  // is stepped.
  advance(0);
  ASSERT_TRUE(tile->isShowingRenameField());
  kit::TextField* field = tile->renameField();
  ASSERT_TRUE(field);
  EXPECT_EQ(window->firstResponder(), field);
  EXPECT_EQ(field->text(), QStringLiteral("Calculator"));
  EXPECT_EQ(field->frame(), tile->titleFrame());

  // Stands for typing into the field. The text goes into the catalogue's draft and becomes the
  // app's name only with Return.
  field->onTextChanged(QStringLiteral("Sums"));
  EXPECT_EQ(catalogue->renamingDraft, QStringLiteral("Sums"));
  backend.testWindowServer().typeKey(kit::KeyCode::returnKey);
  advance(0);
  EXPECT_FALSE(catalogue->renamingAppId.has_value());
  EXPECT_EQ(customName(), QStringLiteral("Sums"));
  EXPECT_FALSE(tile->renameField()) << "the title is back";

  // Starts from the committed name "Sums". After Escape the name must still be that one, neither
  // the draft "Other" nor the original "Calculator".
  tile->menuModel().onRenameApp();
  advance(0);
  ASSERT_TRUE(tile->renameField());
  tile->renameField()->onTextChanged(QStringLiteral("Other"));
  backend.testWindowServer().typeKey(kit::KeyCode::escape);
  advance(0);
  EXPECT_FALSE(catalogue->renamingAppId.has_value());
  EXPECT_EQ(customName(), QStringLiteral("Sums"));
  EXPECT_FALSE(tile->renameField());
  window->close();
}

}  // namespace
