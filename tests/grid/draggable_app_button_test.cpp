// The main-grid tile: what a tap does and in which order, the press darkening delays, the hold
// that enters edit mode, the delete confirmation, the rename field, the derived state and the
// drawing of the three looks.

#include "grid/draggable_app_button.h"

#include "support/recording_launch_host.h"
#include "catalogue/app_manager.h"
#include "grid/launch_icon_flight.h"
#include "grid/paged_grid_state.h"
#include "grid/tile_badges.h"
#include "grid/tile_launch.h"
#include "kit/alert.h"
#include "kit/application.h"
#include "kit/compositor.h"
#include "kit/key_codes.h"
#include "kit/test_backend.h"
#include "kit/view_text_field.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "status/app_store_update_progress_manager.h"
#include "grid/tile_progress_views.h"
#include "support/hand_spring_look.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Drives main-grid tiles in a window of the test backend, with simulated screen, pointer, alerts
// and clock. The fixture joins a settings manager, a catalogue and a services record whose
// callbacks write to one list of strings, so a test can read from it what a tap did and in which
// order. Flags of the fixture answer what the tiles ask, and tests flip them between steps. Delays
// are passed by advancing the virtual clock, and looks are checked through named layers or through
// pixels rendered by a compositor.
AppInfo application(const QString& name) {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.name = name;
  app.path = QStringLiteral("/Applications/%1.app").arg(name);
  app.category = QStringLiteral("Utilities");
  QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
  icon.fill(QColor(40, 140, 230));
  app.icon = icon;
  return app;
}

// An empty tile has neither name nor picture. Its path contains the fresh id, so two empty tiles
// differ in path as well as in id.
AppInfo emptyTile() {
  AppInfo app;
  app.id = QUuid::createUuid();
  app.path = QStringLiteral("empty_icon_") + uuidString(app.id);
  app.isEmptyIcon = true;
  return app;
}

class TileTest : public ::testing::Test {
 public:
  // Builds each part after the ones it leans on: the catalogue's closures read the settings, the
  // launch object refers to the catalogue, and the services record borrows plain pointers to both
  // managers. Keep that order when adding a part, or a pointer is taken before its object exists.
  TileTest() {
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 600), 1.0, 1,
                                                           120.0, QStringLiteral("Main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    AppManager::Settings catalogueSettings;
    // These closures read the settings at each call, so a test that changes compact mode or the
    // number of rows after construction is still answered with the new value.
    catalogueSettings.compactMode = [this] { return settings->compactMode(); };
    catalogueSettings.normalModeRows = [this] { return settings->normalModeRows(); };
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), catalogueSettings, false, &launchHost);

    MainGridTileServices& s = *tileServices;
    s.catalogue = catalogue.get();
    // The readiness answer is always yes here, which lets a tap play its icon flight. The test of
    // a program that is not ready yet swaps this object for one whose answer it can change.
    tileLaunch = std::make_unique<ProgramTileLaunch>(*catalogue, [] { return true; });
    s.settings = settings.get();
    s.isDragDropModeActive = [this] { return editMode; };
    // The bool is written as a number, so entering edit mode leaves "editMode 1" in the trace. The
    // flag is set here as well, because isDragDropModeActive answers from it and the tile must see
    // the mode it has just asked for.
    s.setMouseDragDropMode = [this](bool on) {
      calls << QStringLiteral("editMode %1").arg(on);
      editMode = on;
    };
    s.shouldSuppressIconTap = [this] { return suppressIconTap; };
    s.isDeselectPressHeld = [this] { return deselectHeld; };
    s.tapSuppressedUntil = [this] { return tapSuppressedUntil; };
    s.handleCommandClick = [this](const AppInfo&) { return commandClick; };
    s.extendLaunchAnimationHold = [this](double seconds) { calls << QStringLiteral("hold %1").arg(seconds); };
    s.closeAfterAppLaunch = [this] { calls << QStringLiteral("closeAfterAppLaunch"); };
    s.applyAppVisibility = [this] { calls << QStringLiteral("applyAppVisibility"); };
    s.closeMainWindow = [this](bool exit) { calls << QStringLiteral("closeMainWindow %1").arg(exit); };
    launchHost.onNoteLaunch = [this](const QString& path) { calls << QStringLiteral("launch ") + path; };
    launchHost.onPrint = [](const QString&) {};
    // The token is kept so that the destructor can take the observer away again; the closure
    // writes into this fixture and must not be called after it is gone.
    showFolderObserver = backend.notificationCenter().addObserver(QStringLiteral("showFolder"), [this](const kit::Notification&) {
      calls << QStringLiteral("showFolder");
    });

    window = kit::Window::create(QRectF(0, 0, 600, 400), kit::WindowStyle::titled);
    window->setIdentifier(QStringLiteral("TilefoldMainWindow"));
    window->makeKeyAndOrderFront();
  }
  // The order matters. The flight ends first, then the tiles leave the window and the fixture's
  // list while the catalogue and the settings still exist, since the services record reaches both
  // by plain pointer. The record itself goes later with the other members, so closures put into it
  // by a test must own what they use.
  ~TileTest() override {
    AppLaunchIconFlight::tearDown();
    backend.notificationCenter().removeObserver(showFolderObserver);
    window->contentView()->removeAllSubviews();
    tiles.clear();
    catalogue.reset();
    settings.reset();
  }

  // Fixed sizes from which the geometry checks are worked out. A step to the next column is
  // cellWidth plus columnSpacing, 110 + 14 = 124, and a step to the next row is rowHeight plus
  // spacing, 110 + 20 = 130.
  static LayoutInfo layout() {
    LayoutInfo l;
    l.iconSize = 72;
    l.cellWidth = 110;
    l.rowHeight = 110;
    l.fontSize = 12;
    l.spacing = 20;
    l.columnSpacing = 14;
    return l;
  }

  // Page and index only go into the configuration; they do not place the view. The launch pointer
  // is taken when the tile is made, so a test that replaces tileLaunch must do so before calling
  // this. The list and the window both hold the tile afterwards.
  std::shared_ptr<DraggableAppButton> makeTile(const AppInfo& app, int page = 0, int index = 0,
                                              SpringFolderLook* springLook = nullptr) {
    DraggableAppButton::Config config;
    config.app = app;
    config.layout = layout();
    config.pageIndex = page;
    config.appIndex = index;
    config.springLook = springLook;
    config.services = tileServices;
    config.launch = tileLaunch.get();
    auto tile = kit::View::make<DraggableAppButton>(config);
    // Tiles stand side by side by the number already made: the first at x = 20, the second at 150,
    // the third at 280. The window is 600 wide, so a sixth tile, at 670, would lie outside it.
    tile->setFrame(QRectF(QPointF(20 + 130 * double(tiles.size()), 20), DraggableAppButton::cellSize(config.layout)));
    window->contentView()->addSubview(tile);
    tiles.push_back(tile);
    return tile;
  }

  // The frame is in the superview's coordinates, so this point fits the pointer events only while
  // the tile sits directly in the content view.
  QPointF centreOf(const DraggableAppButton& tile) const { return tile.frame().center(); }
  void mouse(kit::EventType type, QPointF at) { backend.testWindowServer().mouse(type, at, window.get()); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  // Declared first and therefore destroyed last: the members below are built on its defaults,
  // clock and window server.
  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  // Stands before the catalogue, which is given its address, so that it is destroyed after it.
  RecordingLaunchHost launchHost;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<ProgramTileLaunch> tileLaunch;
  // One record is shared by all tiles that makeTile builds. Replacing one of its members in a test
  // therefore also reaches tiles that already exist, the next time they ask.
  std::shared_ptr<MainGridTileServices> tileServices = std::make_shared<MainGridTileServices>();
  std::shared_ptr<kit::Window> window;
  std::vector<std::shared_ptr<DraggableAppButton>> tiles;
  kit::ObserverToken showFolderObserver = 0;

  // Effects in the order in which they happened. Tests that look at a later step clear the list
  // first, so that an entry of an earlier tap cannot satisfy the check.
  QStringList calls;
  // Answers to the tile's questions. The closures in the services record read them at each call,
  // so setting one takes effect without making a new tile.
  bool editMode = false, suppressIconTap = false, deselectHeld = false, commandClick = false;
  std::optional<QDateTime> tapSuppressedUntil;
};

