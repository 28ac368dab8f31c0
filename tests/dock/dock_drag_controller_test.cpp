// Dragging applications out of the launcher: the gate, the session's items and their stacking,
// the pressed icon's place, the favourites row during and after the drag, and the grow-and-fade
// of a cancelled drag, on the test backend's dragging sessions and virtual clock.

#include "dock_fixture.h"

#include "bars/favorite_apps_store.h"
#include "dock/dock_drag_controller.h"
#include "dock/favorites_row_drop_target.h"
#include "dock/launcher_list_drag.h"
#include "grid/icon_press_tracking.h"
#include "grid/launch_icon_flight.h"
#include "kit/application.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

namespace {

// Tests give points in the window's coordinates and the helpers add this origin to get screen
// points. As it is not zero, code that mixes the two up lands in the wrong place.
constexpr QPointF kWindowOrigin(100, 50);

class DockDragTest : public DockTest {
 protected:
  DockDragTest() {
    // The press monitor of an earlier test's backend never sees this one's events.
    IconPressMouseState::forgetPresses();
    backend.simulatedScreens().setScreens({kit::ScreenInfo{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875), 2.0}});
    settings->setDraggingIconsToDock(true);
    FavoriteAppsStore::Environment favoritesEnv;
    // Read when the store asks, so a test fills known after the fixture is built. With an empty
    // ranking the row holds only what a drag has added.
    favoritesEnv.allAvailableApps = [this] { return known; };
    favoritesEnv.ranking = [] { return QList<AppLaunchStats::RankedApp>{}; };
    favorites = std::make_unique<FavoriteAppsStore>(QString(), favoritesEnv);
    DockDragController::Environment env;
    env.draggingIconsToDock = [this] { return settings->draggingIconsToDock(); };
    env.isDragDropModeActive = [this] { return dropMode; };
    env.hasApplicationDelegate = [] { return true; };
    env.addFavorites = [this](const QList<AppInfo>& apps, qsizetype index) { favorites->add(apps, index); };
    // The controller works on the fixture's own row, so the geometry a test lays out there later
    // applies to the next drag.
    controller = std::make_unique<DockDragController>(row, env);

    window = kit::Window::create(QRectF(kWindowOrigin, QSizeF(1000, 700)), kit::WindowStyle::borderless);
    window->setTitle(QStringLiteral("Tilefold"));
    window->setContentView(std::make_shared<kit::View>(QRectF(0, 0, 1000, 700)));
    window->makeKeyAndOrderFront();
    // The host is the view a drag starts from, and it has to sit in a window; the refusal test
    // takes it out again to show that.
    host = std::make_shared<DockDragHostView>(*controller);
    window->contentView()->addSubview(host);
    // Runs what showing the window has queued, without moving the time.
    advance(0);
  }
  ~DockDragTest() override {
    // Some tests end with a drag still running, so it is closed here before the controller and the
    // window go.
    if (server().isDraggingSessionRunning()) server().endDraggingSession({}, kit::DragOperation::none);
    IconPressMouseState::endPress();
    // The list drag outlives the session by a main-queue turn, which belongs to this test's clock.
    launcherListDragApp().reset();
    launcherListDragOthers().clear();
  }

