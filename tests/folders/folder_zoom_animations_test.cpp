/*
 * Checks the folder zoom from its numbers up to the animations on layers. Progress samples, taken
 * from an eased curve for a phase and duration, go with a geometry into builder functions, which
 * queue keyframes in a run. Tests read that queue directly, or start it with one begin time and
 * move the virtual clock to look at the presented layers. The run also carries state between
 * passes, such as the opacity kept from an opening for the following close, so its phase and
 * duration must be set before samples are made.
 */
#include "folders/folder_zoom_animations.h"

#include "grid/context_menu_installer.h"
#include "grid/page_dots.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "window/real_liquid_glass_effect_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Phase = FolderZoomTransition::Phase;

// The drawn box background as the folder's host view provides it.
class BoxFillView : public kit::View, public FolderZoomBoxFill {
 public:
  // The fill is a sublayer of the view's own layer, so it can be given bounds and a corner apart
  // from the transform of the box around it.
  BoxFillView() : fill_(kit::Layer::create(QStringLiteral("fill"))) { layer()->addSublayer(fill_); }
  QColor fillColor() const override { return QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1.0f); }
  kit::LayerPtr fillLayer() const override { return fill_; }

 private:
  kit::LayerPtr fill_;
};

// Finds the first queued entry for this layer and key. Null means that nothing is queued or that
// the entry is not a keyframe animation. The entry owns the result, so it has to be read before
// the queue is cleared or started.
const kit::KeyframeAnimation* queued(const FolderZoomAnimationRun& run, const kit::Layer* layer, const QString& key) {
  for (const FolderZoomPendingAnimation& entry : run.pendingAnimations) {
    if (entry.layer.get() == layer && entry.key == key)
      return dynamic_cast<const kit::KeyframeAnimation*>(entry.animation.get());
  }
  return nullptr;
}

// Throws if the value holds another type, so a keyframe of the wrong kind fails the test instead
// of being converted.
double number(const kit::AnimationValue& v) { return std::get<double>(v); }

kit::LayerPtr layerWithFrame(const QRectF& frame, const QString& name = {}) {
  kit::LayerPtr layer = kit::Layer::create(name);
  layer->setFrame(frame);
  return layer;
}

// The point of the parametric Bezier at parameter t: the eased value at X(t) must be Y(t), which
// checks the curve without inverting it.
QPointF bezierPoint(std::array<double, 4> c, double t) {
  // The end points are fixed at 0 and 1, so only the two inner control values enter. With the
  // controls in the order x1, y1, x2, y2, the opening curve at t = 0.5 gives x = 0.375 * (0.334 +
  // 0.307) + 0.125 = 0.365375 and y = 0.375 * (0.456 + 0.855) + 0.125 = 0.616625.
  auto b = [t](double p1, double p2) { return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t; };
  return {b(c[0], c[2]), b(c[1], c[3])};
}

TEST(FolderZoomTimingTest, CurvesFollowTheirControlPoints) {
  struct Case {
    const char* name;
    Phase phase;
    std::array<double, 4> controls;
  };
  const Case cases[] = {
      {"open", Phase::opening, {0.334, 0.456, 0.307, 0.855}},
      {"open curve while open", Phase::open, {0.334, 0.456, 0.307, 0.855}},
      {"close", Phase::closing, {0.452, 0.448, 0.223, 0.813}},
  };
  for (const Case& c : cases) {
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      // The curve under test is asked for the value at x and must find t itself, which is why a
      // small tolerance is allowed.
      const QPointF point = bezierPoint(c.controls, t);
      EXPECT_NEAR(folderZoomCurve(c.phase).value(point.x()), point.y(), 1e-7) << c.name << " t " << t;
    }
  }
}

TEST(FolderZoomTimingTest, SamplesPerRun) {
  struct Case {
    const char* name;
    Phase phase;
    double from, to, duration;
    size_t count;
  };
  // A close in proportion to the distance would last 0.25 * 0.215 = 0.05375 s. The 0.086 s
  // expected below shows that short closes are held at a lower bound.
  const double shortest = folderZoomCloseDuration(0.25);
  // The counts follow ceil(duration * 120) + 1: 0.21 s gives 25.2, so 26 steps and 27 samples, and
  // 0.086 s gives 10.32, so 11 steps and 12 samples. A run without duration still has two samples,
  // because a keyframe run needs a first and a last value.
  const Case cases[] = {
      {"opening", Phase::opening, 0, 1, kFolderZoomOpenDuration, 27},
      {"full close", Phase::closing, 1, 0, folderZoomCloseDuration(1), 27},
      {"shortest close", Phase::closing, 0.25, 0, shortest, 12},
      {"no duration", Phase::opening, 0, 1, 0, 2},
  };
  EXPECT_NEAR(shortest, 0.086, 1e-12);
  for (const Case& c : cases) {
    const std::vector<double> samples = folderZoomProgressSamples(c.phase, c.from, c.to, c.duration);
    ASSERT_EQ(samples.size(), c.count) << c.name;
    // Without a duration there is nothing to travel through, so even the first sample is already
    // the target.
    EXPECT_DOUBLE_EQ(samples.front(), c.duration > 0 ? c.from : c.to) << c.name;
    EXPECT_DOUBLE_EQ(samples.back(), c.to) << c.name;
    for (size_t i = 1; i < samples.size(); ++i) {
      // Progress may stand still between two samples but must not turn back, in either direction.
      EXPECT_TRUE(c.to > c.from ? samples[i] >= samples[i - 1] : samples[i] <= samples[i - 1]) << c.name << " " << i;
    }
  }
}

