// The compact window's height steps on the virtual clock: the frames each step aims at (top edge
// kept, fitted into the visible frame, the pending collapsed height), the reveal that masks an
// animated step and waits for the desktop's frame, stale completions, a window that goes away
// mid-reveal, and the controller's folder rule, search deferral and stored folder height.

#include "catalogue/app_manager.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/test_backend.h"
#include "kit/view.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "settings/settings_manager.h"
#include "window/compact_window_frame.h"
#include "window/compact_window_height_animation.h"
#include "window/compact_window_height_controller.h"
#include "window/compact_window_height_reveal.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// A screen 900 points tall whose visible frame (below a 100-point bar) is 800 tall.
const QRectF kScreen(0, 0, 1440, 900);
// Heights grow downwards from y, so keeping y keeps the top edge. The visible frame ends at 100 +
// 800 = 900.
const QRectF kVisible(0, 100, 1440, 800);
// Ends at 150 + 632 = 782, which leaves 118 points below it inside the visible frame.
const QRectF kFrame(100, 150, 763, 632);

// The height steps keep their state in objects shared by the whole process, so the fixture resets
// them before and after each test. The window starts hidden, where steps apply at once; show()
// leads to the animated path.
class CompactHeightTest : public ::testing::Test {
 protected:
  CompactHeightTest() {
    reset();
    backend.simulatedScreens().setScreens({kit::ScreenInfo{kScreen, kVisible, 1.0, 1, 60.0, QStringLiteral("main")}});
    settings = std::make_unique<SettingsManager>(backend.standardUserDefaults());
    settings->setCompactMode(true);
    catalogue = std::make_unique<AppManager>(backend.standardUserDefaults(), AppManager::Settings{}, false);
    controller = std::make_unique<CompactWindowHeightController>(*settings, catalogue.get());
    window = makeWindow(kFrame);
  }
  ~CompactHeightTest() override {
    // The reveal is shared too, but reset() does not touch it. A finish still pending runs here,
    // while the window and the controller exist, and before the state is reset for the next test.
    CompactWindowHeightReveal::shared().runPendingFinish();
    window.reset();
    controller.reset();
    reset();
  }
  // Assigning fresh values also drops remembered windows and frames, which would otherwise carry
  // over from one case to the next.
  static void reset() {
    compactAdjustmentState() = CompactAdjustmentState{};
    CompactWindowHeightAnimation::shared() = CompactWindowHeightAnimation{};
    CompactFolderCloseHold::shared() = CompactFolderCloseHold{};
  }

  std::shared_ptr<kit::Window> makeWindow(const QRectF& frame) {
    auto w = kit::Window::create(frame, kit::WindowStyle::titled | kit::WindowStyle::fullSizeContentView);
    auto content = std::make_shared<kit::View>();
    content->addSubview(std::make_shared<kit::View>(QRectF(0, 0, 763, 100)));
    w->setContentView(content);
    return w;
  }
  void show() { window->orderFront(); }
  void advance(double seconds) { backend.virtualClock().advance(seconds); }
  void openFolder() {
    Folder folder;
    // A new id on each call makes each opened folder a different one for the controller.
    folder.id = QUuid::createUuid();
    folder.name = QStringLiteral("Work");
    catalogue->setCurrentlyOpenFolder(folder);
  }
  CompactAdjustmentState& state() { return compactAdjustmentState(); }
  CompactWindowHeightReveal& reveal() { return CompactWindowHeightReveal::shared(); }
  // The layer that carries the reveal's mask and the shift that keeps the content in place.
  kit::Layer& root() { return *window->contentView()->layer(); }

  kit::TestBackend backend;
  std::unique_ptr<SettingsManager> settings;
  std::unique_ptr<AppManager> catalogue;
  std::unique_ptr<CompactWindowHeightController> controller;
  std::shared_ptr<kit::Window> window;
};

