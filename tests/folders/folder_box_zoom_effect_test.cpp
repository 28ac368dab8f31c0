/*
 * Checks the zoom that grows a folder box out of its tile and shrinks it back, from plain geometry
 * up to a running layer. The first tests create no backend: they compare placements, transforms
 * and sampled keyframes with numbers worked out from one fixed tile and box. The fixture tests
 * then drive one zoom object through successive apply calls on the same box, so each call starts
 * from the state the previous one left. Time passes on the test backend's virtual clock, and what
 * is on screen is read from the layer's presentation.
 */
#include "folders/folder_box_zoom_effect.h"

#include "kit/test_backend.h"
#include "kit/view.h"

#include <gtest/gtest.h>

namespace {

// Scale and translation are compared with the expected transform, but the shear terms must be zero
// whatever the expected one holds.
void expectTransform(const QTransform& actual, const QTransform& expected, const char* what) {
  EXPECT_NEAR(actual.m11(), expected.m11(), 1e-9) << what;
  EXPECT_NEAR(actual.m22(), expected.m22(), 1e-9) << what;
  EXPECT_NEAR(actual.dx(), expected.dx(), 1e-9) << what;
  EXPECT_NEAR(actual.dy(), expected.dy(), 1e-9) << what;
  EXPECT_NEAR(actual.m12(), 0, 1e-12) << what;
  EXPECT_NEAR(actual.m21(), 0, 1e-12) << what;
}

// The tile's centre lies (-400, -200) from the box's, and the tile measures 80/600 of the box's
// width and 80/400 of its height. The expected numbers below follow from these two rectangles, so
// changing either changes them.
FolderBoxZoomEffect tileEffect(double progress) {
  FolderBoxZoomEffect e;
  e.progress = progress;
  e.restingTile = QRectF(60, 60, 80, 80);     // centre (100, 100)
  e.boxFrame = QRectF(200, 100, 600, 400);    // centre (500, 300)
  return e;
}

TEST(FolderBoxZoomEffectTest, PlacementBetweenTileAndBox) {
  struct Case {
    const char* name;
    FolderBoxZoomEffect effect;
    QSizeF scale;
    QPointF offset;
  };
  FolderBoxZoomEffect shrinking = tileEffect(0.5);
  shrinking.gridZoomAmount = 0.045;  // anchored at the tile's centre: the tile does not move
  FolderBoxZoomEffect noTile = tileEffect(0.5);
  // Without a tile there is no place to grow from: the box stays centred and just scales, 0.9 at
  // half progress.
  noTile.restingTile.reset();
  FolderBoxZoomEffect flatBox = tileEffect(0.5);
  // A height of 1 counts as no box frame, so the same centred 0.9 applies even though a tile is
  // set.
  flatBox.boxFrame = QRectF(0, 0, 600, 1);
  // The grid's zoom at half progress, 1 - 0.045 * 0.5. The tile is then 80 * 0.9775 = 78.2 wide,
  // and halfway from there to 600 is 339.1, a scale of about 0.565.
  const double z = 0.9775;
  const std::vector<Case> cases{
      {"on the tile", tileEffect(0), QSizeF(80.0 / 600, 80.0 / 400), QPointF(-400, -200)},
      {"at the box", tileEffect(1), QSizeF(1, 1), QPointF()},
      {"beyond 1 draws like 1", tileEffect(1.3), QSizeF(1, 1), QPointF()},
      {"below 0 draws like 0", tileEffect(-0.2), QSizeF(80.0 / 600, 80.0 / 400), QPointF(-400, -200)},
      {"halfway with the grid shrinking",
       shrinking,
       QSizeF((80 * z + (600 - 80 * z) * 0.5) / 600, (80 * z + (400 - 80 * z) * 0.5) / 400),
       QPointF(-200, -100)},
      {"no tile", noTile, QSizeF(0.9, 0.9), QPointF()},
      {"no box frame", flatBox, QSizeF(0.9, 0.9), QPointF()},
  };
  for (const Case& c : cases) {
    // The progress goes in unlimited, so the cases 1.3 and -0.2 show that placement itself holds
    // it between 0 and 1.
    const auto p = c.effect.placement(c.effect.progress);
    EXPECT_NEAR(p.scale.width(), c.scale.width(), 1e-12) << c.name;
    EXPECT_NEAR(p.scale.height(), c.scale.height(), 1e-12) << c.name;
    EXPECT_NEAR(p.offset.x(), c.offset.x(), 1e-9) << c.name;
    EXPECT_NEAR(p.offset.y(), c.offset.y(), 1e-9) << c.name;
  }
}

TEST(FolderBoxZoomEffectTest, TransformsMoveTheCentreAndScaleAboutIt) {
  const FolderBoxZoomEffect e = tileEffect(0);
  const QSizeF size(600, 400);
  const QTransform drawing = e.effectValue(size);
  // The view's centre lands on the tile's centre (offset -400, -200 from the box's centre).
  EXPECT_EQ(drawing.map(QPointF(300, 200)), QPointF(-100, 0));
  // The corner lies 300 right of the centre. Scaled by 80/600 that is 40, counted from the moved
  // centre at -100.
  EXPECT_NEAR(drawing.map(QPointF(600, 400)).x(), -100 + 40, 1e-9);
  // The layer form applies about the centre: the same drawing.
  const QTransform aboutCentre = e.layerTransform(size);
  // The layer form expects points relative to the centre, so half the size is subtracted before
  // mapping and added back afterwards.
  const QPointF corner(600, 400);
  EXPECT_NEAR(aboutCentre.map(corner - QPointF(300, 200)).x() + 300, drawing.map(corner).x(), 1e-9);
  EXPECT_NEAR(aboutCentre.map(corner - QPointF(300, 200)).y() + 200, drawing.map(corner).y(), 1e-9);
  // A view without size draws untransformed.
  EXPECT_TRUE(e.effectValue(QSizeF(1, 300)).isIdentity());
  EXPECT_TRUE(e.layerTransform(QSizeF(0, 0)).isIdentity());
  EXPECT_TRUE(tileEffect(1).effectValue(size).isIdentity());
}

TEST(FolderBoxZoomEffectTest, SampledAt120ASecondOnTheCurve) {
  struct Case {
    double duration;
    size_t samples;
  };
  // The duration times 120 is rounded up to whole steps, and there is one sample more than there
  // are steps: 0.21 s gives 25.2, so 26 steps and 27 samples. A zero duration still gets two, the
  // start and the end.
  for (const Case& c : {Case{0.21, 27}, Case{0.15, 19}, Case{0.0, 2}, Case{0.25, 31}}) {
    const auto a = sampledFolderBoxZoom(tileEffect(0), 0, 1, FolderBoxAnimation::easeOut(c.duration), {600, 400});
    ASSERT_EQ(a.values.size(), c.samples) << c.duration;
    ASSERT_EQ(a.keyTimes.size(), c.samples);
    EXPECT_EQ(a.keyPath(), QStringLiteral("transform"));
    EXPECT_EQ(a.keyTimes.back(), 1.0);
    expectTransform(std::get<QTransform>(a.values.front()), tileEffect(0).layerTransform({600, 400}), "first");
    expectTransform(std::get<QTransform>(a.values.back()), QTransform(), "last");
  }
  // A sample lies where the curve puts the progress at its time.
  const FolderBoxAnimation easeOut = FolderBoxAnimation::easeOut(0.21);
  const auto a = sampledFolderBoxZoom(tileEffect(0), 0, 1, easeOut, {600, 400});
  // 27 samples span 26 steps. The curve turns this fraction of the time into progress, so the
  // easing is already in the sampled values.
  const double t = 10.0 / 26;
  expectTransform(std::get<QTransform>(a.values[10]),
                  tileEffect(0).layerTransformAt(easeOut.curve.value(t), {600, 400}), "sample 10");
}

class FolderBoxZoomTest : public ::testing::Test {
 protected:
  FolderBoxZoomTest() { box->setFrame(QRectF(200, 100, 600, 400)); }