TEST(FolderZoomTimingTest, CloseFromHalfOpenStartsAtTheEasedProgress) {
  // 0.105 s is half of the opening's 0.21 s, so the reached progress is the curve's value at 0.5,
  // about 0.77.
  const double reached = folderZoomProgressAt(Phase::opening, 0, 1, kFolderZoomOpenDuration, 0.105);
  EXPECT_NEAR(reached, folderZoomOpenCurve().value(0.5), 1e-12);
  EXPECT_GT(reached, 0.5);  // the open curve is ahead of time at its middle
  const double duration = folderZoomCloseDuration(reached);
  // At about 0.77 the close is above the lower bound on its length, so the duration is simply in
  // proportion to the progress left to undo.
  EXPECT_NEAR(duration, reached * 0.215, 1e-12);
  const std::vector<double> samples = folderZoomProgressSamples(Phase::closing, reached, 0, duration);
  EXPECT_EQ(samples.size(), static_cast<size_t>(std::ceil(duration * 120)) + 1);
  // The close begins exactly where the opening was interrupted; any other first value would show
  // as a jump.
  EXPECT_DOUBLE_EQ(samples.front(), reached);
  EXPECT_DOUBLE_EQ(samples.back(), 0);
  // Past its end and before its start a run holds its ends.
  EXPECT_DOUBLE_EQ(folderZoomProgressAt(Phase::closing, reached, 0, duration, duration * 2), 0);
  EXPECT_DOUBLE_EQ(folderZoomProgressAt(Phase::closing, reached, 0, duration, -1), reached);
}

// Shared by the geometry, grid and box tests, whose expected numbers depend on it. The tile's
// centre is (160, 160) and the box's is (650, 400). The collapsed scale of 0.1 differs on purpose
// from the one derived from the tile, so a test can tell which of the two was used.
FolderZoomGeometry exampleGeometry() {
  FolderZoomGeometry g;
  g.tileFrame = QRectF(100, 100, 120, 120);
  g.boxFrame = QRectF(400, 200, 500, 400);
  g.gridAnchor = QPointF(300, 300);
  g.gridScale = 0.955;
  g.collapsedBoxScale = 0.1;
  g.boxCornerRadius = 34;
  g.startsFromTile = true;
  return g;
}

TEST(FolderZoomGeometryAtProgressTest, BoxGrowsOutOfTheTileIcon) {
  const FolderZoomGeometry g = exampleGeometry();
  // The value comes from the tile and not from the collapsed scale of 0.1. The icon's side is 120
  // * 0.796875 = 95.625; over the box height of 400 that is 0.2390625, and 1.06 times this is
  // 0.25340625.
  EXPECT_DOUBLE_EQ(folderZoomEffectiveCollapsedScale(g), 0.25340625);
  const FolderZoomBoxShape start = folderZoomBoxFrameAndCorner(g, 0);
  // The box is 500 by 400 but starts as a square, so its shape changes on the way and is not
  // merely scaled. The starting corner is 0.225 of the side: 95.625 * 0.225 = 21.515625.
  EXPECT_DOUBLE_EQ(start.frame.width(), 95.625);
  EXPECT_DOUBLE_EQ(start.frame.height(), 95.625);
  EXPECT_NEAR(start.frame.center().x(), 160, 1e-9);
  EXPECT_NEAR(start.frame.center().y(), 160, 1e-9);
  EXPECT_DOUBLE_EQ(start.cornerRadius, 21.515625);
  const FolderZoomBoxShape end = folderZoomBoxFrameAndCorner(g, 1);
  EXPECT_EQ(end.frame, g.boxFrame);
  EXPECT_DOUBLE_EQ(end.cornerRadius, 34);

  const FolderZoomBoxPlacement atStart = folderZoomBoxCenterAndScale(g, 0);
  EXPECT_EQ(atStart.center, QPointF(160, 160));  // the tile's centre while the grid is unscaled
  const FolderZoomBoxPlacement atEnd = folderZoomBoxCenterAndScale(g, 1);
  EXPECT_EQ(atEnd.center, g.boxFrame.center());
  EXPECT_DOUBLE_EQ(atEnd.scale, 1);

  // The zoomed grid carries the tile towards the anchor.
  const QPointF zoomed = folderZoomTileCenterAt(g, 1);
  // Scaling about the anchor at x = 300 moves the tile's centre from 160 to 300 - 140 * 0.955 =
  // 166.3.
  EXPECT_NEAR(zoomed.x(), 300 + (160 - 300) * 0.955, 1e-9);
  const QPointF corner = folderZoomPreviewIconCenter(g, 0, 0);
  // The outer preview icons lie 0.27 of the icon's side from its centre, here about 25.82 points.
  // Icon 0 is that far to the left, at x = 134.18, and icon 8 has the same distance towards larger
  // y, at 185.82.
  EXPECT_NEAR(corner.x(), 160 - 120 * 0.796875 * 0.27, 1e-9);
  EXPECT_NEAR(folderZoomPreviewIconCenter(g, 8, 0).y(), 160 + 120 * 0.796875 * 0.27, 1e-9);
}

