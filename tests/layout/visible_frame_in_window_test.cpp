// The on-screen frame of a marker view: in its window's content view, cut by a clipping
// (scrolled) ancestor, and none when it cannot be seen.

#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "layout/visible_frame_in_window.h"

#include <gtest/gtest.h>

namespace {

// Places buttons in a wide content view inside a clipping strip and checks which part of them
// visibleFrameInWindow reports. Button frames are given in the content's coordinates, so the
// strip's origin of (20, 200) is added to them, and the strip's right edge at x = 220 cuts them
// off.
class VisibleFrameTest : public ::testing::Test {
 protected:
  VisibleFrameTest() {
    window = kit::Window::create(QRectF(50, 50, 400, 300));
    strip = std::make_shared<kit::View>(QRectF(20, 200, 200, 60));  // a scrolled row of buttons
    strip->layer()->setMasksToBounds(true);
    content = std::make_shared<kit::View>(QRectF(0, 0, 600, 60));
    window->contentView()->addSubview(strip);
    strip->addSubview(content);
  }
  std::shared_ptr<kit::View> button(const QRectF& frame) {
    auto view = std::make_shared<kit::View>(frame);
    content->addSubview(view);
    return view;
  }

  // Declared first, so it exists before the window and views are created and is destroyed after
  // them.
  kit::TestBackend backend;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<kit::View> strip;
  std::shared_ptr<kit::View> content;
};

TEST_F(VisibleFrameTest, AFrameIsInTheContentViewAndCutToTheScrolledArea) {
  EXPECT_EQ(visibleFrameInWindow(*button(QRectF(10, 5, 40, 50))), QRectF(30, 205, 40, 50));
  // 180 + 20 puts the left edge at 200; the right edge would be 240 and is cut at 220, which
  // leaves a width of 20.
  EXPECT_EQ(visibleFrameInWindow(*button(QRectF(180, 5, 40, 50))), QRectF(200, 205, 20, 50)) << "half scrolled out";
  EXPECT_EQ(visibleFrameInWindow(*button(QRectF(300, 5, 40, 50))), std::nullopt) << "scrolled fully out";
  EXPECT_EQ(visibleFrameInWindow(*button(QRectF(199.5, 5, 40, 50))), std::nullopt) << "half a point shows";
}

TEST_F(VisibleFrameTest, NoneWithoutAWindowWhenHiddenOrTooNarrow) {
  const auto shown = button(QRectF(10, 5, 40, 50));
  // Nothing clips this button, so its own width of 1 is what rules it out.
  EXPECT_EQ(visibleFrameInWindow(*button(QRectF(10, 5, 1, 50))), std::nullopt);
  strip->setHidden(true);
  EXPECT_EQ(visibleFrameInWindow(*shown), std::nullopt) << "an ancestor is hidden";
  strip->setHidden(false);
  kit::View loose(QRectF(0, 0, 40, 40));
  EXPECT_EQ(visibleFrameInWindow(loose), std::nullopt);
}

}  // namespace
