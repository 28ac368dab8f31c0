// Where the spring drag's copy is shown, and its layer host on the test and the Qt backend.

#include "dragdrop/spring_drag_copy_overlay.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/user_defaults.h"
#include "kit/view.h"
#include "kit/window.h"
#include "support/qt_backend_fixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how the host is chosen from a stored setting and from whether windows can be moved off
// the main thread, then follows the layer host from the mover's position to what is drawn. A
// position is written to the mover first, and a later frame of the main thread copies it into the
// layer's sublayer transform, so the tests advance the clock or wait between the two. In this host
// positions are counted from the content view's corner, and the copy's top-left is its centre less
// 210 each way. The child window wins unless the setting is exactly "subview" or such moves are
// not available.
TEST(SpringDragCopyHostTest, OnlySubviewTextOrNoOffThreadWindowMovesGiveTheLayer) {
  using Host = SpringDragCopyOverlay::Host;
  struct Case {
    std::optional<QString> setting;
    bool windowsMove;
    Host host;
  };
  const Case cases[] = {
      {std::nullopt, true, Host::ChildWindow},       {QStringLiteral("subview"), true, Host::Subview},
      {QStringLiteral("Subview"), true, Host::ChildWindow}, {QStringLiteral(""), true, Host::ChildWindow},
      {QStringLiteral("window"), true, Host::ChildWindow},  {QStringLiteral("subview "), true, Host::ChildWindow},
      {std::nullopt, false, Host::Subview},          {QStringLiteral("window"), false, Host::Subview},
      {QStringLiteral("subview"), false, Host::Subview},
  };
  kit::TestBackend backend;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or(QStringLiteral("<absent>")).toStdString() + (c.windowsMove ? " moves" : ""));
    kit::UserDefaults& defaults = kit::standardUserDefaults();
    defaults.remove(SpringDragCopyOverlay::kHostKey);
    if (c.setting) defaults.set(SpringDragCopyOverlay::kHostKey, *c.setting);
    EXPECT_EQ(SpringDragCopyOverlay::hostFor(SpringDragCopyOverlay::preferredHost(defaults), c.windowsMove), c.host);
  }
  // A value that is not text is no "subview" either, so the child window stays preferred.
  kit::standardUserDefaults().set(SpringDragCopyOverlay::kHostKey, 7);
  EXPECT_TRUE(SpringDragCopyOverlay::preferredHost(kit::standardUserDefaults()));
}

TEST(SpringDragCopyOverlayTest, InstallsAsTheTopLayerAndAppliesTheNewestTranslationEachFrame) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(200, 100, 1000, 800), kit::WindowStyle::titled);
  // A view that was there before, so that being the last sublayer of the root means something.
  window->contentView()->addSubview(std::make_shared<kit::View>(QRectF(0, 0, 50, 50)));
  SpringDragCopyOverlay overlay;
  overlay.install(*window, QPointF(400, 300));
  backend.virtualClock().runUntilIdle();

  const kit::LayerPtr& layer = overlay.layerHost().overlayLayer();
  const kit::Layer* root = window->contentView()->layer().get();
  EXPECT_EQ(layer->superlayer(), root);
  EXPECT_EQ(root->sublayers().back(), layer);
  EXPECT_EQ(layer->zPosition(), 10000.0);
  EXPECT_EQ(layer->frame(), QRectF(0, 0, 1000, 800));
  EXPECT_EQ(overlay.rootOffset(), QSizeF(0, 0));
  EXPECT_EQ(overlay.mover().position(), QPointF(190, 90));
  // For the layer host the origin is the content view's corner on the desktop. In a child window
  // it would be the corner of the screen.
  EXPECT_EQ(overlay.mover().describeState().origin, QPointF(200, 100));

  // The copy thread writes; the layer changes only at the main thread's next frame.
  overlay.mover().follow(QPointF(-210, -210));
  backend.simulatedScreens().setPointerLocation(QPointF(700, 500));
  // Two frames are run, so a position written after the main thread has drawn the first one still
  // reaches the layer in the second.
  backend.virtualClock().advance(1 / 60.0);
  backend.virtualClock().advance(1 / 60.0);
  // From pointer to position: 700 - 200 - 210 = 290 and 500 - 100 - 210 = 190.
  EXPECT_EQ(overlay.mover().position(), QPointF(290, 190));
  EXPECT_EQ(layer->sublayerTransform(), QTransform::fromTranslate(290, 190));

  // The overlay's glide takes the copy's centre, while the mover's takes its top-left, so (400,
  // 300) ends at (190, 90). The 0.2 s below outlast the 0.1 s of the glide.
  overlay.glide(QPointF(400, 300), 0.1, false);
  backend.virtualClock().advance(0.2);
  EXPECT_EQ(layer->sublayerTransform(), QTransform::fromTranslate(190, 90));

  overlay.remove();
  EXPECT_TRUE(layer->isHidden());
  EXPECT_EQ(layer->superlayer(), root) << "a removed copy stays in the content view, hidden";
  EXPECT_FALSE(overlay.mover().isLinked());
}