// Without the tile the scale runs straight from the collapsed value to 1: at half progress 0.8 +
// 0.2 * 0.5 = 0.9, which gives a width of 450 and a corner of 30.6.
TEST(FolderZoomGeometryAtProgressTest, WithoutTheTileTheBoxScalesAboutItsCentre) {
  FolderZoomGeometry g = exampleGeometry();
  g.startsFromTile = false;
  g.collapsedBoxScale = 0.8;
  EXPECT_DOUBLE_EQ(folderZoomEffectiveCollapsedScale(g), 0.8);
  const FolderZoomBoxShape half = folderZoomBoxFrameAndCorner(g, 0.5);
  const FolderZoomBoxPlacement placement = folderZoomBoxCenterAndScale(g, 0.5);
  EXPECT_DOUBLE_EQ(placement.scale, 0.9);
  EXPECT_NEAR(half.frame.width(), 450, 1e-9);
  EXPECT_NEAR(half.frame.center().x(), placement.center.x(), 1e-9);
  EXPECT_DOUBLE_EQ(half.cornerRadius, 0.9 * 34);
  // A box not laid out yet keeps the collapsed scale even from the tile.
  g.startsFromTile = true;
  // A width of 1 stands for a box before layout. Dividing the icon's side by it would give a huge
  // scale, so the derived scale must not be used.
  g.boxFrame = QRectF(0, 0, 1, 400);
  EXPECT_DOUBLE_EQ(folderZoomEffectiveCollapsedScale(g), 0.8);
}