// --- Frame steps on a hidden window (applied at once) --------------------------------------------

TEST_F(CompactHeightTest, StepsAimAtTheirFramesWithTheTopEdgeKeptInsideTheVisibleFrame) {
  struct Case {
    const char* name;
    QRectF start;
    std::function<void(kit::Window&)> step;
    QRectF expected;
  };
  // Growth to 900 is cut to the 800 visible points and moves the top from 150 to 100. The low
  // window would end at 500 + 600 = 1100, so its top moves up to 900 - 600 = 300. A collapse to
  // 700 changes nothing because the full frame is only 632 tall.
  const Case cases[] = {
      {"collapse keeps the top edge", kFrame, [](kit::Window& w) { collapseCompactWindow(w, 200); },
       QRectF(100, 150, 763, 200)},
      {"collapse never grows past the full frame", kFrame, [](kit::Window& w) { collapseCompactWindow(w, 700); },
       kFrame},
      {"growth for content is fitted into the visible frame", kFrame,
       [](kit::Window& w) { expandForContent(w, 900); }, QRectF(100, 100, 763, 800)},
      {"growth below the current height does nothing", kFrame, [](kit::Window& w) { expandForContent(w, 300); },
       kFrame},
      {"growth pushes a low window up", QRectF(100, 500, 763, 300),
       [](kit::Window& w) { expandForContent(w, 600); }, QRectF(100, 300, 763, 600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A collapse or a growth is remembered for its window, so each case must begin without the one
    // before.
    reset();
    window->setFrame(c.start);
    c.step(*window);
    EXPECT_EQ(window->frame(), c.expected);
    // On a hidden window the step is complete when the call returns, with no target left in
    // flight.
    EXPECT_FALSE(state().isApplyingAutomaticCompactHeight);
    EXPECT_FALSE(state().frameStepTarget);
  }
}

TEST_F(CompactHeightTest, ACollapseAndItsExpansionGiveTheFullFrameBackAndSaveIt) {
  collapseCompactWindow(*window, 200);
  EXPECT_EQ(state().collapsedCompactWindow, window.get());
  EXPECT_EQ(state().collapsedWindowFullFrame, kFrame);
  window->setFrameOrigin(QPointF(300, 200));  // the user moves the collapsed window
  // The expansion takes its size from the remembered full frame and its origin from where the
  // window is now, so a move made while collapsed is kept.
  expandCollapsedWindow(*window);
  EXPECT_EQ(window->frame(), QRectF(300, 200, 763, 632));
  EXPECT_EQ(state().collapsedCompactWindow, nullptr);
  EXPECT_EQ(CompactModeWindowFramePersistence::loadFrame(), QRectF(300, 200, 763, 632));
}

TEST_F(CompactHeightTest, APendingCollapsedHeightWinsUntilTheRequestAgreesWithIt) {
  // The pending height overrides the 300 asked for next and stays in force, since the two
  // disagree.
  state().pendingCollapsedHeight = 180;
  collapseCompactWindow(*window, 300);
  EXPECT_EQ(window->frame().height(), 180);
  EXPECT_EQ(state().pendingCollapsedHeight, 180);
  // A difference of 0.8 counts as agreement. The window stays at 180, and the pending height is
  // dropped so that later requests count again.
  collapseCompactWindow(*window, 180.8);
  EXPECT_EQ(window->frame().height(), 180);
  EXPECT_FALSE(state().pendingCollapsedHeight);
}

TEST_F(CompactHeightTest, TheEndOfAnAdjustmentReturnsToTheOldFrameOnlyWhereTheAdjustmentLeftTheWindow) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "where the adjustment left it");
    reset();
    window->setFrame(QRectF(100, 300, 763, 300));
    beginCompactHeightAdjustment(*window);
    window->setFrame(QRectF(100, 200, 763, 500));
    // This records where the adjustment left the window; the end compares against it to find out
    // whether the window was moved since.
    recordAdjustmentTargetFrame(*window);
    if (moved) window->setFrameOrigin(QPointF(400, 250));
    endCompactHeightAdjustment(*window);
    // A moved window keeps its new origin (400, 250) and gets back only the old height of 300. An
    // unmoved one gets the whole old frame, with its top at 300.
    EXPECT_EQ(window->frame(), moved ? QRectF(400, 250, 763, 300) : QRectF(100, 300, 763, 300));
    EXPECT_EQ(state().compactAdjustmentWindow, nullptr);
  }
}