  kit::TestWindowServer& server() { return backend.testWindowServer(); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  void pointAt(QPointF inWindow) { backend.simulatedScreens().setPointerLocation(kWindowOrigin + inWindow); }
  // A press or drag at a point of the window.
  void mouse(kit::EventType type, QPointF inWindow) {
    // The pointer's location is set along with the event, so code that asks the screens and code
    // that reads the event see the same point.
    pointAt(inWindow);
    server().mouse(type, kWindowOrigin + inWindow, window.get());
  }
  bool begin(const AppInfo& anchor, const QList<AppInfo>& selection = {}, std::optional<bool> veto = std::nullopt,
             bool useGate = true) {
    return controller->beginDragSession(anchor, selection, veto, true, useGate);
  }
  void move(QPointF inWindow) {
    pointAt(inWindow);
    server().moveDraggingSession(kWindowOrigin + inWindow);
  }
  void end(QPointF inWindow, int operation) {
    pointAt(inWindow);
    server().endDraggingSession(kWindowOrigin + inWindow, operation);
  }
  // The row: three tiles 100 points apart, the first gap 10 points in, at the window's bottom.
  void layOutFavoritesRow() {
    row.rowFrame = QRectF(100, 600, 700, 80);
    row.tilesLeading = 10;
    row.tileStride = 100;
    row.tileCount = 3;
  }
  static QStringList names(const QList<AppInfo>& apps) {
    QStringList out;
    for (const AppInfo& a : apps) out << a.name;
    return out;
  }

  bool dropMode = false;
  QList<AppInfo> known;
  FavoritesRowDropTarget row;
  std::unique_ptr<FavoriteAppsStore> favorites;
  std::unique_ptr<DockDragController> controller;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<DockDragHostView> host;
};

TEST_F(DockDragTest, TheGateFollowsTheSettingTheCallersVetoAndTheRearrangingMode) {
  struct Case {
    bool setting;
    std::optional<bool> veto;
    bool dropMode;
    bool useGate;
    bool begins;
  };
  // With the gate, the setting must be on, the caller must not veto and the rearranging mode must
  // be off; a veto of false lets the drag through. Without the gate, the setting and the veto are
  // passed over, as the fifth row shows, but the rearranging mode still refuses.
  const Case cases[] = {
      {false, std::nullopt, false, true, false}, {true, true, false, true, false},
      {true, false, false, true, true},          {true, std::nullopt, true, true, false},
      {false, true, false, false, true},  // the list view asks only about the rearranging mode
      {true, std::nullopt, true, false, false},
  };
  mouse(kit::EventType::leftMouseDown, {300, 300});
  const AppInfo mail = app(QStringLiteral("Mail"));
  for (const Case& c : cases) {
    settings->setDraggingIconsToDock(c.setting);
    dropMode = c.dropMode;
    const qsizetype before = server().draggingSessions().size();
    EXPECT_EQ(begin(mail, {}, c.veto, c.useGate), c.begins) << c.setting << c.dropMode << c.useGate;
    EXPECT_EQ(controller->isSessionActive(), c.begins);
    EXPECT_EQ(server().draggingSessions().size(), before + (c.begins ? 1 : 0));
    // Ends the drag so that the next row is judged by its own values and not refused because a
    // session is running.
    if (c.begins) end({300, 300}, kit::DragOperation::copy);
  }
}

TEST_F(DockDragTest, FolderAndEmptyTilesNeverLeaveAndARefusalChangesNothing) {
  mouse(kit::EventType::leftMouseDown, {300, 300});
  const Folder games = folder(QStringLiteral("Games"), {app(QStringLiteral("Chess"))});
  for (const AppInfo& tile : {folderTile(games), emptyTile()}) {
    // The selection holds an application that could be dragged, but the tile under the pointer
    // decides.
    EXPECT_FALSE(begin(tile, {app(QStringLiteral("Notes"))}));
    EXPECT_FALSE(controller->isSessionActive());
    EXPECT_FALSE(controller->draggedImage().has_value());
    EXPECT_FALSE(launcherListDragApp().has_value());
  }
  EXPECT_TRUE(server().draggingSessions().isEmpty());
  // One session at a time: a second one leaves the first as it was.
  ASSERT_TRUE(begin(app(QStringLiteral("Mail"))));
  EXPECT_FALSE(begin(app(QStringLiteral("Notes"))));
  EXPECT_EQ(controller->draggedImage()->app.name, QStringLiteral("Mail"));
  end({300, 300}, kit::DragOperation::copy);
  // Without a host view in a window there is nothing to start from.
  host->removeFromSuperview();
  host.reset();
  EXPECT_FALSE(begin(app(QStringLiteral("Mail"))));
}

TEST_F(DockDragTest, TheOthersStackBehindTheAnchorAndTravelInTheSelectionsOrder) {
  mouse(kit::EventType::leftMouseDown, {300, 300});
  const AppInfo a = app(QStringLiteral("A")), b = app(QStringLiteral("B")), c = app(QStringLiteral("C")),
                d = app(QStringLiteral("D")), e = app(QStringLiteral("E"));
  const AppInfo games = folderTile(folder(QStringLiteral("Games"), {}));
  const AppInfo gap = emptyTile();

  // A selection of five applications (and a folder and an empty tile) that holds the anchor.
  ASSERT_TRUE(begin(c, {a, games, b, c, gap, d, e}));
  const QList<kit::DraggingItem> items = server().draggingSessions().last().items;
  // Seven tiles were selected; the folder and the empty tile are dropped without stopping the
  // drag.
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0].fileURL, QUrl::fromLocalFile(c.path));
  EXPECT_EQ(items[0].frame, QRectF(260, 260, 80, 80)) << "80 points around the pointer without a pressed icon";
  // Each item behind the anchor is moved 4 points further, up to 12. The fourth therefore lies
  // exactly on the third, so a large selection does not spread out.
  const double offsets[] = {4, 8, 12, 12};
  const AppInfo others[] = {a, b, d, e};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i + 1].fileURL, QUrl::fromLocalFile(others[i].path));
    EXPECT_EQ(items[i + 1].frame, items[0].frame.translated(offsets[i], offsets[i])) << i;
  }
  // Two orders are in use. The session's items start with the anchor, C, A, B, D, E, while the
  // applications travel as selected, A to E. The list drag follows the second order, so its main
  // application is A and not the anchor.
  EXPECT_EQ(names(controller->draggedApps()), QStringList({"A", "B", "C", "D", "E"}));
  EXPECT_EQ(launcherListDragApp()->name, QStringLiteral("A"));
  EXPECT_EQ(names(launcherListDragOthers()), QStringList({"B", "C", "D", "E"}));
  end({300, 300}, kit::DragOperation::copy);

  // A selection without the anchor: the anchor first, then the selection's applications.
  ASSERT_TRUE(begin(e, {b, games, a}));
  // B stays ahead of A as in the selection; nothing is sorted, and the folder is dropped here too.
  EXPECT_EQ(names(controller->draggedApps()), QStringList({"E", "B", "A"}));
  EXPECT_EQ(server().draggingSessions().last().offeredOperations, kit::DragOperation::copy);
}