// --- Tap ------------------------------------------------------------------------------------

TEST_F(TileTest, TapOnAnApplicationPrintsLaunchesAndClosesInOrder) {
  auto tile = makeTile(application(QStringLiteral("Notes")));
  // The tap writes its report to standard output. Capturing it lets the text be compared here, and
  // in other tests keeps it out of the test log.
  testing::internal::CaptureStdout();
  tile->performTap();
  const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
  EXPECT_TRUE(out.startsWith(QStringLiteral("=== APP BUTTON TAPPED ===\nApp: Notes\nPath: /Applications/Notes.app\n"
                                            "Attempting to launch: Notes at path: /Applications/Notes.app\n")))
      << out.toStdString();
  // Comparing the whole list pins the sequence and rules out extra effects: the hold is extended
  // before the window is asked to close, and the launch comes last.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("hold 0.22"), QStringLiteral("closeAfterAppLaunch"),
                                QStringLiteral("applyAppVisibility"), QStringLiteral("launch /Applications/Notes.app")}));
  EXPECT_TRUE(tile->isPressed());
  EXPECT_TRUE(tile->isLaunchFlightActive());
  EXPECT_TRUE(AppLaunchIconFlight::isFlying());

  // A second tap while the flight plays launches again without a second flight.
  const int generation = AppLaunchIconFlight::generation();
  calls.clear();
  testing::internal::CaptureStdout();
  tile->performTap();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(calls.contains(QStringLiteral("launch /Applications/Notes.app")));
  EXPECT_EQ(AppLaunchIconFlight::generation(), generation);

  // The window hid: the tile is reset.
  backend.notificationCenter().post(QStringLiteral("ResetAppButtonState"));
  EXPECT_FALSE(tile->isPressed());
  EXPECT_FALSE(tile->isLaunchFlightActive());
}

TEST_F(TileTest, ALaunchBeforeTheProgramIsReadyPlaysNoFlight) {
  // The program's launch answers "not yet" (no application delegate) and a tile made without a
  // launch has the idle one: both still launch, neither flies.
  bool ready = false;
  // Assigning destroys the launch object the fixture made. It has to happen before makeTile, which
  // stores the object's plain address in the tile's configuration.
  tileLaunch = std::make_unique<ProgramTileLaunch>(*catalogue, [&ready] { return ready; });
  auto notReady = makeTile(application(QStringLiteral("Notes")));
  // Copying the configuration keeps the layout and the shared services, so the two tiles differ
  // only in their application and in having a launch or not.
  DraggableAppButton::Config config = notReady->config();
  config.app = application(QStringLiteral("Maps"));
  config.launch = nullptr;
  auto withoutLaunch = kit::View::make<DraggableAppButton>(config);
  for (DraggableAppButton* tile : {notReady.get(), withoutLaunch.get()}) {
    calls.clear();
    testing::internal::CaptureStdout();
    tile->performTap();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(calls.contains(QStringLiteral("launch ") + tile->config().app.path));
    EXPECT_FALSE(tile->isLaunchFlightActive());
    EXPECT_FALSE(AppLaunchIconFlight::isFlying());
  }
  // The closure holds this local by reference, so the launch object that the first tile already
  // uses changes its answer without being replaced.
  ready = true;
  // Brings the tile back from the state its first tap left, so that the tap below starts afresh.
  backend.notificationCenter().post(QStringLiteral("ResetAppButtonState"));
  testing::internal::CaptureStdout();
  notReady->performTap();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(notReady->isLaunchFlightActive()) << "once ready, the same launch flies";
}

TEST_F(TileTest, TapIsStoppedByEachClaimInTurn) {
  struct Case {
    const char* name;
    std::function<void(TileTest&, DraggableAppButton&)> arrange;
    bool launches;
  };
  // Each entry sets up one claim on the tap, with the expected outcome last. The deadlines lie one
  // second before or after the backend's own clock, so no case depends on real time. A deadline
  // still ahead blocks the tap, except while the deselect press is held; one that has passed
  // blocks nothing.
  const std::vector<Case> cases{
      {"rename of another tile ends, tap goes on",
       [](TileTest& t, DraggableAppButton&) { t.catalogue->renamingAppId = QUuid::createUuid(); }, true},
      {"icon tap suppressed", [](TileTest& t, DraggableAppButton&) { t.suppressIconTap = true; }, false},
      {"selection suppression window",
       [](TileTest& t, DraggableAppButton&) { t.tapSuppressedUntil = t.backend.clock().now().addSecs(1); }, false},
      {"selection suppression while the deselect press is held",
       [](TileTest& t, DraggableAppButton&) {
         t.tapSuppressedUntil = t.backend.clock().now().addSecs(1);
         t.deselectHeld = true;
       },
       true},
      {"selection suppression over", [](TileTest& t, DraggableAppButton&) {
         t.tapSuppressedUntil = t.backend.clock().now().addSecs(-1);
       }, true},
      {"command click", [](TileTest& t, DraggableAppButton&) { t.commandClick = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The claims live in the fixture and would carry over from one case to the next, so they are
    // cleared before the case sets its own.
    suppressIconTap = deselectHeld = commandClick = false;
    tapSuppressedUntil.reset();
    calls.clear();
    auto tile = makeTile(application(QStringLiteral("Mail")));
    c.arrange(*this, *tile);
    testing::internal::CaptureStdout();
    tile->performTap();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls.contains(QStringLiteral("launch /Applications/Mail.app")), c.launches);
    // This holds in every case: the first one starts with a rename of an id that belongs to no
    // tile, and the tap has to end it.
    EXPECT_FALSE(catalogue->renamingAppId.has_value());
    // Ends the flight that a launching case began, so the next case does not start with one still
    // playing.
    AppLaunchIconFlight::tearDown();
  }
}

TEST_F(TileTest, EmptyTileClosesOnlyWhenEmptyTilesAreHidden) {
  auto tile = makeTile(emptyTile());
  // While empty tiles are shown, a tap on one has no effect. Once they are hidden the same tile
  // closes the main window, and the 0 in the trace is the false passed for exit.
  settings->setShowEmptyIcons(true);
  tile->performTap();
  EXPECT_TRUE(calls.isEmpty());
  settings->setShowEmptyIcons(false);
  tile->performTap();
  EXPECT_EQ(calls, QStringList{QStringLiteral("closeMainWindow 0")});
}

TEST_F(TileTest, FolderTapShowsTheFolderAtOnceOrAfterThePressedLook) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  catalogue->setFolders({folder});
  AppInfo app = application(QStringLiteral("Work"));
  // A folder tile is tied to its folder by this path, folder_ followed by the folder's id. The
  // catalogue must hold a folder with that id, otherwise the tap does nothing, as the end of this
  // test shows.
  app.path = QStringLiteral("folder_") + uuidString(folder.id);
  auto tile = makeTile(app);

  settings->setLaunchpadStyleFolderAnimation(true);
  testing::internal::CaptureStdout();
  tile->performTap();
  // The session log may follow on the same stream.
  EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStdout())
                  .startsWith(QStringLiteral("=== FOLDER BUTTON TAPPED ===\nFolder: Work\n")));
  // The clock has not moved since the tap, so with this setting the folder is shown within the tap
  // itself.
  EXPECT_EQ(calls, QStringList{QStringLiteral("showFolder")});

  calls.clear();
  settings->setLaunchpadStyleFolderAnimation(false);
  testing::internal::CaptureStdout();
  tile->performTap();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(tile->isPressed());
  // With the setting off the tap only presses the tile; the folder follows after a delay, which
  // 0.2 s is long enough to cover.
  advance(0.2);
  EXPECT_EQ(calls, QStringList{QStringLiteral("showFolder")});
  EXPECT_FALSE(tile->isPressed());

  // A folder that no longer exists makes the click do nothing.
  calls.clear();
  catalogue->setFolders({});
  tile->performTap();
  advance(0.3);
  EXPECT_TRUE(calls.isEmpty());
}

