// The main grid's page transitions: the pages kept rendered while pages move, the Standard
// style's transition window, wrap fade and jump slide, and the Smooth crossfade. Every timed
// step carries the token of its sequence and does nothing once a newer sequence took over.

#include "catalogue/app_manager.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

QSet<int> pagesBetween(int from, int to) {
  QSet<int> pages;
  for (int page = std::min(from, to); page <= std::max(from, to); ++page) pages.insert(page);
  return pages;
}

constexpr double kFadeStep = 0.18;  // each half of a wrap fade or crossfade
constexpr double kFadeGap = 0.02;

}  // namespace

// --- Pages kept back at launch

void MainGridPaging::holdNeighbourPages() {
  if (state_.neighbourPagesHeld) return;
  state_.neighbourPagesHeld = true;
  state_.releasedNeighbourPages.clear();
  notify(MainGridPagingChange::renderedPages);
}

// The gradual form releases one page that is not yet rendered and calls itself on the next turn;
// when none is left it drops the hold as a whole. If an immediate release comes in between, the
// waiting turn finds the flag down and returns.
void MainGridPaging::releaseNeighbourPages(bool gradually) {
  if (!state_.neighbourPagesHeld) return;
  if (!gradually) {
    state_.neighbourPagesHeld = false;
    state_.releasedNeighbourPages.clear();
    notify(MainGridPagingChange::renderedPages);
    return;
  }
  // The next page first, then the previous one, then the rest: one page's tiles per turn.
  const int n = pagerPageCount();
  const int c = currentPage();
  std::optional<int> next;
  for (int step = 1; step < n && !next; ++step) {
    // From page 0 of 5 the search goes 1, 4, 2, 3. The second remainder lifts (0 - 1) % 5 = -1 to
    // 4.
    for (const int page : {(c + step) % n, ((c - step) % n + n) % n}) {
      if (rendersPageUnheld(page) && !isMainGridPageRendered(page)) {
        next = page;
        break;
      }
    }
  }
  if (!next) {
    releaseNeighbourPages(false);
    return;
  }
  // The released page has to count as rendered from here on; otherwise the next turn would pick it
  // again and the release would not end.
  state_.releasedNeighbourPages.insert(*next);
  notify(MainGridPagingChange::renderedPages);
  nextTurn([this] { releaseNeighbourPages(true); });
}

// --- Extra rendered pages

void MainGridPaging::setMainGridExtraRenderedPages(const QSet<int>& pages, double hold) {
  // Replaces the kept set and starts a new hold. The new token disarms the previous timer, which
  // could otherwise clear these pages too early.
  state_.mainGridExtraRenderedPages = pages;
  const int token = ++state_.mainGridExtraRenderedPagesToken;
  notify(MainGridPagingChange::renderedPages);
  later(hold, [this, token] { clearExtraRenderedPages(token); });
}

void MainGridPaging::clearExtraRenderedPages(int token) {
  if (token != state_.mainGridExtraRenderedPagesToken) return;
  // A layer slide still crossing the kept pages needs them until it has landed.
  if (usesLaunchpadStylePaging() && (pager_->phase() != LaunchpadPager::Phase::idle || pager_->activeSlide())) {
    later(0.3, [this, token] { clearExtraRenderedPages(token); });
    return;
  }
  if (state_.mainGridExtraRenderedPages.isEmpty()) return;
  state_.mainGridExtraRenderedPages.clear();
  notify(MainGridPagingChange::renderedPages);
}

// Returns false for a neighbouring page and leaves the kept set alone; true tells the caller that
// pages were added and the move should wait a turn.
bool MainGridPaging::renderPagesBetween(int from, int to) {
  if (std::abs(to - from) <= 1) return false;
  // Joined with the pages already kept, so a second move during the first does not take away pages
  // that are still crossing.
  const QSet<int> pages = pagesBetween(from, to) | state_.mainGridExtraRenderedPages;
  // Fast gives 0.18 + 0.35 = 0.53 and is raised to 0.65; Bouncing gives 0.80.
  setMainGridExtraRenderedPages(pages, std::max(mainGridTransitionDuration() + 0.35, 0.65));
  return true;
}

