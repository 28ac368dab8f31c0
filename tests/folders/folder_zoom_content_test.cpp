// The folder side of a zoom run: the tile's miniatures found behind the container, the folder's
// icons in reading order, icons flying out of their preview cells with their labels, the
// hand-over from the miniatures, and the fading copies of the miniatures no icon took.

#include "folder_zoom_fixture.h"

#include "kit/transaction.h"

#include <cmath>

namespace {

using namespace folder_zoom_test;

TEST(FolderZoomIconsTest, MatchingAnIconBySizeAndDistance) {
  FolderZoomGeometry g;
  g.tileFrame = QRectF(0, 0, 120, 120);
  EXPECT_NEAR(folderZoomPreviewIconSize(g), 18.16875, 1e-12);
  // Icon size 80: icon-sized is 56 to 112 points; a match lies less than 20 points away.
  const QHash<int, QPointF> centers{{0, QPointF(100, 100)}, {1, QPointF(110, 100)}};
  struct Case {
    QRectF rect;
    std::optional<int> index;
  };
  for (const Case& c : {Case{QRectF(60, 60, 80, 80), 0}, Case{QRectF(72, 72, 56, 56), 0},
                        Case{QRectF(44, 44, 112, 112), 0}, Case{QRectF(73, 73, 54, 54), std::nullopt},
                        Case{QRectF(79, 60, 80, 80), 0}, Case{QRectF(81, 60, 80, 80), 1},
                        Case{QRectF(60, 80, 80, 80), std::nullopt}}) {
    EXPECT_EQ(LayeredFolderZoom::matchIcon(centers, c.rect, 80), c.index) << c.rect.x() << "," << c.rect.y();
  }
}

class FolderZoomContentTest : public FolderZoomFixture {};

TEST_F(FolderZoomContentTest, IconsAreNumberedInReadingOrderUpToThePreviewCells) {
  for (int i = 0; i < 12; ++i) addIcon(i);
  // Icons of a row whose tops differ by less than half an icon still count as one row.
  icons[3]->setFrame(icons[3]->frame().translated(0, 39));
  content->layoutSubtreeIfNeeded();
  const QHash<int, QPointF> centers = LayeredFolderZoom::folderIconCenters(*container->host()->layer(), geometry(9));
  ASSERT_EQ(centers.size(), 9);
  for (int i = 0; i < 9; ++i) {
    const QPointF expected = boxFrame.topLeft() + QPointF(40 + (i % 7) * 100 + 45, 30 + (i / 7) * 130 + 40);
    EXPECT_NEAR(centers.value(i).x(), expected.x(), 1e-9) << i;
  }
  // No preview cells: nothing to pair.
  EXPECT_EQ(LayeredFolderZoom::folderIconCenters(*container->host()->layer(), geometry(0)).size(), 0);
}

TEST_F(FolderZoomContentTest, IconsFlyFromTheirPreviewCellsWhileTheMiniaturesHandOver) {
  for (int i = 0; i < 5; ++i) addIcon(i);
  zoom.open(geometry(9));
  ASSERT_EQ(zoom.run().tileMinis.size(), 9u);
  const double start = zoom.startTime();
  const double end = start + zoom.duration();
  const double m0 = 18.16875;
  const FolderZoomGeometry g = geometry(9);
  for (int i = 0; i < 5; ++i) {
    const kit::Layer& icon = *icons[i]->layer();
    const QPointF middle = icon.bounds().center();
    // At progress 0 the icon sits on its cell of the tile at the miniature's size ...
    const QPointF cell = folderZoomPreviewIconCenter(g, i, 0);
    const QPointF atStart = presentedInWindow(icon, middle, start);
    EXPECT_NEAR(atStart.x(), cell.x(), 1e-6) << i;
    EXPECT_NEAR(atStart.y(), cell.y(), 1e-6) << i;
    const QPointF corner = presentedInWindow(icon, icon.bounds().bottomRight(), start);
    EXPECT_NEAR(corner.x() - atStart.x(), m0 / 2, 1e-6) << i;
    // ... and at 1 on its place in the box, full size.
    const QPointF place = icons[i]->convertPointTo(middle, nullptr);
    const QPointF atEnd = presentedInWindow(icon, middle, end);
    EXPECT_NEAR(atEnd.x(), place.x(), 1e-6) << i;
    EXPECT_NEAR(atEnd.y(), place.y(), 1e-6) << i;
    // The label below the icon travels with it.
    const kit::Layer& label = *labels[i]->layer();
    const QPointF labelStart = presentedInWindow(label, label.bounds().center(), start);
    EXPECT_NEAR(labelStart.x(), cell.x(), 1e-6) << i;
    // The icon comes in over the first quarter while its miniature's copy goes.
    EXPECT_NEAR(icon.presentation(start).opacity, 0, 1e-9) << i;
    EXPECT_NEAR(icon.presentation(end).opacity, 1, 1e-9) << i;
  }
  // Five carriers ride on the icons; the four miniatures nobody took fade out as copies over
  // the folder.
  int carriers = 0, copies = 0;
  for (const kit::LayerPtr& l : zoom.run().handOverLayers) {
    if (l->name() == QStringLiteral("folderZoomCarrier")) ++carriers;
    if (l->superlayer() == container->layer().get()) ++copies;
  }
  EXPECT_EQ(carriers, 5);
  EXPECT_EQ(copies, 4);
  // The copies go when the open ends.
  advance(1);
  EXPECT_TRUE(zoom.run().handOverLayers.empty());
  EXPECT_EQ(container->layer()->sublayers().size(), 1u);
}

TEST_F(FolderZoomContentTest, AHiddenLayerAndEverythingBelowItGetNothing) {
  addIcon(0);
  auto hidden = std::make_shared<kit::View>(QRectF(400, 300, 200, 100));
  auto inside = std::make_shared<kit::View>(QRectF(0, 0, 50, 20));
  hidden->addSubview(inside);
  box->addSubview(hidden);
  hidden->setHidden(true);
  content->layoutSubtreeIfNeeded();
  zoom.open(geometry(9));
  EXPECT_FALSE(hidden->layer()->hasAnimations());
  EXPECT_FALSE(inside->layer()->hasAnimations());
  EXPECT_TRUE(icons[0]->layer()->animation(folder_zoom_keys::transform));
}

TEST_F(FolderZoomContentTest, WithoutPairingEveryLeafFadesAndAllMiniaturesComeBackAsCopies) {
  addIcon(0);
  zoom.open(geometry(9));
  advance(1);
  zoom.close(std::nullopt, true, {});
  EXPECT_TRUE(zoom.iconCenters().isEmpty());
  EXPECT_TRUE(zoom.pairsPreviewIcons());  // again once the close's setup is done
  int copies = 0;
  for (const kit::LayerPtr& l : zoom.run().handOverLayers) copies += l->superlayer() == container->layer().get();
  EXPECT_EQ(copies, 9);
  EXPECT_FALSE(icons[0]->layer()->animation(folder_zoom_keys::transform));
}

TEST_F(FolderZoomContentTest, AMiniaturesOpacityIsTheOneItHadWhenTheFolderOpened) {
  addIcon(0);
  kit::Transaction::withoutActions([this] { minis[8]->setOpacity(0.5); });
  zoom.open(geometry(9));
  EXPECT_NEAR(zoom.tileMiniOpacity(*minis[8]), 0.5, 1e-12);
  advance(1);
  kit::Transaction::withoutActions([this] { minis[8]->setOpacity(1); });
  zoom.close(std::nullopt, false, {});
  const kit::LayerPtr* copy = nullptr;
  for (const kit::LayerPtr& l : zoom.run().handOverLayers) {
    // The copy of the bottom-right miniature (the first one was taken by the icon).
    if (l->superlayer() == container->layer().get() && l->frame().center().x() > 680 && l->frame().center().y() > 380) {
      copy = &l;
    }
  }
  ASSERT_TRUE(copy);
  // Progress 0 at the close's end: the copy is back at the miniature's opacity then.
  EXPECT_NEAR((*copy)->presentation(zoom.startTime() + zoom.duration()).opacity, 0.5, 1e-9);
}

TEST_F(FolderZoomContentTest, AZoomNotFromTheTileFindsNoMiniatures) {
  addIcon(0);
  FolderZoomGeometry g = geometry(9);
  g.startsFromTile = false;
  zoom.open(g);
  EXPECT_TRUE(zoom.run().tileMinis.empty());
  EXPECT_TRUE(zoom.run().handOverLayers.empty());
  EXPECT_TRUE(icons[0]->layer()->animation(folder_zoom_keys::transform));
}

}  // namespace