// --- Press and hold ---------------------------------------------------------------------------

// The miniatures a folder tile shows: one layer each, found under the tile's icon box.
QList<const kit::Layer*> previewCells(const kit::Layer& root) {
  QList<const kit::Layer*> found;
  // A cell without a picture is not counted, so the number follows the miniatures that have
  // something to draw, not the layers that exist. Whether a layer is hidden plays no part.
  if (root.name() == QStringLiteral("folderPreviewIcon") && !root.contents().isNull()) found << &root;
  for (const kit::LayerPtr& sub : root.sublayers()) found += previewCells(*sub);
  return found;
}

// Searches depth first and returns the first layer of that name, or null when there is none. The
// result is borrowed from the tree, so it is good only as long as the tile keeps that layer. Many
// callers read it without a check and so also rely on the layer being there.
const kit::Layer* layerNamed(const kit::Layer& root, const QString& name) {
  if (root.name() == name) return &root;
  for (const kit::LayerPtr& sub : root.sublayers()) {
    if (const kit::Layer* hit = layerNamed(*sub, name)) return hit;
  }
  return nullptr;
}

TEST_F(TileTest, AFolderTileShowsItsMiniGridOnThePictureOrOnTheGlassPlate) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) folder.apps << application(name);
  catalogue->setFolders({folder});
  AppInfo tileApp = application(QStringLiteral("Work"));
  tileApp.path = QStringLiteral("folder_") + uuidString(folder.id);
  // The style stays the same for the whole test. Only the folder icon setting changes below, so
  // the switch from picture to plate can be put down to that setting alone.
  settings->setBackgroundStyle(BackgroundStyle::realLiquidGlass);
  settings->setLiquidGlassFolderIcons(false);
  auto tile = makeTile(tileApp);
  EXPECT_EQ(previewCells(*tile->layer()).size(), 3);
  // Both layers are looked up once and read again after later updates. The test thus relies on the
  // tile hiding and showing its layers; a tile that built new ones would leave these pointers
  // behind.
  const kit::Layer* picture = layerNamed(*tile->layer(), QStringLiteral("icon"));
  const kit::Layer* plate = layerNamed(*tile->layer(), QStringLiteral("folderGlassPlate"));
  ASSERT_TRUE(picture && plate);
  EXPECT_FALSE(picture->isHidden());
  EXPECT_TRUE(plate->isHidden());

  settings->setLiquidGlassFolderIcons(true);
  tile->update();
  EXPECT_TRUE(picture->isHidden());
  EXPECT_FALSE(plate->isHidden());
  // Still three: the miniatures do not depend on whether the picture or the plate lies behind
  // them.
  EXPECT_EQ(previewCells(*tile->layer()).size(), 3);
  // The glass folder needs the full-screen presentation.
  settings->setCompactMode(true);
  tile->update();
  EXPECT_TRUE(plate->isHidden());
}

// A folder tile follows the spring-loaded look as soon as it changes, with nothing else to make
// it redraw: its picture and miniatures dim while its folder blinks (animated with the blink's
// step), and the miniatures leave out what a drag carries away and show it again once the drag
// gives it back. Other folders' tiles and application tiles are left alone.
TEST_F(TileTest, AFolderTileFollowsTheSpringLoadedBlinkAndTheCarriedApplications) {
  Folder work;
  work.id = QUuid::createUuid();
  work.name = QStringLiteral("Work");
  for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) work.apps << application(name);
  // The copy keeps the same three applications, and only id and name change. A dim that reaches
  // one tile and not the other must therefore go by the folder's id, not by its contents.
  Folder games = work;
  games.id = QUuid::createUuid();
  games.name = QStringLiteral("Games");
  catalogue->setFolders({work, games});
  AppInfo workTile = application(QStringLiteral("Work"));
  workTile.path = QStringLiteral("folder_") + uuidString(work.id);
  AppInfo gamesTile = application(QStringLiteral("Games"));
  gamesTile.path = QStringLiteral("folder_") + uuidString(games.id);
  HandSpringLook look;
  auto tile = makeTile(workTile, 0, 0, &look);
  auto other = makeTile(gamesTile, 0, 1, &look);
  auto app = makeTile(application(QStringLiteral("Mail")), 0, 2, &look);
  window->displayIfNeeded();
  EXPECT_EQ(look.heldObservers(), 2) << "only folder tiles follow the look";
  // Reads the two layers that have to dim together. The picture and the face that carries the
  // miniatures are separate, so checking one would not show that the other follows.
  const auto opacities = [](const DraggableAppButton& t) {
    return std::pair(layerNamed(*t.layer(), QStringLiteral("icon"))->opacity(),
                     layerNamed(*t.layer(), QStringLiteral("folderTileFace"))->opacity());
  };
  EXPECT_EQ(opacities(*tile), std::pair(1.0, 1.0));
  EXPECT_EQ(previewCells(*tile->layer()).size(), 3);

  look.dimmed = work.id;
  // No update() stands between this and the checks, so the tile has to react to the published
  // change by itself.
  look.publish();
  EXPECT_EQ(opacities(*tile), std::pair(0.45, 0.45));
  EXPECT_TRUE(layerNamed(*tile->layer(), QStringLiteral("icon"))->animationKeys().contains(QStringLiteral("opacity")))
      << "the dim takes the blink step's animation";
  EXPECT_EQ(opacities(*other), std::pair(1.0, 1.0));
  EXPECT_EQ(layerNamed(*app->layer(), QStringLiteral("icon"))->opacity(), 1.0);
  // A later redraw keeps the dim.
  tile->update();
  EXPECT_EQ(opacities(*tile), std::pair(0.45, 0.45));
  look.dimmed.reset();
  look.publish();
  EXPECT_EQ(opacities(*tile), std::pair(1.0, 1.0));

  // A carried application is named by its path. Taking the first of three away leaves two
  // miniatures, and clearing the set brings back the third.
  look.carried = {work.apps[0].path};
  look.publish();
  // Unlike the dim, which is read straight after publishing, the miniatures are read after a short
  // step of the clock.
  advance(0.01);
  EXPECT_EQ(previewCells(*tile->layer()).size(), 2);
  look.carried.clear();
  look.publish();
  advance(0.01);
  EXPECT_EQ(previewCells(*tile->layer()).size(), 3);

  // A tile that goes lets go of the look.
  for (auto& t : tiles) t->removeFromSuperview();
  // The view tree, the fixture's list and the three locals each hold the tiles. All of them let go
  // before the observers are counted.
  tiles.clear();
  tile.reset();
  other.reset();
  app.reset();
  EXPECT_EQ(look.heldObservers(), 0);
}

