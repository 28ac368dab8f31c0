// The spring-loaded drag on the virtual clock: the arm rules, a tile drag resting on a folder that
// blinks, hands itself over and opens the folder, the hit radii and the dwell with its speed
// gate, each drop outcome with its undo step, the placement's commit times, and a drop whose
// delayed commit meets a new session.

#include "tile_drag_fixture.h"

#include "diagnostics/drag_copy_diagnostics.h"
#include "dragdrop/drag_overlay_model.h"
#include "dragdrop/folder_drag_out_geometry.h"
#include "dragdrop/grid_drag_preview.h"
#include "dragdrop/group_drag_flights.h"
#include "dragdrop/spring_drag_copy_overlay.h"
#include "dragdrop/spring_folder_drag.h"
#include "dragdrop/spring_folder_state.h"
#include "grid/grid_notifications.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs SpringFolderDrag with real previews, overlays, stores and catalogue on a virtual clock, so
// delays can be checked on both sides of their end. A drag either starts as a tile drag, whose
// seams arm the controller and later hand the drag over, or is started directly with
// startSession(). Mouse events then offer a target, the clock lets it become current, and a
// release picks the outcome, which reaches the store or the catalogue only after a delay. Tests
// therefore look at the copy at once, at the stored data after the delay, and at the number of
// undo steps last.
QList<AppInfo> apps(const char* paths) { return layout_test::tiles(QString::fromLatin1(paths)); }

class SpringDragTest : public TileDragTest {
 protected:
  SpringDragTest() {
    GridDragPreview::Environment previewEnvironment;
    previewEnvironment.pointerLocation = [this] { return backend.simulatedScreens().pointerLocation(); };
    mainPreview = std::make_unique<GridDragPreview>(previewEnvironment);
    folderPreview = std::make_unique<GridDragPreview>(previewEnvironment);
    // The mode is read through a function when it is needed, so a test can switch compact mode
    // after the controller has been built.
    geometry = std::make_unique<FolderDragOutGeometry>([this] { return settings->compactMode(); });
    blink = std::make_unique<FolderSpringBlink>();
    DragCopyDiagnostics::Sources sources;
    sources.defaults = &backend.standardUserDefaults();
    sources.folder = logs.path();
    trace = std::make_unique<DragCopyDiagnostics>(sources);

    // The environment holds plain pointers into this fixture, so the objects behind them have to
    // exist before the controller is made and stay until it is gone.
    SpringFolderDrag::Environment e;
    e.catalogue = catalogue.get();
    e.settings = settings.get();
    e.pageStore = store.get();
    e.mainPreview = mainPreview.get();
    e.folderPreview = folderPreview.get();
    e.mainOverlay = &mainOverlay;
    e.folderOverlay = &folderOverlay;
    e.springOverlay = &springOverlay;
    e.geometry = geometry.get();
    e.blink = blink.get();
    e.transit = &transit;
    e.flights = &flights;
    e.trace = trace.get();
    spring = std::make_unique<SpringFolderDrag>(springPeers, e);
    spring->setMainGridLayout(layout());
    // The overlay draws the main grid's 7 columns of 120-point cells 20 points apart.
    mainOverlay.setHostGeometry({QRectF(0, 0, 960, 700), 120, 140, 140, 7});

    // The tile drag reaches this controller, its preview and its overlay.
    seams.armSpringOpen = [this](const Folder& folder, SpringHandoffClosure handOff) {
      spring->armSpringOpen(folder.id, std::move(handOff));
    };
    seams.cancelOpenArm = [this] { spring->cancelOpenArm(); };
    seams.overlayBeginDrag = [this](const AppInfo& app, int page, int slot, QPointF offset) {
      mainOverlay.beginDrag(app, page, slot, offset);
    };
    seams.overlayMove = [this](bool lifted, QPointF offset, double) {
      mainOverlay.setLifted(lifted);
      mainOverlay.setDragOffset(offset);
    };
    seams.overlayLook = [this](bool shrunk, bool, double) { mainOverlay.setIconShrunk(shrunk); };
    seams.overlayEndDrag = [this](const QUuid& id) { mainOverlay.endDrag(id); };
    seams.liftedIconCenter = [this](double rowHeight) { return mainOverlay.liftedIconCenter(rowHeight); };
    seams.seedPreview = [this](const DragPreviewSeed& s) {
      GridDragPreview::Seed seed;
      seed.original = s.original;
      seed.keys = s.keys;
      seed.anchorKey = s.anchorKey;
      seed.sourcePage = s.sourcePage;
      seed.itemsByKey = s.itemsByKey;
      seed.rehover = s.rehover;
      mainPreview->seed(seed);
    };
    notificationToken = backend.notificationCenter().addObserver({}, [this](const kit::Notification& n) {
      posted << n.name;
      // A folder may be announced under either of these two names. Both fill openedFolder, and the
      // list of names tells which one was posted.
      if (n.name == GridNotification::showFolder || n.name == GridNotification::springOpenFolder) {
        openedFolder = n.userInfo.value(GridUserInfoKey::folderId).toUuid();
      }
    });
  }
  // The observer writes into members that are destroyed before the controller, so it goes first.
  // The controller goes next, while the objects it points to are still there.
  ~SpringDragTest() override {
    backend.notificationCenter().removeObserver(notificationToken);
    spring.reset();
  }

