// The rubber band: a drag on empty space selects the tiles the rectangle touches, drawn in a
// click-through view that floats above the launcher window's content.

#include "selection_fixture.h"

#include "dragdrop/selection_rectangle_view.h"
#include "kit/gesture.h"
#include "kit/layer.h"

namespace selection_test {
namespace {

using Scope = AppMultiSelection::Scope;
using TileFrame = AppMultiSelection::TileFrame;

// Lays out four tiles in a known row, so a test can work out by hand which ones a rectangle
// touches. GoogleTest builds a new object for each test, so no band or selection carries over.
class SelectionBandTest : public SelectionTest {
 protected:
  // With these numbers the tiles cover x 100-160, 200-260, 300-360 and 400-460, all at y 100-160,
  // leaving 40-point gaps in which a band's edge can end without touching the next tile.
  SelectionBandTest() {
    apps = setGrid({"A", "B", "C", "D"});
    // One row of tiles 100 points apart, in the content view's coordinates.
    for (int i = 0; i < apps.size(); ++i) frames << TileFrame{apps[i].id, QRectF(100 + 100 * i, 100, 60, 60)};
  }

  // One change of the main grid's band gesture: the pointer has moved by `translation` from
  // `start` (content coordinates), with `flags` held.
  void mainGridBand(QPointF start, QPointF translation, kit::ModifierFlags flags = 0,
                    std::optional<Scope> scope = Scope::mainGrid()) {
    // The modifier flags travel only in the event, since no argument of updateBandSelection
    // carries them. The event must therefore be injected before the call, and is removed
    // afterwards so that it can't colour a later step.
    injectEvent(kit::EventType::leftMouseDragged, flags, start + translation);
    const kit::DragValue value{start, start + translation, translation, 0};
    selection->updateBandSelection(
        value, [scope] { return scope; }, QStringLiteral("window"), [this] { return frames; }, true);
    injected.reset();
  }
  // Turns positions in the row into ids. Comparing sets leaves the order of selection out of the
  // check.
  QSet<QUuid> selected(const QList<int>& indices) {
    QSet<QUuid> set;
    for (int i : indices) set.insert(apps[i].id);
    return set;
  }