TEST(FolderZoomCurvesTest, FadeCurveValues) {
  struct Case {
    const char* name;
    FolderZoomCurve curve;
    double p, value;
  };
  // The grid fades as (1 - p) to the power 1.2 and is held at 1 and 0 outside the range, so
  // progress beyond either end is harmless. The miniatures and the plate fade in a straight line
  // and are gone early, at 0.25 and 0.15: the plate at 0.075 is at 1 - 0.075 / 0.15 = 0.5.
  const Case cases[] = {
      {"grid at rest", folderZoomGridFadeCurve, 0, 1},
      {"grid before start", folderZoomGridFadeCurve, -0.2, 1},
      {"grid half", folderZoomGridFadeCurve, 0.5, std::pow(0.5, 1.2)},
      {"grid open", folderZoomGridFadeCurve, 1, 0},
      {"grid beyond", folderZoomGridFadeCurve, 1.3, 0},
      {"mini at rest", folderZoomTileMiniFadeCurve, 0, 1},
      {"mini halfway through its fade", folderZoomTileMiniFadeCurve, 0.125, 0.5},
      {"mini gone", folderZoomTileMiniFadeCurve, 0.25, 0},
      {"plate halfway through its fade", folderZoomTilePlateFadeCurve, 0.075, 0.5},
      {"plate gone", folderZoomTilePlateFadeCurve, 0.15, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve(c.p), c.value, 1e-12) << c.name;
}

// The grid behind the folder: a window content layer with the grid's layers, a marker and the
// container above them.
struct GridFixture {
  // Declared first, so the clock and the rest of the backend exist before any layer is made and go
  // away after them.
  kit::TestBackend backend;
  kit::LayerPtr content = layerWithFrame(QRectF(0, 0, 1000, 800), QStringLiteral("content"));
  kit::LayerPtr container = layerWithFrame(QRectF(0, 0, 1000, 800), QStringLiteral("container"));
  FolderZoomAnimationRun run;
  FolderZoomGeometry geometry = exampleGeometry();

  GridFixture() {
    run.phase = Phase::opening;
    run.duration = kFolderZoomOpenDuration;
    run.isGridStartMarker = [](const kit::Layer& l) { return l.name() == QStringLiteral("marker"); };
  }
  // Follows the run's current phase and duration, and a close is always a full one from 1 to 0. A
  // test that changes the phase has to do so before it calls this or animate().
  std::vector<double> samples() const {
    return folderZoomProgressSamples(run.phase, run.phase == Phase::closing ? 1 : 0,
                                     run.phase == Phase::closing ? 0 : 1, run.duration);
  }
  kit::LayerPtr add(const QRectF& frame, const QString& name = {}) {
    kit::LayerPtr l = layerWithFrame(frame, name);
    content->addSublayer(l);
    return l;
  }
  // The container goes in last, so every layer added before lies below it and belongs to the grid.
  void animate() {
    content->addSublayer(container);
    folderZoomAnimateGridLayers(run, *content, *container, geometry, samples());
  }
};

TEST(FolderZoomGridLayersTest, GridScalesAboutTheAnchor) {
  GridFixture f;
  const kit::LayerPtr grid = f.add(QRectF(450, 350, 100, 100));  // position (500, 400)
  f.animate();
  const auto* transform = queued(f.run, grid.get(), folder_zoom_keys::transform);
  ASSERT_TRUE(transform);
  EXPECT_EQ(transform->values.size(), 27u);
  // Filling in both directions and staying on the layer keeps the end values shown after the run,
  // since the layer's own values are not changed by the animation.
  EXPECT_TRUE(transform->additive == false && transform->fillMode == kit::FillMode::Both &&
              !transform->removedOnCompletion);

  f.run.startPendingAnimations(f.backend.clock().mediaTime());
  // 0.3 s is past the end at 0.21 s, so the presentation shows the held last keyframe. The centre
  // at (500, 400) has moved towards the anchor (300, 300): 300 + 200 * 0.955 = 491 and 300 + 100 *
  // 0.955 = 395.5.
  f.backend.virtualClock().advance(0.3);
  const kit::LayerValues shown = grid->presentation();
  const QPointF centre = shown.toSuperlayer().map(shown.anchorInBounds());
  EXPECT_NEAR(centre.x(), 491, 1e-9);
  EXPECT_NEAR(centre.y(), 395.5, 1e-9);
  EXPECT_NEAR(shown.transform.m11(), 0.955, 1e-12);
  EXPECT_TRUE(f.run.gridLayers.contains(grid.get()));
}

// Each case builds one layer below the container. To be animated it must be more than 2 points in
// both directions, visible, inside the window and above a start marker if there is one. A layer
// covering the whole window counts only when it has sublayers.
TEST(FolderZoomGridLayersTest, WhichLayersTheGridPassAnimates) {
  struct Case {
    const char* name;
    Phase phase;
    std::function<kit::LayerPtr(GridFixture&)> make;
    bool animated;
  };
  auto withView = [](GridFixture& f, const QRectF& frame, std::vector<kit::ViewPtr> subviews) {
    auto view = std::make_shared<kit::View>(frame);
    for (auto& sub : subviews) view->addSubview(sub);
    f.content->addSublayer(view->layer());
    // Only the layer is returned, while the pass also looks at the views behind layers. Keeping
    // the views here stops them from being destroyed when the helper returns.
    static std::vector<kit::ViewPtr> keep;
    keep.push_back(view);
    return view->layer();
  };
  const QRectF box(600, 500, 100, 100);
  const Case cases[] = {
      {"2 points wide", Phase::opening, [](GridFixture& f) { return f.add(QRectF(600, 500, 2, 100)); }, false},
      {"2.5 points wide", Phase::opening, [](GridFixture& f) { return f.add(QRectF(600, 500, 2.5, 100)); }, true},
      {"2 points high", Phase::opening, [](GridFixture& f) { return f.add(QRectF(600, 500, 100, 2)); }, false},
      {"hidden", Phase::opening,
       [](GridFixture& f) {
         auto l = f.add(QRectF(600, 500, 100, 100));
         l->setHidden(true);
         return l;
       },
       false},
      {"outside the window", Phase::opening, [](GridFixture& f) { return f.add(QRectF(1200, 500, 100, 100)); },
       false},
      {"whole window, nothing under it", Phase::opening,
       [](GridFixture& f) { return f.add(QRectF(0, 0, 1000, 800)); }, false},
      {"whole window with sublayers", Phase::opening,
       [](GridFixture& f) {
         auto l = f.add(QRectF(0, 0, 1000, 800));
         l->addSublayer(layerWithFrame(QRectF(10, 10, 50, 50)));
         return l;
       },
       true},
      {"only a right-click pass-through", Phase::opening,
       [&](GridFixture& f) { return withView(f, box, {std::make_shared<PassThroughRightClickNSView>()}); }, false},
      {"a pass-through and another view", Phase::opening,
       [&](GridFixture& f) {
         return withView(f, box, {std::make_shared<PassThroughRightClickNSView>(), std::make_shared<kit::View>()});
       },
       true},
      {"a view without subviews", Phase::opening, [&](GridFixture& f) { return withView(f, box, {}); }, true},
      {"page dots while opening", Phase::opening,
       [&](GridFixture& f) {
         return withView(f, box, {std::make_shared<PageDotsFadeView>(std::make_shared<kit::View>())});
       },
       true},
      {"page dots while closing", Phase::closing,
       [&](GridFixture& f) {
         // The dots sit one view deeper than in the opening case, so the search has to go below
         // the direct subviews.
         auto holder = std::make_shared<kit::View>();
         holder->addSubview(std::make_shared<PageDotsFadeView>(std::make_shared<kit::View>()));
         return withView(f, box, {holder});
       },
       false},
      {"below the grid start marker", Phase::opening,
       [](GridFixture& f) {
         auto l = f.add(QRectF(600, 500, 100, 100));
         // Layers added later lie higher, so adding the marker second puts the layer under test
         // below the start of the grid.
         f.add(QRectF(0, 0, 1, 1), QStringLiteral("marker"));
         return l;
       },
       false},
      {"above the grid start marker", Phase::opening,
       [](GridFixture& f) {
         f.add(QRectF(0, 0, 1, 1), QStringLiteral("marker"));
         return f.add(QRectF(600, 500, 100, 100));
       },
       true},
  };
  for (const Case& c : cases) {
    GridFixture f;
    f.run.phase = c.phase;
    const kit::LayerPtr layer = c.make(f);
    f.animate();
    // Transform and opacity come as a pair: a layer that only faded or only moved would come apart
    // from the rest of the grid.
    EXPECT_EQ(queued(f.run, layer.get(), folder_zoom_keys::transform) != nullptr, c.animated) << c.name;
    EXPECT_EQ(queued(f.run, layer.get(), folder_zoom_keys::opacity) != nullptr, c.animated) << c.name;
  }
}

TEST(FolderZoomGridLayersTest, AboveTheContainerNothingIsAnimated) {
  GridFixture f;
  f.content->addSublayer(f.container);
  const kit::LayerPtr above = f.add(QRectF(600, 500, 100, 100));
  // Called directly because animate() would move the container to the top and so put this layer
  // below it.
  folderZoomAnimateGridLayers(f.run, *f.content, *f.container, f.geometry, f.samples());
  EXPECT_TRUE(f.run.pendingAnimations.empty());
  // A container outside the content's tree leaves the grid alone.
  const kit::LayerPtr stray = layerWithFrame(QRectF(0, 0, 10, 10));
  folderZoomAnimateGridLayers(f.run, *f.content, *stray, f.geometry, f.samples());
  EXPECT_TRUE(f.run.pendingAnimations.empty());
  EXPECT_FALSE(f.run.gridLayers.contains(above.get()));
}

TEST(FolderZoomGridLayersTest, OpacityFadesOutAdditivelyAndComesBackToItsRestingValue) {
  GridFixture f;
  const kit::LayerPtr grid = f.add(QRectF(600, 500, 100, 100));
  grid->setOpacity(0.8);
  f.animate();
  const auto* opening = queued(f.run, grid.get(), folder_zoom_keys::opacity);
  ASSERT_TRUE(opening);
  EXPECT_TRUE(opening->additive);
  // Additive values are offsets to the layer's own opacity. Going from 0 to -1 starts at whatever
  // the layer has and hides it completely, without knowing that value.
  EXPECT_DOUBLE_EQ(number(opening->values.front()), 0);
  EXPECT_DOUBLE_EQ(number(opening->values.back()), -1);
  EXPECT_NEAR(*f.run.visibleOpacity.value(grid.get()), 0.8, 1e-6);

  // The close from p0 = 0.6 uses the opacity kept from the open, whatever the layer shows now.
  grid->setOpacity(0.3);
  // Emptied because queued() returns the first match, which would still be the opening's
  // animation.
  f.run.pendingAnimations.clear();
  f.run.phase = Phase::closing;
  f.run.duration = folderZoomCloseDuration(0.6);
  const std::vector<double> samples = folderZoomProgressSamples(Phase::closing, 0.6, 0, f.run.duration);
  folderZoomAnimateGridLayers(f.run, *f.content, *f.container, f.geometry, samples);
  const auto* closing = queued(f.run, grid.get(), folder_zoom_keys::opacity);
  ASSERT_TRUE(closing);
  // The close uses absolute values: it starts at 0.4 to the power 1.2, times 0.8, about 0.266, and
  // ends at the kept 0.8. The 0.3 set above must not appear in either.
  EXPECT_FALSE(closing->additive);
  EXPECT_NEAR(number(closing->values.front()), std::pow(0.4, 1.2) * 0.8, 1e-6);
  EXPECT_NEAR(number(closing->values.back()), 0.8, 1e-6);

  // Without a kept opacity a close brings the layer back to 1.
  GridFixture fresh;
  fresh.run.phase = Phase::closing;
  const kit::LayerPtr other = fresh.add(QRectF(600, 500, 100, 100));
  fresh.animate();
  EXPECT_DOUBLE_EQ(number(queued(fresh.run, other.get(), folder_zoom_keys::opacity)->values.back()), 1);
}

// The folder tile in the grid: a cell layer holding the plate, a title and a group of miniatures.
struct TileFixture : GridFixture {
  kit::LayerPtr cell = add(QRectF(100, 100, 120, 120), QStringLiteral("cell"));
  kit::LayerPtr plate = layerWithFrame(QRectF(12, 12, 96, 96), QStringLiteral("plate"));
  kit::LayerPtr title = layerWithFrame(QRectF(0, 110, 120, 10), QStringLiteral("title"));
  kit::LayerPtr group = layerWithFrame(QRectF(12, 12, 96, 96), QStringLiteral("group"));
  kit::LayerPtr miniA = layerWithFrame(QRectF(5, 5, 20, 20), QStringLiteral("miniA"));
  kit::LayerPtr miniB = layerWithFrame(QRectF(30, 5, 20, 20), QStringLiteral("miniB"));

  TileFixture() {
    cell->addSublayer(plate);
    cell->addSublayer(title);
    cell->addSublayer(group);
    group->addSublayer(miniA);
    group->addSublayer(miniB);
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    plate->setContents(image);
    title->setContents(image);
    run.tileMinis = {{QRectF(), miniA}, {QRectF(), miniB}};
    run.tilePlate = FolderZoomTileLayer{QRectF(112, 112, 96, 96), plate};
  }
  // The additive opacity value of `layer` at the first sample at or above `p`.
  double opacityAt(const kit::LayerPtr& layer, double p) {
    const auto* a = queued(run, layer.get(), folder_zoom_keys::opacity);
    EXPECT_TRUE(a) << layer->name().toStdString();
    if (!a) return NAN;
    const std::vector<double> s = samples();
    // Stops at the last sample, so a progress beyond the end reads the final value.
    size_t index = 0;
    while (index + 1 < s.size() && s[index] < p) ++index;
    return number(a->values[index]);
  }
};

TEST(FolderZoomGridLayersTest, FolderTileLayersFadeHoldOrHide) {
  struct Case {
    const char* name;
    bool glass;
    bool handedOverA;
    bool groupHasContents;
  };
  const Case cases[] = {
      {"drawn box", false, false, false},
      {"glass box", true, false, false},
      {"one miniature handed over", false, true, false},
      {"a holder with contents of its own", false, false, true},
  };
  for (const Case& c : cases) {
    TileFixture f;
    f.run.boxIsGlass = c.glass;
    if (c.handedOverA) f.run.handedOverMinis.insert(f.miniA.get());
    // With contents of its own the group is a drawing layer and no longer a plain holder.
    if (c.groupHasContents) f.group->setContents(f.plate->contents());
    f.animate();
    EXPECT_TRUE(queued(f.run, f.cell.get(), folder_zoom_keys::transform)) << c.name;
    // The cell holds miniatures and draws nothing itself: it keeps its opacity.
    EXPECT_DOUBLE_EQ(f.opacityAt(f.cell, 0.5), 0) << c.name;
    // The title has no counterpart in the zooming box, so it is hidden from the first sample
    // instead of fading.
    EXPECT_DOUBLE_EQ(f.opacityAt(f.title, 0), -1) << c.name;
    if (c.groupHasContents) {
      // Hiding the group hides its sublayers too, so the miniatures need no opacity animation and
      // the remaining checks do not apply.
      EXPECT_DOUBLE_EQ(f.opacityAt(f.group, 0), -1) << c.name;
      EXPECT_FALSE(queued(f.run, f.miniB.get(), folder_zoom_keys::opacity)) << c.name;
      continue;
    }
    EXPECT_DOUBLE_EQ(f.opacityAt(f.group, 0.5), 0) << c.name;
    EXPECT_DOUBLE_EQ(f.opacityAt(f.miniB, 0), 0) << c.name;
    EXPECT_GT(f.opacityAt(f.miniB, 0.2), -1) << c.name;
    // Just past 0.25, where the miniature fade reaches 0.
    EXPECT_DOUBLE_EQ(f.opacityAt(f.miniB, 0.26), -1) << c.name;
    // A miniature that was handed over is drawn elsewhere from the start, so leaving it visible
    // here would show it twice.
    EXPECT_DOUBLE_EQ(f.opacityAt(f.miniA, c.handedOverA ? 0 : 0.26), -1) << c.name;
    if (c.glass) {
      // Behind glass the plate stays at first and fades out by 0.15. With a drawn box it is hidden
      // at once, as the else branch checks.
      EXPECT_DOUBLE_EQ(f.opacityAt(f.plate, 0), 0) << c.name;
      EXPECT_GT(f.opacityAt(f.plate, 0.1), -1) << c.name;
      EXPECT_DOUBLE_EQ(f.opacityAt(f.plate, 0.16), -1) << c.name;
    } else {
      EXPECT_DOUBLE_EQ(f.opacityAt(f.plate, 0), -1) << c.name;
    }
    EXPECT_TRUE(f.run.gridLayers.contains(f.miniB.get())) << c.name;
  }
}

TEST(FolderZoomGridLayersTest, NotFromTheTileEveryLayerZoomsAndFades) {
  TileFixture f;
  f.geometry.startsFromTile = false;
  f.animate();
  const auto* cellOpacity = queued(f.run, f.cell.get(), folder_zoom_keys::opacity);
  ASSERT_TRUE(cellOpacity);
  // Sample 13 of 0 to 26 is the middle of the run. The additive value is the fade minus 1, so a
  // fade of 1 changes nothing.
  EXPECT_NEAR(number(cellOpacity->values[13]), folderZoomGridFadeCurve(f.samples()[13]) - 1, 1e-12);
  // The cell's own fade already covers everything inside it; a second one on the miniature would
  // darken it twice.
  EXPECT_FALSE(queued(f.run, f.miniA.get(), folder_zoom_keys::opacity));
}

TEST(FolderZoomBuildersTest, CommonFormAndQueue) {
  kit::TestBackend backend;
  FolderZoomAnimationRun run;
  run.duration = 0.21;
  const std::vector<double> samples{0, 0.5, 1};
  const kit::LayerPtr a = kit::Layer::create(), b = kit::Layer::create();
  folderZoomAddFadeOutOpacity(run, a, samples, nullptr);
  const auto* fade = queued(run, a.get(), folder_zoom_keys::opacity);
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->keyPath(), QStringLiteral("opacity"));
  EXPECT_TRUE(fade->additive && fade->fillMode == kit::FillMode::Both && !fade->removedOnCompletion);
  EXPECT_DOUBLE_EQ(fade->duration, 0.21);
  // Without key times the values are spread evenly over the duration, which fits samples taken at
  // even steps of time.
  EXPECT_TRUE(fade->keyTimes.empty());
  EXPECT_DOUBLE_EQ(number(fade->values[0]), 0);
  // Half progress gives 0.5 to the power 1.2, about 0.435, and minus 1 that is -0.565.
  EXPECT_NEAR(number(fade->values[1]), -0.565, 1e-3);
  EXPECT_DOUBLE_EQ(number(fade->values[2]), -1);
  EXPECT_TRUE(run.folderLayers.contains(a.get()));

  // In the catch-up pass a layer that already has the key keeps its animation.
  b->addAnimation(folderZoomKeyframes(run, QStringLiteral("transform"), {QTransform(), QTransform()}),
                  folder_zoom_keys::transform);
  // The check is made for each key: b already has a transform and is skipped, while a has only an
  // opacity queued and still gets its transform.
  run.onlyMissing = true;
  folderZoomAddTransformKeyframes(run, {QTransform(), QTransform()}, b, run.gridLayers);
  folderZoomAddTransformKeyframes(run, {QTransform(), QTransform()}, a, run.gridLayers);
  EXPECT_FALSE(queued(run, b.get(), folder_zoom_keys::transform));
  EXPECT_TRUE(queued(run, a.get(), folder_zoom_keys::transform));

  // Everything queued starts at one begin time; removing takes exactly the zoom's keys.
  backend.virtualClock().advance(1);
  // The begin time is passed in and not read from the clock, so all layers of a run start together
  // however long the queueing took.
  run.startPendingAnimations(5.5);
  EXPECT_TRUE(run.pendingAnimations.empty());
  EXPECT_DOUBLE_EQ(a->animation(folder_zoom_keys::opacity)->beginTime, 5.5);
  EXPECT_DOUBLE_EQ(a->animation(folder_zoom_keys::transform)->beginTime, 5.5);
  kit::BasicAnimation other(QStringLiteral("opacity"));
  other.duration = 100;
  a->addAnimation(other, QStringLiteral("other"));
  // The transform on a was recorded under the grid layers, yet removal through the folder layers
  // clears it too, because both zoom keys are taken off each layer in the set. The set is emptied
  // as well, and an animation under a foreign key survives.
  FolderZoomAnimationRun::removeZoomAnimations(run.folderLayers);
  EXPECT_EQ(a->animationKeys(), QStringList{QStringLiteral("other")});
  EXPECT_EQ(run.folderLayers.size(), 0u);
}