  // A folder `name` of `paths`, its tile at `slot` of the first page; the tiles placed again.
  Folder addFolder(const QString& name, const char* paths, int slot) {
    const Folder folder = catalogue->createFolder(name, apps(paths), false);
    catalogue->addFolderTile(folder, slot);
    backend.virtualClock().runUntilIdle();
    placeTiles(0);
    // Looked up again after the tile was added. The result is a copy, so a test that wants the
    // folder's later members has to look it up once more.
    return *AppManager::findFolder(folder.id, catalogue->folders());
  }

  // A session of `app` from the main grid started directly, the pointer at `at`, the preview
  // seeded as the tile drag would.
  void startSession(const AppInfo& app, QPointF at, const QStringList& members = {}) {
    // The event puts the pointer at the start point before the session begins, in step with the
    // copy's centre given below.
    mouse(kit::EventType::leftMouseDragged, at);
    GridDragPreview::Seed seed;
    seed.original = store->mainLayout();
    seed.keys = {app.path};
    seed.anchorKey = app.path;
    seed.apps = catalogue->apps();
    mainPreview->seed(seed);
    SpringHandoff h;
    h.app = app;
    // Without a member list the application travels alone. A group has to name its anchor in the
    // list too.
    h.memberPaths = members.isEmpty() ? QStringList{app.path} : members;
    h.copyCenter = at;
    h.layout.iconSize = 80;
    h.layout.rowHeight = 120;
    h.layout.cellWidth = 120;
    spring->start(h);
  }
  void dragTo(QPointF at) { mouse(kit::EventType::leftMouseDragged, at); }
  double now() { return backend.clock().mediaTime(); }
  // A time already past advances by nothing, since the clock cannot run backwards. The check after
  // it then sees the later time.
  void advanceTo(double t) { advance(std::max(t - now(), 0.0)); }

  // The grid-local point of an icon centre `dx` right of slot `slot`'s.
  static QPointF besideIcon(int slot, double dx) { return iconCentre(slot) + QPointF(dx, 0); }

  QTemporaryDir logs;
  std::unique_ptr<GridDragPreview> mainPreview;
  std::unique_ptr<GridDragPreview> folderPreview;
  DragOverlayModel mainOverlay;
  DragOverlayModel folderOverlay;
  DragOverlayModel springOverlay;
  std::unique_ptr<FolderDragOutGeometry> geometry;
  std::unique_ptr<FolderSpringBlink> blink;
  SpringFolderTransit transit;
  GroupDragFlights flights;
  std::unique_ptr<DragCopyDiagnostics> trace;
  SpringFolderDragPeers springPeers;
  std::unique_ptr<SpringFolderDrag> spring;
  kit::ObserverToken notificationToken = 0;
  QStringList posted;
  std::optional<QUuid> openedFolder;
};

// --- Arms -----------------------------------------------------------------------------------------