void MainGridPaging::renderPagesForStandardStep(int from, int to) {
  if (pageCount() == 0) return;
  if (std::abs(to - from) >= 2) {
    setMainGridExtraRenderedPages(pagesBetween(from, to), 0.65);
    return;
  }
  state_.mainGridExtraRenderedPages.clear();
  ++state_.mainGridExtraRenderedPagesToken;
  notify(MainGridPagingChange::renderedPages);
}

// --- Standard window

void MainGridPaging::beginStandardMainGridTransition(double duration) {
  // This flag keeps switchToPage from starting another step. Opening a newer window raises the
  // token, so the older timer cannot close it early.
  state_.standardMainGridTransitionActive = true;
  const int token = ++state_.standardMainGridTransitionToken;
  notify(MainGridPagingChange::standardTransition);
  later(duration, [this, token] { endStandardMainGridTransition(token); });
}

void MainGridPaging::endStandardMainGridTransition(int token) {
  if (token != state_.standardMainGridTransitionToken) return;
  state_.standardMainGridTransitionActive = false;
  notify(MainGridPagingChange::standardTransition);
  replayPendingPage();
}

// Called when the window ends and when a jump slide finishes after it. If a jump is still running
// as the window ends, a swipe's request is queued again here and replayed by the jump's finish.
void MainGridPaging::replayPendingPage() {
  if (!state_.standardMainGridPendingPage) return;
  const int page = *state_.standardMainGridPendingPage;
  const bool viaDot = state_.standardMainGridPendingViaDot;
  // The slot is emptied before switching, because switchToPage may fill it again and clearing it
  // afterwards would lose that request.
  state_.standardMainGridPendingPage.reset();
  state_.standardMainGridPendingViaDot = false;
  notify(MainGridPagingChange::standardTransition);
  if (page != currentPage()) switchToPage(page, viaDot);
}

// Stops wrap fade, window and jump slide at whatever point they have reached. Raising their tokens
// voids the timers already set, and the opacities return to rest, 1 for the old page and 0 for the
// new. The pages kept rendered are left to the caller.
void MainGridPaging::endAllStandardTransitions() {
  state_.standardWrapFadeActive = false;
  ++state_.standardWrapFadeToken;
  state_.standardMainGridTransitionActive = false;
  state_.standardMainGridPendingPage.reset();
  ++state_.standardMainGridTransitionToken;
  state_.standardWrapFadeFromPage.reset();
  state_.standardWrapFadeToPage.reset();
  state_.standardWrapFadeOldOpacity = 1.0;
  state_.standardWrapFadeNewOpacity = 0;
  notify(MainGridPagingChange::standardTransition);
  notify(MainGridPagingChange::wrapFade);
  resetStandardJumpSlide();
}

// --- Standard wrap fade

void MainGridPaging::startStandardWrapFade(int from, int to) {
  // The old page fades out from 0 to 0.18, the new one fades in from 0.20 to 0.38, the page is
  // committed at 0.40 and the state is cleared a turn later. The 0.8 hold on both pages covers the
  // whole run.
  state_.standardWrapFadeActive = true;
  const int token = ++state_.standardWrapFadeToken;
  setMainGridExtraRenderedPages({from, to}, 0.8);
  state_.standardWrapFadeFromPage = from;
  state_.standardWrapFadeToPage = to;
  state_.standardWrapFadeOldOpacity = 1.0;
  state_.standardWrapFadeNewOpacity = 0;
  notify(MainGridPagingChange::wrapFade);
  // The notify above publishes the start, 1 and 0, with no animation; the one below carries only
  // the old page's change to 0 as a fade.
  state_.standardWrapFadeOldOpacity = 0;
  notify(MainGridPagingChange::wrapFadeOpacity, PageAnimation::easeInOut(kFadeStep));
  later(kFadeStep + kFadeGap, [this, token, to] { fadeInWrapFadeTarget(token, to); });
}

void MainGridPaging::fadeInWrapFadeTarget(int token, int to) {
  if (token != state_.standardWrapFadeToken) return;
  state_.standardWrapFadeNewOpacity = 1.0;
  notify(MainGridPagingChange::wrapFadeOpacity, PageAnimation::easeInOut(kFadeStep));
  later(kFadeStep + kFadeGap, [this, token, to] { commitWrapFadePage(token, to); });
}