TEST_F(CompactHeightTest, RestoringAGrowthPutsBackThePreviousFrameFittedIntoTheScreen) {
  expandForContent(*window, 700);
  EXPECT_EQ(state().expandedCompactWindow, window.get());
  window->setFrameOrigin(QPointF(100, 250));  // moved so that the old height would hang off the bottom
  // The saved frame would end at 500 + 632 = 1132, so fitting moves its top to 900 - 632 = 268.
  // The window's own top at 250 plays no part.
  state().preExpansionFrame = QRectF(100, 500, 763, 632);
  restoreExpandedWindow(*window);
  EXPECT_EQ(window->frame(), QRectF(100, 268, 763, 632));
  EXPECT_EQ(state().expandedCompactWindow, nullptr);
}

// --- The animated path ------------------------------------------------------------------------------------

TEST_F(CompactHeightTest, AnAnimatedCollapseMasksTheWindowAndFinishesAtItsTargetWithNothingLeft) {
  show();
  // On a visible window the collapse only starts here: the frame stays large while the mask
  // shrinks, and the small frame is set at the end.
  collapseCompactWindow(*window, 200);
  EXPECT_TRUE(state().isApplyingAutomaticCompactHeight);
  // The window keeps its frame; the mask shows all of it and will shrink to the target.
  EXPECT_EQ(window->frame(), kFrame);
  ASSERT_EQ(root().mask(), reveal().mask());
  EXPECT_EQ(root().sublayerTransform(), QTransform());  // the top does not move
  // The window's own shadow would follow its full frame, so it is switched off and a separate
  // panel draws the shadow meanwhile.
  ASSERT_TRUE(reveal().shadow().panel());
  EXPECT_TRUE(reveal().shadow().panel()->isVisible());
  EXPECT_FALSE(window->hasShadow());
  // Partway through, the visible height lies between 200 and 632 while the top stays at 150.
  advance(0.15);
  const auto midway = reveal().visibleFrame(*window);
  ASSERT_TRUE(midway);
  EXPECT_EQ(midway->y(), 150);
  EXPECT_GT(midway->height(), 200);
  EXPECT_LT(midway->height(), 632);
  // At 0.35 s in all the animation is over: the real frame takes over from the mask, and the
  // shadow returns to the window.
  advance(0.2);
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 200));
  EXPECT_EQ(root().mask(), nullptr);
  EXPECT_FALSE(reveal().shadow().panel()->isVisible());
  EXPECT_TRUE(window->hasShadow());
  EXPECT_FALSE(state().isApplyingAutomaticCompactHeight);
  EXPECT_FALSE(CompactWindowHeightAnimation::shared().frozenContentHeight);
  // A collapsed window saves its full frame, and what it shows beside it.
  EXPECT_EQ(CompactModeWindowFramePersistence::loadFrame(), kFrame);
  EXPECT_EQ(CompactModeWindowFramePersistence::loadCollapsedVisibleFrame(), QRectF(100, 150, 763, 200));
}

