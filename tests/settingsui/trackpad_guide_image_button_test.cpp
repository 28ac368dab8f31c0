/*
 * Drives the picture button through simulated mouse and scroll events in a real window object and
 * checks its picture, overlay text, hover and click action. Time comes from the backend's virtual
 * clock, so the delays after scrolling and the fades are stepped through exactly. The tests look
 * at two results: what the button reports about itself, and what its callbacks left in clicks and
 * asked.
 */
#include "settingsui/trackpad_guide_image_button.h"

#include "kit/application.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

using kit::EventType;

// The button fills the top 250 points of a 300 point high content view, which leaves a strip below
// it where the pointer is inside the window but off the button.
class TrackpadGuideImageButtonTest : public ::testing::Test {
 protected:
  TrackpadGuideImageButtonTest() {
    window = kit::Window::create(QRectF(100, 100, 400, 300));
    // The picture source notes each name it is asked for and answers with a 320 x 200 image, the
    // same 8:5 shape as the 400 x 250 frame.
    button = std::make_shared<TrackpadGuideImageButton>(
        true, [this] { ++clicks; },
        [this](const QString& name) {
          asked << name;
          QImage picture(320, 200, QImage::Format_ARGB32_Premultiplied);
          picture.fill(Qt::darkGray);
          return picture;
        });
    button->setFrame(QRectF(0, 0, 400, 250));
    window->contentView()->addSubview(button);
    window->makeKeyAndOrderFront();
    window->contentView()->layoutSubtreeIfNeeded();
  }

  // Takes a point in the button's coordinates: the button sits at the content view's origin, so
  // adding the window's origin (100, 100) gives the screen point.
  void moveTo(QPointF p) { server.mouse(EventType::mouseMoved, p + QPointF(100, 100)); }
  void scrollAt(QPointF p) { server.scroll(p + QPointF(100, 100), 0, -4, true); }
  kit::VirtualClock& clock() { return backend.virtualClock(); }

  // Declared first, since server is bound to it and the window and button must be destroyed while
  // it still exists.
  kit::TestBackend backend;
  kit::TestWindowServer& server = backend.testWindowServer();
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<TrackpadGuideImageButton> button;
  QStringList asked;
  int clicks = 0;
};

TEST_F(TrackpadGuideImageButtonTest, PictureFollowsTheDesktopAndAMissingOneLeavesACard) {
  EXPECT_EQ(TrackpadGuideImageButton::pictureName(true), QStringLiteral("TrackpadSupportDark"));
  EXPECT_EQ(TrackpadGuideImageButton::pictureName(false), QStringLiteral("TrackpadSupportLight"));
  EXPECT_EQ(button->shownPictureName(), asked.last());
  EXPECT_EQ(button->pictureRect(), QRectF(0, 0, 400, 250));  // 320 x 200 fitted into 400 x 250
  TrackpadGuideImageButton missing(true, {}, [](const QString&) { return QImage(); });
  EXPECT_TRUE(missing.shownPictureName().isEmpty());
}

// Narrower frames keep the 8:5 shape (240 gives 240 x 150), so only the width decides how far the
// font must shrink to leave a margin on both sides.
TEST_F(TrackpadGuideImageButtonTest, TheOverlayTextFitsThePictureWhateverTheDesktopFont) {
  const QString text = QStringLiteral("See the setup guide");
  for (const double width : {400.0, 240.0, 160.0}) {
    button->setFrame(QRectF(0, 0, width, width * 5 / 8));
    const QFont font = button->overlayFont();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    EXPECT_LE(textWidth, width - 2 * TrackpadGuideImageButton::overlayMargin) << width;
    EXPECT_LE(font.pixelSize(), TrackpadGuideImageButton::overlayFontSize) << width;
  }
  // Where it fits, the words keep their full size.
  button->setFrame(QRectF(0, 0, 4000, 2500));
  EXPECT_EQ(button->overlayFont().pixelSize(), TrackpadGuideImageButton::overlayFontSize);
}