TEST_F(SpringDragTest, ArmRules) {
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  // A, then B within 0.75 s: A's arm ends and B's runs a fresh 0.75 s.
  spring->armSpringOpen(a);
  advance(0.5);
  spring->armSpringOpen(b);
  EXPECT_EQ(spring->openArmFolderId(), b);
  // It is now 1.2 s since A was armed and 0.7 s since B was, so a timer left over from A would
  // have fired at 0.75 s.
  advance(0.7);
  EXPECT_FALSE(blink->folderId().has_value()) << "A's timer is gone, B's has 0.05 s to go";
  advance(0.06);
  EXPECT_EQ(blink->folderId(), b);
  spring->cancelOpenArm();
  EXPECT_FALSE(blink->folderId().has_value());

  // A again while A is armed keeps the first deadline.
  spring->armSpringOpen(a);
  advance(0.5);
  spring->armSpringOpen(a);
  // 0.76 s after the first arm but 0.26 s after the second: the blink can have begun only if the
  // first deadline was kept.
  advance(0.26);
  EXPECT_EQ(blink->folderId(), a);
  spring->cancelOpenArm();

  // A second close arm keeps the first deadline and the first closure.
  int first = 0, second = 0;
  spring->armSpringClose([&first]() -> std::optional<SpringHandoff> {
    ++first;
    return std::nullopt;
  });
  advance(0.2);
  spring->armSpringClose([&second]() -> std::optional<SpringHandoff> {
    ++second;
    return std::nullopt;
  });
  // 0.41 s have passed since the first arm and 0.21 s since the second. The counters show which
  // closure was asked; its empty answer declines the hand-over, and the arm is still spent.
  advance(0.21);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(spring->isCloseArmed());
}

TEST_F(SpringDragTest, APreparedCopyStaysWhileAnyArmIsPendingAndGoesWithTheLast) {
  showGrid(apps("A B C"));
  // The controller takes the copy's place from the lifted icon in the main overlay, so a drag has
  // to be under way there before the arm can prepare a copy.
  mainOverlay.beginDrag(tileAt(0).app(), 0, 0, QPointF(30, 0));
  const auto none = []() -> std::optional<SpringHandoff> { return std::nullopt; };
  spring->armSpringOpen(QUuid::createUuid(), none);
  ASSERT_TRUE(spring->isOverlayPrepared());
  EXPECT_DOUBLE_EQ(spring->copy().opacity(), 0.01) << "drawn, but practically transparent, over the tile's icon";
  ASSERT_TRUE(spring->overlay() && spring->overlay()->isInstalled());
  // A close arm without a closure is enough to keep the copy that the open arm prepared.
  spring->armSpringClose();
  spring->cancelOpenArm();
  EXPECT_TRUE(spring->isOverlayPrepared()) << "the close is still armed";
  spring->cancelCloseArm();
  EXPECT_FALSE(spring->isOverlayPrepared());
  EXPECT_FALSE(spring->copy().app().has_value());
  // The opacity goes back to full along with the application, so the next copy does not start at
  // 0.01.
  EXPECT_DOUBLE_EQ(spring->copy().opacity(), 1);
  EXPECT_FALSE(spring->overlay()->isInstalled());
}

// --- Open timeline through the tile drag -----------------------------------------------------------