// The folder's host with its box: the host layer, the box view with its fill, the content above.
struct BoxFixture {
  kit::TestBackend backend;
  kit::LayerPtr host = layerWithFrame(QRectF(0, 0, 1000, 800), QStringLiteral("host"));
  std::shared_ptr<BoxFillView> box = std::make_shared<BoxFillView>();
  FolderZoomAnimationRun run;
  FolderZoomGeometry geometry = exampleGeometry();

  BoxFixture() {
    box->setFrame(geometry.boxFrame);
    host->addSublayer(box->layer());
    // The fill's frame is in the box's own coordinates, so it starts at the origin while the box
    // itself sits at (400, 200) in the host.
    box->fillLayer()->setFrame(QRectF(QPointF(), geometry.boxFrame.size()));
    run.hostLayer = host;
    run.phase = Phase::opening;
    run.duration = kFolderZoomOpenDuration;
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The frame is the plate's place on screen, centred on the tile at (160, 160). The layer
    // itself needs contents, since those are what the copy shows.
    run.tilePlate = FolderZoomTileLayer{QRectF(112, 112, 96, 96), layerWithFrame(QRectF(0, 0, 96, 96))};
    run.tilePlate->layer->setContents(image);
  }
  std::vector<double> samples() const { return folderZoomProgressSamples(Phase::opening, 0, 1, run.duration); }
};

