// The classic fade of the grid's layers behind a folder: which layers it finds between the
// markers, the values and times of its animations, interrupted fades and the fall-back.

#include "folders/classic_grid_fade.h"

#include "grid/folder_start_markers.h"
#include "kit/animation.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"

#include <gtest/gtest.h>

namespace {

// The two markers sit at different depths: the grid marker is a child of the window's root layer,
// the overlay marker a child of the grid layer, after the pages and dots. The order of the
// addSublayer calls is what the tests rely on, since the search goes by place in the tree.
class ClassicGridFadeTest : public ::testing::Test {
 protected:
  ClassicGridFadeTest() {
    window = kit::Window::create(QRectF(0, 0, 800, 600), kit::WindowStyle::titled);
    root = window->contentView()->layer();
    // Large and visible, yet before the grid marker, so it must stay out of what the search finds.
    root->addSublayer(layer(QStringLiteral("backgrounds"), QRectF(0, 0, 800, 600), true));
    gridMarker = marker(FolderStartMarker::grid);
    root->addSublayer(gridMarker);
    // The grid view holds the pages and dots, then the overlay marker and the folder.
    grid = layer(QStringLiteral("grid"), QRectF(0, 0, 800, 600), false);
    root->addSublayer(grid);
    pages = layer(QStringLiteral("pages"), QRectF(0, 40, 800, 500), true);
    dots = layer(QStringLiteral("dots"), QRectF(380, 560, 40, 10), false);
    grid->addSublayer(pages);
    grid->addSublayer(dots);
    overlayMarker = marker(FolderStartMarker::overlay);
    grid->addSublayer(overlayMarker);
    folder = layer(QStringLiteral("folder"), QRectF(100, 100, 600, 400), true);
    grid->addSublayer(folder);
  }

  // The inner sublayer matters for big layers: a layer about as large as the window and without
  // sublayers counts as an empty wrapper and is left out of the fade.
  static kit::LayerPtr layer(const QString& name, const QRectF& frame, bool withSublayer) {
    kit::LayerPtr l = kit::Layer::create(name);
    l->setFrame(frame);
    if (withSublayer) {
      kit::LayerPtr inner = kit::Layer::create();
      inner->setFrame(QRectF(QPointF(), frame.size()));
      l->addSublayer(inner);
    }
    return l;
  }
  static kit::LayerPtr marker(FolderStartMarker kind) {
    kit::LayerPtr l = kit::Layer::create(folderStartMarkerTag(kind));
    l->setFrame(QRectF(399.5, 299.5, 1, 1));
    return l;
  }
  // Reads the opacity as animated at the current virtual time; the layer's own opacity() is the
  // model value, which a fade leaves alone.
  double shown(const kit::LayerPtr& l) { return l->presentation().opacity; }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }

  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  kit::LayerPtr root, gridMarker, grid, pages, dots, overlayMarker, folder;
  ClassicGridFade fade;
};

TEST_F(ClassicGridFadeTest, TheGridLayersLieBetweenTheMarkersWithoutTheFolderAbove) {
  const auto found = fade.findGridLayers(*window);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (std::vector<kit::LayerPtr>{pages, dots}));

  // Layers the fade leaves out, one at a time.
  struct Case {
    const char* what;
    std::function<void(kit::Layer&)> make;
  };
  fade.isInputOverlayWrapper = [](const kit::Layer& l) { return l.name() == QStringLiteral("inputs"); };
  for (const Case& c : std::vector<Case>{
           {"two points high", [](kit::Layer& l) { l.setFrame(QRectF(0, 0, 100, 2)); }},
           {"hidden", [](kit::Layer& l) { l.setHidden(true); }},
           {"outside the window", [](kit::Layer& l) { l.setFrame(QRectF(900, 0, 100, 100)); }},
           {"an empty window-sized wrapper", [](kit::Layer& l) { l.setFrame(QRectF(0, 0, 800, 560)); }},
           {"an input overlay wrapper", [](kit::Layer& l) { l.setName(QStringLiteral("inputs")); }}}) {
    kit::LayerPtr extra = layer(QStringLiteral("extra"), QRectF(10, 10, 100, 100), false);
    c.make(*extra);
    // Inserted just below the overlay marker, so its place alone would qualify it; what keeps the
    // count at 2 is the one property the case changed.
    grid->insertSublayerBelow(extra, overlayMarker.get());
    EXPECT_EQ(fade.findGridLayers(*window)->size(), 2u) << c.what;
    extra->removeFromSuperlayer();
  }
}

