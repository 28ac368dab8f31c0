// The main grid's page switch: which treatment a request gets under each page-switching style,
// the style's duration and curve, and the Standard style's queueing while a transition runs.

#include "catalogue/app_manager.h"
#include "grid/launchpad_pager.h"
#include "grid/main_grid_paging.h"
#include "grid/page_slide_curve.h"

#include <cstdlib>

PageSwitchingStyle MainGridPaging::style() const { return settings_.pageSwitchingStyle(); }

bool MainGridPaging::usesLaunchpadStylePaging() const { return style() == PageSwitchingStyle::launchpad; }

bool MainGridPaging::usesSimplifiedTwoPageStandard() const {
  return !compactMode() && !host_.showingFolderView() && style() == PageSwitchingStyle::standard &&
         settings_.simplifyAnimationForTwoPages() && pageCount() == 2;
}

bool MainGridPaging::usesSmoothMainGridCrossfade() const {
  return style() == PageSwitchingStyle::smooth || usesSimplifiedTwoPageStandard();
}

double MainGridPaging::mainGridTransitionDuration() const {
  // Must come before the switch: a simplified two-page Standard grid reports 0.42 here instead of
  // its style's 0.45.
  if (usesSmoothMainGridCrossfade()) return 0.42;
  switch (style()) {
    case PageSwitchingStyle::standard: return 0.45;
    case PageSwitchingStyle::launchpad: return 0.5;
    case PageSwitchingStyle::fast: return 0.18;
    case PageSwitchingStyle::bouncing: return 0.45;
    case PageSwitchingStyle::smooth: return 0.42;
    case PageSwitchingStyle::none: return 0.05;
  }
  return 0.45;
}

std::optional<PageAnimation> MainGridPaging::mainGridPageAnimation() const {
  if (usesSmoothMainGridCrossfade()) return std::nullopt;
  switch (style()) {
    case PageSwitchingStyle::standard:
      // Wrap fade and jump slide set the current page while their own flag is still up, so this
      // gives no spring for that page change.
      if (state_.standardWrapFadeActive || state_.standardJumpSlideActive) return std::nullopt;
      return PageAnimation::interpolatingSpring(1, 300, 100, 0);
    case PageSwitchingStyle::launchpad:
      return PageAnimation::timing(PageSlideCurve::timingFunction(), PageSlideCurve::kDuration);
    case PageSwitchingStyle::fast: return PageAnimation::easeInOut(0.125);
    case PageSwitchingStyle::bouncing: return PageAnimation::responseSpring(0.3, 0.8);
    case PageSwitchingStyle::smooth:
    case PageSwitchingStyle::none: return std::nullopt;
  }
  return std::nullopt;
}

double MainGridPaging::mainGridContentOpacity() const {
  return usesSmoothMainGridCrossfade() ? state_.pageCrossfadeOpacity : 1.0;
}

void MainGridPaging::selectMainGridPageFromDot(int index) {
  if (appManager_.renamingAppId) appManager_.endRenaming();
  if (index >= 0 && index < pageCount()) switchToPage(index, true);
}