TEST(FolderZoomBoxTest, BackgroundFromTheTileHandsOverThePlate) {
  struct Case {
    const char* name;
    bool fromTile;
    bool shadow;
    bool copiesPlate;
  };
  const Case cases[] = {
      {"from the tile", true, true, true},
      {"tile without shadow", true, false, false},
      {"not from the tile", false, true, false},
  };
  for (const Case& c : cases) {
    BoxFixture f;
    f.geometry.startsFromTile = c.fromTile;
    f.run.folderIconHasShadow = c.shadow;
    folderZoomAnimateBoxBackground(f.run, *f.box, f.geometry, f.samples());
    const kit::Layer* fill = f.box->fillLayer().get();
    const auto* bounds = queued(f.run, fill, folder_zoom_keys::bounds);
    const auto* corner = queued(f.run, fill, folder_zoom_keys::corner);
    ASSERT_TRUE(bounds && corner) << c.name;
    // At the start the fill, scaled by the start scale, covers the start rectangle.
    const FolderZoomBoxShape start = folderZoomBoxFrameAndCorner(f.geometry, 0);
    const double s0 = folderZoomEffectiveCollapsedScale(f.geometry);
    // The box's start scale also applies to the fill, so its bounds are enlarged to make up for
    // it. From the tile the width starts at 95.625 / 0.25340625, about 377.4 points, and not at
    // 500.
    EXPECT_NEAR(std::get<QRectF>(bounds->values.front()).width() * s0, start.frame.width(), 1e-9) << c.name;
    // The corner is enlarged in the same way: 21.515625 / 0.25340625 is about 84.9 before scaling.
    EXPECT_NEAR(number(corner->values.front()) * s0, start.cornerRadius, 1e-9) << c.name;
    EXPECT_EQ(std::get<QRectF>(bounds->values.back()), QRectF(QPointF(), f.geometry.boxFrame.size())) << c.name;
    EXPECT_EQ(queued(f.run, fill, folder_zoom_keys::color) != nullptr, c.fromTile) << c.name;
    // A plate is copied only when the zoom starts from the tile and the icon has a shadow. The
    // fill gets an opacity animation in exactly the same case, as it takes over from the copy.
    EXPECT_EQ(f.run.handOverLayers.size(), c.copiesPlate ? 1u : 0u) << c.name;
    EXPECT_EQ(queued(f.run, fill, folder_zoom_keys::opacity) != nullptr, c.copiesPlate) << c.name;
    EXPECT_TRUE(f.run.folderLayers.contains(fill)) << c.name;
    if (!c.copiesPlate) continue;
    const kit::LayerPtr copy = f.run.handOverLayers.front();
    EXPECT_EQ(copy->superlayer(), f.box->layer().get()) << c.name;
    // The copy's own opacity is 0 and its animation is absolute, from 1 to 0. Once the animation
    // is removed, the copy cannot flash up again.
    EXPECT_DOUBLE_EQ(copy->opacity(), 0) << c.name;
    // The copy's movement is stored under the transform key although its values are points, so
    // they are read as QPointF below.
    const auto* position = queued(f.run, copy.get(), folder_zoom_keys::transform);
    const auto* copyBounds = queued(f.run, copy.get(), folder_zoom_keys::bounds);
    const auto* copyOpacity = queued(f.run, copy.get(), folder_zoom_keys::opacity);
    ASSERT_TRUE(position && copyBounds && copyOpacity) << c.name;
    EXPECT_FALSE(copyOpacity->additive);
    EXPECT_DOUBLE_EQ(number(copyOpacity->values.front()), 1);
    EXPECT_DOUBLE_EQ(number(copyOpacity->values.back()), 0);
    // At p = 0 the copy, once the box's start transform applies, sits on the tile's plate.
    const QPointF shownCentre = std::get<QPointF>(position->values.front()) + f.geometry.boxFrame.topLeft();
    const FolderZoomBoxPlacement place = folderZoomBoxCenterAndScale(f.geometry, 0);
    // Repeats what the box's transform does: the offset from the box's centre is scaled and then
    // added to the placed centre. The copy therefore ends up on the plate and is 96 points wide,
    // not the 95.625 of the fill.
    const QPointF onScreen = place.center + (shownCentre - f.geometry.boxFrame.center()) * place.scale;
    EXPECT_NEAR(onScreen.x(), 160, 1e-9) << c.name;
    EXPECT_NEAR(std::get<QRectF>(copyBounds->values.front()).width() * place.scale, 96, 1e-9) << c.name;
  }
}