void MainGridPaging::commitWrapFadePage(int token, int to) {
  if (token != state_.standardWrapFadeToken) return;
  setMainGridCurrentPage(to);
  nextTurn([this, token] { finishStandardWrapFade(token); });
}

void MainGridPaging::finishStandardWrapFade(int token) {
  if (token != state_.standardWrapFadeToken) return;
  state_.standardWrapFadeActive = false;
  state_.standardWrapFadeFromPage.reset();
  state_.standardWrapFadeToPage.reset();
  state_.standardWrapFadeOldOpacity = 1.0;
  state_.standardWrapFadeNewOpacity = 0;
  notify(MainGridPagingChange::wrapFade);
}

// --- Standard jump slide

void MainGridPaging::startStandardJumpSlide(int from, int to) {
  // Only prepares the slide: the state is published here, and the animation is handed out when
  // runStandardJumpSlide() is called. The kept set holds just the two end pages, not those between
  // them.
  const int token = ++state_.standardJumpSlideToken;
  setMainGridExtraRenderedPages({from, to}, standardJumpSlideDuration() + 0.2);
  state_.standardJumpSlideFromPage = from;
  state_.standardJumpSlideToPage = to;
  state_.standardJumpSlideSlid = false;
  state_.standardJumpSlideActive = true;
  notify(MainGridPagingChange::jumpSlide);
  // The slide's own completion may never come (no layer shown, animation dropped).
  later(2.0, [this, to, token] { completeStandardJumpSlide(to, token); });
}

std::optional<MainGridPaging::JumpSlideRun> MainGridPaging::runStandardJumpSlide() {
  if (!state_.standardJumpSlideActive || state_.standardJumpSlideSlid || !state_.standardJumpSlideToPage) {
    return std::nullopt;
  }
  // Marks the run as handed out, so a second call during the same jump gets nothing and the slide
  // cannot start twice.
  state_.standardJumpSlideSlid = true;
  const int token = state_.standardJumpSlideToken;
  const int to = *state_.standardJumpSlideToPage;
  // The caller receives this completion and may run it after this object is gone, hence the weak
  // pointer.
  return JumpSlideRun{PageAnimation::interpolatingSpring(1, 300, 100, 0),
                      [alive = std::weak_ptr<int>(lifetime_), this, to, token] {
                        if (alive.lock()) completeStandardJumpSlide(to, token);
                      }};
}

// Reached from the slide's completion or from the fallback timer. Once the first has finished the
// jump, the token may still match but the active flag is down, so the second returns.
void MainGridPaging::completeStandardJumpSlide(int to, int token) {
  if (token != state_.standardJumpSlideToken || !state_.standardJumpSlideActive) return;
  setMainGridCurrentPage(to);
  nextTurn([this, token] { finishStandardJumpSlide(token); });
}

void MainGridPaging::finishStandardJumpSlide(int token) {
  if (token != state_.standardJumpSlideToken) return;
  state_.standardJumpSlideActive = false;
  state_.standardJumpSlideFromPage.reset();
  state_.standardJumpSlideToPage.reset();
  state_.standardJumpSlideSlid = false;
  notify(MainGridPagingChange::jumpSlide);
  // While the window is still open, its end does the replay instead.
  if (!state_.standardMainGridTransitionActive) replayPendingPage();
}

void MainGridPaging::resetStandardJumpSlide() {
  state_.standardJumpSlideActive = false;
  ++state_.standardJumpSlideToken;
  state_.standardJumpSlideFromPage.reset();
  state_.standardJumpSlideToPage.reset();
  state_.standardJumpSlideSlid = false;
  state_.standardMainGridPendingViaDot = false;
  notify(MainGridPagingChange::jumpSlide);
}

// Runs a turn after the landing with the token raised by switchToPage. A newer jump or a full
// reset changes that token, and the stored switch is then dropped.
void MainGridPaging::abandonJumpSlideAndSwitch(int token, int page) {
  if (token != state_.standardJumpSlideToken) return;
  state_.standardJumpSlideActive = false;
  state_.standardJumpSlideFromPage.reset();
  state_.standardJumpSlideToPage.reset();
  state_.standardJumpSlideSlid = false;
  notify(MainGridPagingChange::jumpSlide);
  // With the flags down, the switch takes the normal route: landed on 4 with target 1, it starts a
  // new jump.
  nextTurn([this, page] { switchToPage(page, true); });
}

