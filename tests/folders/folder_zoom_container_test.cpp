// The zoom's host views: the container's hosting view over the whole window, its render link, its
// clicks while hidden, the box background's fill, and the start markers.

#include "folder_zoom_fixture.h"

#include "kit/transaction.h"

namespace {

using namespace folder_zoom_test;

// Drives the zoom container, the box fill and the start markers, changing one input such as a
// frame, the time or an opacity and reading the result back. Frames that depend on layout are read
// only after layoutSubtreeIfNeeded(). The container tests share the fixture's window and its
// virtual clock, so a render deadline passes only through advance(). The marker test uses no
// fixture and therefore creates its own TestBackend.
class FolderZoomContainerTest : public FolderZoomFixture {};

TEST_F(FolderZoomContainerTest, TheHostCoversTheWindowWhereverTheContainerLies) {
  container->setFrame(QRectF(100, 50, 600, 400));
  content->layoutSubtreeIfNeeded();
  // The host's frame is in the container's coordinates, so its origin negates the container's: 100
  // - 100 and 50 - 50 land on the window's corner.
  EXPECT_EQ(container->host()->frame(), QRectF(-100, -50, 1440, 900));
  // The folder stays where the container is.
  EXPECT_EQ(folder->convertRectTo(folder->bounds(), nullptr), QRectF(100, 50, 600, 400));
  // Outside any window: its own bounds.
  LayeredFolderZoom other;
  FolderZoomContainerView loose(nullptr, &other);
  loose.setFrame(QRectF(10, 10, 300, 200));
  loose.layoutSubtreeIfNeeded();
  EXPECT_EQ(loose.host()->frame(), QRectF(0, 0, 300, 200));
}

TEST_F(FolderZoomContainerTest, KeepRenderingHonoursTheLongestRequestWithOneLink) {
  const double t0 = now();
  container->keepRendering(0.4);
  // This request alone would end at t0 + 0.1; it must not shorten the deadline already set at t0 +
  // 0.4.
  container->keepRendering(0.1);
  EXPECT_NEAR(container->renderUntil(), t0 + 0.4, 1e-12);
  EXPECT_TRUE(container->isRendering());
  advance(0.3);
  EXPECT_TRUE(container->isRendering());
  // The total is now 0.5, past the 0.4 deadline; the 0.3 before it was past the shorter request
  // only.
  advance(0.2);
  EXPECT_FALSE(container->isRendering());
  // Leaving the window stops it at once; outside a window only the time is recorded.
  container->keepRendering(1);
  container->removeFromSuperview();
  EXPECT_FALSE(container->isRendering());
  container->keepRendering(1);
  EXPECT_FALSE(container->isRendering());
}

TEST_F(FolderZoomContainerTest, ClicksPassThroughWhileTheContainerIsHidden) {
  const QPointF inside(700, 400);
  struct Case {
    double opacity;
    bool hits;
  };
  // The limit itself counts as hidden: 0.01 gets no hit, 0.02 does.
  for (const Case& c : {Case{0.01, false}, Case{0.005, false}, Case{0.02, true}, Case{1, true}}) {
    kit::Transaction::withoutActions([&] { container->layer()->setOpacity(c.opacity); });
    EXPECT_EQ(container->hitTest(inside) != nullptr, c.hits) << c.opacity;
  }
}

TEST_F(FolderZoomContainerTest, TheBoxFillRedrawsOnlyForAChange) {
  FolderZoomBoxBackgroundView fill;
  fill.setFrame(QRectF(0, 0, 200, 100));
  fill.layoutSubtreeIfNeeded();
  EXPECT_EQ(fill.fillLayer()->frame(), QRectF(0, 0, 200, 100));
  fill.setFillColor(Qt::white);
  fill.setCornerRadius(34);
  // Taken after both setters, so the baseline holds however many updates the setup needed.
  const int updates = fill.fillUpdates();
  fill.setFillColor(QColor(Qt::white));
  fill.setCornerRadius(34);
  EXPECT_EQ(fill.fillUpdates(), updates);
  fill.setCornerRadius(20);
  EXPECT_EQ(fill.fillUpdates(), updates + 1);
  EXPECT_EQ(fill.fillLayer()->cornerRadius(), 20);
  EXPECT_FALSE(fill.hitTest(QPointF(10, 10)));
}

// Adds nothing to the marker, so only its type can make the check reject it.
class MarkerSubclass : public FolderZoomGridStartMarkerView {};

TEST(FolderZoomMarkerTest, OnlyTinyViewsOfExactlyTheMarkersTypeCount) {
  kit::TestBackend backend;
  auto grid = std::make_shared<FolderZoomGridStartMarkerView>();
  auto overlay = std::make_shared<FolderOverlayStartMarkerView>();
  auto sub = std::make_shared<MarkerSubclass>();
  auto wide = std::make_shared<FolderZoomGridStartMarkerView>();
  auto wrapper = std::make_shared<kit::View>();
  // The wrapper is a plain view; it counts as a grid start through this marker child.
  wrapper->addSubview(std::make_shared<FolderZoomGridStartMarkerView>());
  for (const kit::ViewPtr& v : {kit::ViewPtr(grid), kit::ViewPtr(overlay), kit::ViewPtr(sub), wrapper}) {
    v->setFrame(folderZoomMarkerFrame(QPointF(50, 50)));
  }
  // Kept out of the loop above: the type is right and the height small, so the 2.5 width decides.
  wide->setFrame(QRectF(0, 0, 2.5, 1));
  struct Case {
    kit::ViewPtr view;
    FolderZoomMarker marker;
    bool is;
  };
  for (const Case& c : {Case{grid, FolderZoomMarker::gridStart, true}, Case{grid, FolderZoomMarker::overlayStart, false},
                        Case{overlay, FolderZoomMarker::overlayStart, true}, Case{sub, FolderZoomMarker::gridStart, false},
                        Case{wide, FolderZoomMarker::gridStart, false}, Case{wrapper, FolderZoomMarker::gridStart, true}}) {
    EXPECT_EQ(isStartMarkerLayer(*c.view->layer(), c.marker), c.is) << c.view->layer()->name().toStdString();
  }
  EXPECT_FALSE(grid->hitTest(QPointF(50, 50)));
}

}  // namespace