TEST_F(TrackpadGuideImageButtonTest, HoverShowsTheOverlayAndAClickRunsTheAction) {
  moveTo({200, 120});
  EXPECT_TRUE(button->isHovered());
  // Screen coordinates here: (300, 220) is the button's (200, 120), where the pointer already
  // rests.
  server.click(QPointF(300, 220));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->isHovered());  // a click leaves the hover as it is
  // This is (1, 1) in the button: inside its frame, but outside the rounded shape.
  server.click(QPointF(101, 101));    // the rounded corner takes no click
  EXPECT_EQ(clicks, 1);
  moveTo({200, 290});  // below the picture, outside the button
  EXPECT_FALSE(button->isHovered());
}

// Scrolling past a resting pointer shows nothing until 0.3 s after the last scroll event,
// checked every 0.1 s, with one check pending at a time.
TEST_F(TrackpadGuideImageButtonTest, ScrollingHoldsTheHoverBack) {
  // Five rounds of 0.05 s take 0.25 s, with the last scroll at 0.20 s. The pointer moves a point
  // each round, so the hover is held back although move events keep arriving over the button.
  for (int i = 0; i < 5; ++i) {
    scrollAt({200, 120});
    moveTo({200.0, 120.0 + i});
    clock().advance(0.05);
  }
  EXPECT_FALSE(button->isHovered());
  EXPECT_TRUE(button->scrollWatcher()->isWaitingForScrollEnd);
  EXPECT_LE(clock().pendingCount(), 1);
  clock().advance(0.2);  // 0.25 s after the last scroll
  EXPECT_FALSE(button->isHovered());
  clock().advance(0.1);  // the next check finds 0.35 s without scrolling
  EXPECT_TRUE(button->isHovered());
  EXPECT_FALSE(button->scrollWatcher()->isWaitingForScrollEnd);
}

TEST_F(TrackpadGuideImageButtonTest, LeavingWhileScrollingDropsTheOverlayAtOnce) {
  moveTo({200, 120});
  ASSERT_TRUE(button->isHovered());
  // Without this wait the fade in could still be running and the check for animations below would
  // find it.
  clock().advance(1);  // the fade in is over
  scrollAt({200, 120});
  moveTo({200, 290});
  EXPECT_FALSE(button->isHovered());
  EXPECT_FALSE(button->layer()->sublayers().back()->hasAnimations());  // no fade
  // A second passes so that a check left over from the scroll would have run; it must not bring
  // the overlay back.
  clock().advance(1);
  EXPECT_FALSE(button->isHovered());
}

TEST_F(TrackpadGuideImageButtonTest, DisabledHoverNeverShowsAndDropsAShownOverlay) {
  moveTo({200, 120});
  ASSERT_TRUE(button->isHovered());
  // The pointer does not move here: switching hover off has to drop the overlay without waiting
  // for a mouse event.
  button->setHoverEnabled(false);
  EXPECT_FALSE(button->isHovered());
  moveTo({210, 130});
  EXPECT_FALSE(button->isHovered());
  button->setHoverEnabled(true);
  moveTo({220, 130});
  EXPECT_TRUE(button->isHovered());
}

TEST_F(TrackpadGuideImageButtonTest, TheScrollMonitorLivesWhileTheButtonIsShown) {
  // Taken while the button is in the window, so its own monitor is included and removal must lower
  // the count by exactly one.
  const int before = kit::application().monitors().localCount();
  EXPECT_TRUE(button->scrollWatcher()->isStarted());
  moveTo({200, 120});
  button->removeFromSuperview();
  EXPECT_FALSE(button->scrollWatcher()->isStarted());
  EXPECT_EQ(kit::application().monitors().localCount(), before - 1);
  // No mouse event reports the pointer leaving when the view is taken away, so the removal itself
  // has to reset both the hover and the watcher's pointer state.
  EXPECT_FALSE(button->isHovered());
  EXPECT_FALSE(button->scrollWatcher()->isPointerInside);
}

}  // namespace