  QList<AppInfo> apps;
  QList<TileFrame> frames;
};

TEST_F(SelectionBandTest, ABandDrawnUpAndLeftIsNormalisedAndSelectsWhatItTouches) {
  // The pointer ends at (190, 140), so the raw size is negative in both directions. Normalised,
  // the band covers x 190-390 and y 140-190: it overlaps the tiles at 200 and 300, starts past the
  // first one's edge at 160 and stops short of the last at 400.
  mainGridBand(QPointF(390, 190), QPointF(-200, -50));
  ASSERT_TRUE(selection->isBandRunning());
  ASSERT_TRUE(selection->bandView());
  EXPECT_EQ(selection->bandView()->frame(), QRectF(190, 140, 200, 50));
  EXPECT_EQ(selection->selectedIds(), selected({1, 2})) << "the tiles at 200 and 300 touch, the one at 100 does not";

  kit::View* content = window->contentView();
  // The overlay fills the content view's bounds, so the band's frame can be given in content
  // coordinates without conversion.
  ASSERT_EQ(selection->bandOverlay()->superview(), content);
  EXPECT_EQ(selection->bandOverlay()->frame(), content->bounds());
  // (250, 160) lies inside the band, so a hit on either the band or its overlay would show up
  // here.
  EXPECT_NE(content->hitTest(QPointF(250, 160)), selection->bandView()) << "clicks go through the band";
  EXPECT_NE(content->hitTest(QPointF(250, 160)), selection->bandOverlay());
  EXPECT_EQ(selection->bandView()->layer()->borderWidth(), 1);

  // Whatever the content view adds later lies below the band.
  content->addSubview(std::make_shared<kit::View>(QRectF(0, 0, 50, 50)));
  EXPECT_EQ(content->subviews().back().get(), selection->bandOverlay());
}

TEST_F(SelectionBandTest, ACtrlBandAddsToTheSelectionAndShrinkingItNeverDropsTheEarlierOne) {
  commandClick(apps[3]);
  // The band covers x 90-240 and touches the first two tiles; the fourth comes from the earlier
  // click.
  mainGridBand(QPointF(90, 90), QPointF(150, 20), kit::ModifierFlag::command);
  EXPECT_EQ(selection->selectedIds(), selected({0, 1, 3}));
  // Translations count from the gesture's start, so this is the same band shrunk to x 90-140. The
  // second tile leaves with it, while the clicked fourth stays.
  mainGridBand(QPointF(90, 90), QPointF(50, 20), kit::ModifierFlag::command);
  EXPECT_EQ(selection->selectedIds(), selected({0, 3}));
  selection->endBandSelection();

  mainGridBand(QPointF(90, 90), QPointF(120, 20));
  EXPECT_EQ(selection->selectedIds(), selected({0, 1})) << "without Ctrl the band's hits replace the selection";
}

TEST_F(SelectionBandTest, AFolderBandDropsTheMainGridSelectionAndHitsInItsOwnCoordinates) {
  const Folder folder = addFolder("Work", {"E", "F"});
  commandClick(apps[0]);
  commandClick(apps[1]);
  const QList<TileFrame> folderFrames{{folder.apps[0].id, QRectF(10, 10, 50, 50)},
                                      {folder.apps[1].id, QRectF(110, 10, 50, 50)}};
  // The event's point lies far from the folder's tiles, while the drag value ends at (70, 30).
  // Selecting the first tile, at 10-60, thus shows that hits come from the drag value and the
  // frames given with it.
  injectEvent(kit::EventType::leftMouseDragged, 0, QPointF(700, 500));
  const kit::DragValue value{QPointF(0, 0), QPointF(70, 30), QPointF(70, 30), 0};
  selection->updateBandSelection(
      value, [&] { return std::optional(Scope::folder(folder.id)); }, QStringLiteral("folder"),
      [&] { return folderFrames; }, false);
  EXPECT_EQ(selection->scope(), Scope::folder(folder.id));
  EXPECT_EQ(selection->selectedIds(), QSet<QUuid>{folder.apps[0].id});

  // The main grid's gesture does not move the folder's band.
  mainGridBand(QPointF(90, 90), QPointF(400, 20));
  // Taken as a main grid band, x 90-490 would have touched all four tiles there.
  EXPECT_EQ(selection->selectedIds(), QSet<QUuid>{folder.apps[0].id});
}

TEST_F(SelectionBandTest, NoBandWhileSomethingElseHasThePointer) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"renaming", [this] { catalogue->renamingAppId = apps[0].id; }},
      {"a tile dragged", [this] { catalogue->draggedAppId = apps[0].id; }},
      {"a drag under way", [this] { catalogue->isDragging = true; }},
      {"jiggle mode", [this] { jiggle = true; }},
      {"drag-and-drop mode", [this] { dragDropMode = true; }},
      {"a tile pressed", [this] { tilePress = true; }},
      {"empty-space drag switches pages", [this] { settings->setMouseDragAction(MouseDragAction::switchPages); }},
      {"empty-space drag does nothing", [this] { settings->setMouseDragAction(MouseDragAction::doNothing); }},
  };
  // The fourth tile is selected before the obstacle is set up, so the obstacle bears on the band
  // alone. A band that ran would replace that selection with the first two tiles.
  for (const Case& c : cases) {
    selection->clearSelection();
    commandClick(apps[3]);
    c.arrange();
    mainGridBand(QPointF(90, 90), QPointF(150, 20));
    EXPECT_FALSE(selection->isBandRunning()) << c.what;
    EXPECT_EQ(selection->selectedIds(), selected({3})) << c.what;
    // Every obstacle is undone whichever case set it, so each round tests a single one.
    catalogue->renamingAppId.reset();
    catalogue->draggedAppId.reset();
    catalogue->isDragging = false;
    jiggle = dragDropMode = tilePress = false;
    settings->setMouseDragAction(MouseDragAction::multipleAppsSelection);
  }
  mainGridBand(QPointF(90, 90), QPointF(150, 20), 0, std::nullopt);
  EXPECT_FALSE(selection->isBandRunning()) << "no scope: compact mode, a search or an open folder";
  mainGridBand(QPointF(90, 90), QPointF(150, 20));
  EXPECT_TRUE(selection->isBandRunning()) << "a later change of the same gesture tries again";
}

TEST_F(SelectionBandTest, ReleasingTheBandKeepsTheSelectionAndReusesTheOverlay) {
  mainGridBand(QPointF(90, 90), QPointF(150, 20));
  // The bare pointer is used after the band ends, which relies on the selection keeping its
  // detached overlay alive.
  kit::View* overlay = selection->bandOverlay();
  selection->endBandSelection();
  EXPECT_FALSE(selection->isBandRunning());
  EXPECT_FALSE(selection->bandView());
  EXPECT_FALSE(overlay->superview()) << "detached from the window between bands";
  EXPECT_TRUE(overlay->subviews().empty());
  EXPECT_EQ(selection->selectedIds(), selected({0, 1}));

  // This band covers x 290-310 and touches only the third tile.
  mainGridBand(QPointF(290, 90), QPointF(20, 20));
  EXPECT_EQ(selection->bandOverlay(), overlay);
  EXPECT_EQ(selection->selectedIds(), selected({2}));
  selection->clearSelection();
  EXPECT_FALSE(selection->isBandRunning()) << "clearing the selection ends the band";
  EXPECT_FALSE(overlay->superview());
}

}  // namespace
}  // namespace selection_test