  // A closing box is still visible but no longer presented, so its target progress is 0. Its fade
  // ends at 0.04 + 0.12 = 0.16 s, before the 0.18 s zoom does.
  FolderBoxZoomModifier modifier(bool visible, bool closing) {
    FolderBoxZoomModifier m;
    const bool presented = visible && !closing;
    m.effect = tileEffect(presented ? 1 : 0);
    m.isVisible = visible;
    m.isClosing = closing;
    m.showsFullSize = presented;
    m.appearanceAnimation = FolderBoxAnimation::easeOut(0.21);
    m.openOpacityAnimation = FolderBoxAnimation::easeOut(0.1);
    m.closingAnimation = FolderBoxAnimation::easeInOut(0.18);
    m.closeOpacityAnimation = FolderBoxAnimation::easeIn(0.12, 0.04);
    return m;
  }
  // The presentation includes running animations, unlike the layer's own transform and opacity.
  QTransform shownTransform() { return box->layer()->presentation().transform; }
  double shownOpacity() { return box->layer()->presentation().opacity; }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  // Declared before the box and the zoom, so it is constructed first and destroyed last.
  kit::TestBackend backend;
  std::shared_ptr<kit::View> box = std::make_shared<kit::View>();
  FolderBoxZoom zoom;
};

TEST_F(FolderBoxZoomTest, OpensFromTheTileAndClosesIntoIt) {
  zoom.apply(*box, modifier(false, false));
  expectTransform(shownTransform(), tileEffect(0).layerTransform({600, 400}), "hidden on the tile");
  EXPECT_EQ(shownOpacity(), 0);

  zoom.apply(*box, modifier(true, false));
  const double start = backend.clock().mediaTime();
  advance(0.105);
  const double half = FolderBoxAnimation::easeOut(0.21).curve.value(0.5);
  // The progress is read from the curve itself, while the layer plays sampled keyframes, hence the
  // wider tolerance for the transform.
  EXPECT_NEAR(zoom.shownProgress(), half, 1e-9);
  EXPECT_NEAR(shownTransform().m11(), tileEffect(0).layerTransformAt(half, {600, 400}).m11(), 0.01);
  EXPECT_EQ(shownOpacity(), 1);  // the 0.1 s fade is over
  advance(0.21);
  expectTransform(shownTransform(), QTransform(), "open");
  EXPECT_GE(backend.clock().mediaTime() - start, 0.21);

  // Closing: the fade waits its 0.04 s delay, the zoom starts at once.
  zoom.apply(*box, modifier(true, true));
  advance(0.03);
  EXPECT_EQ(shownOpacity(), 1);
  EXPECT_LT(shownTransform().m11(), 1);
  // 0.23 s into the closing, both the zoom and the delayed fade are over.
  advance(0.2);
  expectTransform(shownTransform(), tileEffect(0).layerTransform({600, 400}), "closed");
  EXPECT_EQ(shownOpacity(), 0);
}

TEST_F(FolderBoxZoomTest, AClosingMidOpenContinuesFromWhereTheBoxIs) {
  zoom.apply(*box, modifier(false, false));
  zoom.apply(*box, modifier(true, false));
  advance(0.1);
  const double shown = zoom.shownProgress();
  zoom.apply(*box, modifier(true, true));
  // No time passes between the two reads, so the progress must not jump although the target is now
  // 0.
  EXPECT_NEAR(zoom.shownProgress(), shown, 1e-9);
  const auto* running = dynamic_cast<const kit::KeyframeAnimation*>(box->layer()->animation(FolderBoxZoom::transformKey));
  ASSERT_TRUE(running);
  expectTransform(std::get<QTransform>(running->values.front()), tileEffect(0).layerTransformAt(shown, {600, 400}),
                  "starts where shown");
}

TEST_F(FolderBoxZoomTest, ABoxThatMovesMidZoomKeepsTheZoomsTimeline) {
  zoom.apply(*box, modifier(false, false));
  zoom.apply(*box, modifier(true, false));
  advance(0.1);
  FolderBoxZoomModifier moved = modifier(true, false);
  // The box's centre moves 100 to the left, so the tile's horizontal offset from it goes from -400
  // to -300 while the size stays.
  moved.effect.boxFrame = QRectF(100, 100, 600, 400);
  zoom.apply(*box, moved);
  FolderBoxZoomEffect shown = moved.effect;
  const double progress = FolderBoxAnimation::easeOut(0.21).curve.value(0.1 / 0.21);
  EXPECT_NEAR(zoom.shownProgress(), progress, 1e-9);
  EXPECT_NEAR(shownTransform().dx(), shown.layerTransformAt(progress, {600, 400}).dx(), 2);
  // This is 0.3 s after the opening began. A zoom restarted by the move would still be running,
  // until 0.31 s.
  advance(0.2);
  expectTransform(shownTransform(), QTransform(), "open");
}

TEST_F(FolderBoxZoomTest, WithoutAnAppearanceAnimationTheBoxShowsAtOnce) {
  zoom.apply(*box, modifier(false, false));
  FolderBoxZoomModifier m = modifier(true, false);
  m.appearanceAnimation.reset();
  m.openOpacityAnimation.reset();
  zoom.apply(*box, m);
  expectTransform(shownTransform(), QTransform(), "open at once");
  EXPECT_EQ(shownOpacity(), 1);
  EXPECT_TRUE(box->layer()->animationKeys().isEmpty());
}

TEST_F(FolderBoxZoomTest, DisabledLeavesTheBoxAlone) {
  // The zoom's own targets are 0 and 1, so a write by it would show against 0.5.
  box->layer()->setOpacity(0.5);
  FolderBoxZoomModifier m = modifier(true, false);
  m.isEnabled = false;
  m.allowsHitTesting = false;
  zoom.apply(*box, m);
  m.isClosing = true;
  zoom.apply(*box, m);
  EXPECT_EQ(box->layer()->opacity(), 0.5);
  EXPECT_TRUE(box->layer()->transform().isIdentity());
  EXPECT_TRUE(box->layer()->animationKeys().isEmpty());
  // A disabled modifier's refusal of hits is ignored too; the same value takes effect below once
  // the modifier is enabled.
  EXPECT_TRUE(zoom.allowsHitTesting());

  FolderBoxZoomModifier waiting = modifier(true, false);
  waiting.allowsHitTesting = false;
  zoom.apply(*box, waiting);
  EXPECT_FALSE(zoom.allowsHitTesting());
}

}  // namespace