TEST_F(CompactHeightTest, AGrowthWaitsForTheDesktopsFrameAtMostAQuarterSecond) {
  // The confirmation takes longer than the reveal is willing to wait, so the time limit starts the
  // animation here.
  backend.testWindowServer().setFrameConfirmationDelay(0.6);
  show();
  window->setFrame(QRectF(100, 500, 763, 300));
  // The earlier frame change is confirmed first, so that it cannot be taken for the growth's own
  // confirmation.
  advance(0.7);  // confirmed
  expandForContent(*window, 600);  // grows upwards: the top moves from 500 to 300
  // A growth takes its large frame at once and uncovers it afterwards, the reverse of a collapse.
  EXPECT_EQ(window->frame(), QRectF(100, 300, 763, 600));
  // The window's top rose by 200, so the content is pushed down by 200 and stays at the same place
  // on the screen.
  EXPECT_EQ(root().sublayerTransform(), QTransform::fromTranslate(0, 200));
  EXPECT_EQ(reveal().pendingFrameWatches(), 1);
  // At 0.2 s the reveal is still waiting and nothing moves. At 0.3 s the limit has passed: the
  // watch is gone and the mask animates, although the confirmation is still to come.
  advance(0.2);
  EXPECT_EQ(reveal().mask()->animationKeys().size(), 0);
  advance(0.1);
  EXPECT_EQ(reveal().pendingFrameWatches(), 0);
  EXPECT_FALSE(reveal().mask()->animationKeys().isEmpty());
  advance(0.35);
  EXPECT_EQ(window->frame(), QRectF(100, 300, 763, 600));
  EXPECT_EQ(root().sublayerTransform(), QTransform());
  EXPECT_EQ(root().mask(), nullptr);
}

TEST_F(CompactHeightTest, ASameTargetInFlightIsDroppedAndAStaleCompletionChangesNothing) {
  show();
  collapseCompactWindow(*window, 200);
  const int token = state().frameStepToken;
  collapseCompactWindow(*window, 200);
  // A new step would have taken a new token; the same one shows that the repeated request was
  // dropped.
  EXPECT_EQ(state().frameStepToken, token);
  // With no saved frame left, a save made by the stale completion would show.
  backend.standardUserDefaults().remove(CompactModeWindowFramePersistence::frameKey);
  // The older token marks this completion as outdated. It asks to forget the collapse and to save,
  // yet neither happens and the running step stays in force.
  finishCompactFrameStep(token - 1, {.clearCollapse = true, .save = true}, *window);
  EXPECT_TRUE(state().isApplyingAutomaticCompactHeight);
  EXPECT_EQ(state().collapsedCompactWindow, window.get());
  EXPECT_FALSE(CompactModeWindowFramePersistence::loadFrame());
}

TEST_F(CompactHeightTest, ASecondChangeStartsFromWhatTheFirstVisiblyReached) {
  show();
  collapseCompactWindow(*window, 200);
  advance(0.15);
  // The visible frame is copied before the next step replaces the running reveal.
  const QRectF reached = *reveal().visibleFrame(*window);
  expandCollapsedWindow(*window);
  // A collapsed window growing puts its shadow panel up, hidden, before it takes the union frame.
  EXPECT_EQ(window->frame(), reached);
  EXPECT_EQ(reveal().shadow().container()->opacity(), 0);
  // One turn without any time passing: the panel becomes visible and the window takes the frame
  // that holds both the reached and the full height.
  advance(0);
  EXPECT_EQ(reveal().shadow().container()->opacity(), 1);
  // The second change runs from the reached height to the full one.
  EXPECT_EQ(window->frame(), kFrame);
  // Starting from 632 or 200 instead would make the window jump, so the mask must begin within a
  // point of the height reached.
  EXPECT_NEAR(reveal().mask()->presentation().bounds.height(), reached.height(), 1);
  advance(0.35);
  EXPECT_EQ(window->frame(), kFrame);
  EXPECT_EQ(state().collapsedCompactWindow, nullptr);
}

