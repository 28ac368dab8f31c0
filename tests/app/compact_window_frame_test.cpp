// The compact window's saved frame: its text form, the fit into the screen and the placement.

#include "kit/test_backend.h"
#include "kit/window.h"
#include "window/compact_window_frame.h"

#include <gtest/gtest.h>

namespace {

// Checks how the compact window's frame is stored as text in the user defaults and turned back
// into a rectangle that suits the screen. Saving and restoring also depend on the adjustment
// state, which outlives a single test, so the fixture's destructor resets it. The backend is a
// fixture member, so each test starts with its own.
class CompactFrameTest : public ::testing::Test {
 protected:
  ~CompactFrameTest() override { compactAdjustmentState() = CompactAdjustmentState{}; }
  void save(const QString& text) { backend.standardUserDefaults().set(CompactModeWindowFramePersistence::frameKey, text); }
  kit::TestBackend backend;
};

TEST_F(CompactFrameTest, TextFormRoundTripsAndRejectsOtherShapes) {
  EXPECT_EQ(CompactModeWindowFramePersistence::encode(QRectF(340, 180, 763, 632)), QStringLiteral("[[340,180],[763,632]]"));
  EXPECT_EQ(CompactModeWindowFramePersistence::decode(QStringLiteral("[[340.5,180],[763,632]]")), QRectF(340.5, 180, 763, 632));
  // Each text breaks the shape at a different depth: nothing at all, an object, a missing size
  // pair, a pair one number short, a string in place of a number, and unparsable text.
  for (const char* bad : {"", "{}", "[[1,2]]", "[[1,2],[3]]", "[[\"a\",2],[3,4]]", "not json"}) {
    EXPECT_FALSE(CompactModeWindowFramePersistence::decode(QString::fromLatin1(bad))) << bad;
  }
  // One infinite coordinate is enough for encoding to yield no text.
  EXPECT_FALSE(CompactModeWindowFramePersistence::encode(QRectF(qInf(), 0, 10, 10)));
}

TEST_F(CompactFrameTest, RestoredFullFrameFitsAndPlacesTheSavedFrame) {
  struct Case {
    const char* name;
    const char* saved;  // null: nothing saved
    QRectF visible;
    QRectF expected;
  };
  // Centring halves the spare room: (1440 - 763) / 2 = 338.5 and (875 - 632) / 2 = 121.5. The 80 %
  // limit turns 800 x 500 into 640 x 400. A frame whose centre is still on the screen is only
  // moved, to 1440 - 763 = 677 and 875 - 632 = 243, while one centred at x 3381.5 loses its saved
  // place.
  const Case cases[] = {
      {"nothing saved: default size centred", nullptr, QRectF(0, 0, 1440, 875), QRectF(338.5, 121.5, 763, 632)},
      {"saved frame kept where it fits", "[[100,50],[763,632]]", QRectF(0, 0, 1440, 875), QRectF(100, 50, 763, 632)},
      {"larger than 80 % shrinks, edges kept", "[[10,20],[763,632]]", QRectF(0, 0, 800, 500), QRectF(10, 20, 640, 400)},
      {"pushed back inside", "[[700,300],[763,632]]", QRectF(0, 0, 1440, 875), QRectF(677, 243, 763, 632)},
      {"too small is raised", "[[100,100],[200,50]]", QRectF(0, 0, 1440, 875), QRectF(100, 100, 400, 120)},
      {"centre on another screen: centred", "[[3000,100],[763,632]]", QRectF(0, 0, 1440, 875), QRectF(338.5, 121.5, 763, 632)},
  };
  for (const Case& c : cases) {
    // A null entry removes the key, so a frame saved by an earlier case cannot leak into it.
    if (c.saved) save(QString::fromLatin1(c.saved));
    else backend.standardUserDefaults().remove(CompactModeWindowFramePersistence::frameKey);
    EXPECT_EQ(CompactModeWindowFramePersistence::restoredFullFrame(std::nullopt, c.visible, 763, 632), c.expected) << c.name;
  }
}

TEST_F(CompactFrameTest, CollapsedFrameDefaultsToTheMinimumHeight) {
  // With nothing saved, the height is 120 and the frame is centred for it: (875 - 120) / 2 =
  // 377.5.
  EXPECT_EQ(CompactModeWindowFramePersistence::restoredFrame(std::nullopt, QRectF(0, 0, 1440, 875), 763),
            QRectF(338.5, 377.5, 763, 120));
}

TEST_F(CompactFrameTest, SavingAccountsForTheHeightCodesOwnChanges) {
  auto window = kit::Window::create(QRectF(100, 200, 763, 500));
  auto& state = compactAdjustmentState();

  state.compactFrameHeightOffset = 40;  // the window is 40 points shorter than the frame to keep
  CompactModeWindowFramePersistence::saveFrame(*window, QStringLiteral("test"), nullptr);
  EXPECT_EQ(CompactModeWindowFramePersistence::loadFrame(), QRectF(100, 200, 763, 540));
  // The offset is still 40, so it comes off the stored height again: 540 - 40 = 500.
  EXPECT_EQ(CompactModeWindowFramePersistence::restoredFullFrame(std::nullopt, QRectF(0, 0, 1440, 875), 763, 632).height(), 500);

  state.compactFrameHeightOffset = 0;
  // Beginning the adjustment before the resize lets the save keep the earlier height of 500 in the
  // frame, while the current 600 goes under a key of its own.
  beginCompactHeightAdjustment(*window);
  window->setFrame(QRectF(100, 200, 763, 600));
  CompactModeWindowFramePersistence::saveFrame(*window, QStringLiteral("test"), nullptr);
  EXPECT_EQ(CompactModeWindowFramePersistence::loadFrame(), QRectF(100, 200, 763, 500));
  EXPECT_EQ(backend.standardUserDefaults().doubleValue(CompactModeWindowFramePersistence::headlessFolderHeightKey), 600);

  // While this flag is set a save leaves the stored frame alone. The new rectangle differs in
  // position and size, so a write would show.
  state.isApplyingAutomaticCompactHeight = true;
  window->setFrame(QRectF(0, 0, 500, 300));
  CompactModeWindowFramePersistence::saveFrame(*window, QStringLiteral("test"), nullptr);
  EXPECT_EQ(CompactModeWindowFramePersistence::loadFrame(), QRectF(100, 200, 763, 500));
}

}  // namespace