TEST_F(DockDragTest, ThePressedIconKeepsItsPlaceUnderThePointerForItsOwnApplicationOnly) {
  const AppInfo mail = app(QStringLiteral("Mail"));
  const AppInfo notes = app(QStringLiteral("Notes"));
  // The marker's identifier carries Mail's id, which is how a press on Mail finds the icon's place
  // in the window.
  auto marker = std::make_shared<AppLaunchIconMarkerView>(AppLaunchIconFlight::gridMarkerId(mail.id));
  marker->setFrame(QRectF(200, 200, 60, 60));
  window->contentView()->addSubview(marker);
  IconPressMouseState::beginTilePress();
  mouse(kit::EventType::leftMouseDown, {210, 220});

  // The place is measured against the pointer at the time of the press, so it is recorded after
  // the mouse event. The icon's centre is (230, 230) and the pointer (210, 220), which gives the
  // offset (20, 10).
  controller->recordIconPress(mail, 60);
  ASSERT_TRUE(controller->pressedIcon().has_value());
  EXPECT_EQ(controller->pressedIcon()->centerFromMouse, QPointF(20, 10));
  ASSERT_TRUE(begin(mail));
  // The offset added to the pointer gives the centre (230, 230) again, and with 60 points a side
  // the image starts exactly on the icon.
  EXPECT_EQ(server().draggingSessions().last().items[0].frame, QRectF(200, 200, 60, 60));
  end({210, 220}, kit::DragOperation::copy);
  EXPECT_FALSE(IconPressMouseState::shared().isDown()) << "the session's end ends the press";

  // Another application's drag is 80 points around the pointer.
  IconPressMouseState::beginTilePress();
  mouse(kit::EventType::leftMouseDown, {210, 220});
  // The press on Mail is recorded but Notes is dragged, so the recorded place is not used: 40
  // points either side of (210, 220) gives a corner of (170, 180).
  controller->recordIconPress(mail, 60);
  ASSERT_TRUE(begin(notes));
  EXPECT_EQ(server().draggingSessions().last().items[0].frame, QRectF(170, 180, 80, 80));
  end({210, 220}, kit::DragOperation::copy);

  // A press that cannot be placed forgets the last one.
  for (const bool settingOn : {false, true}) {
    settings->setDraggingIconsToDock(settingOn);
    IconPressMouseState::beginTilePress();
    mouse(kit::EventType::leftMouseDown, {210, 220});
    controller->recordIconPress(mail, 60);
    EXPECT_EQ(controller->pressedIcon().has_value(), settingOn);
    controller->recordIconPress(emptyTile(), 60);
    EXPECT_FALSE(controller->pressedIcon().has_value());
  }
}