TEST_F(ClassicGridFadeTest, AMissingOrMisplacedMarkerFadesNothing) {
  int completions = 0;
  overlayMarker->removeFromSuperlayer();
  EXPECT_FALSE(fade.fade(window.get(), false, 0, 0.25, [&] { ++completions; })) << "no overlay marker";
  // Index 0 puts the overlay marker ahead of the grid marker, so nothing can lie between them in
  // order.
  root->insertSublayer(overlayMarker, 0);
  EXPECT_FALSE(fade.fade(window.get(), false, 0, 0.25, [&] { ++completions; })) << "overlay marker first";
  EXPECT_FALSE(fade.fade(nullptr, false, 0, 0.25, [&] { ++completions; }));
  EXPECT_EQ(fade.token(), 0);
  // Well past the 0.25 s duration, so a completion scheduled by a refused fade would have run by
  // now.
  advance(1);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(pages->hasAnimations());
}

TEST_F(ClassicGridFadeTest, FadesOutFromRestAndBackInAfterItsDelayToTheRestingOpacity) {
  // A resting opacity other than 1 shows that the fade starts from the layer's own value and later
  // returns to it: 0.8 at the start, 0.4 halfway, 0.8 again after the fade in.
  dots->setOpacity(0.8);
  int completions = 0;
  ASSERT_TRUE(fade.fade(window.get(), false, 0, 0.25, [&] { ++completions; }));
  EXPECT_TRUE(fade.isFading());
  EXPECT_DOUBLE_EQ(shown(dots), 0.8);
  advance(0.125);
  EXPECT_NEAR(shown(dots), 0.4, 1e-6);
  advance(0.125);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(fade.isFading());
  EXPECT_DOUBLE_EQ(shown(pages), 0) << "held at the end value";
  EXPECT_DOUBLE_EQ(pages->opacity(), 1) << "the model value is never changed";
  // The end value is still held when the completion runs; by 0.05 s later the animation is off the
  // layer.
  advance(0.05);
  EXPECT_FALSE(pages->animation(QString::fromLatin1(ClassicGridFade::kAnimationKey)));

  ASSERT_TRUE(fade.fade(window.get(), true, 0.06, 0.25, [&] { ++completions; }));
  advance(0.05);
  EXPECT_DOUBLE_EQ(shown(dots), 0) << "filled backwards during the delay";
  // Together with the 0.05 s above this makes 0.31 s, exactly the 0.06 s delay plus the 0.25 s
  // fade.
  advance(0.26);
  EXPECT_NEAR(shown(dots), 0.8, 1e-6);
  EXPECT_EQ(completions, 2);
}

TEST_F(ClassicGridFadeTest, AFadeInterruptingAnotherStartsWhereTheLayersAreAndOnlyTheNewestCompletes) {
  QStringList done;
  ASSERT_TRUE(fade.fade(window.get(), false, 0, 0.25, [&] { done << QStringLiteral("out"); }));
  advance(0.125);
  const double halfway = shown(pages);
  ASSERT_GT(halfway, 0.1);
  ASSERT_TRUE(fade.fade(window.get(), true, 0, 0.25, [&] { done << QStringLiteral("in"); }));
  EXPECT_NEAR(shown(pages), halfway, 1e-6);
  // Long enough for both fades: the first would have ended 0.125 s after the interruption, the
  // second ends after 0.25 s. The list holds one entry because the replaced fade's completion is
  // dropped, not run late.
  advance(0.3);
  EXPECT_EQ(done, QStringList{QStringLiteral("in")});
  EXPECT_NEAR(shown(pages), 1, 1e-6);

  // A layer that was never faded out fades in to 1.
  ClassicGridFade fresh;
  dots->setOpacity(0.5);
  ASSERT_TRUE(fresh.fade(window.get(), true, 0, 0.25, {}));
  advance(0.25);
  // The target is 1 although the model opacity is 0.5: without a fade out of its own to go back
  // from, this object does not take the model value as the resting one.
  EXPECT_DOUBLE_EQ(shown(dots), 1);
}

}  // namespace
