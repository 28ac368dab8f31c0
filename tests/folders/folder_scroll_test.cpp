// Wheel and trackpad paging of the open folder, and the step asked for while its box still opens,
// through the scroll monitor its page strip installs; a three-page folder, the virtual clock.

#include "folder_life_fixture.h"

#include "kit/application.h"

using namespace folder_life_test;

namespace {

class FolderScrollTest : public FolderLifeTest {
 protected:
  FolderDetailView& openThreePages(const ViewOptions& o = ViewOptions().atOnce()) {
    show(o, threePages());
    window->displayIfNeeded();
    return *view;
  }

  // The scroll as the program dispatches it: true when a monitor consumed it.
  bool scroll(double dx, double dy, bool precise, int phase = kit::EventPhase::none,
              int momentum = kit::EventPhase::none) {
    kit::Event e = kit::Event::scroll(QPointF(700, 400), dx, dy, precise, phase, momentum);
    e.window = window.get();
    return !kit::application().monitors().runLocal(e).has_value();
  }
  bool wheel(double dy, double dx = 0) { return scroll(dx, dy, false); }
  // A two-finger swipe summing (dx, dy); true when any of its events was consumed.
  bool swipe(double dx, double dy) {
    bool consumed = scroll(0, 0, true, kit::EventPhase::began);
    consumed |= scroll(dx / 2, dy / 2, true, kit::EventPhase::changed);
    consumed |= scroll(dx / 2, dy / 2, true, kit::EventPhase::changed);
    consumed |= scroll(0, 0, true, kit::EventPhase::ended);
    return consumed;
  }

  int settledPage() {
    advance(1.0);
    return view->displayedPage();
  }
};

struct SwipeCase {
  double windowWidth;
  double dx, dy;
  int page;  // from page 1
};

TEST_F(FolderScrollTest, ASwipeTurnsOnlyPastAThirtiethOfTheWindowsWidth) {
  const SwipeCase cases[] = {
      {600, -30, 0, 1},    {600, -31, 0, 2},  // at least 30
      {1800, -60, 0, 1},   {1800, -61, 0, 2},
      {4000, -120, 0, 1},  {4000, -121, 0, 2},  // at most 120
      {1800, 61, 0, 0},                        // a positive sum turns back
      {1800, 0, -61, 2},                       // the vertical axis when it is larger
      {1800, 70, -70, 0},                      // a tie goes to the horizontal sum
  };
  for (const SwipeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << " wide, " << c.dx << ", " << c.dy);
    window->setFrame(QRectF(0, 0, c.windowWidth, 900));
    openThreePages();
    view->setPageWithoutAnimation(1);
    EXPECT_FALSE(swipe(c.dx, c.dy)) << "swipes go on to the rest of the window";
    EXPECT_EQ(settledPage(), c.page);
    // The glide after the swipe changes nothing.
    scroll(-300, 0, true, kit::EventPhase::none, kit::EventPhase::changed);
    EXPECT_EQ(settledPage(), c.page);
    view->removeFromSuperview();
  }
}

TEST_F(FolderScrollTest, AWheelBurstTurnsOnePageOnceItPausesThenRests) {
  openThreePages();
  EXPECT_TRUE(wheel(-1));
  advance(0.02);
  EXPECT_TRUE(wheel(-1));
  advance(0.02);
  EXPECT_TRUE(wheel(-1));
  advance(0.049);
  EXPECT_EQ(view->displayedPage(), 0) << "the burst is still open";
  advance(0.002);
  EXPECT_EQ(view->displayedPage(), 1) << "one page for the whole burst";

  advance(0.5);
  EXPECT_TRUE(wheel(-1)) << "within the rest the wheel is swallowed";
  EXPECT_FALSE(view->scrollInput.wheelBurstActive);
  advance(0.3);
  EXPECT_TRUE(wheel(-1));
  advance(0.06);
  EXPECT_EQ(view->displayedPage(), 2);
  advance(0.8);
  // On the last page the next turn comes round to the first.
  wheel(-1);
  EXPECT_EQ(settledPage(), 0);
  // Back from the first page is the last one, by the horizontal wheel too.
  wheel(0, 2);
  EXPECT_EQ(settledPage(), 2);
}