TEST_F(SpringDragTest, ATileRestingOnAFolderBlinksHandsOverAndOpensIt) {
  showGrid(apps("A B C"));
  const Folder folder = addFolder(QStringLiteral("Work"), "X", 2);
  const AppInfo a = tileAt(0).app();
  // The hover look arms the open somewhere inside pressAndMove(), so the seam is wrapped to note
  // the time. The first arm counts, because arming the same folder again keeps its deadline.
  std::optional<double> armedAt;
  const auto arm = seams.armSpringOpen;
  seams.armSpringOpen = [&](const Folder& f, SpringHandoffClosure handOff) {
    if (!armedAt) armedAt = now();
    arm(f, std::move(handOff));
  };
  // The press is on slot 0, and the moves end about the icon centre of slot 2, at 340, where the
  // folder lies.
  pressAndMove(0, {{330, 60}, {340, 60}, {341, 60}});
  ASSERT_EQ(spring->openArmFolderId(), folder.id) << "the hover look armed the open";
  ASSERT_TRUE(armedAt.has_value());
  ASSERT_TRUE(spring->isOverlayPrepared());

  // Times are counted from the arm and checked just before and just after a change: the blink
  // starts at about 0.75 s, is light again by 0.86 s, and ends between 1.16 and 1.18 s.
  advanceTo(*armedAt + 0.74);
  EXPECT_FALSE(blink->folderId().has_value());
  advanceTo(*armedAt + 0.76);
  EXPECT_EQ(blink->folderId(), folder.id);
  EXPECT_TRUE(blink->isDimmed());
  advanceTo(*armedAt + 0.86);
  EXPECT_FALSE(blink->isDimmed());
  advanceTo(*armedAt + 1.16);
  EXPECT_FALSE(spring->isActive());
  advanceTo(*armedAt + 1.18);  // the blink completed and the tile drag was handed over
  ASSERT_TRUE(spring->isActive());
  // The tile may have marked its drag as cancelled or have ended it already; both mean that it no
  // longer acts on the mouse.
  EXPECT_TRUE(tileAt(0).dragWasCancelled() || !tileAt(0).isDragging());
  EXPECT_TRUE(tileAt(0).isHandedToSpringDrag());
  EXPECT_FALSE(manager.isDragging());
  EXPECT_FALSE(drag->state().active);
  EXPECT_EQ(spring->memberPaths(), QStringList{a.path});
  EXPECT_FALSE(spring->isOverlayPrepared());
  EXPECT_DOUBLE_EQ(spring->copy().opacity(), 1);
  // The session is active but still belongs to the main grid. Hand-over and opening are two steps,
  // and the folder is announced in the second.
  EXPECT_TRUE(spring->phase().isMain());
  EXPECT_FALSE(openedFolder.has_value());
  advance(0.02);  // the step after the hand-over opens the folder
  EXPECT_EQ(spring->phase(), SpringGrid::ofFolder(folder.id));
  EXPECT_EQ(openedFolder, folder.id) << "full screen opens with showFolder";
  EXPECT_TRUE(posted.contains(GridNotification::showFolder));
  EXPECT_TRUE(spring->hasMouseMonitor());

  // A release 0.1 s after the open comes too early: a cancel.
  advance(0.1);
  release({341, 60});
  EXPECT_FALSE(spring->isActive());
  EXPECT_DOUBLE_EQ(spring->copy().opacity(), 0);
  EXPECT_TRUE(spring->overlay()->isInstalled()) << "the copy fades first";
  // The fade is over by 0.23 s, and the overlay is taken down after it and not at the release.
  advance(0.23);
  EXPECT_FALSE(spring->overlay()->isInstalled());
  backend.virtualClock().runUntilIdle();
  // A cancel leaves no trace in the data: no undo step, the folder still holds X alone, and A
  // keeps its place in the layout.
  EXPECT_EQ(undoSteps, 0);
  EXPECT_EQ(layout_test::pathsOf(AppManager::findFolder(folder.id, catalogue->folders())->apps), QStringList{"X"});
  EXPECT_TRUE(store->mainLayout().position(a.path).has_value());
}

TEST_F(SpringDragTest, AHandOverIsDeclinedOnceTakenAndWithoutALiftedIcon) {
  showGrid(apps("A B C"));
  pressAndMove(0, {{100, 60}});
  ASSERT_TRUE(tileAt(0).isDragging());
  const auto liftedCentre = seams.liftedIconCenter;
  // Without an icon centre there is no place to put the copy, so the request is refused before
  // anything of the tile drag is changed.
  seams.liftedIconCenter = [](double) { return std::optional<QPointF>(); };
  EXPECT_FALSE(drag->handOffToSpring(tileAt(0)).has_value());
  EXPECT_TRUE(drag->state().active) << "the drag goes on unchanged";
  seams.liftedIconCenter = liftedCentre;
  const std::optional<SpringHandoff> h = drag->handOffToSpring(tileAt(0));
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->memberPaths, QStringList{tileAt(0).app().path});
  EXPECT_TRUE(h->home.isMain());
  EXPECT_FALSE(drag->handOffToSpring(tileAt(0)).has_value()) << "a second call after a hand-over";
  // The tile keeps its dragging state for about 0.4 s after the hand-over and then drops it along
  // with the mark: still set at 0.39 s, gone at 0.41 s.
  advance(0.39);
  EXPECT_TRUE(tileAt(0).isDragging());
  advance(0.02);
  EXPECT_FALSE(tileAt(0).isDragging());
  EXPECT_FALSE(tileAt(0).isHandedToSpringDrag());
}

