// The run of the layered folder zoom on the virtual clock: curves and samples, the open's end, a
// close from half-open, two closes, the landing that happens once, the held open, reset, detach
// and the work after a close, and late layers that the resync pass catches up.

#include "folder_zoom_fixture.h"

#include "diagnostics/folder_zoom_diagnostics.h"
#include "kit/main_queue.h"
#include "kit/user_defaults.h"

#include <QFile>
#include <QFileInfo>
#include "kit/transaction.h"

#include <cmath>

namespace {

using namespace folder_zoom_test;
using Phase = FolderZoomTransition::Phase;

class FolderZoomTransitionTest : public FolderZoomFixture {
 protected:
  FolderZoomTransitionTest() { zoom.steps().holdHeartbeatUntil = [this](double t) { heartbeatUntil = t; }; }

  double heartbeatUntil = 0;
};

TEST_F(FolderZoomTransitionTest, AnOpenStartsEveryAnimationAtOneTimeAndEndsWithItsNotification) {
  addIcon(0);
  const double t0 = now();
  zoom.open(geometry());
  EXPECT_EQ(zoom.phase(), Phase::opening);
  EXPECT_EQ(containerOpacity(), 1);
  EXPECT_NEAR(zoom.startTime(), t0 + 0.012, 1e-12);
  EXPECT_NEAR(heartbeatUntil, t0 + 0.21 + 0.05, 1e-12);
  EXPECT_EQ(zoom.keyframeProgressValues().size(), 27u);
  // The grid below the container zooms and fades: the page with its tile.
  EXPECT_TRUE(zoom.run().gridLayers.contains(page->layer().get()));
  EXPECT_FALSE(zoom.run().gridLayers.contains(background->layer().get()));
  std::vector<kit::LayerPtr> animated = zoom.run().folderLayers.layers();
  ASSERT_FALSE(animated.empty());
  for (const kit::LayerPtr& l : zoom.run().gridLayers.layers()) animated.push_back(l);
  for (const kit::LayerPtr& l : animated) {
    for (const QString& key : l->animationKeys()) EXPECT_DOUBLE_EQ(l->animation(key)->beginTime, zoom.startTime());
  }

  advance(0.012 + 0.21 + 0.044);
  EXPECT_EQ(finished, 0);
  advance(0.002);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(zoom.phase(), Phase::open);
  EXPECT_TRUE(zoom.run().folderLayers.size() == 0);
  EXPECT_FALSE(zoom.isResyncRunning());
  // The grid keeps its last values a moment longer.
  EXPECT_TRUE(page->layer()->animation(folder_zoom_keys::opacity));
  advance(0.1);
  EXPECT_FALSE(page->layer()->animation(folder_zoom_keys::opacity));
}

TEST_F(FolderZoomTransitionTest, ACloseStartsFromTheProgressReachedAndLastsInProportion) {
  struct Case {
    double openFor;  // -1: from the fully open state
    double from, duration;
  };
  // Half of the open's time is 0.771 of its way; the shortest close is 0.4 of 0.215 s.
  for (const Case& c : {Case{0.012 + 0.105, 0.771442576, 0.771442576 * 0.215}, Case{-1, 1, 0.215},
                        Case{0.012 + 0.01, folderZoomOpenCurve().value(0.01 / 0.21), 0.4 * 0.215}}) {
    zoom.reset();
    zoom.open(geometry());
    advance(c.openFor < 0 ? 1 : c.openFor);
    ASSERT_TRUE(zoom.close(std::nullopt, false, {}));
    EXPECT_EQ(zoom.phase(), Phase::closing);
    EXPECT_NEAR(zoom.fromProgress(), c.from, 1e-5) << c.openFor;
    EXPECT_NEAR(zoom.duration(), c.duration, 1e-5) << c.openFor;
    EXPECT_NEAR(zoom.closeLandsAt(), zoom.startTime() + zoom.duration() + 0.045, 1e-9);
    advance(1);
  }
}

TEST_F(FolderZoomTransitionTest, NothingToCloseReturnsNoneAndKeepsTheToken) {
  // Idle with the container hidden (at 0.01 as made).
  const int token = zoom.token();
  EXPECT_FALSE(zoom.close(geometry(), false, {}));
  EXPECT_EQ(zoom.token(), token);
  // A prepared folder whose open is held.
  zoom.setOpenHeld(true);
  zoom.open(geometry());
  EXPECT_EQ(containerOpacity(), 0);
  EXPECT_EQ(zoom.phase(), Phase::idle);
  EXPECT_FALSE(zoom.close(geometry(), false, {}));
  // Without a window nothing closes either.
  zoom.setOpenHeld(false);
  container->removeFromSuperview();
  EXPECT_FALSE(zoom.close(geometry(), false, {}));
}

TEST_F(FolderZoomTransitionTest, TwoClosesLandOnceWithTheSecondClosure) {
  zoom.open(geometry());
  advance(1);
  QStringList landed;
  const auto first = zoom.close(std::nullopt, false, [&] { landed << "first"; });
  advance(0.1);
  const auto second = zoom.close(std::nullopt, false, [&] { landed << "second"; });
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Both the display link and the scheduled block reach the landing time.
  advance(1);
  EXPECT_EQ(landed, QStringList{"second"});
  EXPECT_TRUE(zoom.hasCloseLanded());
  EXPECT_EQ(containerOpacity(), 0);
  EXPECT_EQ(zoom.phase(), Phase::closing);
  // The grid is held at its resting opacity until the next run.
  const kit::Animation* hold = page->layer()->animation(folder_zoom_keys::opacity);
  ASSERT_TRUE(hold);
  EXPECT_EQ(hold->duration, 3600);
  EXPECT_FALSE(zoom.isResyncRunning());
}

TEST_F(FolderZoomTransitionTest, AnOpenDuringACloseStartsAgainAndTheCloseNeverLands) {
  zoom.open(geometry());
  advance(1);
  int landed = 0;
  zoom.close(std::nullopt, false, [&] { ++landed; });
  advance(0.05);
  zoom.open(geometry());
  EXPECT_EQ(zoom.phase(), Phase::opening);
  EXPECT_DOUBLE_EQ(zoom.fromProgress(), 0);
  advance(1);
  EXPECT_EQ(landed, 0);
  EXPECT_EQ(zoom.phase(), Phase::open);
  EXPECT_EQ(containerOpacity(), 1);
}

TEST_F(FolderZoomTransitionTest, AHeldOpenRecordsItsGeometryUntilTheClickReleasesIt) {
  zoom.setOpenHeld(true);
  FolderZoomGeometry g = geometry();
  g.boxCornerRadius = 20;
  zoom.open(g);
  EXPECT_TRUE(FolderZoomHold::shared().hasHeldGeometry);
  EXPECT_EQ(zoom.phase(), Phase::idle);
  zoom.openHeld();
  EXPECT_FALSE(zoom.isOpenHeld());
  EXPECT_EQ(zoom.phase(), Phase::opening);
  EXPECT_EQ(zoom.geometry()->boxCornerRadius, 20);

  // Dropping the preparation (the grid clears the hold) leaves no geometry behind.
  advance(1);
  zoom.setOpenHeld(true);
  zoom.open(g);
  FolderZoomHold::shared() = FolderZoomHold{};
  EXPECT_FALSE(zoom.takeHeldGeometry());
}

TEST_F(FolderZoomTransitionTest, ResetEndsOpenWhileShownAndIdleWhileHidden) {
  zoom.open(geometry());
  zoom.reset();
  EXPECT_EQ(zoom.phase(), Phase::open);
  EXPECT_TRUE(zoom.run().gridLayers.size() == 0);
  EXPECT_FALSE(page->layer()->animation(folder_zoom_keys::opacity));
  kit::Transaction::withoutActions([this] { container->layer()->setOpacity(0.01); });
  zoom.reset();
  EXPECT_EQ(zoom.phase(), Phase::idle);
}

TEST_F(FolderZoomTransitionTest, WorkAfterACloseRunsInOrderOnceTheContainerHasGone) {
  zoom.open(geometry());
  advance(1);
  zoom.close(std::nullopt, false, {});
  QStringList ran;
  zoom.runAfterClose([&] { ran << "a"; });
  zoom.runAfterClose([&] { ran << "b"; });
  advance(1);
  EXPECT_TRUE(ran.isEmpty());
  // A container that is no longer the zoom's changes nothing when it goes.
  auto other = std::make_shared<FolderZoomContainerView>(nullptr, &zoom);
  zoom.setContainer(container.get());
  zoom.detach(other.get());
  EXPECT_EQ(zoom.container(), container.get());
  container->removeFromSuperview();
  EXPECT_EQ(zoom.phase(), Phase::idle);
  EXPECT_FALSE(zoom.container());
  advance(0);
  EXPECT_EQ(ran, (QStringList{"a", "b"}));
  EXPECT_FALSE(page->layer()->animation(folder_zoom_keys::opacity));
}

TEST_F(FolderZoomTransitionTest, ALayerAddedBehindTheContainerDuringARunJoinsItMidWay) {
  zoom.open(geometry());
  const double start = zoom.startTime();
  advance(0.05);
  auto late = std::make_shared<kit::View>(QRectF(10, 10, 200, 200));
  grid->insertSubview(late, 1);  // behind the container, beside the page
  EXPECT_FALSE(late->layer()->animation(folder_zoom_keys::opacity));
  // Some work of the main queue, after which it waits: the resync pass runs then.
  kit::mainQueue().async([] {});
  advance(0);
  const kit::Animation* joined = late->layer()->animation(folder_zoom_keys::opacity);
  ASSERT_TRUE(joined);
  EXPECT_DOUBLE_EQ(joined->beginTime, start);
  EXPECT_TRUE(late->layer()->animation(folder_zoom_keys::transform));
  // A layer the run already animates keeps its animation.
  const kit::Animation* before = page->layer()->animation(folder_zoom_keys::opacity);
  kit::mainQueue().async([] {});
  advance(0);
  EXPECT_EQ(page->layer()->animation(folder_zoom_keys::opacity), before);
}

TEST_F(FolderZoomTransitionTest, WithItsSwitchOnTheTraceGetsTheOpenWithItsLayersAndTwoCloseSwaps) {
  const QString path = backend.paths().logs + QStringLiteral("/FolderZoom.log");
  FolderZoomDiagnostics::Sources sources;
  sources.defaults = &backend.standardUserDefaults();
  sources.clock = &backend.clock();
  sources.filePath = path;
  sources.programAndSystem = QStringLiteral(" Tilefold 1.0 (1), Test");
  FolderZoomDiagnostics trace(sources);
  zoom.setTrace(&trace);
  addIcon(0);
  const auto read = [&path] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  // Off: nothing is written.
  zoom.open(geometry());
  advance(1);
  EXPECT_FALSE(QFileInfo::exists(path));

  backend.standardUserDefaults().set(FolderZoomDiagnostics::kSwitchKey, true);
  zoom.open(geometry());
  advance(1);
  zoom.close(std::nullopt, false, {});
  advance(1);
  const QString text = read();
  EXPECT_EQ(text.count(QStringLiteral(" open: tile (600.0,300.0 120.0x120.0) box (320.0,200.0 800.0x400.0) fromTile true")), 1)
      << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("folder layers:")), 1);  // the open's, not the close's
  EXPECT_EQ(text.count(QStringLiteral(" close: tile")), 1);
  EXPECT_EQ(text.count(QStringLiteral("close swap, tile layers:")), 2);
  EXPECT_TRUE(text.contains(QStringLiteral("miniSide 18.2")));
}

}  // namespace