TEST_F(DockDragTest, TheEndAddsToTheFavouritesRowOnlyWhenNothingTookTheDropOverIt) {
  const AppInfo a = app(QStringLiteral("A")), b = app(QStringLiteral("B")), c = app(QStringLiteral("C"));
  known = {a, b, c};
  layOutFavoritesRow();
  mouse(kit::EventType::leftMouseDown, {300, 300});

  // Moving over the row shows the gap; leaving it clears it.
  ASSERT_TRUE(begin(a, {a, b}));
  move({250, 640});
  // The pointer is 250 - 100 - 10 = 140 points past the first gap, or 1.4 tiles of 100 points,
  // which makes it gap 1. At y = 640 it is inside the row, which runs from 600 to 680.
  EXPECT_EQ(row.hoverIndex(), std::optional<int>(1));
  move({250, 300});
  EXPECT_FALSE(row.hoverIndex().has_value());

  // The Dock or a file manager took it: nothing is added, the overlay goes at once.
  move({250, 640});
  // The same point over the row as in the next drag; the copy operation alone keeps the
  // applications out of the favourites.
  end({250, 640}, kit::DragOperation::copy);
  EXPECT_FALSE(row.hoverIndex().has_value());
  EXPECT_TRUE(favorites->rowApps(known).isEmpty());
  EXPECT_FALSE(controller->cancelOverlayWindow()->isVisible());

  // Nothing took it over the row: the applications join the row at the gap, without animation.
  ASSERT_TRUE(begin(c, {b, c}));
  // No move comes before this end, so the gap is found from the end point itself. The store is
  // still empty while the gap is 1, and the applications are added all the same, in the
  // selection's order and not with the anchor C first.
  end({250, 640}, kit::DragOperation::none);
  EXPECT_EQ(names(favorites->rowApps(known)), QStringList({"B", "C"}));
  EXPECT_FALSE(controller->cancelOverlayWindow()->isVisible());
  EXPECT_FALSE(controller->isSessionActive());
  EXPECT_TRUE(controller->draggedApps().isEmpty());
}

TEST_F(DockDragTest, ACancelledDragGrowsAndFadesWhereItEndedAndTheOverlayGoesAfterIt) {
  mouse(kit::EventType::leftMouseDown, {300, 300});
  ASSERT_TRUE(begin(app(QStringLiteral("Mail"))));
  // The overlay is prepared when the drag begins and not when it is cancelled, so the image only
  // has to be placed and animated at the end.
  kit::Window* overlay = controller->cancelOverlayWindow();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible()) << "up during the session";
  EXPECT_EQ(overlay->frame(), QRectF(0, 0, 1440, 900));
  EXPECT_EQ(overlay->level(), kit::WindowLevel::dragging);
  // Keeps its own reference, because the controller lets go of the layer when the overlay is
  // hidden.
  const kit::LayerPtr layer = controller->cancelOverlayLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->opacity(), 0.0) << "and clear";
  EXPECT_EQ(layer->bounds(), QRectF(0, 0, 80, 80));

  end({500, 400}, kit::DragOperation::none);
  // The drag began without a pressed icon, so the image is centred on the pointer: (500, 400) in
  // the window is (600, 450) on the screen, the coordinates the overlay uses.
  EXPECT_EQ(layer->position(), kWindowOrigin + QPointF(500, 400)) << "the image's centre where it ended";
  const kit::Animation* grow = layer->animation(QStringLiteral("cancelGrow"));
  const kit::Animation* fade = layer->animation(QStringLiteral("cancelFade"));
  ASSERT_TRUE(grow && fade);
  EXPECT_DOUBLE_EQ(fade->duration, DockDragController::kCancelDuration);
  EXPECT_TRUE(launcherListDragApp().has_value());
  // Moves no time and just runs the queued turn. The list drag's application was still there right
  // after the end, so code that handles the drop can read it until then.
  advance(0);
  EXPECT_FALSE(launcherListDragApp().has_value()) << "cleared a turn after the end";
  // Stops a millisecond before the animation and the extra delay are over, and the next step goes
  // a millisecond past them. Hiding the overlay also drops its layer.
  advance(DockDragController::kCancelDuration + DockDragController::kCancelHideDelay - 0.001);
  EXPECT_TRUE(overlay->isVisible());
  advance(0.002);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_FALSE(controller->cancelOverlayLayer());
}

TEST_F(DockDragTest, ANewSessionKeepsItsOverlayFromAnEarlierCancelsDelayedHide) {
  mouse(kit::EventType::leftMouseDown, {300, 300});
  ASSERT_TRUE(begin(app(QStringLiteral("Mail"))));
  end({500, 400}, kit::DragOperation::none);
  // No time has passed since the cancel, so its hide is still waiting when this drag begins. The
  // hide has to notice the newer session and leave the window and the layer alone, or the second
  // drag would lose its image.
  ASSERT_TRUE(begin(app(QStringLiteral("Notes"))));
  advance(1);
  EXPECT_TRUE(controller->cancelOverlayWindow()->isVisible());
  EXPECT_TRUE(controller->cancelOverlayLayer());
}

}  // namespace