// The platform reads the pointer on the main thread only: the copy thread follows what the main
// thread's frames noted (or a reading of its own connection, on X11), never the platform's call.
TEST(SpringDragCopyOverlayTest, TheCopyThreadFollowsThePointerWithoutThePlatformsMainThreadRead) {
  kit::TestBackend backend;
  auto window = kit::Window::create(QRectF(200, 100, 1000, 800), kit::WindowStyle::titled);
  SpringDragCopyOverlay overlay;
  overlay.install(*window, QPointF(400, 300));
  backend.virtualClock().runUntilIdle();
  const kit::LayerPtr& layer = overlay.layerHost().overlayLayer();
  overlay.mover().follow(QPointF(-210, -210));
  // The last two points put part of the copy outside the window: (260, 130) gives (-150, -180),
  // and (1100, 850) gives (690, 540) in a content view of 1000 by 800. The position is not held
  // inside the bounds.
  for (const QPointF pointer : {QPointF(700, 500), QPointF(710, 480), QPointF(260, 130), QPointF(1100, 850)}) {
    backend.simulatedScreens().setPointerLocation(pointer);
    backend.virtualClock().advance(2 / 60.0);
    const QPointF expected = pointer - QPointF(200, 100) - QPointF(210, 210);
    EXPECT_EQ(overlay.mover().position(), expected);
    EXPECT_EQ(layer->sublayerTransform(), QTransform::fromTranslate(expected.x(), expected.y()));
  }
  EXPECT_EQ(backend.simulatedScreens().pointerReadsOffMainThread(), 0);
  overlay.remove();
}

TEST(SpringDragCopyOverlayQtTest, TheLayerHostFollowsThePointerOnTheQtBackend) {
  QtBackendScope scope;
  // The setting forces the layer host, so the test also holds on a desktop where a child window
  // would be chosen.
  kit::standardUserDefaults().set(SpringDragCopyOverlay::kHostKey, QStringLiteral("subview"));
  auto window = kit::Window::create(QRectF(0, 0, 640, 480), kit::WindowStyle::titled);
  window->makeKeyAndOrderFront();
  SpringDragCopyOverlay overlay;
  overlay.install(*window, QPointF(300, 200));
  EXPECT_EQ(overlay.host(), SpringDragCopyOverlay::Host::Subview);
  const kit::LayerPtr& layer = overlay.layerHost().overlayLayer();
  // 300 - 210 = 90 and 200 - 210 = -10: a copy near the top edge starts partly above the content
  // view.
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return layer->sublayerTransform() == QTransform::fromTranslate(90, -10); }));

  // Written from the real copy thread, shown by the main thread's display link.
  overlay.mover().glide(QPointF(15, 25), 0.05);
  EXPECT_TRUE(QtBackendScope::waitFor([&] { return layer->sublayerTransform() == QTransform::fromTranslate(15, 25); }));
  // Reaching the end of a glide does not unlink the mover; remove() ends the drag.
  EXPECT_TRUE(overlay.mover().isLinked());
  overlay.remove();
  EXPECT_TRUE(layer->isHidden());
}

}  // namespace