TEST_F(CompactHeightTest, AWindowReleasedMidRevealLeavesNoMaskPanelOrDisplayLink) {
  // The slow confirmation keeps the growth waiting for its frame, so the window goes away while a
  // watch is still pending.
  backend.testWindowServer().setFrameConfirmationDelay(0.6);
  show();
  expandForContent(*window, 700);
  ASSERT_EQ(reveal().pendingFrameWatches(), 1);
  // A weak pointer, so that the test does not itself keep the layer alive.
  const std::weak_ptr<kit::Layer> masked = window->contentView()->layer();
  window->close();
  window.reset();
  // This passes the quarter-second limit, after which no watch or finish may be left.
  advance(0.3);
  EXPECT_EQ(reveal().pendingFrameWatches(), 0);
  EXPECT_FALSE(reveal().hasPendingFinish());
  EXPECT_FALSE(reveal().shadow().panel()->isVisible());
  // The layer may already be gone with its window; only a surviving one has to be free of the
  // mask.
  if (const auto layer = masked.lock()) {
    EXPECT_EQ(layer->mask(), nullptr);
  }
  // If the flag stayed set, the shared state would still claim a running step for a window that no
  // longer exists.
  EXPECT_FALSE(state().isApplyingAutomaticCompactHeight);
}

// --- The controller ------------------------------------------------------------------------------------------

TEST_F(CompactHeightTest, TheFolderHeightUsesTheStoredHeightClampedToWhatTheScreenShows) {
  struct Case {
    const char* name;
    // A variant, because the stored setting may hold a number, a text or anything else.
    QVariant stored;
    double expectedHeight;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first value of the request, 300, is the minimum, and text falls back to it as well. NaN
  // has a case of its own because it compares false with every number and can slip through a plain
  // clamp. 5000 is cut to the 800 visible points.
  const Case cases[] = {
      {"stored height", 450.0, 450},         {"below the minimum", 250.0, 300},
      {"negative", -80.0, 300},              {"not a number", nan, 300},
      {"text", QStringLiteral("tall"), 300}, {"taller than the screen", 5000.0, 800},
  };
  const CompactFolderHeightRequest request{300, 60, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    window->setFrame(QRectF(100, 200, 763, 150));  // shows no grid: below the headless maximum
    backend.standardUserDefaults().set(CompactModeWindowFramePersistence::headlessFolderHeightKey, c.stored);
    openFolder();
    controller->apply(*window, {.collapsedHeight = 150, .folderRequest = request});
    EXPECT_EQ(window->frame().height(), c.expectedHeight);
    // At the height of 800 a top of 200 would push the window past the bottom, so it has to move
    // up, but not above the visible frame.
    EXPECT_GE(window->frame().y(), kVisible.y());
    EXPECT_EQ(state().compactAdjustmentWindow, window.get());
    // reset() does not reach the catalogue, so the folder is closed here before the next case
    // opens its own.
    catalogue->setCurrentlyOpenFolder(std::nullopt);
  }
}

TEST_F(CompactHeightTest, TheFolderRuleRunsOncePerFolderAndLeavesATallWindowAlone) {
  openFolder();
  const CompactFolderHeightRequest tallEnough{600, 60, 200};  // 632 - 60 >= 600 - 40
  controller->apply(*window, {.folderRequest = tallEnough});
  EXPECT_EQ(window->frame(), kFrame);
  EXPECT_EQ(state().compactAdjustmentWindow, nullptr);
  // The rule counts as applied even though it changed nothing; otherwise the larger request below
  // would still grow the window.
  EXPECT_TRUE(state().folderHeightApplied);
  // Later updates for the same folder do nothing, even with a request that would grow it.
  controller->apply(*window, {.folderRequest = CompactFolderHeightRequest{700, 0, 800}});
  EXPECT_EQ(window->frame(), kFrame);
  catalogue->setCurrentlyOpenFolder(std::nullopt);
  // Closing the folder is noticed by the next apply, which clears the mark so that the rule can
  // run for another folder.
  controller->apply(*window, {});
  EXPECT_FALSE(state().folderHeightApplied);
}

TEST_F(CompactHeightTest, AFolderInTheCollapsedWindowGrowsItAndHidesTheGridAndRow) {
  collapseCompactWindow(*window, 200);
  openFolder();
  controller->apply(*window, {.collapsedHeight = 200, .folderRequest = CompactFolderHeightRequest{300, 80, 100}});
  // The window grows to its full height less the 80 of the request, 632 - 80 = 552, since the row
  // is hidden along with the grid.
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 632 - 80));
  // A reference to the shared object, so the checks after the folder closes read the current
  // values.
  const CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  EXPECT_TRUE(heights.hidesMainGrid);
  EXPECT_TRUE(heights.hidesFavoritesRow);
  // The height from before the folder is remembered while the folder is open.
  EXPECT_EQ(state().heightBeforeCollapsedFolder, 200);
  // Closed again: back to the collapsed height, the grid and the row shown.
  catalogue->setCurrentlyOpenFolder(std::nullopt);
  controller->folderDidClose();
  controller->apply(*window, {.collapsedHeight = 200});
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 200));
  EXPECT_FALSE(heights.hidesMainGrid);
  EXPECT_FALSE(heights.hidesFavoritesRow);
}