// --- Tracking -------------------------------------------------------------------------------------

TEST_F(SpringDragTest, HitRadiiFollowTheModeAndWidenForTheHotTarget) {
  showGrid(apps("A B C D"));
  const AppInfo c = tileAt(2).app();
  startSession(tileAt(0).app(), iconCentre(0));
  const auto geometryOf = *mainOverlay.hostGeometry();
  struct Case {
    bool compact;
    double dx;
    bool hot;
    bool hit;
    bool overIcon;  // within the icon's own square
  };
  // An 80-point icon: 30 points full screen (36 once hot), 20 compact (24 hot); the icon's own
  // square is 40 each side.
  for (const Case& k : {Case{false, 30, false, true, true}, Case{false, 31, false, false, true},
                        Case{false, 31, true, true, true}, Case{false, 36.5, true, false, true},
                        Case{true, 20, false, true, true}, Case{true, 25, false, false, true},
                        Case{true, 24, true, true, true}, Case{true, 41, false, false, false}}) {
    settings->setCompactMode(k.compact);
    // The target of the case before is dropped first, or its wider radius would carry over into a
    // case meant to be cold.
    spring->clearTarget(false);
    // No time passes before the hit test, so a target that was merely offered already has the
    // wider radius.
    if (k.hot) spring->offerTarget({c, std::nullopt});
    const QPointF p = besideIcon(2, k.dx);
    const std::optional<SpringTarget> hit = spring->mainGridTarget(geometryOf, layout(), p.x(), p.y());
    EXPECT_EQ(hit.has_value(), k.hit) << k.compact << " " << k.dx << " " << k.hot;
    if (hit) {
      EXPECT_EQ(hit->item.id, c.id);
    }
    EXPECT_EQ(spring->isOverOtherIcon(geometryOf, layout(), p.x(), p.y()), k.overIcon) << k.compact << " " << k.dx;
  }
}

TEST_F(SpringDragTest, ATargetBecomesCurrentAfterItsDwellOnceThePointerIsSlow) {
  showGrid(apps("A B C D"));
  const AppInfo c = tileAt(2).app();
  startSession(tileAt(0).app(), iconCentre(0));
  advance(0.3);
  // Fast moves over C (2500 points a second, side to side within its radius) keep restarting
  // the dwell.
  for (int i = 0; i < 10; ++i) {
    advance(0.02);
    // The points lie 25 to either side of the centre, inside the 30-point radius, so it is the
    // speed and not a miss that holds the target back.
    dragTo(besideIcon(2, i % 2 ? -25 : 25));
    EXPECT_FALSE(spring->target().has_value()) << i;
  }
  ASSERT_TRUE(spring->pendingTarget().has_value());
  EXPECT_EQ(spring->pendingTarget()->item.id, c.id);
  // No further move arrives, and the dwell runs from the last one: not yet over at 0.08 s, over at
  // 0.1 s.
  advance(0.08);
  EXPECT_FALSE(spring->target().has_value());
  advance(0.02);
  ASSERT_TRUE(spring->target().has_value());
  EXPECT_EQ(spring->target()->item.id, c.id);
  EXPECT_DOUBLE_EQ(spring->copy().iconScale(), 0.5) << "an application target shrinks the copy";
}

// --- Drops ----------------------------------------------------------------------------------------

TEST_F(SpringDragTest, ADropOnAnApplicationMakesANewFolderInItsSlotAsOneUndoStep) {
  showGrid(apps("A B C D"));
  const AppInfo a = tileAt(0).app(), c = tileAt(2).app();
  startSession(a, iconCentre(0));
  advance(0.3);
  dragTo(besideIcon(2, 5));
  advance(0.1);
  ASSERT_TRUE(spring->target().has_value());
  release(besideIcon(2, 5));
  // 0.325 is half of 0.65. The value_or(0) turns an absent scale into a failed comparison.
  EXPECT_DOUBLE_EQ(spring->copy().departureScale().value_or(0), 0.325) << "a shrunk copy departs at half the scale";
  // The folder is made between 0.22 and 0.24 s after the release, when the copy has had time to
  // leave; until then the catalogue is untouched.
  advance(0.22);
  EXPECT_TRUE(catalogue->folders().isEmpty());
  advance(0.02);
  ASSERT_EQ(catalogue->folders().size(), 1);
  const Folder& folder = catalogue->folders().first();
  EXPECT_EQ(folder.name, QStringLiteral("New folder"));
  EXPECT_EQ(layout_test::pathsOf(folder.apps), (QStringList{a.path, c.path}));
  backend.virtualClock().runUntilIdle();
  // C was in slot 2, but A has left slot 0 and the rest moved up, so B, the folder and D now fill
  // slots 0, 1 and 2.
  EXPECT_EQ(store->mainLayout().position(QStringLiteral("folder_") + uuidString(folder.id)), (GridPosition{0, 1}));
  EXPECT_EQ(undoSteps, 1);
  EXPECT_FALSE(spring->isActive());
}