// --- Smooth crossfade

void MainGridPaging::startSmoothMainGridCrossfade(int target) {
  // The page fades out until 0.18, changes at 0.22 while transparent, is back at 0.40, and the run
  // ends at 0.42. The kept pages and the Standard state are cleared even when a running crossfade
  // makes this call return early.
  state_.mainGridExtraRenderedPages.clear();
  ++state_.mainGridExtraRenderedPagesToken;
  notify(MainGridPagingChange::renderedPages);
  endAllStandardTransitions();
  if (state_.isPerformingSmoothTransition) return;  // the running crossfade keeps its target
  state_.isPerformingSmoothTransition = true;
  const int token = ++state_.smoothPageCrossfadeToken;
  state_.pageCrossfadeOpacity = 0;
  notify(MainGridPagingChange::crossfade, PageAnimation::easeInOut(kFadeStep));
  later(kFadeStep + 0.04, [this, token, target] { crossfadeMainGridPageIn(token, target, kFadeStep); });
  // Due at 0.75, this ends a run whose own finish has not come; otherwise the flag is already down
  // and nothing happens.
  later(kFadeStep + 0.04 + kFadeStep + 0.35, [this, token] { forceFinishSmoothCrossfade(token); });
}

void MainGridPaging::crossfadeMainGridPageIn(int token, int target, double duration) {
  if (token != state_.smoothPageCrossfadeToken) return;
  setMainGridCurrentPage(target);
  state_.pageCrossfadeOpacity = 1.0;
  notify(MainGridPagingChange::crossfade, PageAnimation::easeInOut(duration));
  later(duration + kFadeGap, [this, token] {
    if (token != state_.smoothPageCrossfadeToken) return;
    state_.isPerformingSmoothTransition = false;
    notify(MainGridPagingChange::crossfade);
  });
}

void MainGridPaging::forceFinishSmoothCrossfade(int token) {
  if (token != state_.smoothPageCrossfadeToken || !state_.isPerformingSmoothTransition) return;
  state_.pageCrossfadeOpacity = 1.0;
  state_.isPerformingSmoothTransition = false;
  notify(MainGridPagingChange::crossfade);
}

// --- Compact folder wrap fade

void MainGridPaging::startCompactFolderWrapFade(int from, int to) {
  // Keeps the timing of the Standard wrap fade but has its own state and token: the folder's page
  // is set at 0.40 and the state is reset a turn later.
  state_.folderStandardWrapFadeActive = true;
  const int token = ++state_.folderStandardWrapFadeToken;
  state_.folderStandardWrapFadeFromPage = from;
  state_.folderStandardWrapFadeToPage = to;
  state_.folderStandardWrapFadeOldOpacity = 1.0;
  state_.folderStandardWrapFadeNewOpacity = 0;
  notify(MainGridPagingChange::folderWrapFade);
  state_.folderStandardWrapFadeOldOpacity = 0;
  notify(MainGridPagingChange::folderWrapFadeOpacity, PageAnimation::easeInOut(kFadeStep));
  later(kFadeStep + kFadeGap, [this, token, to] {
    if (token != state_.folderStandardWrapFadeToken) return;
    state_.folderStandardWrapFadeNewOpacity = 1.0;
    notify(MainGridPagingChange::folderWrapFadeOpacity, PageAnimation::easeInOut(kFadeStep));
    later(kFadeStep + kFadeGap, [this, token, to] {
      if (token != state_.folderStandardWrapFadeToken) return;
      host_.setFolderCurrentPage(to);
      appManager_.currentFolderPage = to;
      nextTurn([this, token] {
        if (token == state_.folderStandardWrapFadeToken) resetCompactFolderWrapFade();
      });
    });
  });
}

// Also cancels a fade in progress: the raised token stops the later steps, and before 0.40 that
// leaves the folder on its old page.
void MainGridPaging::resetCompactFolderWrapFade() {
  state_.folderStandardWrapFadeActive = false;
  ++state_.folderStandardWrapFadeToken;
  state_.folderStandardWrapFadeFromPage.reset();
  state_.folderStandardWrapFadeToPage.reset();
  state_.folderStandardWrapFadeOldOpacity = 1.0;
  state_.folderStandardWrapFadeNewOpacity = 0;
  notify(MainGridPagingChange::folderWrapFade);
}
