// The main grid's page switch and transitions on the virtual clock: the treatment of each style,
// its duration, curve and pacing, the Standard window with its pending page, the wrap fade, the
// jump slide, the crossfade and the requests to the layer pager.

#include "main_grid_paging_fixture.h"

#include "grid/page_slide_curve.h"
#include "kit/transaction.h"

#include <array>

namespace {

using Style = PageSwitchingStyle;
using Kind = PageAnimation::Kind;

// Runs page switches of the main grid through each style and looks at state, current page and
// requested pacing at chosen instants. switchToPage picks the treatment: a plain step, a wrap
// fade, a jump slide, a crossfade, an instant change or a request to the layer pager. Longer
// transitions keep their end pages in the shared transition state and commit the page later, so
// the effective page can run ahead of the current one. A new request during a transition is
// stored, dropped, or ends the running one, depending on the style. Time passes with advance,
// while turn runs work posted for the next turn.
class MainGridPageSwitchTest : public MainGridPagingFixture {};

TEST_F(MainGridPageSwitchTest, EachStyleHasItsDurationAndCurve) {
  struct Case {
    Style style;
    double duration;
    std::optional<Kind> kind;
    double curveDuration;  // timing curves
  };
  setPages(5);
  // The transition's duration and the curve's are separate values: fast takes 0.18 s in all, its
  // curve 0.125 s. Smooth and none give no page animation.
  for (const Case c : {Case{Style::standard, 0.45, Kind::spring, 0}, Case{Style::launchpad, 0.5, Kind::timingCurve, 0.5},
                       Case{Style::fast, 0.18, Kind::timingCurve, 0.125}, Case{Style::bouncing, 0.45, Kind::spring, 0},
                       Case{Style::smooth, 0.42, std::nullopt, 0}, Case{Style::none, 0.05, std::nullopt, 0}}) {
    SCOPED_TRACE(rawValue(c.style).toStdString());
    style = c.style;
    EXPECT_DOUBLE_EQ(paging->mainGridTransitionDuration(), c.duration);
    const auto animation = paging->mainGridPageAnimation();
    ASSERT_EQ(animation.has_value(), c.kind.has_value());
    if (!animation) continue;
    EXPECT_EQ(animation->kind, *c.kind);
    if (animation->kind == Kind::timingCurve) {
      EXPECT_DOUBLE_EQ(animation->duration, c.curveDuration);
    }
  }
  style = Style::standard;
  const kit::SpringParameters standard = paging->mainGridPageAnimation()->spring;
  EXPECT_EQ((std::array{standard.mass, standard.stiffness, standard.damping, standard.initialVelocity}),
            (std::array{1.0, 300.0, 100.0, 0.0}));
  style = Style::launchpad;
  EXPECT_EQ(paging->mainGridPageAnimation()->curve.controlPoints(), PageSlideCurve::timingFunction().controlPoints());
  style = Style::fast;
  EXPECT_EQ(paging->mainGridPageAnimation()->curve.controlPoints(),
            kit::TimingFunction::easeInEaseOut().controlPoints());
  style = Style::bouncing;
  const kit::SpringParameters bouncing = paging->mainGridPageAnimation()->spring;
  // The stiffness is (2 * pi / 0.3) squared, about 438.65, with mass 1. The damping is 2 * 0.8 * 2
  // * pi / 0.3, about 33.51.
  EXPECT_NEAR(bouncing.stiffness, 438.65, 0.01) << "response 0.3 s";
  EXPECT_NEAR(bouncing.damping, 33.51, 0.01) << "damping fraction 0.8";

  // The simplified two-page Standard is the crossfade's.
  style = Style::standard;
  simplifyTwoPages = true;
  setPages(2);
  EXPECT_TRUE(paging->usesSmoothMainGridCrossfade());
  EXPECT_DOUBLE_EQ(paging->mainGridTransitionDuration(), 0.42);
  EXPECT_FALSE(paging->mainGridPageAnimation());
  // Compact mode switches the simplification off, so two pages get the ordinary 0.45 s spring
  // back.
  compact = true;
  EXPECT_FALSE(paging->usesSimplifiedTwoPageStandard());
  EXPECT_DOUBLE_EQ(paging->mainGridTransitionDuration(), 0.45);
}

TEST_F(MainGridPageSwitchTest, ARequestForTheCurrentPageDoesNothingNotEvenPacing) {
  setPages(5);
  setCurrent(2);
  for (const Style s : {Style::standard, Style::fast, Style::bouncing, Style::smooth, Style::none}) {
    style = s;
    paging->switchToPage(2, true);
    advance(1);
  }
  EXPECT_TRUE(paced.empty());
  EXPECT_EQ(current(), 2);
  EXPECT_FALSE(state().standardMainGridTransitionActive);
  EXPECT_FALSE(state().isPerformingSmoothTransition);
}

TEST_F(MainGridPageSwitchTest, AnOpenRenameFieldIsClosedFirst) {
  setPages(3);
  // The renamed app is on page 0, the page that the switch leaves.
  catalogue->renamingAppId = catalogue->pages()[0][0].id;
  style = Style::none;
  paging->switchToPage(1, false);
  EXPECT_FALSE(catalogue->renamingAppId);
  EXPECT_EQ(current(), 1);
}

TEST_F(MainGridPageSwitchTest, StandardStepsSlideAndOpenTheWindowWhoseEndReplaysOnlyTheLastPendingRequest) {
  setPages(5);
  setCurrent(1);
  paging->switchToPage(2, false);
  EXPECT_EQ(current(), 2) << "the strip animates the change itself";
  EXPECT_EQ(paced, (std::vector<Pacing>{{"main-grid:Standard", 0.45}}));
  EXPECT_TRUE(state().standardMainGridTransitionActive);
  // Neighbouring pages need no extra rendering while the strip slides by one.
  EXPECT_TRUE(extra().isEmpty());

  // Both requests fall into the open window and are just noted. Page 3 is overwritten by page 1
  // and is not visited.
  paging->switchToPage(3, false);
  paging->switchToPage(1, true);
  EXPECT_EQ(state().standardMainGridPendingPage, 1) << "the later request wins";
  EXPECT_TRUE(state().standardMainGridPendingViaDot);
  EXPECT_EQ(current(), 2);

  // The window lasts 0.8 s from the first switch: at 0.79 s the page is still 2, and 0.01 s later
  // the noted request runs.
  advance(0.79);
  EXPECT_EQ(current(), 2);
  advance(0.01);
  EXPECT_EQ(current(), 1);
  EXPECT_FALSE(state().standardMainGridPendingPage);
  EXPECT_TRUE(state().standardMainGridTransitionActive) << "the replayed request opened a new window";
  EXPECT_EQ(paced.size(), 2u);
}

TEST_F(MainGridPageSwitchTest, StandardWrapAroundFadesBetweenTheLastAndTheFirstPage) {
  setPages(5);
  setCurrent(4);
  paging->switchToPage(0, false);
  EXPECT_TRUE(state().standardWrapFadeActive);
  EXPECT_TRUE(paging->showsStandardWrapFadeLayer());
  // The strip itself stays still during the fade. Both pages are drawn in the fade layer above it,
  // so both have to be kept rendered.
  EXPECT_DOUBLE_EQ(paging->stripOffsetX(kWidth), 0);
  EXPECT_EQ(extra(), (QSet<int>{4, 0}));
  EXPECT_EQ(paging->effectiveCurrentPage(), 0);
  EXPECT_DOUBLE_EQ(state().standardWrapFadeOldOpacity, 0);
  // The halves run one after the other: the old page fades out for 0.2 s, and then the new page
  // fades in from 0.
  EXPECT_DOUBLE_EQ(state().standardWrapFadeNewOpacity, 0);

  advance(0.2);
  EXPECT_DOUBLE_EQ(state().standardWrapFadeNewOpacity, 1);
  EXPECT_EQ(current(), 4);
  advance(0.2);
  EXPECT_EQ(current(), 0) << "the page is committed about 0.4 s after the start";
  EXPECT_FALSE(state().standardWrapFadeActive) << "and the fade ends on the next turn";
  EXPECT_FALSE(state().standardWrapFadeFromPage);
  // The opacities return to their resting values, so the next fade starts with the old page fully
  // visible.
  EXPECT_DOUBLE_EQ(state().standardWrapFadeOldOpacity, 1);
  EXPECT_DOUBLE_EQ(paging->stripOffsetX(kWidth), 0);

  // With two pages (no simplification) the same move is a plain step.
  setPages(2);
  // Lets the window opened by the fade run out, so that the next switch is carried out and not
  // noted as pending.
  advance(1);
  setCurrent(1);
  paging->switchToPage(0, false);
  EXPECT_FALSE(state().standardWrapFadeActive);
  EXPECT_EQ(current(), 0);
}

TEST_F(MainGridPageSwitchTest, StandardDotJumpSlidesOnePageWidthAndLandsByTheFallbackWithoutItsCompletion) {
  setPages(5);
  paging->switchToPage(3, true);
  EXPECT_TRUE(state().standardJumpSlideActive);
  EXPECT_TRUE(paging->showsStandardJumpSlideLayer());
  EXPECT_EQ(state().standardJumpSlideFromPage, 0);
  EXPECT_EQ(state().standardJumpSlideToPage, 3);
  EXPECT_EQ(extra(), (QSet<int>{0, 3})) << "pages 1 and 2 never appear";
  EXPECT_EQ(paging->effectiveCurrentPage(), 3);

  // No layer exists in this test, so no spring can report its end. The landing comes from the 2 s
  // fallback: 1.99 s is too early, and 0.01 s more reaches it.
  advance(1.99);
  EXPECT_EQ(current(), 0);
  advance(0.01);
  EXPECT_EQ(current(), 3);
  EXPECT_FALSE(state().standardJumpSlideActive);
  EXPECT_FALSE(paging->showsStandardJumpSlideLayer());
}

TEST_F(MainGridPageSwitchTest, TheJumpSlideLayerMovesBothPagesOneWidthWhenItAppears) {
  setPages(5);
  setCurrent(4);
  paging->switchToPage(1, true);
  auto layer = std::make_shared<StandardJumpSlideLayerView>(*paging, host.geometry);
  ASSERT_TRUE(layer->fromPage() && layer->toPage());
  EXPECT_DOUBLE_EQ(layer->toPage()->frame().x(), -kWidth) << "page 1 waits on the left, the side it lies on";
  EXPECT_DOUBLE_EQ(layer->fromPage()->layer()->transform().dx(), 0);

  layer->appear();
  EXPECT_TRUE(state().standardJumpSlideSlid);
  // Both pages get the same shift. The origin goes from 0 to kWidth, out to the right, and the
  // target from -kWidth to 0, into view.
  EXPECT_DOUBLE_EQ(layer->fromPage()->layer()->transform().dx(), kWidth);
  EXPECT_DOUBLE_EQ(layer->toPage()->layer()->transform().dx(), kWidth);
  EXPECT_EQ(layer->toPage()->layer()->animationKeys(), QStringList{"transform"}) << "moved by the spring";
  // A repeated appearance must not restart the spring, which would throw the pages back to their
  // starting places.
  layer->appear();  // a second appearance starts nothing
  advance(0.1);
  // The presentation is read because the layer's own transform already holds the final kWidth.
  const double shown = layer->toPage()->layer()->presentation().transform.dx();
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, kWidth);
  advance(1.9);
  EXPECT_EQ(current(), 1) << "landed at the latest by the 2 s fallback";
  // The page is committed first and the jump state cleared a turn later. After that the layer
  // shows page 1 alone, in place of the sliding pair.
  turn();
  EXPECT_FALSE(state().standardJumpSlideActive);
  ASSERT_TRUE(layer->singlePage());
  EXPECT_EQ(layer->singlePage()->layer()->name(), "page 1");
}