TEST_F(FolderScrollTest, TinyOrForeignScrollsPassUntouched) {
  openThreePages();
  EXPECT_FALSE(wheel(0.5, -0.5)) << "nothing beyond half a line";
  EXPECT_FALSE(view->scrollInput.wheelBurstActive);
  // A smooth wheel without phases is still a wheel.
  EXPECT_TRUE(scroll(0, -3, true));
  EXPECT_TRUE(view->scrollInput.wheelBurstActive);
  advance(1);

  auto other = kit::Window::create(QRectF(0, 0, 400, 300), kit::WindowStyle::fullSizeContentView);
  other->setTitle(QStringLiteral("Settings"));
  kit::Event e = kit::Event::scroll(QPointF(10, 10), 0, -5, false);
  e.window = other.get();
  EXPECT_TRUE(kit::application().monitors().runLocal(e).has_value());
  other->close();
  settings->setCompactMode(true);
  EXPECT_FALSE(wheel(-5));
  settings->setCompactMode(false);
  EXPECT_FALSE(view->scrollInput.wheelBurstActive);
}

TEST_F(FolderScrollTest, TheLaunchpadStyleHandsScrollsToThePagerExceptDuringATileDrag) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::launchpad);
  openThreePages();
  wheel(-3);
  EXPECT_FALSE(view->scrollInput.wheelBurstActive) << "the pager pages by itself";
  catalogue->isDragging = true;
  EXPECT_TRUE(wheel(-3));
  EXPECT_TRUE(view->scrollInput.wheelBurstActive) << "a drag keeps the folder's own rules";
  catalogue->isDragging = false;
}

// --- While the box opens

TEST_F(FolderScrollTest, ASwipeDuringTheOpeningTurnsOnceTheBoxShows) {
  openThreePages(ViewOptions().layered().fromTile());
  ASSERT_FALSE(view->isVisible);
  EXPECT_TRUE(swipe(-61, 0)) << "the opening keeps the swipe to itself";
  EXPECT_EQ(view->scrollInput.queuedOpenStep, 1);
  EXPECT_EQ(view->prebuiltFolderPages, QSet<int>{1}) << "the page is built before the step";
  EXPECT_TRUE(scroll(-400, 0, true, kit::EventPhase::none, kit::EventPhase::changed));
  EXPECT_EQ(view->displayedPage(), 0);

  backend.notificationCenter().post(GridNotification::folderOpenAnimationFinished);
  advance(0.029);
  EXPECT_EQ(view->displayedPage(), 0);
  EXPECT_EQ(settledPage(), 1);
  EXPECT_FALSE(view->scrollInput.queuedOpenStep);
}

TEST_F(FolderScrollTest, ASwipeThatEndsAfterTheBoxShowsTurnsAtItsEnd) {
  openThreePages(ViewOptions().layered().fromTile());
  scroll(0, 0, true, kit::EventPhase::began);
  scroll(-70, 0, true, kit::EventPhase::changed);
  backend.notificationCenter().post(GridNotification::folderOpenAnimationFinished);
  ASSERT_TRUE(view->isVisible);
  EXPECT_TRUE(scroll(0, 0, true, kit::EventPhase::ended)) << "the swipe that began while opening stays there";
  EXPECT_EQ(settledPage(), 1);
}

struct OpeningCase {
  const char* label;
  int appCount;
  bool held;
  PageSwitchingStyle style;
  double wheelDelta;
  bool consumed;
  std::optional<int> queued;
  bool prebuilt;
  int page;
};

TEST_F(FolderScrollTest, WhatAScrollDuringTheOpeningQueues) {
  using S = PageSwitchingStyle;
  const OpeningCase cases[] = {
      {"a wheel queues the next page", 0, false, S::standard, -2, true, 1, true, 1},
      {"a step before the first page is dropped", 0, false, S::standard, 2, true, -1, false, 0},
      {"the pager builds its own pages", 0, false, S::launchpad, -2, true, 1, false, 1},
      {"a held open lets scrolls through", 0, true, S::standard, -2, false, std::nullopt, false, 0},
      {"one page has nothing to turn", 5, false, S::standard, -2, false, std::nullopt, false, 0},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.label);
    settings->setPageSwitchingStyle(c.style);
    zoom.openHeld = c.held;
    show(ViewOptions().layered().fromTile(), c.appCount ? c.appCount : threePages());
    window->displayIfNeeded();
    EXPECT_EQ(wheel(c.wheelDelta), c.consumed);
    EXPECT_EQ(view->scrollInput.queuedOpenStep, c.queued);
    EXPECT_EQ(view->prebuiltFolderPages.contains(1), c.prebuilt);
    zoom.openHeld = false;
    backend.notificationCenter().post(GridNotification::folderOpenAnimationFinished);
    advance(0.05);
    // The folder pager, which the view hosts once its strip shows, lands its slide later.
    if (c.style == S::launchpad) advance(1.0);
    EXPECT_EQ(view->currentPage, c.page);
    view->removeFromSuperview();
    zoom.reset();
  }
}

}  // namespace