TEST_F(CompactHeightTest, SearchHeightsWithinTheDelayLeadToOneGrowthWithTheLastHeight) {
  for (const double h : {650.0, 700.0, 720.0}) {
    controller->apply(*window, {.searchMinimumHeight = h});
    advance(0.01);
  }
  // Three requests have come within 0.03 s and the window has not moved yet.
  EXPECT_EQ(window->frame().height(), 632);
  // With 0.02 s more the delay is over, and the last height of 720 is used: 150 + 720 = 870 still
  // fits above 900.
  advance(0.02);
  EXPECT_EQ(window->frame().height(), 720);
  // The search ends: the frame from before it comes back.
  controller->apply(*window, {});
  EXPECT_EQ(window->frame(), kFrame);
  // A search that ends within the delay grows nothing.
  controller->apply(*window, {.searchMinimumHeight = 700});
  controller->apply(*window, {});
  // This is longer than the delay in the first part, so a growth left pending would have shown by
  // now.
  advance(0.1);
  EXPECT_EQ(window->frame(), kFrame);
}

TEST_F(CompactHeightTest, TheViewAppliesTheRequestsOnceItHasAWindow) {
  auto view = std::make_shared<CompactWindowHeightControllerView>(*controller);
  // The requests come before the view is in a window; they are kept and have no effect on the turn
  // that follows.
  view->setRequests({.collapsedHeight = 200});
  advance(0);
  EXPECT_EQ(window->frame(), kFrame);
  window->contentView()->addSubview(view);
  EXPECT_EQ(window->frame(), kFrame);  // on the next turn
  advance(0);
  EXPECT_EQ(window->frame(), QRectF(100, 150, 763, 200));
  // The view takes no clicks, so it does not get in the way of the content around it.
  EXPECT_EQ(view->hitTest(QPointF(1, 1)), nullptr);
}

TEST_F(CompactHeightTest, TheCloseHoldKeepsTheFoldersHeightForPointEightSeconds) {
  CompactFolderCloseHold& hold = CompactFolderCloseHold::shared();
  // Without a last height there is nothing to hold, so beginning leaves the height empty.
  hold.begin();
  EXPECT_FALSE(hold.height);
  hold.lastHeight = 420;
  hold.begin();
  EXPECT_EQ(hold.height, 420);
  // The hold still stands at 0.79 s and has ended by 0.81 s, on either side of the 0.8 s limit.
  advance(0.79);
  EXPECT_EQ(hold.height, 420);
  advance(0.02);
  EXPECT_FALSE(hold.height);
  hold.begin();
  // Cancelling leaves no height held at once, without any time passing.
  hold.cancel();
  EXPECT_FALSE(hold.height);
}

}  // namespace
