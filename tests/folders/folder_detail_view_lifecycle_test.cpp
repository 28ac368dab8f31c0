// The open folder's life: the staging on appearance, the gate of the opening zoom, the page
// carried over, and the close sequence on both zoom paths.

#include "folder_life_fixture.h"

namespace folder_life_test {
namespace {

// Closes a folder on the plain path and brackets the landing five milliseconds to each side. From
// a tile it takes 0.28 s on Apple silicon and 0.34 s elsewhere, so the first row looks at 0.275 s
// and 0.285 s. Without a tile both machines take 0.2 s.
TEST_F(FolderLifeTest, ThePlainCloseLandsAfterItsZoomSourcesTimeAndOnlyOnce) {
  struct Case {
    bool appleSilicon;
    bool fromTile;
    double landsAt;
  };
  for (const Case c : {Case{true, true, 0.28}, Case{false, true, 0.34}, Case{true, false, 0.2}, Case{false, false, 0.2}}) {
    SCOPED_TRACE(testing::Message() << "apple silicon " << c.appleSilicon << ", from tile " << c.fromTile);
    setAppleSilicon(c.appleSilicon);
    events.clear();
    ViewOptions o;
    show(c.fromTile ? o.fromTile() : o);
    place();
    advance(0.2);
    ASSERT_TRUE(view->isPresented());

    view->closeFolder();
    view->closeFolder();  // a second click while the box closes
    EXPECT_TRUE(view->isClosing);
    EXPECT_FALSE(view->isPresented());
    // The events were cleared before the opening, so this list covers the opening as well as both
    // close calls. A second call that started another close would show up as an extra entry.
    EXPECT_EQ(events, (QStringList{"dock", "closeStarted", "dock"})) << events.join('|').toStdString();
    advance(c.landsAt - 0.005);
    EXPECT_EQ(count("onClose"), 0);
    // Until the landing the catalogue still has the folder open, although the view already reports
    // that it is closing and not presented.
    ASSERT_TRUE(catalogue->currentlyOpenFolder());
    advance(0.01);
    EXPECT_EQ(count("onClose"), 1);
    EXPECT_FALSE(catalogue->currentlyOpenFolder());
    // A landing queued by the second click would fall within this extra second and raise the
    // count.
    advance(1);
    EXPECT_EQ(count("onClose"), 1);
    EXPECT_EQ(count("closeStarted"), 1);
    view->removeFromSuperview();
  }
}

// On the layered path the zoom's own landing ends the close, with timers for when it never comes.
// A landing promised at 0.3 s but not delivered closes the folder at 0.3 + 0.5 = 0.8 s, and a zoom
// with nothing to animate closes it at 0.245 s.
TEST_F(FolderLifeTest, TheLayeredCloseLandsWhenTheZoomSaysAndNeverTwice) {
  struct Case {
    const char* name;
    bool animates;
    double landsIn;
    std::optional<double> zoomLandsAfter;  // the zoom's own landing
    double closesAt;
  };
  const Case cases[] = {
      {"the zoom lands", true, 0.3, 0.3, 0.3},
      {"the landing never comes: half a second past it", true, 0.3, std::nullopt, 0.8},
      {"nothing to animate", false, 0, std::nullopt, 0.245},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    zoom = RecordingZoomTransition();
    zoom.closeAnimates = c.animates;
    zoom.token = 6;  // the close's token, 7, is no time in seconds
    show(ViewOptions().layered().fromTile());
    place();
    advance(0);
    EXPECT_EQ(zoom.calls, QStringList{"open"});
    backend.notificationCenter().post(GridNotification::folderOpenAnimationFinished);
    ASSERT_TRUE(view->isVisible);
    // The phase is set by hand, so that the close meets a zoom that has finished opening.
    zoom.phaseValue = FolderZoomTransition::Phase::open;

    const double t0 = backend.virtualClock().mediaTime();
    // The promised landing is a point on the media clock, not a duration, so it is built from t0.
    zoom.landsAt = t0 + c.landsIn;
    view->closeFolder();
    view->closeFolder();
    // The zoom is told to close within the first call, and the second call adds nothing. Only the
    // closeStarted event is left for the next turn.
    EXPECT_EQ(zoom.calls, (QStringList{"open", "close"}));
    EXPECT_TRUE(view->isClosing);
    EXPECT_EQ(count("closeStarted"), 0) << "posted on the next turn";
    advance(0);
    EXPECT_EQ(count("closeStarted"), 1);
    if (c.zoomLandsAfter) {
      // One millisecond before its landing the zoom has not ended the close. The landing then does
      // so directly, with no further turn of the clock.
      advance(*c.zoomLandsAfter - 0.001);
      EXPECT_EQ(count("onClose"), 0);
      zoom.land();
    } else {
      // The wait is worked out from t0 and the present clock, so time already spent does not move
      // the check. For the missing landing it stops at 0.795 s, then at 0.805 s.
      advance(t0 + c.closesAt - 0.005 - backend.virtualClock().mediaTime());
      EXPECT_EQ(count("onClose"), 0);
      advance(0.01);
    }
    EXPECT_EQ(count("onClose"), 1);
    // This second runs past the 0.8 s fallback, and the landing is then repeated. Whichever ended
    // the close, the other must not call onClose again.
    advance(1);
    zoom.land();
    EXPECT_EQ(count("onClose"), 1);
    view->removeFromSuperview();
  }
}

// Placing the box queues the zoom's opening for the next turn, and the close gets in before it.
// The start is then marked as done although no open was recorded, which keeps the queued work from
// opening the zoom after its close.
TEST_F(FolderLifeTest, ACloseBeforeTheQueuedLayeredStartKeepsTheZoomShut) {
  show(ViewOptions().layered().fromTile());
  place();  // the start is queued for the next turn
  view->closeFolder();
  advance(1);
  EXPECT_EQ(zoom.calls, QStringList{"close"});
  EXPECT_TRUE(view->layerZoomOpenStarted);
}

// The page slide has 0.1 s left when the close begins, so the zoom is told to skip pairing. The
// close also drops the queued page step and the open gesture, and raises the transition token by
// one.
TEST_F(FolderLifeTest, TheCloseTellsTheZoomWhetherThePageStillMoves) {
  show(ViewOptions().layered());
  zoom.landsAt = backend.virtualClock().mediaTime() + 0.2;
  view->scrollInput.standardSlideVisualEndsAt = backend.virtualClock().mediaTime() + 0.1;
  view->scrollInput.queuedOpenStep = 1;
  view->scrollInput.openGestureActive = true;
  const int token = view->standardFolderTransitionToken;
  view->closeFolder();
  EXPECT_EQ(zoom.calls, QStringList{"close skipping pairing"});
  EXPECT_FALSE(view->scrollInput.queuedOpenStep);
  EXPECT_FALSE(view->scrollInput.openGestureActive);
  EXPECT_EQ(view->standardFolderTransitionToken, token + 1);
}

// Closing commits a name still being typed, with the spaces around it trimmed: "  Projects " is
// stored as "Projects".
TEST_F(FolderLifeTest, ANameBeingEditedIsKeptWhenTheFolderCloses) {
  show(ViewOptions().atOnce());
  view->isEditingFolderName = true;
  view->editedFolderName = QStringLiteral("  Projects ");
  view->closeFolder();
  EXPECT_FALSE(view->isEditingFolderName);
  EXPECT_EQ(catalogue->folders().first().name, QStringLiteral("Projects"));
}

TEST_F(FolderLifeTest, ThePlainOpenStartsOnceTheBoxHasAPlace) {
  show(ViewOptions().fromTile());
  place(QRectF(220, 150, 1, 600));  // not laid out yet
  advance(0.1);
  EXPECT_FALSE(view->isVisible);
  EXPECT_FALSE(view->launchpadZoomStartScheduled);
  place();
  EXPECT_TRUE(view->launchpadZoomStartScheduled);
  advance(0.019);
  EXPECT_FALSE(view->isVisible);
  advance(0.002);
  EXPECT_TRUE(view->isVisible);

  // A close within those 0.02 s leaves the box unshown.
  view->removeFromSuperview();
  show(ViewOptions().fromTile());
  place();
  view->closeFolder();
  // Half a second is well past the 0.02 s start, so a start that ignored the close would have
  // shown the box by now.
  advance(0.5);
  EXPECT_FALSE(view->isVisible);
}

// Follows the opening from its first state to the fully shown grid. When the grid is not built at
// once, its reveal opacity starts at 0 and the box is hidden too.
TEST_F(FolderLifeTest, TheAppearanceStagesTheGridByPathAndMachine) {
  struct Case {
    const char* name;
    bool appleSilicon;
    ViewOptions options;
    int apps;
    bool builtAtOnce;
    bool visibleAtOnce;
    double grownAt;  // the grid fully shown, neighbouring pages allowed, heavy icon work on
  };
  // Each grownAt adds the delay before the start to the time the stages take after it. From a
  // tile, 14 apps give 0.21 + 0.26 = 0.47 s, while a fifteenth app moves the start to 0.28 s and
  // the end to 0.54 s.
  const Case cases[] = {
      {"no animation", false, ViewOptions().atOnce(), 10, true, true, 0},
      {"apple silicon without a tile", true, {}, 10, true, true, 0.26 + 0.25},
      {"intel from a tile, icons missing", false, ViewOptions().fromTile(), 14, false, false, 0.21 + 0.26},
      {"15 apps start later", false, ViewOptions().fromTile(), 15, false, false, 0.28 + 0.26},
      {"apple silicon from a tile, icons missing", true, ViewOptions().fromTile(), 10, false, false, 0.21 + 0.26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setAppleSilicon(c.appleSilicon);
    show(c.options, c.apps);
    place();
    EXPECT_EQ(view->renderFolderGridContent, c.builtAtOnce);
    EXPECT_EQ(view->intelGridRevealOpacity, c.builtAtOnce ? 1.0 : 0.0);
    EXPECT_EQ(view->isVisible, c.visibleAtOnce);
    // Without animation there is no staged wait to look into, so that row goes straight to the
    // final state.
    if (c.grownAt > 0) {
      advance(c.grownAt - 0.005);
      EXPECT_TRUE(view->deferHeavyFolderIconWork);
    }
    advance(0.01);
    EXPECT_TRUE(view->renderFolderGridContent);
    EXPECT_EQ(view->intelGridRevealOpacity, 1.0);
    EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
    EXPECT_FALSE(view->deferHeavyFolderIconWork);
    EXPECT_FALSE(view->suppressInitialGridAnimations);
    view->removeFromSuperview();
  }
}

// Runs three openings in turn: a held one, a layered one without animation and a layered one from
// a tile. The two waiting paths each listen for their own notification and ignore the other's.
TEST_F(FolderLifeTest, AHeldOrLayeredOpenWaitsForItsSignal) {
  ClassicFolderOpenHold::shared().isHeld = true;
  show();
  place();
  advance(1);
  EXPECT_TRUE(view->waitsForTap);
  EXPECT_FALSE(view->isVisible);
  // The grid is built while the box is still held back, so the release only has to show it.
  EXPECT_TRUE(view->renderFolderGridContent);
  backend.notificationCenter().post(GridNotification::folderOpenAnimationFinished);  // not this path's
  EXPECT_FALSE(view->isVisible);
  backend.notificationCenter().post(GridNotification::classicFolderOpenReleased);
  EXPECT_TRUE(view->isVisible);
  EXPECT_FALSE(view->waitsForTap);
  // Times here count from the release. Neighbouring pages are allowed between 0.4 s and 0.42 s,
  // and heavy icon work resumes later, by 0.52 s.
  advance(0.4);
  EXPECT_FALSE(view->allowAdjacentPagesDuringPaging);
  advance(0.02);
  EXPECT_TRUE(view->allowAdjacentPagesDuringPaging);
  EXPECT_TRUE(view->deferHeavyFolderIconWork);
  advance(0.1);
  EXPECT_FALSE(view->deferHeavyFolderIconWork);
  view->removeFromSuperview();

  // The hold is shared state that outlives the view, so it must be lifted before the next opening.
  ClassicFolderOpenHold::shared().isHeld = false;
  show(ViewOptions().layered().atOnce());
  EXPECT_TRUE(view->isVisible);
  EXPECT_EQ(zoom.calls, QStringList{"showOpenWithoutAnimation"});
  view->removeFromSuperview();

  zoom.calls.clear();
  show(ViewOptions().layered().fromTile());
  backend.notificationCenter().post(GridNotification::classicFolderOpenReleased);  // not this path's
  // This part never places the box. The zoom waits 0.15 s for a frame and then opens without one,
  // checked at 0.149 s and 0.151 s.
  advance(0.149);
  EXPECT_TRUE(zoom.calls.isEmpty()) << "no box frame yet";
  advance(0.002);
  EXPECT_EQ(zoom.calls, QStringList{"open"}) << "started without its box frame";
  EXPECT_FALSE(view->isVisible);
  backend.notificationCenter().post(GridNotification::folderOpenAnimationFinished);
  EXPECT_TRUE(view->isVisible);
  advance(0.23);
  EXPECT_FALSE(view->deferHeavyFolderIconWork);
}

// A stage that falls due during a page change is put off to 0.05 s after the change ends. Here it
// is due at 0.1 s with 0.2 s of the change left, so it runs at 0.35 s, checked at 0.345 s and
// 0.355 s.
TEST_F(FolderLifeTest, AStageWaitsForTheRunningPageChange) {
  show(ViewOptions().atOnce());
  view->folderPageTransitionEndsAt = backend.virtualClock().now().addMSecs(300);
  view->deferHeavyFolderIconWork = true;
  view->scheduleOpeningStages(0.1, 0.1);
  advance(0.1);
  EXPECT_TRUE(view->deferHeavyFolderIconWork);
  advance(0.2 + 0.05 - 0.005);
  EXPECT_TRUE(view->deferHeavyFolderIconWork);
  advance(0.01);
  EXPECT_FALSE(view->deferHeavyFolderIconWork);
}

// The close comes at 0.05 s, before the grid has been built. The reveal already staged must then
// do nothing, so the grid stays unbuilt and at opacity 0 long after its time.
TEST_F(FolderLifeTest, AClosedFolderIgnoresItsStagedReveal) {
  setAppleSilicon(false);
  show(ViewOptions().fromTile());
  place();
  advance(0.05);
  view->closeFolder();
  advance(1);
  EXPECT_FALSE(view->renderFolderGridContent);
  EXPECT_EQ(view->intelGridRevealOpacity, 0.0);
}

// A new view can start on a page left in either of two shared places. With three pages only 0 to 2
// are accepted, so 3, -1 and 5 all start on page 0. Taking the page empties the source even when
// the value was refused.
TEST_F(FolderLifeTest, ACarriedOrRemountedPageIsTakenOnceWhenItExists) {
  struct Case {
    bool remount;
    int page;
    int expected;
  };
  for (const Case c : {Case{false, 2, 2}, Case{false, 0, 0}, Case{false, 3, 0}, Case{false, -1, 0}, Case{true, 1, 1},
                       Case{true, 5, 0}}) {
    SCOPED_TRACE(testing::Message() << "remount " << c.remount << ", page " << c.page);
    if (c.remount) {
      FolderAnimationStyle::shared().remountPage = c.page;
    } else {
      // The second value clears the mark that an earlier row left on the shared carry. While that
      // mark stands, the page counts as already taken.
      FolderPageCarry::shared() = {c.page, false};
    }
    show(ViewOptions().atOnce(), threePages());
    ASSERT_EQ(view->cachedPages.size(), 3);
    EXPECT_EQ(view->currentPage, c.expected);
    EXPECT_EQ(view->settledFolderPage, c.expected);
    EXPECT_EQ(catalogue->currentFolderPage, c.expected);
    EXPECT_TRUE(FolderPageCarry::shared().carriedFolderPageTaken);
    EXPECT_EQ(FolderPageCarry::shared().carriedFolderPage, 0);
    EXPECT_FALSE(FolderAnimationStyle::shared().remountPage);
    view->removeFromSuperview();
    // The next folder starts on its first page.
    show(ViewOptions().atOnce(), threePages());
    EXPECT_EQ(view->currentPage, 0);
    view->removeFromSuperview();
  }
}

// Opening from the keyboard selects app 0 and turns keyboard navigation on. An empty folder has
// nothing to select, so the index stays unset and nothing is printed.
TEST_F(FolderLifeTest, OpeningFromTheKeyboardSelectsTheFirstApp) {
  for (int apps : {3, 0}) {
    SCOPED_TRACE(apps);
    printed.clear();
    show(ViewOptions().fromKeyboard().atOnce(), apps);
    EXPECT_EQ(view->selectedAppIndex, apps ? std::optional(0) : std::nullopt);
    EXPECT_EQ(view->isKeyboardNavigationActive, apps > 0);
    EXPECT_EQ(printed, (apps ? QStringList{"=== FOLDER AUTO-SELECTING FIRST APP ===", "Keyboard navigation active: true"}
                             : QStringList{}));
    view->removeFromSuperview();
  }
}

TEST_F(FolderLifeTest, GoingToAPageCommitsWithinThePagesOnly) {
  settings->setPageSwitchingStyle(PageSwitchingStyle::fast);
  show(ViewOptions().atOnce(), threePages());
  // The rows build on each other: after page 2 is shown, requests for 3 and -1 are dropped rather
  // than clamped or wrapped, and page 2 remains until 1 is asked for.
  for (const auto& [asked, shown] : {std::pair{2, 2}, {3, 2}, {-1, 2}, {1, 1}}) {
    view->goToPage(asked);
    advance(0);  // a page not built yet is built first
    EXPECT_EQ(view->currentPage, shown) << asked;
    EXPECT_EQ(view->settledFolderPage, shown);
    EXPECT_EQ(catalogue->currentFolderPage, shown);
  }
}

}  // namespace
}  // namespace folder_life_test