TEST_F(SpringDragTest, ADropOnAFolderTileMovesTheMembersIntoItAsOneUndoStep) {
  showGrid(apps("A B C"));
  const Folder folder = addFolder(QStringLiteral("Work"), "X", 3);
  const AppInfo a = tileAt(0).app(), b = tileAt(1).app();
  startSession(a, iconCentre(0), {a.path, b.path});
  advance(0.3);
  dragTo(besideIcon(3, 5));
  // 0.07 s is enough for a folder here, where an application was still waiting at 0.08 s.
  advance(0.07);
  ASSERT_TRUE(spring->target().has_value());
  EXPECT_EQ(spring->target()->folderId, folder.id);
  EXPECT_EQ(blink->expandedFolderId(), folder.id) << "full screen enlarges the folder tile";
  // Resting on a folder does two things at once: it becomes the drop target, and its opening is
  // armed. The release comes well before the 0.75 s of that arm.
  EXPECT_EQ(spring->openArmFolderId(), folder.id);
  release(besideIcon(3, 5));
  advance(0.24);
  backend.virtualClock().runUntilIdle();
  // The members are added behind X in the order of the session's list, and leave the main layout
  // in the same single undo step.
  EXPECT_EQ(layout_test::pathsOf(AppManager::findFolder(folder.id, catalogue->folders())->apps),
            (QStringList{QStringLiteral("X"), a.path, b.path}));
  EXPECT_FALSE(store->mainLayout().position(a.path).has_value());
  EXPECT_EQ(undoSteps, 1);
}

TEST_F(SpringDragTest, ATargetDropMovesOnlyTheApplicationsOfItsOwnSession) {
  showGrid(apps("A B C"));
  const Folder folder = addFolder(QStringLiteral("Work"), "X", 3);
  const AppInfo a = tileAt(0).app(), b = tileAt(1).app();
  startSession(a, iconCentre(0));
  advance(0.3);
  dragTo(besideIcon(3, 5));
  advance(0.07);
  ASSERT_TRUE(spring->target().has_value());
  release(besideIcon(3, 5));
  advance(0.1);
  startSession(b, iconCentre(1));  // begun before the first drop commits
  // 0.24 s after the first release its commit has run while B's session is the current one. It has
  // to use the members noted at its own release, or B would end up in the folder.
  advance(0.14);
  EXPECT_EQ(layout_test::pathsOf(AppManager::findFolder(folder.id, catalogue->folders())->apps),
            (QStringList{QStringLiteral("X"), a.path}));
  EXPECT_TRUE(store->mainLayout().position(b.path).has_value());
}