// While the App Store downloads an application its tile shows the picture grey and half
// transparent under the progress capsule, and the phase with the bytes for a title; a folder tile
// keeps its name over the bytes of its applications and no capsule.
TEST_F(TileTest, DownloadingTilesShowTheirProgressInsteadOfThePlainLook) {
  const AppInfo app = application(QStringLiteral("Notes"));
  // One item halfway through its download, 1,000,000 of 2,000,000 bytes. The application's tile
  // and the folder's tile share it, so their different looks come from the kind of tile and not
  // from the figures.
  auto item = std::make_shared<AppStoreProgressItem>(
      app.path, app_store_progress::Snapshot{app_store_progress::Phase::downloading, 0.5, 1000000, 2000000});
  // The fixture's record outlives this body: its members hold what they answer with.
  tileServices->progressItem = [item, path = app.path](const AppInfo& tile) {
    // Matching by path keeps the Maps tile plain: it gets null, and so shows neither capsule nor
    // bytes.
    return tile.path == path ? item : nullptr;
  };
  tileServices->folderProgressItem = [item](const QList<AppInfo>&) { return item; };
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Work");
  folder.apps << app;
  catalogue->setFolders({folder});
  AppInfo folderTile = application(QStringLiteral("Work"));
  folderTile.path = QStringLiteral("folder_") + uuidString(folder.id);
  auto downloading = makeTile(app);
  auto plain = makeTile(application(QStringLiteral("Maps")));
  auto folderView = makeTile(folderTile);
  advance(0);
  window->displayIfNeeded();
  kit::Compositor compositor;
  // The picture is rendered for a moment one second ahead of the clock, so that short animations
  // started just now are seen at their end. The clock itself does not move.
  const QImage shot =
      compositor.renderToImage(*window->contentView()->layer(), QSize(600, 400), backend.clock().mediaTime() + 1);
  // iconFrame is in the tile's own coordinates, so the tile's origin is added. The sample lies 15
  // points above the icon's centre, and at this image size one point is one pixel.
  const QPointF at = downloading->frame().topLeft() + downloading->iconFrame().center() - QPointF(0, 15);
  const QColor grey = shot.pixelColor(at.toPoint());
  // The icon is filled with 40, 140, 230, three unequal channels. Equal channels at this pixel
  // show that the colour has been taken out of the picture.
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
  EXPECT_FALSE(layerNamed(*downloading->layer(), QStringLiteral("progressTrack"))->isHidden());
  EXPECT_FALSE(layerNamed(*downloading->layer(), QStringLiteral("progressBytes"))->isHidden());
  EXPECT_TRUE(layerNamed(*plain->layer(), QStringLiteral("progressTrack"))->isHidden());
  EXPECT_TRUE(layerNamed(*plain->layer(), QStringLiteral("progressBytes"))->isHidden());
  EXPECT_TRUE(layerNamed(*folderView->layer(), QStringLiteral("progressTrack"))->isHidden());
  EXPECT_FALSE(layerNamed(*folderView->layer(), QStringLiteral("progressBytes"))->isHidden());

  // The download ends: the tile is plain again.
  tileServices->progressItem = [](const AppInfo&) { return std::shared_ptr<AppStoreProgressItem>(); };
  // Assigning the services member tells no tile about it, so the tile is asked to read the new
  // answer.
  downloading->update();
  EXPECT_TRUE(layerNamed(*downloading->layer(), QStringLiteral("progressTrack"))->isHidden());
}

TEST_F(TileTest, PressDarkeningWaitsForTheDelayOfItsKind) {
  Folder folder;
  folder.id = QUuid::createUuid();
  catalogue->setFolders({folder});
  AppInfo folderApp = application(QStringLiteral("F"));
  folderApp.path = QStringLiteral("folder_") + uuidString(folder.id);
  struct Case {
    bool compact;
    bool folder;
    double delay;
  };
  // An application darkens at once in the normal mode and after 0.15 s in compact mode. A folder
  // waits 0.05 s in both, so its delay does not depend on the mode.
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 0.15}, Case{false, true, 0.05}, Case{true, true, 0.05}}) {
    SCOPED_TRACE(testing::Message() << "compact " << c.compact << " folder " << c.folder);
    settings->setCompactMode(c.compact);
    auto tile = makeTile(c.folder ? folderApp : application(QStringLiteral("A")));
    tile->beginPress();
    EXPECT_EQ(tile->isMouseHeld(), c.delay == 0);
    if (c.delay > 0) {
      // The two steps enclose the delay. For 0.15 s the tile is looked at after 0.14 s, when
      // nothing may show, and after 0.16 s, when it must be dark.
      advance(c.delay - 0.01);
      EXPECT_FALSE(tile->isMouseHeld());
      advance(0.02);
      EXPECT_TRUE(tile->isMouseHeld());
    }
    tile->endMouseHold();
    EXPECT_FALSE(tile->isMouseHeld());
    // A release before the delay shows nothing at all.
    tile->beginPress();
    tile->endMouseHold();
    // Longer than the longest delay of 0.15 s, so a darkening that the release had failed to call
    // off would have appeared by now.
    advance(0.2);
    EXPECT_FALSE(tile->isMouseHeld());
  }
}