TEST(FolderZoomBoxTest, ContentZoomsWithTheBoxAndTheCatchUpPassDoesNotCopyThePlateAgain) {
  BoxFixture f;
  const kit::LayerPtr content = layerWithFrame(QRectF(400, 200, 500, 400));  // over the box
  f.host->addSublayer(content);
  folderZoomAddBoxZoomTransform(f.run, content, f.geometry, f.samples());
  const auto* zoom = queued(f.run, content.get(), folder_zoom_keys::transform);
  ASSERT_TRUE(zoom);
  f.run.startPendingAnimations(f.backend.clock().mediaTime());
  // The clock has not moved since the start, so this is the first keyframe: the 500 points are
  // shown about 126.7 wide on the tile's centre.
  kit::LayerValues shown = content->presentation();
  QRectF onScreen = shown.toSuperlayer().mapRect(shown.bounds);
  const double s0 = 0.25340625;
  EXPECT_NEAR(onScreen.width(), 500 * s0, 1e-9);
  EXPECT_NEAR(onScreen.center().x(), 160, 1e-9);
  EXPECT_NEAR(onScreen.center().y(), 160, 1e-9);
  // One second is well past the end. The last transform has to be the identity, or the content
  // would stay displaced while the animation is held.
  f.backend.virtualClock().advance(1);
  shown = content->presentation();
  EXPECT_EQ(shown.toSuperlayer().mapRect(shown.bounds), QRectF(400, 200, 500, 400));

  // A layer without superlayer gets nothing; the catch-up pass never copies the plate.
  const kit::LayerPtr loose = kit::Layer::create();
  folderZoomAddBoxZoomTransform(f.run, loose, f.geometry, f.samples());
  EXPECT_FALSE(queued(f.run, loose.get(), folder_zoom_keys::transform));
  // The background has not been animated in this fixture before, so a copy in the list could only
  // come from the catch-up pass.
  f.run.onlyMissing = true;
  folderZoomAnimateBoxBackground(f.run, *f.box, f.geometry, f.samples());
  EXPECT_TRUE(f.run.handOverLayers.empty());
}

