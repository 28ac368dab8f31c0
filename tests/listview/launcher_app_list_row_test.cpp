// One list row: its corners and menu ring in a block of selected rows, the count badge's text,
// the order of the checks of a click, the drags out of the list it refuses, and the selection
// plate of the launcher-style grid with its opaque bounds.

#include "listview/launcher_list_fixture.h"

#include "dock/app_notification_manager.h"
#include "listview/launcher_list_transfers.h"
#include "grid/launcher_selection_plate.h"

#include "kit/appearance.h"
#include "kit/compositor.h"

#include <QPainter>

using namespace layout_test;

namespace {

// Goes from the row's parts to the whole: plain functions for corners, ring and badge text first,
// then rows built by the fixture with callbacks that record their steps, whose clicks, drags,
// tints and composited pixels are read back, and last the grid's selection plate with the opaque
// bounds it is fitted to. A row is changed by taking its inputs, altering a field and setting them
// again. Its rows also read the fixture's shared menu target, settings, selection and drag
// controller, so the order in which a test changes these matters.
TEST(LauncherRowLookTest, ThreeJoinedRowsFormOneBlock) {
  // The arguments are selected, joined above and joined below, and the radii come as the top pair
  // and then the bottom pair. The first row of a block joins only below, so its top corners keep
  // 18 and its bottom ones are square.
  EXPECT_EQ(launcherRowCorners(true, false, true), (LauncherRowCorners{18, 18, 0, 0}));
  EXPECT_EQ(launcherRowCorners(true, true, true), (LauncherRowCorners{0, 0, 0, 0}));
  EXPECT_EQ(launcherRowCorners(true, true, false), (LauncherRowCorners{0, 0, 18, 18}));
  // Without a selection the joins do not count, and all four corners stay round.
  EXPECT_EQ(launcherRowCorners(false, true, true), (LauncherRowCorners{18, 18, 18, 18}));
  // The ring reaches past a joined edge (the row clips it), so no line runs between the rows.
  const QRectF row(0, 0, 300, 56);
  // A free edge is inset by 2.5 and a joined one is passed by 19.5. Here the top is at 2.5 and the
  // bottom at 56 + 19.5 = 75.5, so the height is 73.
  EXPECT_EQ(launcherSelectedRingRect(row, false, true), QRectF(2.5, 2.5, 295, 56 + 19.5 - 2.5));
  EXPECT_EQ(launcherSelectedRingRect(row, true, true), QRectF(2.5, -19.5, 295, 56 + 39));
  // The bottom edge is free, so it lies at 56 - 2.5 = 53.5.
  EXPECT_EQ(launcherSelectedRingRect(row, true, false).bottom(), 53.5);
}

TEST(LauncherRowLookTest, BadgeTexts) {
  // 99 is the last count shown as it is. Zero and negative counts give no text at all rather than
  // an empty one.
  const std::pair<int, std::optional<QString>> cases[] = {
      {-3, std::nullopt}, {0, std::nullopt}, {1, "1"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(launcherRowBadgeText(count), text) << count;
}

class LauncherRowTest : public LauncherListFixture {
 protected:
  // The row gets its own copy of the selection, made here. Callbacks that a test sets on the
  // selection have to be in place before this call, or the row does not see them.
  std::shared_ptr<LauncherAppListRow> makeRow(const AppInfo& app) {
    auto row = std::make_shared<LauncherAppListRow>(*catalogue, settings, menuTarget,
                                                    std::make_shared<const LauncherListSelection>(selection),
                                                    &notifications, &dockDrag);
    LauncherAppListRowInputs in;
    in.app = app;
    in.action = [this] { steps << QStringLiteral("action"); };
    // The returned value tells the row whether the click was used up by the selection; when it is
    // true, the action does not run.
    in.selectionClick = [this] {
      steps << QStringLiteral("selection");
      return selectionTakes;
    };
    row->setInputs(in);
    row->setFrame(QRectF(10, 6, 580, 56));
    return row;
  }
  QStringList steps;
  bool selectionTakes = false;
  AppNotificationManager notifications{settings, *catalogue, {}};
};

TEST_F(LauncherRowTest, TapChecksInOrder) {
  const AppInfo app = tile("a");
  bool held = false, suppressed = false;
  // The callbacks refer to the local flags, so changing a flag in the loop also reaches the copy
  // of the selection that a row holds.
  selection.isDeselectPressHeld = [&] { return held; };
  selection.isTapSuppressed = [&] { return suppressed; };
  struct Case {
    const char* name;
    bool renaming, renameOpen, selectionTakes, held, suppressed;
    QStringList steps;
    bool endsRename;
  };
  // The recorded steps show the order. A row that is being renamed stops before the selection is
  // asked. A held deselect press or a suppressed tap is looked at after the selection, so the
  // selection step still appears and only the action is held back.
  const Case cases[] = {
      {"plain", false, false, false, false, false, {"selection", "action"}, false},
      {"renaming itself", true, false, false, false, false, {}, false},
      {"another rename open", false, true, false, false, false, {"selection", "action"}, true},
      {"a Command-click", false, false, true, false, false, {"selection"}, false},
      {"deselect press held", false, false, false, true, false, {"selection"}, false},
      {"tap suppressed", false, false, false, false, true, {"selection"}, false},
  };
  for (const Case& c : cases) {
    steps.clear();
    selectionTakes = c.selectionTakes;
    held = c.held;
    suppressed = c.suppressed;
    auto row = makeRow(app);
    LauncherAppListRowInputs in = row->inputs();
    in.isRenaming = c.renaming;
    row->setInputs(in);
    // A new UUID belongs to no tile here, so the open rename is surely not the one of the clicked
    // row. The tap has to end it and still go on to the action.
    catalogue->renamingAppId = c.renameOpen ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt;
    row->handleTap();
    EXPECT_EQ(steps, c.steps) << c.name;
    if (c.endsRename) {
      EXPECT_FALSE(catalogue->renamingAppId.has_value()) << c.name;
    }
    catalogue->renamingAppId.reset();
  }
}

TEST_F(LauncherRowTest, DragOutRefusesFoldersEmptyTilesAndRenames) {
  kit::TestWindowServer& server = backend.testWindowServer();
  const auto sessions = [&] { return server.draggingSessions().size(); };
  press(QPointF(30, 30));
  // The prefix of the path is what makes this tile a folder and the next one an empty tile; both
  // are otherwise built like an application.
  AppInfo folderTile = tile("folder_" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  AppInfo empty = tile("empty_icon_1");
  AppInfo renamed = tile("r");
  for (const AppInfo& app : {folderTile, empty}) {
    auto row = makeRow(app);
    row->beginDragOut(QPointF(10, 10));
  }
  auto renaming = makeRow(renamed);
  LauncherAppListRowInputs in = renaming->inputs();
  in.isRenaming = true;
  renaming->setInputs(in);
  renaming->beginDragOut(QPointF(10, 10));
  // A refused drag must leave nothing behind: neither a session nor an application noted as
  // dragged from the list.
  EXPECT_EQ(sessions(), 0);
  EXPECT_FALSE(launcherListDragApp().has_value());

  // Three selected rows go together, in the selection's order; the held press is released; one
  // session per press. The lifted icon sits where the press was in the icon.
  const QList<AppInfo> three = tiles("x y z");
  // The drag starts on y, the middle one of the three, so the checks can tell the order of the
  // selection from the pressed row: x leads the drag, and y is among the others.
  auto row = makeRow(three[1]);
  in = row->inputs();
  in.dragApps = [three] { return three; };
  row->setInputs(in);
  row->beginDragOut(QPointF(10, 30));
  // The same press moves on. The row has already begun its drag for this press, so this call must
  // not open a second session.
  row->beginDragOut(QPointF(12, 30));
  ASSERT_EQ(sessions(), 1);
  EXPECT_EQ(server.draggingSessions().front().items.size(), 3);
  EXPECT_EQ(releasedPresses, 1);
  EXPECT_EQ(pathsOf(dockDrag.draggedApps()), keysFromText("x y z"));
  EXPECT_EQ(launcherListDragApp()->path, QStringLiteral("x"));
  EXPECT_EQ(pathsOf(launcherListDragOthers()), keysFromText("y z"));
  ASSERT_TRUE(dockDrag.draggedImage().has_value());
  EXPECT_EQ(dockDrag.draggedImage()->size, LauncherAppListRow::kIconSize);
  // The offset runs from the mouse to the icon's centre: with the press at (10, 30) and the centre
  // at (18, 18) it is (8, -12).
  EXPECT_EQ(dockDrag.draggedImage()->centerFromMouse, QPointF(8, -12));
  server.endDraggingSession({}, kit::DragOperation::copy);
  // The list drag is emptied by queued work, not while the session ends. Advancing by zero runs
  // that work without moving the time.
  backend.virtualClock().advance(0);
  EXPECT_FALSE(launcherListDragApp().has_value()) << "emptied a turn after the session";

  // A refused session (the tiles are being rearranged) clears the list drag.
  row->endDragGesture();
  // The gesture was ended just before; otherwise the rule of one session per press would refuse
  // the drag by itself and the controller's mode would not be tested.
  DockDragController::Environment inDragDropMode;
  inDragDropMode.isDragDropModeActive = [] { return true; };
  dockDrag.setEnvironment(inDragDropMode);
  row->beginDragOut(QPointF(10, 10));
  // The count still includes the session that ended above, so 1 means that no new one was opened.
  EXPECT_EQ(sessions(), 1);
  EXPECT_FALSE(launcherListDragApp().has_value());
}

TEST_F(LauncherRowTest, AFolderRowWithoutItsFolderIsDrawnAsAnApp) {
  Folder folder;
  folder.id = QUuid::createUuid();
  folder.name = QStringLiteral("F");
  folder.apps = tiles("p q");
  catalogue->setFolders({folder});
  settings.setShowNotificationBadges(true);
  // The folder holds p and q, so its row shows 70 + 50 = 120. badgeCount gives the full sum; the
  // limit of "99+" belongs to the text only.
  notifications.publishBadgeCounts({{QStringLiteral("p"), 70}, {QStringLiteral("q"), 50}, {QStringLiteral("r"), 4}});
  const auto shown = makeRow(tile("folder_" + folder.id.toString(QUuid::WithoutBraces)));
  EXPECT_TRUE(shown->shownFolder().has_value());
  EXPECT_EQ(shown->badgeCount(), 120);
  EXPECT_EQ(makeRow(tile("r"))->badgeCount(), 4);
  // Drawn as an application, with an application's count: none for a folder's path.
  for (const QString& path : {QStringLiteral("folder_not-a-uuid"),
                              QStringLiteral("folder_") + QUuid::createUuid().toString(QUuid::WithoutBraces)}) {
    // One path has no valid UUID after the prefix, the other a valid one that no folder has. Both
    // must end in the same way, without a folder and with a count of 0.
    const auto row = makeRow(tile(path));
    EXPECT_FALSE(row->shownFolder().has_value()) << path.toStdString();
    EXPECT_EQ(row->badgeCount(), 0);
  }
  // The row was made while badges were on. Its count has to follow the setting at the time of the
  // call and not the one it was built with.
  settings.setShowNotificationBadges(false);
  EXPECT_EQ(shown->badgeCount(), 0);
}

TEST_F(LauncherRowTest, BackgroundTintsAndTheMenuMark) {
  const AppInfo app = tile("a");
  auto row = makeRow(app);
  EXPECT_EQ(row->backgroundColor().alpha(), 0);
  // Entering does two things: it tints the row and notes its id in the menu target, which is how a
  // menu opened next knows its row.
  row->mouseEntered(kit::Event{}, kit::TrackingArea{});
  EXPECT_NEAR(row->backgroundColor().alphaF(), 0.07, 0.01);
  EXPECT_EQ(menuTarget.hoveredAppId, app.id);
  // The menu opened on this row: no hover tint.
  menuTarget.menuDidBeginTracking();
  EXPECT_TRUE(row->isMenuTargeted());
  EXPECT_EQ(row->backgroundColor().alpha(), 0);
  menuTarget.menuDidEndTracking();
  // No mouseExited has been sent, so the mouse is still over the row, yet with this setting on
  // there is no hover tint.
  settings.setStopSearchCursorBlinking(true);
  EXPECT_EQ(row->backgroundColor().alpha(), 0);
  LauncherAppListRowInputs in = row->inputs();
  // The mark of a preselected row is separate from hovering and is still drawn with the setting
  // on.
  in.isPreselected = true;
  row->setInputs(in);
  EXPECT_NEAR(row->backgroundColor().alphaF(), 0.1, 0.01);
}

TEST_F(LauncherRowTest, TheCompositedRowShowsPlateRingAndName) {
  // Pixels of the row's layers composited: the plate's corners, the menu ring, the name.
  const QColor accent = kit::controlAccentColor();
  // Allows a difference below 8 in each colour channel but wants a nearly opaque pixel, so a faint
  // tint in the accent colour does not pass for the plate or the ring.
  auto near = [](QRgb pixel, QColor colour) {
    return qAbs(qRed(pixel) - colour.red()) < 8 && qAbs(qGreen(pixel) - colour.green()) < 8 &&
           qAbs(qBlue(pixel) - colour.blue()) < 8 && qAlpha(pixel) > 240;
  };
  struct Case {
    const char* name;
    bool selected, joinsAbove, menu;
    bool topCornerFilled, middleAccent, edgeAccent, edgeWhite;
  };
  const Case cases[] = {
      {"plain", false, false, false, false, false, false, false},
      {"selected", true, false, false, false, true, true, false},
      {"selected below another", true, true, false, true, true, true, false},
      {"menu on a plain row", false, false, true, false, false, true, false},
      {"menu on a selected row", true, false, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    const AppInfo app = tile("Calculator");
    auto row = makeRow(app);
    // Placed at the origin and as large as the image, so that pixel positions are the row's own
    // coordinates.
    row->setFrame(QRectF(0, 0, 580, 56));
    window->contentView()->addSubview(row);
    LauncherAppListRowInputs in = row->inputs();
    in.isSelected = c.selected;
    in.joinsAbove = c.joinsAbove;
    row->setInputs(in);
    if (c.menu) {
      // Set by hand in place of a mouseEntered, which names the menu's row without sending the row
      // a hover event.
      menuTarget.hoveredAppId = app.id;
      menuTarget.menuDidBeginTracking();
    }
    const QImage image = kit::Compositor().renderToImage(*row->layer(), QSize(580, 56), 0, 1);
    // This pixel lies outside a corner of radius 18 and stays blank, unless the row joins the one
    // above and its top corners are square.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)) > 200, c.topCornerFilled) << c.name;
    EXPECT_EQ(near(image.pixel(560, 28), accent), c.middleAccent) << c.name;
    // The ring lies on the plate's edge for a plain row and 2.5 points inside it on a selected one.
    EXPECT_EQ(near(image.pixel(290, c.selected ? 3 : 0), accent), c.edgeAccent) << c.name;
    // The ring is white on a selected row, where an accent ring would not stand out from the
    // accent plate.
    EXPECT_EQ(near(image.pixel(290, 3), Qt::white), c.edgeWhite) << c.name;
    bool inked = false;
    const QRect name = row->nameFrame().toAlignedRect();
    // Looks along the middle line of the name for a drawn pixel. On an unselected row any ink
    // counts. On a selected one the plate covers the whole line, so the next loop looks for white
    // text instead.
    for (int x = name.left(); x < name.right() && !inked; ++x) inked = qAlpha(image.pixel(x, 28)) > 0 && !c.selected;
    for (int x = name.left(); x < name.right() && !inked; ++x) inked = c.selected && near(image.pixel(x, 28), Qt::white);
    EXPECT_TRUE(inked) << c.name;
    // The menu target is shared by all cases, so tracking has to end here or the menu would still
    // be open for the next row.
    if (c.menu) menuTarget.menuDidEndTracking();
    row->removeFromSuperview();
  }
}

QImage iconWithOpaqueSquare(QRect square) {
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The painter is a temporary and ends with this statement, so it has finished before the image
  // is returned. A null rectangle paints nothing and leaves the icon fully transparent.
  QPainter(&image).fillRect(square, Qt::red);
  return image;
}

TEST(LauncherSelectionPlateTest, PlateSitsOnTheArtwork) {
  struct Case {
    const char* name;
    QImage icon;
    bool selected;
    // The artwork's rectangle as fractions of the icon's side. The default one is expected when
    // there is no icon, when nothing in it is opaque and when the tile is not selected.
    QRectF unit;
  };
  const Case cases[] = {
      {"no icon", QImage(), true, LauncherSelectionPlate::kDefaultUnitRect},
      {"transparent icon", iconWithOpaqueSquare(QRect()), true, LauncherSelectionPlate::kDefaultUnitRect},
      {"half icon", iconWithOpaqueSquare(QRect(0, 0, 128, 128)), true,
       computeIconOpaqueBounds(iconWithOpaqueSquare(QRect(0, 0, 128, 128))).value_or(QRectF())},
      {"unselected ignores the icon", iconWithOpaqueSquare(QRect(0, 0, 128, 128)), false,
       LauncherSelectionPlate::kDefaultUnitRect},
  };
  for (const Case& c : cases) {
    LauncherSelectionPlate plate{100, 120, 74, c.selected, c.icon};
    const auto p = plate.plate(QColor(1, 2, 3));
    const double pad = 4;
    // An icon of side 74 is centred across a width of 100, with its top at 0. For artwork filling
    // exactly the top left half, the scaled side is 37, the frame is 37 + 8 = 45 wide, its centre
    // is at 50 + 18.5 - 37 = 31.5 and the radius is 0.225 * 37 + 4 = 12.325.
    const QRectF scaled(c.unit.x() * 74, c.unit.y() * 74, c.unit.width() * 74, c.unit.height() * 74);
    EXPECT_NEAR(p.frame.width(), scaled.width() + 2 * pad, 1e-9) << c.name;
    EXPECT_NEAR(p.frame.center().x(), 50 + scaled.center().x() - 37, 1e-9) << c.name;
    EXPECT_NEAR(p.frame.center().y(), scaled.center().y(), 1e-9) << c.name;
    EXPECT_NEAR(p.cornerRadius, 0.225 * std::min(scaled.width(), scaled.height()) + pad, 1e-9) << c.name;
    // An unselected plate still has a full frame and is hidden by its opacity alone.
    EXPECT_EQ(p.opacity, c.selected ? 1 : 0) << c.name;
  }
  const auto half = computeIconOpaqueBounds(iconWithOpaqueSquare(QRect(0, 0, 128, 128)));
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->width(), 0.5, 1.0 / 64);
  EXPECT_NEAR(half->x(), 0, 1e-9);
  LauncherSelectionPlate passive{100, 120, 74, true, {}, true, true};
  // A passive plate ignores the accent colour handed in: it is translucent white when dark and
  // translucent black otherwise.
  EXPECT_EQ(passive.plate(Qt::blue).color, QColor(255, 255, 255, qRound(0.35 * 255)));
  passive.dark = false;
  EXPECT_EQ(passive.plate(Qt::blue).color, QColor(0, 0, 0, qRound(0.4 * 255)));
}

TEST(LauncherSelectionPlateTest, OpaqueBoundsCountHalfAlpha) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixel(10, 20, qRgba(0, 0, 0, 128));
  image.setPixel(30, 40, qRgba(0, 0, 0, 200));
  // One step below half alpha, so this pixel must not count; otherwise the bounds would reach
  // right to x = 50 and up to y = 5.
  image.setPixel(50, 5, qRgba(0, 0, 0, 127));
  // Both end pixels belong to the bounds: columns 10 to 30 and rows 20 to 40 make 21 each, divided
  // by the image's side of 64.
  EXPECT_EQ(computeIconOpaqueBounds(image), QRectF(10 / 64.0, 20 / 64.0, 21 / 64.0, 21 / 64.0));
  EXPECT_EQ(iconOpaqueBounds(image), computeIconOpaqueBounds(image));
  EXPECT_FALSE(iconOpaqueBounds(iconWithOpaqueSquare(QRect())).has_value());
}

}  // namespace