void MainGridPaging::switchToPage(int target, bool viaDot) {
  if (appManager_.renamingAppId) appManager_.endRenaming();
  // Has to branch off before the comparison below, because a layer slide request is measured
  // against the running slide's target and not against currentPage().
  if (style() == PageSwitchingStyle::launchpad) {
    requestMainGridLayerSlide(target, viaDot);
    return;
  }
  if (currentPage() == target) return;

  switch (style()) {
    case PageSwitchingStyle::standard: {
      if (usesSimplifiedTwoPageStandard()) {
        pace(0.42);
        startSmoothMainGridCrossfade(target);
        return;
      }
      // A new move starts only when the window, the wrap fade and the jump slide are all idle.
      if (!state_.standardMainGridTransitionActive && !state_.standardWrapFadeActive &&
          !state_.standardJumpSlideActive) {
        const int n = pageCount();
        if (n == 0) return;
        pace(0.45);
        const int c = currentPage();
        // The jump is tested first, so a dot press from page 0 to page 2 of 3 slides, while the
        // same move by swipe wraps with a fade. Two pages are left out of the wrap because 0 and 1
        // are plain neighbours there.
        if (viaDot && std::abs(c - target) >= 2) {
          startStandardJumpSlide(c, target);
        } else if (n >= 3 && ((c == 0 && target == n - 1) || (c == n - 1 && target == 0))) {
          startStandardWrapFade(c, target);
        } else {
          renderPagesForStandardStep(c, target);
          setMainGridCurrentPage(target);
        }
        beginStandardMainGridTransition(standardTransitionEndDelay());
        return;
      }
      if (viaDot && state_.standardJumpSlideActive && !state_.standardWrapFadeActive) {
        // A dot pressed during a jump lands the jump now and then goes on to the new page.
        const int landing = state_.standardJumpSlideToPage.value_or(currentPage());
        // Raising both tokens makes the jump's completion, its fallback timer and the window's end
        // timer do nothing when they arrive.
        const int token = ++state_.standardJumpSlideToken;
        ++state_.standardMainGridTransitionToken;
        state_.standardMainGridTransitionActive = false;
        state_.standardMainGridPendingPage.reset();
        state_.standardMainGridPendingViaDot = false;
        notify(MainGridPagingChange::standardTransition);
        // The jump's flag is still set here, so mainGridPageAnimation() returns nothing for this
        // landing; abandonJumpSlideAndSwitch clears the flag a turn later.
        setMainGridCurrentPage(landing);
        nextTurn([this, token, target] { abandonJumpSlideAndSwitch(token, target); });
        return;
      }
      // There is one waiting slot: requests for 2 and then 3 while a transition runs leave only 3
      // to be replayed.
      state_.standardMainGridPendingPage = target;
      state_.standardMainGridPendingViaDot = viaDot;
      notify(MainGridPagingChange::standardTransition);
      return;
    }
    case PageSwitchingStyle::fast:
    case PageSwitchingStyle::bouncing: {
      endAllStandardTransitions();
      pace(mainGridTransitionDuration());
      // A move over two or more pages first asks for the pages on the way to be rendered, and the
      // page changes a turn later so that they can be in place when it moves.
      if (renderPagesBetween(currentPage(), target)) {
        nextTurn([this, target] { setMainGridCurrentPage(target); });
      } else {
        setMainGridCurrentPage(target);
      }
      return;
    }
    case PageSwitchingStyle::smooth:
      pace(0.42);
      startSmoothMainGridCrossfade(target);
      return;
    case PageSwitchingStyle::none:
      // Clearing the set and raising its token also disarms a hold timer that is still pending.
      state_.mainGridExtraRenderedPages.clear();
      ++state_.mainGridExtraRenderedPagesToken;
      notify(MainGridPagingChange::renderedPages);
      endAllStandardTransitions();
      state_.pageCrossfadeOpacity = 1;
      state_.isPerformingSmoothTransition = false;
      notify(MainGridPagingChange::crossfade);
      pace(0.05);
      setMainGridCurrentPage(target);
      return;
    case PageSwitchingStyle::launchpad:
      return;
  }
}

// Without a dot only direct neighbours are accepted: with 4 pages, going from 3 to 0 is a distance
// of 3 and is ignored, so this path does not wrap.
void MainGridPaging::requestMainGridLayerSlide(int target, bool viaDot) {
  const int n = pagerPageCount();
  const auto slide = pager_->activeSlide();
  // While a slide to page 2 runs, 2 counts as current, so a request for 3 is accepted and another
  // for 2 is not.
  const int current = slide ? slide->target : effectiveCurrentPage();
  if (target == current || target < 0 || target >= n || n < 2) return;
  if (!viaDot && std::abs(target - current) != 1) return;
  pager_->requestSlide(target, current < target ? 1 : -1);
}
