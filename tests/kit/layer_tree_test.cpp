// The layer tree: ownership, order, geometry, coordinate conversion, hit testing and change
// tracking.

#include "kit/compositor.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/transaction.h"

#include <gtest/gtest.h>

namespace {

using kit::Layer;
using kit::LayerPtr;

QStringList names(const std::vector<LayerPtr>& layers) {
  QStringList out;
  for (const LayerPtr& l : layers) out << l->name();
  return out;
}

class LayerTreeTest : public ::testing::Test {
 protected:
  kit::TestBackend backend;
};

TEST_F(LayerTreeTest, SublayersKeepTheirOrderAndMoveBetweenParents) {
  LayerPtr root = Layer::create("root"), other = Layer::create("other");
  LayerPtr a = Layer::create("a"), b = Layer::create("b"), c = Layer::create("c");
  root->addSublayer(a);
  root->addSublayer(c);
  root->insertSublayerBelow(b, c.get());
  EXPECT_EQ(names(root->sublayers()), (QStringList{"a", "b", "c"}));
  // The layer is already a sublayer of root, so it is moved and not listed twice.
  root->insertSublayerAbove(a, c.get());
  EXPECT_EQ(names(root->sublayers()), (QStringList{"b", "c", "a"}));
  root->insertSublayer(a, 0);
  EXPECT_EQ(names(root->sublayers()), (QStringList{"a", "b", "c"}));

  // Adding a layer to a new parent takes it out of the old one, so it is in one tree at a time.
  other->addSublayer(b);
  EXPECT_EQ(names(root->sublayers()), (QStringList{"a", "c"}));
  EXPECT_EQ(b->superlayer(), other.get());

  a->addSublayer(root);  // a cycle: refused
  EXPECT_EQ(root->superlayer(), nullptr);

  std::weak_ptr<Layer> weakC = c;
  c.reset();
  EXPECT_FALSE(weakC.expired());  // the superlayer holds it
  // lock() gives a temporary owner that lasts to the end of this statement. It keeps the layer
  // alive while it is being removed; after that nobody owns it.
  weakC.lock()->removeFromSuperlayer();
  EXPECT_TRUE(weakC.expired());

  // Nothing else owns root, so this destroys it. The sublayer survives through the test's own
  // pointer, and its link to the parent must become null and not dangle.
  root.reset();
  EXPECT_EQ(a->superlayer(), nullptr);
}

TEST_F(LayerTreeTest, FrameFollowsPositionAnchorAndTransform) {
  LayerPtr layer = Layer::create();
  layer->setFrame(QRectF(10, 20, 100, 50));
  EXPECT_EQ(layer->bounds(), QRectF(0, 0, 100, 50));
  // The anchor starts at the middle, so the position is the frame's centre: 10 + 100 / 2 = 60 and
  // 20 + 50 / 2 = 45.
  EXPECT_EQ(layer->position(), QPointF(60, 45));

  // Changing the anchor keeps the position and moves the frame: the point (60, 45) is now the top
  // left corner, not the centre.
  layer->setAnchorPoint(QPointF(0, 0));
  EXPECT_EQ(layer->frame(), QRectF(60, 45, 100, 50));
  layer->setFrame(QRectF(10, 20, 100, 50));
  EXPECT_EQ(layer->position(), QPointF(10, 20));

  layer->setAnchorPoint(QPointF(0.5, 0.5));
  layer->setPosition(QPointF(60, 45));
  layer->setTransform(QTransform::fromScale(2, 2));  // about the centre
  // Scaled about (60, 45), the size doubles to 200 by 100, so the frame starts at 60 - 100 = -40
  // and 45 - 50 = -5.
  EXPECT_EQ(layer->frame(), QRectF(-40, -5, 200, 100));
}

TEST_F(LayerTreeTest, PointsConvertThroughTransformsAndSublayerTransforms) {
  LayerPtr root = Layer::create(), carrier = Layer::create(), page = Layer::create(), icon = Layer::create();
  root->setFrame(QRectF(0, 0, 800, 600));
  carrier->setFrame(QRectF(0, 0, 800, 600));
  carrier->setSublayerTransform(QTransform::fromTranslate(-800, 0));  // slid one page left
  page->setFrame(QRectF(800, 0, 800, 600));
  icon->setFrame(QRectF(100, 100, 64, 64));
  icon->setTransform(QTransform::fromScale(0.5, 0.5));
  root->addSublayer(carrier);
  carrier->addSublayer(page);
  page->addSublayer(icon);

  // The icon is centred on (132, 132) in the page and drawn at half size, 32 wide, so it covers
  // 116 to 148. The page's offset of 800 and the carrier's -800 cancel out, which leaves the same
  // numbers in the root.
  EXPECT_EQ(icon->convertPointTo(QPointF(0, 0), root.get()), QPointF(116, 116));
  EXPECT_EQ(icon->convertPointTo(QPointF(64, 64), nullptr), QPointF(148, 148));
  EXPECT_EQ(root->convertPointTo(QPointF(116, 116), icon.get()), QPointF(0, 0));
  EXPECT_EQ(icon->convertPointFrom(QPointF(132, 132), root.get()), QPointF(32, 32));
  // The carrier's sublayer transform takes the page's offset back out.
  EXPECT_EQ(page->convertRectTo(QRectF(100, 100, 64, 64), carrier.get()), QRectF(100, 100, 64, 64));
  // The sublayer transform changes where the page is shown, not its frame, which still says 800.
  EXPECT_EQ(page->frame(), QRectF(800, 0, 800, 600));
}

TEST_F(LayerTreeTest, HitTestFindsTheDeepestFrontmostLayerThroughTransforms) {
  LayerPtr root = Layer::create("root"), row = Layer::create("row"), clip = Layer::create("clip");
  LayerPtr a = Layer::create("a"), b = Layer::create("b"), front = Layer::create("front");
  LayerPtr inner = Layer::create("inner"), hidden = Layer::create("hidden");
  root->setFrame(QRectF(0, 0, 400, 300));
  row->setFrame(QRectF(0, 0, 400, 300));
  // This shifts the row's sublayers but not the row itself, which goes on covering the whole root.
  row->setSublayerTransform(QTransform::fromTranslate(-100, 0));
  a->setFrame(QRectF(150, 50, 100, 100));    // shown at x 50 ... 150
  a->setTransform(QTransform::fromScale(0.5, 0.5));  // about its centre: x 75 ... 125, y 75 ... 125
  b->setFrame(QRectF(250, 50, 100, 100));    // shown at x 150 ... 250
  front->setFrame(QRectF(260, 80, 60, 40));  // over b's middle, but listed first with a higher z
  front->setZPosition(1);
  clip->setFrame(QRectF(0, 200, 100, 50));
  clip->setMasksToBounds(true);
  inner->setFrame(QRectF(50, 0, 100, 50));   // sticks out of the clip to the right
  hidden->setFrame(QRectF(0, 0, 400, 300));
  hidden->setHidden(true);
  root->addSublayer(row);
  row->addSublayer(front);
  row->addSublayer(a);
  row->addSublayer(b);
  root->addSublayer(clip);
  clip->addSublayer(inner);
  // Added last, this layer lies in front of everything and covers the root, so each case below
  // also shows that hidden layers are passed over.
  root->addSublayer(hidden);

  const std::pair<QPointF, const char*> cases[] = {
      {{100, 100}, "a"},     {{60, 100}, "row"},      // outside the scaled a
      {{160, 60}, "b"},      {{170, 100}, "front"},   // z above b
      {{70, 225}, "inner"},  {{30, 225}, "clip"},
      {{130, 225}, "row"},   // inner outside its clip
      {{-5, 10}, nullptr},
  };
  // The point (60, 100) would be in a at full size, but a is shown from 75 to 125, so the row
  // behind it is hit. At (170, 100) front wins over b by its z, though b was added later. The
  // point (130, 225) is in inner but beyond the clip's edge at 100, so it falls through to the
  // row. Outside the root the result is null.
  for (const auto& [point, expected] : cases) {
    Layer* hit = root->hitTest(point);
    EXPECT_EQ(hit ? hit->name() : QString(), expected ? QString::fromLatin1(expected) : QString()) << point.x() << "," << point.y();
  }

  // With a time, the layers are where they are shown: a slides out of the way.
  kit::BasicAnimation slide(QStringLiteral("position.x"));
  // Both ends are 400, so a is shown at one place for the whole second: centred at 400 - 100 = 300
  // in the root, from 275 to 325.
  slide.from = 400.0;
  slide.to = 400.0;
  slide.duration = 1;
  a->addAnimation(slide, "slide");
  // Without a time the layer's own values count, and the running animation is ignored.
  EXPECT_EQ(root->hitTest(QPointF(100, 100))->name(), "a");
  EXPECT_EQ(root->hitTest(QPointF(100, 100), backend.virtualClock().mediaTime() + 0.5)->name(), "row");
}

TEST_F(LayerTreeTest, TreeChangesAreReportedOnceUntilTheTreeIsDrawn) {
  LayerPtr root = Layer::create(), child = Layer::create(), mask = Layer::create();
  root->setFrame(QRectF(0, 0, 10, 10));
  int changes = 0;
  root->setTreeChangedHandler([&] { ++changes; });
  root->addSublayer(child);
  child->setOpacity(0.5);
  child->setBackgroundColor(Qt::red);
  // Three changes make one report. The next one comes after the tree has been drawn, which is why
  // each step below renders first.
  EXPECT_EQ(changes, 1);

  kit::Compositor compositor;
  compositor.renderToImage(*root, QSize(10, 10), 0);
  child->setMask(mask);
  EXPECT_EQ(changes, 2);
  compositor.renderToImage(*root, QSize(10, 10), 0);
  mask->setOpacity(0.2);  // a change inside the mask reaches the root too
  EXPECT_EQ(changes, 3);

  compositor.renderToImage(*root, QSize(10, 10), 0);
  // The tree was just drawn, so a report would be counted here; setting the value the layer
  // already has makes none.
  child->setOpacity(0.5);  // unchanged value
  EXPECT_EQ(changes, 3);
}

TEST_F(LayerTreeTest, ChangesUnderAnInvisibleLayerAskForNoFrame) {
  LayerPtr root = Layer::create(), host = Layer::create(), tile = Layer::create();
  root->setFrame(QRectF(0, 0, 10, 10));
  root->addSublayer(host);
  host->addSublayer(tile);
  int changes = 0;
  // The sublayers were added before the handler was set, and that does not use up the first
  // report: hiding the host below is still counted as 1.
  root->setTreeChangedHandler([&] { ++changes; });
  kit::Compositor compositor;
  auto drawn = [&] { compositor.renderToImage(*root, QSize(10, 10), 0); };

  struct Case {
    const char* name;
    std::function<void()> hide, show;
  };
  const Case cases[] = {
      {"transparent", [&] { host->setOpacity(0); }, [&] { host->setOpacity(1); }},
      {"hidden", [&] { host->setHidden(true); }, [&] { host->setHidden(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.hide();  // the host's own change shows
    EXPECT_EQ(changes, 1);
    // Drawing makes the tree ready to report again. Without it the count would stay at 1 below
    // even if changes under the host were reported.
    drawn();
    // The colour alternates so that it really changes in both cases, since setting an equal value
    // is not reported.
    tile->setBackgroundColor(tile->backgroundColor() == Qt::red ? Qt::blue : Qt::red);
    tile->addSublayer(Layer::create());
    EXPECT_EQ(changes, 1) << "nothing under the host can show";
    c.show();
    EXPECT_EQ(changes, 2);
    drawn();
    // Halving gives a new value in each case, 0.5 and then 0.25.
    tile->setOpacity(tile->opacity() / 2);
    EXPECT_EQ(changes, 3) << "visible again";
    drawn();
    // The count starts again from 0 for the next case, and the tree has just been drawn, so its
    // first change is reported.
    changes = 0;
  }

  // A host fading out is still drawn while its animation runs.
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(0.3);
  // The host's own opacity is 0 at once, yet it still shows while it fades. Whether it is visible
  // must therefore take its animations into account, not just that value.
  host->setOpacity(0);
  EXPECT_TRUE(host->hasAnimations());
  drawn();
  tile->setBackgroundColor(Qt::green);
  // One report is for the fade and one for the tile's colour under the fading host.
  EXPECT_EQ(changes, 2);
}

}  // namespace