TEST_F(TileTest, HoldingThreeQuartersOfASecondEntersEditModeAndSwallowsTheRelease) {
  settings->setClickAndHoldToEnterDragDropMode(true);
  auto tile = makeTile(application(QStringLiteral("Maps")));
  const QPointF at = centreOf(*tile);
  mouse(kit::EventType::leftMouseDown, at);
  // The looks at 0.74 s and at 0.76 s enclose the hold time of 0.75 s.
  advance(0.74);
  EXPECT_FALSE(editMode);
  advance(0.02);
  EXPECT_TRUE(editMode);
  // The button is still down at this point. The mark is what keeps the release below from counting
  // as a tap and launching the application.
  EXPECT_TRUE(tile->suppressNextTap());
  mouse(kit::EventType::leftMouseUp, at);
  EXPECT_FALSE(calls.contains(QStringLiteral("launch /Applications/Maps.app")));
  // The mark must not outlast the gesture: a quarter of a second after the release the tile takes
  // taps again.
  advance(0.25);
  EXPECT_FALSE(tile->suppressNextTap());
}

TEST_F(TileTest, EditModeHoldIsRefusedWhereItDoesNotApply) {
  struct Case {
    const char* name;
    std::function<void(TileTest&)> arrange;
    bool empty;
  };
  // Each entry breaks one condition of a hold that would otherwise be accepted. A default Folder
  // is enough for the third, since having any folder open refuses the hold.
  const std::vector<Case> cases{
      {"setting off", [](TileTest& t) { t.settings->setClickAndHoldToEnterDragDropMode(false); }, false},
      {"already on", [](TileTest& t) { t.editMode = true; }, false},
      {"folder open", [](TileTest& t) { t.catalogue->setCurrentlyOpenFolder(Folder{}); }, false},
      {"empty tile", [](TileTest&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the state in which a hold is accepted, so that a refusal comes from the current
    // case and not from an earlier one.
    settings->setClickAndHoldToEnterDragDropMode(true);
    catalogue->setCurrentlyOpenFolder(std::nullopt);
    editMode = false;
    calls.clear();
    c.arrange(*this);
    auto tile = makeTile(c.empty ? emptyTile() : application(QStringLiteral("Maps")));
    // Called directly, without a press or the hold time, so the refusal is shown to lie in this
    // method and not only in the gesture that leads to it.
    tile->enterEditModeByHold();
    // The trace is checked instead of the flag, because the case "already on" sets the flag
    // itself.
    EXPECT_FALSE(calls.contains(QStringLiteral("editMode 1")));
    EXPECT_FALSE(tile->suppressNextTap());
  }
}

TEST_F(TileTest, MovingFurtherThanTheHoldAllowsStartsNoEditMode) {
  settings->setClickAndHoldToEnterDragDropMode(true);
  auto tile = makeTile(application(QStringLiteral("Maps")));
  const QPointF at = centreOf(*tile);
  mouse(kit::EventType::leftMouseDown, at);
  advance(0.2);
  // The drag of 30 points comes 0.2 s into the press. The clock then runs on to 1.2 s, well past
  // the 0.75 s at which an unmoved press would have entered edit mode.
  mouse(kit::EventType::leftMouseDragged, at + QPointF(30, 0));
  advance(1.0);
  EXPECT_FALSE(editMode);
  mouse(kit::EventType::leftMouseUp, at + QPointF(30, 0));
}

// --- Delete -------------------------------------------------------------------------------------

TEST_F(TileTest, DeleteAlertAsksWithItsTextsAndCancelChangesNothing) {
  AppInfo app = application(QStringLiteral("Chess"));
  catalogue->setApps({app});
  auto tile = makeTile(app);
  // The answer is queued beforehand because the alert is shown and answered before
  // deleteBadgeAction returns. The second button is Cancel, as the list of buttons below shows.
  backend.testWindowServer().queueAlertResponse(kit::Alert::secondButtonReturn);
  tile->deleteBadgeAction();
  ASSERT_EQ(backend.testWindowServer().shownAlerts().size(), 1);
  const auto& alert = backend.testWindowServer().shownAlerts().first();
  EXPECT_EQ(alert.messageText, QStringLiteral("Delete App"));
  EXPECT_EQ(alert.informativeText, QStringLiteral("Are you sure you want to move 'Chess' to the Trash?"));
  EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
  EXPECT_EQ(catalogue->apps().size(), 1);
  EXPECT_FALSE(tile->isHideAnimating());

  // The tap right after the alert is still swallowed; 0.25 s later taps count again.
  EXPECT_TRUE(tile->suppressNextTap());
  advance(0.25);
  EXPECT_FALSE(tile->suppressNextTap());
}

TEST_F(TileTest, AFailedTrashMoveShowsTheErrorAlertAndKeepsTheTile) {
  // The file does not exist, so the move to the Trash fails.
  AppInfo app = application(QStringLiteral("Ghost"));
  catalogue->setApps({app});
  auto tile = makeTile(app);
  // The first button is Delete, so the tile goes on to the move. The confirmation is then the
  // first alert shown and the error the second.
  backend.testWindowServer().queueAlertResponse(kit::Alert::firstButtonReturn);
  tile->confirmDelete();
  const auto& alerts = backend.testWindowServer().shownAlerts();
  ASSERT_EQ(alerts.size(), 2);
  EXPECT_EQ(alerts[1].messageText, QStringLiteral("Error"));
  EXPECT_EQ(alerts[1].informativeText,
            QStringLiteral("Failed to remove 'Ghost'. It may be a system app, an app from the App Store, or you may "
                           "not have permission to remove it for some other reasons."));
  EXPECT_EQ(alerts[1].buttons, QStringList{QStringLiteral("OK")});
  // The tile starts to leave only if the file has really gone; after a failure it stays in full
  // view.
  EXPECT_FALSE(tile->isHideAnimating());
}

TEST_F(TileTest, HideRunsItsActionAfterTheLeaveAnimationAndOnlyOnce) {
  auto tile = makeTile(application(QStringLiteral("Stocks")));
  int runs = 0;
  tile->hideThenPerform([&] { ++runs; });
  // The second request arrives while the tile is already leaving and is dropped. Without that the
  // action would run twice, which the count of 1 at the end rules out.
  tile->hideThenPerform([&] { ++runs; });
  EXPECT_TRUE(tile->isHideAnimating());
  // The opacity reads 0 as soon as the hide begins, although the action has yet to run.
  EXPECT_EQ(tile->cellOpacity(), 0);
  // The action is due between 0.16 s and 0.18 s; the two looks at the counter enclose that moment.
  advance(0.16);
  EXPECT_EQ(runs, 0);
  advance(0.02);
  EXPECT_EQ(runs, 1);
}

// --- Rename -------------------------------------------------------------------------------------

TEST_F(TileTest, RenameFieldCommitsWithReturnAndEndsWithEscape) {
  AppInfo app = application(QStringLiteral("Calculator"));
  catalogue->setApps({app});
  catalogue->setPages({{app}});
  auto tile = makeTile(app);
  // The second argument tells whether the rename began in the favourites row. With false the
  // tile's own title turns into the field.
  catalogue->beginRenaming(app, false);
  tile->update();
  ASSERT_TRUE(tile->isShowingRenameField());
  // The field is there after update(), but the focus is asked for only after a turn of the clock.
  advance(0);
  kit::View* field = window->firstResponder();
  ASSERT_NE(field, nullptr);
  EXPECT_NE(dynamic_cast<kit::TextField*>(field), nullptr);
  EXPECT_EQ(tile->renameDraft(), QStringLiteral("Calculator"));

  tile->setRenameDraft(QStringLiteral("Sums"));
  // The draft is kept in the catalogue as well as in the tile, so typing in the field has to reach
  // both.
  EXPECT_EQ(catalogue->renamingDraft, QStringLiteral("Sums"));
  // The key goes through the window server to whatever has the focus, so this also shows that the
  // field really received it.
  backend.testWindowServer().typeKey(kit::KeyCode::returnKey);
  advance(0);
  EXPECT_FALSE(catalogue->renamingAppId.has_value());
  EXPECT_EQ(catalogue->apps().first().customName, QStringLiteral("Sums"));
  tile->update();
  EXPECT_FALSE(tile->isShowingRenameField());

  // Starts from the catalogue's copy, because the local app was made before the rename and does
  // not carry the custom name.
  catalogue->beginRenaming(catalogue->apps().first(), false);
  tile->update();
  advance(0);
  tile->setRenameDraft(QStringLiteral("Other"));
  backend.testWindowServer().typeKey(kit::KeyCode::escape);
  advance(0);
  EXPECT_FALSE(catalogue->renamingAppId.has_value());
  // Escape ends the rename and drops the draft "Other", so the name from the first rename stays.
  EXPECT_EQ(catalogue->apps().first().customName, QStringLiteral("Sums"));
}

TEST_F(TileTest, RenameStartedInTheFavouritesRowLeavesTheTitle) {
  AppInfo app = application(QStringLiteral("Books"));
  auto tile = makeTile(app);
  // The rename concerns this very application, and true marks it as begun in the favourites row.
  // Only that mark keeps the title from turning into a field here.
  catalogue->beginRenaming(app, true);
  tile->update();
  EXPECT_FALSE(tile->isShowingRenameField());
}

// --- Derived state ------------------------------------------------------------------------------

TEST_F(TileTest, DerivedStateFollowsTheSettingsAndTheTile) {
  settings->setNormalModeRows(5);
  auto tile = makeTile(application(QStringLiteral("Clock")));
  // Both modes have seven columns: 5 rows give 35 tiles and the 3 rows of compact mode give 21.
  // The setting of 5 rows has no say in compact mode.
  EXPECT_EQ(tile->tilesPerPage(), 35);
  EXPECT_EQ(tile->rowsPerPage(), 5);
  settings->setCompactMode(true);
  EXPECT_EQ(tile->tilesPerPage(), 21);
  EXPECT_EQ(tile->rowsPerPage(), 3);

  // Slot 9 in rows of seven is column 2 of row 1, counted from zero. Its centre is therefore x =
  // 55 + 2 * 124 = 303 and y = 55 + 130 = 185.
  tileServices->overlayBaseIndexInPage = [] { return 9; };
  const LayoutInfo l = layout();
  EXPECT_EQ(tile->liftedSlotCenter(0, 0),
            QPointF(l.cellWidth / 2 + 2 * (l.columnSpacing + l.cellWidth), l.rowHeight / 2 + (l.spacing + l.rowHeight)));

  EXPECT_EQ(tile->launchMarkerId(), QStringLiteral("TilefoldIcon-") + uuidString(tile->app().id));

  // Edit mode offers the delete badge to applications only, never to the launcher itself.
  editMode = true;
  EXPECT_TRUE(tile->showsDeleteBadge());
  EXPECT_FALSE(makeTile(emptyTile())->showsDeleteBadge());
  EXPECT_FALSE(makeTile(application(QStringLiteral("Tilefold")))->showsDeleteBadge());
  // Edit mode is still on, so it is the open folder alone that takes the badge away.
  catalogue->setCurrentlyOpenFolder(Folder{});
  EXPECT_FALSE(tile->showsDeleteBadge());
}

TEST_F(TileTest, SelectionPlateWidthFollowsTheTitleAndTheScale) {
  // Titles hidden: an icon-only plate; compact mode with a 44 pt icon halves the margins.
  settings->setCompactMode(true);
  settings->setAppNamesVisibility(AppNamesVisibility::never);
  DraggableAppButton::Config config;
  config.app = application(QStringLiteral("Photos"));
  config.layout = layout();
  config.layout.iconSize = 44;
  config.services = tileServices;
  // Made without a window or a launch: the width comes from the configuration and the settings
  // alone. With no title to count, it is the 44 of the icon plus 15 of margin, 59 in all.
  auto tile = kit::View::make<DraggableAppButton>(config);
  EXPECT_DOUBLE_EQ(tile->selectionPlateWidth(), 44 + 15);
}

// --- Clicks and notifications ---------------------------------------------------------------------

TEST_F(TileTest, AClickOnTheTileLaunchesIt) {
  auto tile = makeTile(application(QStringLiteral("Weather")));
  testing::internal::CaptureStdout();
  // Goes through the window server as a real click does, so hit testing and the press and release
  // handling are covered too, which a direct performTap would skip.
  backend.testWindowServer().click(centreOf(*tile), window.get());
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(calls.contains(QStringLiteral("launch /Applications/Weather.app")));
}

TEST_F(TileTest, TriggerAnimationAddressesOneTileByItsFlatIndex) {
  const AppInfo first = application(QStringLiteral("One")), second = application(QStringLiteral("Two"));
  // With one application on each page, flat index 1 is the first tile of the second page. The
  // index thus counts the applications really on the pages, not the places a full page offers.
  catalogue->setPages({{first}, {second}});
  auto a = makeTile(first, 0, 0);
  auto b = makeTile(second, 1, 0);
  auto post = [&](const QVariantMap& info) {
    backend.notificationCenter().post(QStringLiteral("triggerAppButtonAnimation"), {}, info);
  };
  post({});
  EXPECT_FALSE(a->isPressed() || b->isPressed()) << "no globalIndex: no tile reacts";
  post({{QStringLiteral("globalIndex"), 1}, {QStringLiteral("isSearchResult"), true}});
  EXPECT_FALSE(a->isPressed());
  EXPECT_TRUE(b->isPressed());
  EXPECT_FALSE(b->isLaunchFlightActive()) << "a search result launch flies from the result";
  // Without the search result mark the addressed tile both presses and flies.
  post({{QStringLiteral("globalIndex"), 0}});
  EXPECT_TRUE(a->isPressed());
  EXPECT_TRUE(a->isLaunchFlightActive());
}

// --- Force Touch ----------------------------------------------------------------------------------

TEST_F(TileTest, DeepPressRunsTheChosenActionOnApplicationsOnly) {
  // A deep push on the tile's pressure view, and the pressure falling back.
  const auto deepPress = [this](const DraggableAppButton& tile) {
    // Lays the tile out first, so that its pressure view has its place before the events arrive.
    window->displayIfNeeded();
    backend.testWindowServer().send(kit::Event::pressureEvent(centreOf(tile), 1, 2), window.get());
    // Lets the pressure fall back to nothing, so that each deep press starts from rest.
    backend.testWindowServer().send(kit::Event::pressureEvent(centreOf(tile), 0, 0), window.get());
  };

  settings->setForceTouchAction(ForceTouchAction::hideApp);
  Folder folder;
  folder.id = QUuid::createUuid();
  catalogue->setFolders({folder});
  AppInfo folderApp = application(QStringLiteral("F"));
  folderApp.path = QStringLiteral("folder_") + uuidString(folder.id);
  // Hiding is the chosen action for these two as well, so it is the kind of tile that keeps them
  // from reacting.
  for (const AppInfo& app : {folderApp, emptyTile()}) {
    auto tile = makeTile(app);
    deepPress(*tile);
    EXPECT_FALSE(tile->suppressNextTap());
    EXPECT_FALSE(tile->isHideAnimating());
  }

  AppInfo hidden = application(QStringLiteral("Hidden"));
  catalogue->setApps({hidden});
  auto tile = makeTile(hidden);
  deepPress(*tile);
  EXPECT_TRUE(tile->isHideAnimating());
  // Stands for the tap that follows when the finger lifts from the deep press. It must not launch
  // the application that is just being hidden.
  tile->performTap();
  EXPECT_FALSE(calls.contains(QStringLiteral("launch /Applications/Hidden.app"))) << "the release is swallowed";
  // Hiding is recorded only once the leave animation is over, so the stored list is read after it.
  // The list goes by path.
  advance(0.17);
  EXPECT_TRUE(catalogue->loadHiddenApps().contains(hidden.path));

  // Delete on a system application: the error alert, nothing moves.
  settings->setForceTouchAction(ForceTouchAction::deleteApp);
  auto system = makeTile(application(QStringLiteral("Tilefold")));
  deepPress(*system);
  // One alert only, and it is the error: a protected application is refused before the question
  // about the Trash is asked.
  ASSERT_EQ(backend.testWindowServer().shownAlerts().size(), 1);
  EXPECT_EQ(backend.testWindowServer().shownAlerts().first().messageText, QStringLiteral("Error"));

  // While a folder is open there is no surface.
  catalogue->setCurrentlyOpenFolder(folder);
  EXPECT_FALSE(makeTile(application(QStringLiteral("Other")))->hasForceTouchSurface());
}

// --- Context-menu actions ---------------------------------------------------------------------

TEST_F(TileTest, MenuModelOffersWhatTheTileAllows) {
  Folder work;
  work.id = QUuid::createUuid();
  work.name = QStringLiteral("Work");
  catalogue->setFolders({work});
  // The tile is on page 0, so there is a page to move to after it but none before it; the same
  // application on page 2 may also move back.
  const MainGridAppStableContextMenu first = makeTile(application(QStringLiteral("Notes")), 0)->menuModel();
  EXPECT_TRUE(first.canMoveNext);
  EXPECT_FALSE(first.canMovePrevious);
  EXPECT_FALSE(first.isDeleteDisabled);
  ASSERT_EQ(first.folders.size(), 1);
  EXPECT_EQ(first.folders.first().name, QStringLiteral("Work"));
  EXPECT_TRUE(makeTile(application(QStringLiteral("Notes")), 2)->menuModel().canMovePrevious);
  EXPECT_TRUE(makeTile(application(QStringLiteral("Tilefold")))->menuModel().isDeleteDisabled);
}

TEST_F(TileTest, AddingToAFolderThatHasTheAppAlertsWithoutAnimating) {
  AppInfo app = application(QStringLiteral("Notes"));
  Folder work;
  work.id = QUuid::createUuid();
  work.name = QStringLiteral("Work");
  work.apps = {app};
  catalogue->setFolders({work});
  auto tile = makeTile(app);
  tile->menuModel().onAddToFolder(work.id);
  // Membership is checked before the tile starts to move, so a refused request leaves it where it
  // was.
  EXPECT_FALSE(tile->isFolderMoveInAnimating());
  ASSERT_EQ(backend.testWindowServer().shownAlerts().size(), 1);
  const auto& alert = backend.testWindowServer().shownAlerts().first();
  EXPECT_EQ(alert.messageText, QStringLiteral("App Already in Folder"));
  EXPECT_EQ(alert.informativeText, QStringLiteral("'Notes' is already in the folder 'Work'."));
  EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")});
}

// --- Look ---------------------------------------------------------------------------------------

TEST_F(TileTest, TilesDrawTheirIconTitlePressAndDeleteBadge) {
  auto normal = makeTile(application(QStringLiteral("Sudoku")));
  auto pressed = makeTile(application(QStringLiteral("Puzzles")));
  pressed->beginPress();
  advance(0);
  window->displayIfNeeded();
  // One second ahead of the clock, and used again for the later shots, so that the pictures differ
  // by state and not by time.
  const double time = backend.clock().mediaTime() + 1;
  kit::Compositor compositor;
  QImage shot = compositor.renderToImage(*window->contentView()->layer(), QSize(600, 400), time);
  const QPointF n = normal->frame().topLeft() + normal->iconFrame().center();
  const QPointF p = pressed->frame().topLeft() + pressed->iconFrame().center();
  const QColor a = shot.pixelColor(n.toPoint()), b = shot.pixelColor(p.toPoint());
  // The exact fill colour of the icon, which shows that the neighbour's press does not touch this
  // tile.
  EXPECT_EQ(a, QColor(40, 140, 230));
  // The icon's blue is 230, so the darkened one must stay below 138.
  EXPECT_LT(b.blue(), a.blue() * 0.6) << "the pressed icon is darkened";

  editMode = true;
  normal->update();
  window->displayIfNeeded();
  shot = compositor.renderToImage(*window->contentView()->layer(), QSize(600, 400), time);
  // Eight points inside the icon's top-left corner, which is plain icon colour as long as edit
  // mode is off.
  const QPointF corner = normal->frame().topLeft() + normal->iconFrame().topLeft() + QPointF(8, 8);
  EXPECT_NE(shot.pixelColor(corner.toPoint()), QColor(40, 140, 230)) << "the delete badge covers the corner";
  // Runs only when the variable names a folder; otherwise the test ends with the checks above.
  if (const QByteArray dir = qgetenv("TILEFOLD_TILE_SHOTS"); !dir.isEmpty()) {
    // For a person to look at: both states on a dark backdrop, at 2x.
    QImage sheet(600, 560, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(38, 44, 58));
    QPainter painter(&sheet);
    // At this scale the sheet of 600 by 560 pixels measures 300 by 280 points. Moving down by 140
    // points below puts the second picture, in edit mode, into the lower half.
    painter.scale(2, 2);
    editMode = false;
    normal->update();
    compositor.render(painter, *window->contentView()->layer(), time);
    painter.translate(0, 140);
    editMode = true;
    normal->update();
    pressed->update();
    compositor.render(painter, *window->contentView()->layer(), time);
    painter.end();
    sheet.save(QString::fromLocal8Bit(dir) + QStringLiteral("/tiles.png"));
  }
}

TEST_F(TileTest, ASelectedTileIsDarkenedAndADepartingOneShrinksAwayAtOnce) {
  // Shared with the services record, which may be asked after this body as the tiles go.
  struct Look {
    QSet<QUuid> highlighted, departing;
    std::vector<std::function<void()>> observers;
  };
  auto look = std::make_shared<Look>();
  QSet<QUuid>& highlighted = look->highlighted;
  QSet<QUuid>& departing = look->departing;
  std::vector<std::function<void()>>& observers = look->observers;
  // Tells every tile that the sets have changed. Changing a set alone has no effect on what is
  // drawn, since the tiles ask only when they are notified.
  const auto changed = [look] {
    for (const auto& observer : look->observers) observer();
  };
  tileServices->isHighlighted = [look](const QUuid& id) { return look->highlighted.contains(id); };
  tileServices->isDepartingOrFollowing = [look](const QUuid& id) { return look->departing.contains(id); };
  tileServices->observeSelection = [look](std::function<void()> observer) -> std::shared_ptr<void> {
    look->observers.push_back(std::move(observer));
    // The tile needs something to hold for its subscription. This one is only a placeholder, and
    // letting go of it does not take the observer out of the list.
    return std::make_shared<int>(0);
  };
  auto normal = makeTile(application(QStringLiteral("Sudoku")));
  auto selected = makeTile(application(QStringLiteral("Puzzles")));
  window->displayIfNeeded();
  ASSERT_EQ(observers.size(), 2u) << "each tile observes the selection once it is in a window";

  highlighted = {selected->app().id};
  changed();
  window->displayIfNeeded();
  const double time = backend.clock().mediaTime() + 1;
  kit::Compositor compositor;
  const QImage shot = compositor.renderToImage(*window->contentView()->layer(), QSize(600, 400), time);
  const QColor a = shot.pixelColor((normal->frame().topLeft() + normal->iconFrame().center()).toPoint());
  const QColor b = shot.pixelColor((selected->frame().topLeft() + selected->iconFrame().center()).toPoint());
  EXPECT_EQ(a, QColor(40, 140, 230));
  EXPECT_LT(b.blue(), a.blue() * 0.6) << "selected without being pressed";

  departing = {normal->app().id};
  changed();
  EXPECT_TRUE(normal->hasLeftForSelection());
  EXPECT_FALSE(selected->hasLeftForSelection());
  // No display pass comes before this shot, so the tile must have gone from the picture in the
  // notification itself.
  const QImage gone = compositor.renderToImage(*window->contentView()->layer(), QSize(600, 400), time);
  EXPECT_NE(gone.pixelColor((normal->frame().topLeft() + normal->iconFrame().center()).toPoint()),
            QColor(40, 140, 230))
      << "the departed tile is no longer drawn";
}

// --- Folder tile frames and the alias arrow ---------------------------------------------------

TEST_F(TileTest, FolderTilesOfTheFullScreenGridReportTheirFrameWhileOnScreen) {
  FolderTileFrames& frames = FolderTileFrames::shared();
  // The record is shared by the whole process. It is copied, emptied for this test and put back at
  // the end, so entries of other tests neither disturb the counts nor get lost.
  const FolderTileFrames saved = frames;
  frames = {};
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("Games");
  catalogue->setFolders({folder});
  AppInfo app = application(QStringLiteral("Games"));
  app.path = QStringLiteral("folder_") + uuidString(folder.id);
  auto tile = makeTile(app);
  makeTile(application(QStringLiteral("Chess")));  // an application reports nothing
  window->displayIfNeeded();
  // The frame is the icon's square, which the folder grows out of, not the whole cell.
  const QRectF inWindow = tile->convertRectTo(tile->iconFrame(), nullptr);
  EXPECT_EQ(inWindow.width(), inWindow.height());
  EXPECT_EQ(frames.frame(folder.id), inWindow);
  EXPECT_EQ(frames.folderID(inWindow.center()), folder.id);
  EXPECT_EQ(frames.frames.size(), 1);

  // A page moved under the tile (as the pager moves its strip) is followed without a new layout.
  auto page = kit::View::make<kit::View>(QRectF(0, 0, 600, 400));
  window->contentView()->addSubview(page);
  page->addSubview(tile);
  window->displayIfNeeded();
  // No display pass follows, so the new frame has to come from the page's move itself. The shift
  // of 300 takes the icon past the window's left edge, yet it is still found, because the tile
  // remains in the view tree.
  page->setFrame(QRectF(-300, 0, 600, 400));
  const QRectF moved = inWindow.translated(-300, 0);
  EXPECT_EQ(frames.frame(folder.id), moved);
  EXPECT_EQ(frames.folderID(moved.center()), folder.id);

  page->removeFromSuperview();
  EXPECT_EQ(frames.folderID(moved.center()), std::nullopt) << "a tile off screen is not hit";
  EXPECT_EQ(frames.frame(folder.id), moved) << "its last frame stays for the zoom";

  // In compact mode a folder tile neither mounts nor reports.
  frames = {};
  // The first folder tile left with its page and the other tile is an application, so an entry in
  // the emptied record could come only from the compact tile made next.
  settings->setCompactMode(true);
  auto compact = makeTile(app);
  window->displayIfNeeded();
  EXPECT_TRUE(frames.frames.isEmpty());
  EXPECT_TRUE(frames.mountedReporters.isEmpty());
  frames = saved;
}

TEST_F(TileTest, AnAliasShowsTheBundledArrowWhileTheSettingIsOn) {
  ASSERT_FALSE(AliasBadgeOverlay::image().isNull()) << "the arrow is bundled with the program";
  AppInfo alias = application(QStringLiteral("Linked"));
  alias.isAlias = true;
  auto tile = makeTile(alias);
  auto plain = makeTile(application(QStringLiteral("Plain")));
  kit::Compositor compositor;
  // Takes a fresh picture at each call, so the same sample can be compared before and after a
  // change of the setting.
  auto lowerLeft = [&](const DraggableAppButton& t) {
    window->displayIfNeeded();
    const QImage shot = compositor.renderToImage(*window->contentView()->layer(), QSize(600, 400),
                                                 backend.clock().mediaTime() + 1);
    const QRectF icon = t.iconFrame().translated(t.frame().topLeft());
    // Inside the arrow's white plate in the icon's lower-left corner.
    return shot.pixelColor((icon.topLeft() + QPointF(0.1 * icon.width(), 0.9 * icon.height())).toPoint());
  };
  settings->setShowAliasIcon(true);
  tile->update();
  // The bare icon has a red of 40, so a value above 200 can come only from something light drawn
  // over it.
  EXPECT_GT(lowerLeft(*tile).red(), 200);
  EXPECT_EQ(lowerLeft(*plain), QColor(40, 140, 230));
  settings->setShowAliasIcon(false);
  // The setting is read when the tile updates; without this call the arrow could still be there
  // from before.
  tile->update();
  EXPECT_EQ(lowerLeft(*tile), QColor(40, 140, 230));
}

}  // namespace
