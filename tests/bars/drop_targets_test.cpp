// The favourites row's insertion index and hover, and the folder-bar registry's look-ups:
// live markers first (cut to their scroll view), reported frames while no marker lives, tabs last.

#include "bars/folder_bar_drop_targets.h"
#include "dock/favorites_row_drop_target.h"
#include "kit/scroll_view.h"
#include "kit/test_backend.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

TEST(FavoritesRowDropTargetTest, TheNearestGapUnderThePointerInsideTheRowOnly) {
  kit::TestBackend backend;
  FavoritesRowDropTarget target;
  EXPECT_FALSE(target.insertionIndex(QPointF(50, 10)));  // no row shown
  target.rowFrame = QRectF(100, 200, 600, 90);
  target.tilesLeading = 10;
  target.tileStride = 80;
  target.tileCount = 7;
  struct Case {
    QPointF point;
    std::optional<int> index;
  };
  const Case cases[] = {
      {{150, 250}, 1},             // (50 - 10) / 80 = 0.5 goes up to 1
      {{149, 250}, 0},             // 49 points
      {{105, 250}, 0},             // left of the first gap but inside the frame
      {{699, 250}, 7},             // past the last tile
      {{100, 200}, 0},             // the left and top edges are inside
      {{700, 250}, std::nullopt},  // the right edge is outside
      {{300, 290}, std::nullopt},  // the bottom edge is outside
      {{300, 199}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(target.insertionIndex(c.point), c.index) << c.point.x() << "," << c.point.y();

  int changes = 0;
  QObject::connect(&target, &FavoritesRowDropTarget::hoverIndexChanged, [&] { ++changes; });
  EXPECT_TRUE(target.updateHover(QPointF(260, 250)));
  EXPECT_TRUE(target.updateHover(QPointF(270, 250)));  // the same gap: no second notice
  EXPECT_EQ(target.hoverIndex(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(target.updateHover(QPointF(50, 50)));
  EXPECT_FALSE(target.updateHover(std::nullopt));
  EXPECT_EQ(target.hoverIndex(), std::nullopt);
  EXPECT_EQ(changes, 2);
}

class FolderBarDropTargetsTest : public ::testing::Test {
 protected:
  FolderBarDropTargetsTest() {
    window = kit::Window::create(QRectF(0, 0, 800, 600));
    content = std::make_shared<kit::View>(QRectF(0, 0, 800, 600));
    window->setContentView(content);
    // A bar scrolled by 100 points: buttons 100 wide from x = 0 in the document.
    scroll = std::make_shared<kit::ScrollView>();
    scroll->setFrame(QRectF(50, 10, 300, 44));
    document = std::make_shared<kit::View>();
    scroll->setDocumentView(document);
    scroll->setDocumentWidth(1000);
    content->addSubview(scroll);
    scroll->layoutSubtreeIfNeeded();
    scroll->scrollTo(100);
  }

  std::shared_ptr<FolderBarButtonMarker> addMarker(const QUuid& id, double x, double width = 100) {
    auto marker = std::make_shared<FolderBarButtonMarker>(id, targets);
    marker->setFrame(QRectF(x, 0, width, 44));
    document->addSubview(marker);
    return marker;
  }

  kit::TestBackend backend;
  FolderBarDropTargets targets;
  std::shared_ptr<kit::Window> window;
  kit::ViewPtr content;
  std::shared_ptr<kit::ScrollView> scroll;
  kit::ViewPtr document;
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
};

TEST_F(FolderBarDropTargetsTest, MarkersWinAndAreCutToTheVisiblePartOfTheBar) {
  EXPECT_EQ(targets.folderId(60, 20), std::make_pair(std::optional<QUuid>(), false));  // empty registry
  addMarker(a, 0);    // scrolled out: window x -50 ... 50, cut to 50 ... 50
  addMarker(b, 100);  // window x 50 ... 150
  addMarker(c, 150);  // overlaps b from 200 on in the document: b was registered first
  targets.setFrame(targets.frames, a, QRectF(50, 10, 100, 44));  // a stale report
  struct Case {
    double x, y;
    std::optional<QUuid> folder;
  };
  const std::vector<Case> cases{
      {50, 10, b},        // left and top edges inside
      {149.5, 53.5, b},   // the overlap: the first registered wins
      {150, 20, c},       // b's right edge is outside
      {20, 20, std::nullopt},   // a is scrolled out of the bar; its reported frame is not used
      {349.9, 20, std::nullopt},  // c ends at 250
      {100, 54, std::nullopt},    // bottom edge outside
  };
  for (const Case& k : cases) EXPECT_EQ(targets.folderId(k.x, k.y), std::make_pair(k.folder, true)) << k.x;
  EXPECT_EQ(targets.markerScrollView(), scroll.get());
}

TEST_F(FolderBarDropTargetsTest, ReportedFramesStandInWhileNoMarkerLivesThenTheTabs) {
  targets.setFrame(targets.frames, a, QRectF(0, 0, 100, 44));
  targets.setFrame(targets.frames, b, QRectF(200, 0, 1, 44));  // too narrow to count
  targets.setFrame(targets.unifiedFrames, c, QRectF(200, 0, 100, 44));
  {
    auto marker = addMarker(b, 400);
    EXPECT_EQ(targets.folderId(10, 10).first, std::nullopt);  // a live marker hides the reports
    marker->removeFromSuperview();
  }
  EXPECT_EQ(targets.markerCount(), 0u);
  EXPECT_EQ(targets.folderId(10, 10).first, a);
  EXPECT_EQ(targets.folderId(200.5, 10).first, c);
  EXPECT_EQ(targets.folderId(500, 10), std::make_pair(std::optional<QUuid>(), true));

  // A marker leaving its window does not unregister a newer one of the same folder.
  auto older = addMarker(a, 300);
  auto newer = std::make_shared<FolderBarButtonMarker>(a, targets);
  newer->setFrame(QRectF(350, 0, 100, 44));
  document->addSubview(newer);
  older->removeFromSuperview();
  EXPECT_EQ(targets.markerCount(), 1u);
  EXPECT_EQ(targets.folderId(310, 20).first, a);  // the newer one, at window x 300 ... 400

  int changes = 0;
  QObject::connect(&targets, &FolderBarDropTargets::targetedFolderChanged, [&] { ++changes; });
  targets.setTargetedFolder(a);
  targets.setTargetedFolder(a);
  targets.setTargetedFolder(std::nullopt);
  EXPECT_EQ(changes, 2);
}

}  // namespace