TEST_F(MainGridPageSwitchTest, ADotDuringAJumpLandsItAtOnceAndThenGoesOnToTheNewPage) {
  setPages(6);
  paging->switchToPage(4, true);
  advance(0.3);
  paging->switchToPage(1, true);
  EXPECT_EQ(current(), 4) << "the first jump lands at once";
  // Landing early also closes the Standard window. Were it still open at 0.3 s of 0.8 s, the new
  // dot would be held as pending.
  EXPECT_FALSE(state().standardMainGridTransitionActive);
  // The second jump starts a turn after the landing, so it sets out from page 4, where the first
  // one ended, and not from page 0.
  turn();
  EXPECT_TRUE(state().standardJumpSlideActive) << "a new jump, from the landing page";
  EXPECT_EQ(state().standardJumpSlideFromPage, 4);
  EXPECT_EQ(state().standardJumpSlideToPage, 1);
  advance(2.0);
  EXPECT_EQ(current(), 1);
}

TEST_F(MainGridPageSwitchTest, FastAndBouncingKeepThePagesBetweenRenderedAndChangeThePageOnTheNextTurn) {
  struct Case {
    Style style;
    double hold;
  };
  for (const Case c : {Case{Style::fast, 0.65}, Case{Style::bouncing, 0.8}}) {
    SCOPED_TRACE(rawValue(c.style).toStdString());
    style = c.style;
    setPages(6);
    setCurrent(0);
    // Pacing requests add up over the loop, so they are cleared to compare just this style's.
    paced.clear();
    paging->switchToPage(4, true);
    EXPECT_EQ(extra(), (QSet<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(current(), 0);
    // The page changes one turn after the extra pages are set. By then pages 1 to 3 can be
    // rendered, so the strip has something to show on its way to 4.
    turn();
    EXPECT_EQ(current(), 4);
    EXPECT_EQ(paced, (std::vector<Pacing>{{"main-grid:" + rawValue(c.style), paging->mainGridTransitionDuration()}}));
    // The extra pages stay longer than the transition: 0.65 s against 0.18 s for fast, 0.8 s
    // against 0.45 s for bouncing.
    advance(c.hold - 0.01);
    EXPECT_FALSE(extra().isEmpty());
    advance(0.01);
    EXPECT_TRUE(extra().isEmpty());
    // A neighbour changes at once and keeps nothing extra.
    paging->switchToPage(5, false);
    EXPECT_EQ(current(), 5);
    EXPECT_TRUE(extra().isEmpty());
  }
}

TEST_F(MainGridPageSwitchTest, FastCancelsARunningStandardTransitionAtOnce) {
  setPages(5);
  setCurrent(4);
  paging->switchToPage(0, false);
  ASSERT_TRUE(state().standardWrapFadeActive);
  style = Style::fast;
  // Fast does not wait for the Standard window. It clears the fade and goes to page 2 itself.
  paging->switchToPage(2, false);
  EXPECT_FALSE(state().standardWrapFadeActive);
  EXPECT_FALSE(state().standardMainGridTransitionActive);
  EXPECT_FALSE(state().standardJumpSlideActive);
  // The fade would have committed page 0 after 0.4 s, well within this second.
  advance(1);
  EXPECT_EQ(current(), 2) << "the cancelled fade's commit never comes";
}

TEST_F(MainGridPageSwitchTest, NoneAnimationSwitchesAtOnceAndClearsEveryTransition) {
  setPages(5);
  paging->switchToPage(3, true);
  style = Style::none;
  paging->switchToPage(2, false);
  EXPECT_EQ(current(), 2);
  EXPECT_FALSE(state().standardJumpSlideActive);
  EXPECT_TRUE(extra().isEmpty());
  EXPECT_EQ(paced.back(), (Pacing{"main-grid:NoneAnimation", 0.05}));
  // Passes the 2 s fallback of the dropped jump, which would otherwise bring page 3.
  advance(3);
  EXPECT_EQ(current(), 2);
}

TEST_F(MainGridPageSwitchTest, SmoothFadesOutChangesThePageAndFadesInKeepingItsTargetAgainstLaterRequests) {
  style = Style::smooth;
  setPages(5);
  paging->switchToPage(3, false);
  EXPECT_EQ(paced, (std::vector<Pacing>{{"main-grid:Smooth", 0.42}}));
  EXPECT_TRUE(state().isPerformingSmoothTransition);
  EXPECT_DOUBLE_EQ(paging->mainGridContentOpacity(), 0);
  // During the crossfade a request is dropped and not stored, so page 1 does not follow later
  // either.
  paging->switchToPage(1, false);
  advance(0.21);
  EXPECT_EQ(current(), 0);
  // The page changes at 0.22 s, while the content is faded out. The fade in then ends at 0.22 +
  // 0.2 = 0.42 s.
  advance(0.01);
  EXPECT_EQ(current(), 3) << "the first target stays";
  EXPECT_DOUBLE_EQ(paging->mainGridContentOpacity(), 1);
  EXPECT_TRUE(state().isPerformingSmoothTransition);
  advance(0.2);
  EXPECT_FALSE(state().isPerformingSmoothTransition);
}

TEST_F(MainGridPageSwitchTest, TheSimplifiedTwoPageStandardCrossfadesUnderTheStandardLabel) {
  simplifyTwoPages = true;
  setPages(2);
  paging->switchToPage(1, false);
  // The pacing keeps the Standard label but takes the crossfade's 0.42 s in place of 0.45 s.
  EXPECT_EQ(paced, (std::vector<Pacing>{{"main-grid:Standard", 0.42}}));
  EXPECT_TRUE(state().isPerformingSmoothTransition);
  // The crossfade keeps its own flag and opens no Standard window, so nothing is noted as pending.
  EXPECT_FALSE(state().standardMainGridTransitionActive);
  advance(0.22);
  EXPECT_EQ(current(), 1);

  // In compact mode it is a plain step.
  advance(1);
  compact = true;
  paging->switchToPage(0, false);
  EXPECT_FALSE(state().isPerformingSmoothTransition);
  EXPECT_EQ(current(), 0);
}

TEST_F(MainGridPageSwitchTest, LaunchpadStyleRequestsNeighboursOrDotsFromTheLayerPager) {
  style = Style::launchpad;
  setPages(6);
  setCurrent(2);
  attachLayerPager();
  // Page 4 is two pages from 2, and without a dot the layer pager is asked for neighbours alone.
  paging->switchToPage(4, false);
  EXPECT_FALSE(pager->activeSlide()) << "two pages away without a dot";
  // Six pages end at index 5, so even a dot request for 6 is refused before it reaches the pager.
  paging->switchToPage(6, true);
  EXPECT_FALSE(pager->activeSlide()) << "beyond the last page";
  paging->switchToPage(4, true);
  ASSERT_TRUE(pager->activeSlide());
  EXPECT_EQ(pager->activeSlide()->target, 4);
  EXPECT_TRUE(paced.empty()) << "the layer pager paces itself";
  advance(0.6);
  EXPECT_EQ(current(), 4);
  EXPECT_FALSE(pager->activeSlide());
}

TEST_F(MainGridPageSwitchTest, TheCompactFolderWrapFadeCommitsTheFolderPageAfterBothHalves) {
  host.folderPage = 3;
  // The folder's page is kept both in the host and in the catalogue. The commit has to change the
  // two together, so both start at 3.
  catalogue->currentFolderPage = 3;
  paging->startCompactFolderWrapFade(3, 0);
  EXPECT_TRUE(state().folderStandardWrapFadeActive);
  // The effective page is already 0 while both stored pages stay at 3 until the commit at 0.2 +
  // 0.19 + 0.01 = 0.4 s.
  EXPECT_EQ(paging->transitionState().effectiveFolderCurrentPage(), 0);
  EXPECT_DOUBLE_EQ(state().folderStandardWrapFadeOldOpacity, 0);
  EXPECT_TRUE(extra().isEmpty()) << "a folder keeps no main-grid pages";
  advance(0.2);
  EXPECT_DOUBLE_EQ(state().folderStandardWrapFadeNewOpacity, 1);
  advance(0.19);
  EXPECT_EQ(host.folderPage, 3);
  EXPECT_EQ(catalogue->currentFolderPage, 3);
  advance(0.01);
  EXPECT_EQ(host.folderPage, 0);
  EXPECT_EQ(catalogue->currentFolderPage, 0);
  EXPECT_FALSE(state().folderStandardWrapFadeActive) << "reset on the next turn";
  EXPECT_FALSE(state().folderStandardWrapFadeToPage);

  // A reset in the middle cancels the commit.
  host.folderPage = 3;
  paging->startCompactFolderWrapFade(3, 0);
  // The reset at 0.1 s falls in the first half of the fade. The second that follows goes well past
  // the 0.4 s commit, so a commit left behind would show as page 0.
  advance(0.1);
  paging->resetCompactFolderWrapFade();
  advance(1);
  EXPECT_EQ(host.folderPage, 3);
}

}  // namespace