TEST_F(SpringDragTest, APlacementCommitsTheShownSlotAfterTheGlide) {
  struct Case {
    bool group;
    double commitsAt;
  };
  for (const Case& k : {Case{false, 0.28}, Case{true, 0.37}}) {
    SCOPED_TRACE(k.group);
    showGrid(apps("A B C D"));
    // The first round leaves B C D A, so the order is put back before the second. The undo count
    // is taken after this, since it keeps adding up over the rounds.
    store->commitMainLayout({layout_test::keysFromText(QStringLiteral("A B C D"))}, store->mainLayout().capacity);
    backend.virtualClock().runUntilIdle();
    const AppInfo a = tileAt(0).app();
    const int stepsBefore = undoSteps;
    // A flight with an anchor makes the drop a group drop. Its members fly in as well, so the
    // commit comes later, at 0.37 s and not at 0.28 s.
    if (k.group) {
      GroupDragFlights::Flight f;
      f.id = a.id;
      f.key = a.path;
      flights.setFlights({f});
      flights.anchorId = a.id;
    }
    startSession(a, iconCentre(0));
    advance(0.3);
    // Past D's icon on the right half of slot 3.
    dragTo(besideIcon(3, 45));
    advance(0.1);
    ASSERT_FALSE(spring->target().has_value());
    release(besideIcon(3, 45));
    EXPECT_EQ(flights.phase() == GroupDragFlights::Phase::release, k.group);
    // The order is still the old one 0.01 s before the expected time and the new one 0.01 s after
    // it.
    advance(k.commitsAt - 0.01);
    EXPECT_EQ(layout_test::textOf(store->mainLayout()), QStringLiteral("A B C D"));
    advance(0.02);
    EXPECT_EQ(layout_test::textOf(store->mainLayout()), QStringLiteral("B C D A"));
    EXPECT_EQ(undoSteps, stepsBefore + 1);
    EXPECT_FALSE(spring->isActive());
    advance(0.05);
    backend.virtualClock().runUntilIdle();
    // The flights belong to the fixture and not to the session, so they are cleared here.
    flights.setFlights({});
    flights.anchorId.reset();
  }
}

TEST_F(SpringDragTest, APressCancelsTheSessionAndTheCopyGoesAfterItsFade) {
  showGrid(apps("A B C"));
  startSession(tileAt(0).app(), iconCentre(0));
  ASSERT_TRUE(spring->isActive());
  // A press in the middle of a session means that the release was missed. The session ends at
  // once, and the copy stays installed just for its fade.
  mouse(kit::EventType::leftMouseDown, iconCentre(1));
  EXPECT_DOUBLE_EQ(spring->copy().opacity(), 0);
  EXPECT_FALSE(spring->isActive());
  EXPECT_TRUE(spring->overlay()->isInstalled());
  advance(0.23);
  EXPECT_FALSE(spring->overlay()->isInstalled());
  EXPECT_FALSE(spring->copy().app().has_value());
  EXPECT_EQ(undoSteps, 0);
}

// --- Trace -----------------------------------------------------------------------------------------

TEST_F(SpringDragTest, TheTraceNamesTheSessionItsHandOverWithFollowUpsTheOpenAndTheDrop) {
  // The trace was built in the fixture's constructor, so the switch has to take effect on an
  // existing object, read from the defaults it was given.
  backend.standardUserDefaults().set(DragCopyDiagnostics::kSwitchKey, true);
  showGrid(apps("A B C"));
  const Folder folder = addFolder(QStringLiteral("Work"), "X", 3);
  startSession(tileAt(0).app(), iconCentre(0));
  // Called directly, which skips the arm and the blink, so the open comes at the same clock time
  // as the hand-over.
  spring->springOpen(folder.id);
  // Long enough for the last follow-up, 1000 ms after the hand-over, to be written before the drop
  // adds its own line.
  advance(1.1);
  release(besideIcon(5, 0));
  advance(0.5);
  QFile file(trace->filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  QStringList found;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    for (const char* wanted : {"session start: home main, members 1, copyCenter ", "#1 handoff", "#1 handoff +50 ms",
                               "#1 handoff +300 ms", "#1 handoff +1000 ms", "#2 spring open full screen", "#3 drop"}) {
      // "#1 handoff" is also the beginning of its follow-up lines. A line counts only if it and
      // the wanted text both contain " +" or both lack it, so a follow-up is not taken for the
      // hand-over itself.
      if (line.contains(QLatin1String(wanted)) && !line.contains(QLatin1String(" +")) == !QString::fromLatin1(wanted).contains(QLatin1String(" +"))) {
        found << QString::fromLatin1(wanted);
      }
    }
  }
  // The list is in the order of the file: the open is numbered 2 but stands before the follow-ups
  // of number 1, which are written as their delays run out. A line written twice would make the
  // list longer and fail.
  EXPECT_EQ(found, (QStringList{"session start: home main, members 1, copyCenter ", "#1 handoff", "#2 spring open full screen",
                                "#1 handoff +50 ms", "#1 handoff +300 ms", "#1 handoff +1000 ms", "#3 drop"}))
      << text.toStdString();
}

}  // namespace