TEST(FolderZoomBoxTest, BoxBackgroundRecognition) {
  kit::TestBackend backend;
  // The views are held in variables because the table below keeps only raw pointers to their
  // layers.
  auto fill = std::make_shared<BoxFillView>();
  auto glass = std::make_shared<RealLiquidGlassEffectView>();
  auto holdsFill = std::make_shared<kit::View>();
  holdsFill->addSubview(std::make_shared<BoxFillView>());
  auto holdsGlass = std::make_shared<kit::View>();
  holdsGlass->addSubview(std::make_shared<RealLiquidGlassEffectView>());
  auto plain = std::make_shared<kit::View>();
  const kit::LayerPtr bare = kit::Layer::create();
  struct Case {
    const char* name;
    const kit::Layer* layer;
    bool background;
    bool drawn;
  };
  const Case cases[] = {
      {"the fill view", fill->layer().get(), true, true},
      {"a glass view", glass->layer().get(), true, false},
      {"holds the fill", holdsFill->layer().get(), true, true},
      {"holds glass", holdsGlass->layer().get(), true, false},
      {"another view", plain->layer().get(), false, false},
      {"a layer of no view", bare.get(), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderZoomIsBoxBackgroundLayer(*c.layer), c.background) << c.name;
    // Only the drawn fill is handed back as a view. Glass is recognised as a background but gives
    // null, since it has no fill colour or layer to animate.
    EXPECT_EQ(folderZoomBoxBackgroundView(*c.layer) != nullptr, c.drawn) << c.name;
  }
  // A view holding the glass counts at depth 4, not deeper.
  auto nest = [](const kit::ViewPtr& inner, int levels) {
    kit::ViewPtr v = inner;
    for (int i = 0; i < levels; ++i) {
      auto outer = std::make_shared<kit::View>();
      outer->addSubview(v);
      v = outer;
    }
    return v;
  };
  // Counting the outermost view as depth 0, five wrappers put the one that holds the glass at
  // depth 4, and six put it at depth 5, where the search no longer reaches.
  EXPECT_TRUE(folderZoomContainsBoxBackground(*nest(std::make_shared<RealLiquidGlassEffectView>(), 5)->layer()));
  EXPECT_FALSE(folderZoomContainsBoxBackground(*nest(std::make_shared<RealLiquidGlassEffectView>(), 6)->layer()));

  // The glass fade brings the box in over the first 15 percent.
  FolderZoomAnimationRun run;
  run.duration = 0.21;
  // The glass gets the reverse of the plate's fade: at 0.075 the plate is at one half and the
  // offset here is -0.5. From 0.15 on the offset is 0, so the glass shows its own opacity.
  folderZoomAddGlassFade(run, glass->layer(), {0, 0.075, 0.15, 1});
  const auto* fade = queued(run, glass->layer().get(), folder_zoom_keys::opacity);
  ASSERT_TRUE(fade);
  EXPECT_TRUE(fade->additive);
  EXPECT_DOUBLE_EQ(number(fade->values[0]), -1);
  EXPECT_DOUBLE_EQ(number(fade->values[1]), -0.5);
  EXPECT_DOUBLE_EQ(number(fade->values[2]), 0);
}

}  // namespace
