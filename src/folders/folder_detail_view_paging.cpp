// The open folder's page changes. Every request for another page goes through goToPage, which
// animates it the way the page-switching style asks, keeps the display at full rate meanwhile,
// builds a page that is not built yet one turn before showing it, and queues requests that come
// while a Standard change still moves. In the pager style the shared folder pager slides the pages;
// this view is its host, lands its slides, and builds the neighbouring pages ring by ring.
//
// Every delayed step remembers the token of its kind and does nothing once the token moved on.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "grid/launchpad_pager.h"
#include "grid/page_slide_curve.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/animation.h"
#include "kit/clock.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Seconds a page change of each style takes on screen.
double styleDuration(PageSwitchingStyle style) {
  // These are the lengths told to the pacer, not those of the curves: Fast counts as 0.18 s though
  // its curve lasts 0.125 s. Smooth's 0.54 s is its two fades with the gap between them, 0.24 +
  // 0.06 + 0.24.
  switch (style) {
    case PageSwitchingStyle::standard: return 0.45;
    case PageSwitchingStyle::launchpad: return 0.5;
    case PageSwitchingStyle::fast: return 0.18;
    case PageSwitchingStyle::bouncing: return 0.45;
    case PageSwitchingStyle::smooth: return 0.54;
    case PageSwitchingStyle::none: return 0.05;
  }
  return 0.45;
}

// A Standard change blocks the next one for this long, well past its 0.45 s on screen. A wrap fade
// has committed its page after 0.40 s, so the settle timer finds it done.
constexpr double kStandardHold = 0.8;
constexpr double kPacerStopAfter = 1.5;
// Longer than kStandardHold, so a jump whose slide never reports back sees its settle timer run
// first and the fallback end it later.
constexpr double kJumpFallback = 2.0;
constexpr double kFadeStep = 0.18;
constexpr double kFadeGap = 0.02;
constexpr double kCrossfadeStep = 0.24;
constexpr double kCrossfadeGap = 0.06;

void withEaseInOut(double duration, const std::function<void()>& work) {
  withPageAnimation(PageAnimation::easeInOut(duration), work);
}

}  // namespace

// A pacer given to this view takes precedence over the shared one.
PageTransitionFramePacer& FolderDetailView::pacer() const {
  return pacer_ ? *pacer_ : PageTransitionFramePacer::shared();
}

// --- What the page strip asks

std::optional<PageAnimation> FolderDetailView::pageSwitchAnimation() const {
  // Smooth and None have no strip animation: goToPage fades the content itself for the one and
  // switches with actions off for the other.
  switch (settings().pageSwitchingStyle()) {
    case PageSwitchingStyle::standard: return PageAnimation::interpolatingSpring(1, 300, 100, 0);
    case PageSwitchingStyle::launchpad:
      return PageAnimation::timing(PageSlideCurve::timingFunction(), PageSlideCurve::kDuration);
    case PageSwitchingStyle::fast: return PageAnimation::easeInOut(0.125);
    case PageSwitchingStyle::bouncing: return PageAnimation::responseSpring(0.3, 0.8);
    case PageSwitchingStyle::smooth:
    case PageSwitchingStyle::none: return std::nullopt;
  }
  return std::nullopt;
}

// In the pager style the reach grows from 1 to at most 3 as runPreloadStep adds rings; the other
// styles stay at one neighbour on each side.
int FolderDetailView::adjacentPageReach() const {
  return settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad ? launchpadPreloadReach : 1;
}

// A drag fixes the reach at 1 whatever the opening stage. Without one, the reach is 0 until
// neighbours are allowed, so just the current page counts. With page 4 current and a reach of 1,
// pages 3 to 5 are built; page 7 counts only as the drag's source page or as a member of
// prebuiltFolderPages.
bool FolderDetailView::isPageBuilt(int page) const {
  const bool dragging = folderDragManager.isDragging();
  const int reach = dragging ? 1 : (allowAdjacentPagesDuringPaging ? adjacentPageReach() : 0);
  if (std::abs(page - currentPage) <= reach) return true;
  if (dragging && folderDragManager.dragSourcePageIndex == page) return true;
  return prebuiltFolderPages.contains(page);
}

int FolderDetailView::pagingPageCount() const {
  if (services().folderDragPreviewPageCount) {
    // The hook may answer with no count, and then the box's own count holds.
    if (const auto count = services().folderDragPreviewPageCount()) return *count;
  }
  return boxPageCount();
}

// Preload and prune steps ask this and put themselves off while it is true, so pages are not built
// or dropped during a slide.
bool FolderDetailView::isFolderPagerBusy() const {
  const LaunchpadPager& pager = folderPager();
  return pager.phase() != LaunchpadPager::Phase::idle || pager.activeSlide().has_value();
}

// --- Page changes

void FolderDetailView::goToPage(int target, bool viaDot) {
  if (isClosing) return;
  if (appManager().renamingAppId) appManager().endRenaming();
  if (cachedPages.isEmpty()) return;
  const PageSwitchingStyle style = settings().pageSwitchingStyle();
  const int n = static_cast<int>(cachedPages.size());

  // The pager keeps its own motion, so none of the Standard bookkeeping below applies. A request
  // is measured from the running slide's target, not from the page being left: during a slide to
  // page 2, a request for page 3 counts as one step forward. Only a viaDot request may go further
  // than one page.
  if (style == PageSwitchingStyle::launchpad) {
    const auto slide = folderPager().activeSlide();
    const int base = slide ? slide->target : displayedPage();
    if (target == base || target >= n || target < 0 || n < 2) return;
    if (!viaDot && std::abs(target - base) != 1) return;
    folderPager().requestSlide(target, base < target ? 1 : -1);
    return;
  }
  // Only a drag's provisional page lies past the cached pages.
  if (target == currentPage || target < 0 || target >= std::max(n, pagingPageCount())) return;

  const bool standard = style == PageSwitchingStyle::standard;
  // The settle timer, the wrap fade and the jump end at different moments, so each of them alone
  // is enough to hold a new request back.
  if (standard && (standardFolderTransitionActive || folderStandardWrapFadeActive || folderStandardJumpActive)) {
    if (viaDot && folderStandardJumpActive && !folderStandardWrapFadeActive) {
      retargetStandardJump(target);
      return;
    }
    // There is one slot and the latest request wins: asking for page 3 and then page 4 during a
    // change leads to page 4 alone. completeStandardPageChange or endStandardJump takes it out.
    standardFolderPendingPage = target;
    standardFolderPendingViaDot = viaDot;
    return;
  }
  // The style may have been switched while a Standard change was running; its delayed steps must
  // not commit their page over this one.
  if (!standard) cancelStandardChanges();
  if (standard && viaDot && std::abs(target - currentPage) >= 2) {
    startStandardJump(currentPage, target);
    return;
  }
  // The repeated call finds the target in prebuiltFolderPages and passes this branch, so it does
  // not loop. It can drop viaDot because a far Standard jump has already left above. A provisional
  // page past the cached ones is not prebuilt.
  if (target < n && !isPageBuilt(target)) {
    // Built on this turn, shown on the next: the change never starts on an empty page.
    prebuiltFolderPages = {target};
    allowAdjacentPagesDuringPaging = true;
    // afterPageTransition reads this time, so the opening stages also wait out the extra turn.
    folderPageTransitionEndsAt = std::max(folderPageTransitionEndsAt, clock().now().addMSecs(100));
    kit::Transaction::withoutActions([this] { update(); });
    nextTurn([this, target] { goToPage(target, false); });
    return;
  }

  const double d = styleDuration(style);
  // For Standard this gives 0.8 s against 0.45 s on screen; for the other styles both are equal.
  const double hold = standard ? std::max(d, kStandardHold) : d;
  paceChange(QStringLiteral("normal-folder:") + rawValue(style), d, hold);
  // With two pages, 0 to 1 is both a neighbour step and a wrap, hence the n > 2 below, which lets
  // it slide. With five pages, 4 to 0 fades instead of sliding back across the strip. A viaDot
  // request of that distance has already become a jump.
  const bool wraps = (currentPage == 0 && target == n - 1) || (currentPage == n - 1 && target == 0);
  if (standard && n > 2 && wraps) {
    scrollInput.standardSlideVisualEndsAt = clock().mediaTime() + d;
    startStandardWrapFade(currentPage, target);
    startSettleTimer(target, true);
    return;
  }
  switch (style) {
    case PageSwitchingStyle::standard:
      // closeFolder compares this with the media time to tell whether a page is still moving, so
      // it marks the end of the visible slide and not of the longer hold.
      scrollInput.standardSlideVisualEndsAt = clock().mediaTime() + d;
      withPageAnimation(pageSwitchAnimation(), [this, target] {
        // Only currentPage moves now. settledFolderPage and the catalogue's page follow when the
        // settle timer runs, 0.8 s later.
        currentPage = target;
        update();
      });
      startSettleTimer(target, false);
      break;
    case PageSwitchingStyle::smooth: startSmoothCrossfade(target); break;
    case PageSwitchingStyle::none:
      kit::Transaction::withoutActions([this, target] {
        // A Smooth crossfade has the content at opacity 0 halfway, so the instant switch sets it
        // back to full.
        folderContentOpacity = 1.0;
        commitPage(target);
      });
      break;
    case PageSwitchingStyle::fast:
    case PageSwitchingStyle::bouncing:
    case PageSwitchingStyle::launchpad: withPageAnimation(pageSwitchAnimation(), [this, target] { commitPage(target); }); break;
  }
}

// Brings the three records of the page into line: the view's current page, the settled page and
// the catalogue's. Styles that animate the commit call this inside their animation; jumps and
// fades call it with actions off once their motion is over.
void FolderDetailView::commitPage(int page) {
  // A delayed commit finds the folder as it is now: pages emptied meanwhile are not shown.
  if (page >= std::max(static_cast<int>(cachedPages.size()), pagingPageCount())) {
    update();
    return;
  }
  currentPage = page;
  settledFolderPage = page;
  setCatalogueFolderPage(page);
  update();
}

void FolderDetailView::paceChange(const QString& label, double duration, double hold) {
  // Taking the later time means that a short change never shortens the wait left by a longer one.
  folderPageTransitionEndsAt =
      std::max(folderPageTransitionEndsAt, clock().now().addMSecs(static_cast<qint64>(hold * 1000)));
  pacer().paceTransition(label, duration, kPacerStopAfter);
  if (keepZoomRendering_) keepZoomRendering_(hold);
}

// Puts the Standard state back to rest without committing a page: a jump or wrap fade cut short
// before its commit leaves currentPage where it was. Raising the tokens is what stops the delayed
// steps, since later() calls already scheduled still run.
void FolderDetailView::cancelStandardChanges() {
  standardFolderTransitionActive = false;
  standardFolderPendingPage.reset();
  standardFolderPendingViaDot = false;
  ++standardFolderTransitionToken;
  folderStandardWrapFadeActive = false;
  ++folderStandardWrapFadeToken;
  folderStandardWrapFadeFromPage.reset();
  folderStandardWrapFadeToPage.reset();
  folderStandardWrapFadeOldOpacity = 1.0;
  folderStandardWrapFadeNewOpacity = 0;
  folderStandardJumpActive = false;
  ++folderStandardJumpToken;
  folderStandardJumpFromPage.reset();
  folderStandardJumpToPage.reset();
  folderStandardJumpSlid = false;
}

// Each start makes the timer before it stale, so only the newest change can clear
// standardFolderTransitionActive. keepSettled is true for wrap fades and jumps, which record their
// page through commitPage.
void FolderDetailView::startSettleTimer(int page, bool keepSettled) {
  standardFolderTransitionActive = true;
  const int token = ++standardFolderTransitionToken;
  later(kStandardHold, [this, token, page, keepSettled] { completeStandardPageChange(token, page, keepSettled); });
}

void FolderDetailView::completeStandardPageChange(int token, int landedPage, bool keepSettled) {
  if (token != standardFolderTransitionToken) return;
  standardFolderTransitionActive = false;
  if (isClosing) {
    standardFolderPendingPage.reset();
    standardFolderPendingViaDot = false;
    return;
  }
  if (!keepSettled) {
    settledFolderPage = landedPage;
    setCatalogueFolderPage(landedPage);
  }
  if (!standardFolderPendingPage) return;
  // The slot is emptied before goToPage runs, because goToPage may fill it again, for instance
  // when a jump is still active at 0.8 s.
  const int pending = *std::exchange(standardFolderPendingPage, std::nullopt);
  const bool viaDot = std::exchange(standardFolderPendingViaDot, false);
  if (pending != currentPage && isVisible) goToPage(pending, viaDot);
}

// --- Standard jumps

void FolderDetailView::startStandardJump(int from, int to) {
  // A jump runs in steps: the state is set up here, startJumpSlide hands out the slide,
  // finishStandardJump commits the page, and endStandardJump clears the state a turn later. Until
  // the commit, currentPage stays at the start.
  const double d = styleDuration(PageSwitchingStyle::standard);
  paceChange(QStringLiteral("normal-folder:standard-jump"), d, kStandardHold);
  scrollInput.standardSlideVisualEndsAt = clock().mediaTime() + d;
  const int token = ++folderStandardJumpToken;
  folderStandardJumpFromPage = from;
  folderStandardJumpToPage = to;
  folderStandardJumpSlid = false;
  folderStandardJumpActive = true;
  kit::Transaction::withoutActions([this] { update(); });
  // The slide's own completion may never come (no layer shown, its animation dropped).
  later(kJumpFallback, [this, to, token] { finishStandardJump(to, token); });
  startSettleTimer(to, true);
}

std::optional<FolderDetailView::JumpSlideRun> FolderDetailView::startJumpSlide(int target) {
  // Each jump hands out its slide once; a repeated request gets nothing, so the slide cannot start
  // twice. The completion carries the jump's token and a weak hold on the view's lifetime, as it
  // may run after a newer jump has begun or the view is gone.
  if (!folderStandardJumpActive || folderStandardJumpSlid) return std::nullopt;
  const int token = folderStandardJumpToken;
  folderStandardJumpSlid = true;
  return JumpSlideRun{PageAnimation::interpolatingSpring(1, 300, 100, 0),
                      [alive = std::weak_ptr<int>(lifetime_), this, target, token] {
                        if (alive.lock()) finishStandardJump(target, token);
                      }};
}

void FolderDetailView::finishStandardJump(int page, int token) {
  // The slide's completion and the fallback both lead here. Whichever comes after endStandardJump
  // finds the jump inactive and does nothing.
  if (token != folderStandardJumpToken || !folderStandardJumpActive || isClosing) return;
  kit::Transaction::withoutActions([this, page] { commitPage(page); });
  nextTurn([this, token] { endStandardJump(token); });
}

void FolderDetailView::endStandardJump(int token) {
  if (token != folderStandardJumpToken) return;
  folderStandardJumpActive = false;
  folderStandardJumpFromPage.reset();
  folderStandardJumpToPage.reset();
  folderStandardJumpSlid = false;
  kit::Transaction::withoutActions([this] { update(); });
  // While the settle timer still runs, the waiting request is left for it. If the timer ran first,
  // its goToPage call put a request without viaDot back in the slot, and it is taken up here.
  if (standardFolderTransitionActive || !standardFolderPendingPage) return;
  const int pending = *std::exchange(standardFolderPendingPage, std::nullopt);
  const bool viaDot = std::exchange(standardFolderPendingViaDot, false);
  if (pending != currentPage && isVisible) goToPage(pending, viaDot);
}

void FolderDetailView::retargetStandardJump(int target) {
  // The running jump is landed at once and the new move starts from there. With a jump from 0 to 3
  // under way, a request for page 5 commits page 3 and then jumps from 3 to 5; one for page 4
  // becomes an ordinary slide.
  const int landed = folderStandardJumpToPage.value_or(currentPage);
  const int token = ++folderStandardJumpToken;
  // The old settle timer must go stale too, or it would still run in the middle of the new change.
  ++standardFolderTransitionToken;
  standardFolderTransitionActive = false;
  standardFolderPendingPage.reset();
  standardFolderPendingViaDot = false;
  kit::Transaction::withoutActions([this, landed] { commitPage(landed); });
  nextTurn([this, token, target] {
    if (token != folderStandardJumpToken) return;
    folderStandardJumpActive = false;
    folderStandardJumpFromPage.reset();
    folderStandardJumpToPage.reset();
    folderStandardJumpSlid = false;
    kit::Transaction::withoutActions([this] { update(); });
    // goToPage must find the jump inactive, or it would come straight back to this method; the
    // extra turn lets the cleared state be applied first.
    nextTurn([this, target] {
      if (!isClosing) goToPage(target, true);
    });
  });
}

// --- Standard wrap fade and Smooth crossfade

void FolderDetailView::startStandardWrapFade(int from, int to) {
  // The old page fades out until 0.18 s, the new one fades in from 0.20 s, and the commit comes at
  // 0.40 s. The fade's state goes one turn after the commit. Each step checks the token, so a
  // cancel or a close stops the chain at any point.
  folderStandardWrapFadeActive = true;
  const int token = ++folderStandardWrapFadeToken;
  folderStandardWrapFadeFromPage = from;
  folderStandardWrapFadeToPage = to;
  folderStandardWrapFadeOldOpacity = 1.0;
  folderStandardWrapFadeNewOpacity = 0;
  // The starting opacities are applied without animation, so that the fade below has 1 and 0 to
  // start from.
  kit::Transaction::withoutActions([this] { update(); });
  withEaseInOut(kFadeStep, [this] {
    folderStandardWrapFadeOldOpacity = 0;
    update();
  });
  later(kFadeStep + kFadeGap, [this, token, to] {
    if (token != folderStandardWrapFadeToken) return;
    withEaseInOut(kFadeStep, [this] {
      folderStandardWrapFadeNewOpacity = 1.0;
      update();
    });
    later(kFadeStep + kFadeGap, [this, token, to] {
      if (token != folderStandardWrapFadeToken) return;
      kit::Transaction::withoutActions([this, to] { commitPage(to); });
      nextTurn([this, token] {
        if (token != folderStandardWrapFadeToken) return;
        folderStandardWrapFadeActive = false;
        folderStandardWrapFadeFromPage.reset();
        folderStandardWrapFadeToPage.reset();
        folderStandardWrapFadeOldOpacity = 1.0;
        folderStandardWrapFadeNewOpacity = 0;
        kit::Transaction::withoutActions([this] { update(); });
      });
    });
  });
}

void FolderDetailView::startSmoothCrossfade(int target) {
  // A newer crossfade makes the older one's commit stale; the newer one then brings the opacity
  // back up.
  const int token = ++folderSmoothCrossfadeToken;
  withEaseInOut(kCrossfadeStep, [this] {
    folderContentOpacity = 0;
    update();
  });
  later(kCrossfadeStep + kCrossfadeGap, [this, token, target] {
    if (token != folderSmoothCrossfadeToken) return;
    // The page is swapped at 0.30 s, when the fade-out of 0.24 s is over, so the switch itself is
    // not seen.
    kit::Transaction::withoutActions([this, target] { commitPage(target); });
    withEaseInOut(kCrossfadeStep, [this] {
      folderContentOpacity = 1;
      update();
    });
  });
}

// --- Requests from drags and notifications

void FolderDetailView::handleDragEdgeSwitch(int target) {
  // Without a drag of this view's own, only a spring drag preview over a folder may turn pages.
  if (!folderDragManager.isDragging()) {
    const bool springDragOverFolder = services().springFolderDragPreview && services().springFolderDragPreview().has_value();
    if (!springDragOverFolder) return;
  }
  if (target < 0) return;
  // This must come before the move, since goToPage and startPagerSlide refuse a target at or past
  // pagingPageCount. Without the hook, only cached pages are accepted.
  const bool accepted = services().ensureFolderDragPreviewPage ? services().ensureFolderDragPreviewPage(target)
                                                            : target < cachedPages.size();
  if (!accepted) return;
  const auto slide = folderPager().activeSlide();
  const int base = slide ? slide->target : displayedPage();
  if (target == base) return;
  if (appManager().renamingAppId) appManager().endRenaming();
  // The pager is asked directly because goToPage's pager branch stops at the cached pages: with
  // three of them, it would refuse the provisional page 3.
  if (settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad) {
    folderPager().requestSlide(target, base < target ? 1 : -1);
  } else {
    goToPage(target, false);
  }
}

void FolderDetailView::handlePageSwitchRequest(int page) {
  // The pages are refreshed first so that the index is checked against the folder's present
  // content. Passing true lets the request go further than one page.
  refreshPages();
  if (page >= 0 && page < cachedPages.size()) goToPage(page, true);
}

// --- The folder pager's host

void FolderDetailView::attachFolderPager() {
  LaunchpadPager& pager = folderPager();
  // Repeated calls change nothing while this view is still the host; a token from another host
  // means the pager has to be taken over again.
  if (pager.host() && pager.hostToken() == launchpadPagerToken) return;
  pager.resetMotion(false);
  // The pager outlives this view: what it keeps of the view checks that the view is still there.
  const std::weak_ptr<int> alive = lifetime_;
  if (services().installFolderDragPreviewHooks) {
    // The three hooks report the page shown or being slid to, whether a slide is running or
    // landing, and whether the opening stages are still unfinished.
    services().installFolderDragPreviewHooks(
        [this, alive] {
          if (!alive.lock()) return 0;
          const auto slide = folderPager().activeSlide();
          return slide ? slide->target : displayedPage();
        },
        [this, alive] { return alive.lock() && (folderPager().hasSlideLanding() || folderPager().activeSlide()); },
        [this, alive] { return alive.lock() && (!allowAdjacentPagesDuringPaging || deferHeavyFolderIconWork); });
  }
  const int token = pager.nextHostToken();
  pager.setHost(LaunchpadPagerHost{
      [this, alive] { return alive.lock() ? pagingPageCount() : 0; },
      [this, alive] { return alive.lock() ? currentPage : 0; },
      [this, alive, &pager](int target, int direction) {
        // With the view gone no slide can begin, so the pager is sent back to rest.
        if (alive.lock()) {
          startPagerSlide(target, direction);
        } else {
          pager.returnToRest();
        }
      },
  });
  launchpadPagerToken = token;
}

void FolderDetailView::startPagerSlide(int target, int direction) {
  // Each refusal sends the pager back to rest, because the pager has asked for a slide that will
  // not begin.
  LaunchpadPager& pager = folderPager();
  if (isClosing) {
    pager.returnToRest();
    return;
  }
  const int n = pagingPageCount();
  if (settings().pageSwitchingStyle() != PageSwitchingStyle::launchpad || n <= 1 || target < 0 || target >= n ||
      target == currentPage) {
    pager.returnToRest();
    return;
  }
  if (appManager().renamingAppId) appManager().endRenaming();
  // A Standard change left over from before a switch of style would otherwise commit its own page
  // during the slide.
  if (standardFolderTransitionActive || folderStandardWrapFadeActive || folderStandardJumpActive ||
      standardFolderPendingPage) {
    cancelStandardChanges();
  }
  // Asked before the sets below grow, since adding the target would turn the answer to true and
  // beginSlide could no longer be told that the page is new.
  const bool rendered = isPageBuilt(target);
  // Nothing is built or dropped while the pages move: the pages rendered now stay until a prune
  // finds them out of reach, and the pages the landing brings into reach are built before the
  // slide starts rather than on its last frame.
  const int reach = folderDragManager.isDragging() ? 1 : (allowAdjacentPagesDuringPaging ? adjacentPageReach() : 0);
  QSet<int> ahead;
  // With page 2 current, a reach of 1 and target 3, pages 1 to 3 are kept as they are and page 4
  // is added to be built ahead.
  for (int page = 0; page < n; ++page) {
    if (isPageBuilt(page)) {
      prebuiltFolderPages.insert(page);
    } else if (std::abs(page - target) <= reach) {
      ahead.insert(page);
    }
  }
  if (!ahead.isEmpty()) {
    kit::Transaction::withoutActions([&] {
      prebuiltFolderPages.unite(ahead);
      const auto slide = pager.activeSlide();
      const std::optional<int> visible = slide ? std::optional<int>(slide->target) : pager.shownPage();
      if (!rendered && visible) prebuiltFolderPages.insert(*visible);
      update();
    });
  }
  // The starting page is captured so that the landing can tell whether currentPage has been
  // changed in between.
  const int from = currentPage;
  pager.beginSlide(target, direction, !rendered, [alive = std::weak_ptr<int>(lifetime_), this, from, target] {
    if (alive.lock()) landPagerSlide(from, target);
  });
}

void FolderDetailView::landPagerSlide(int fromPage, int toPage) {
  if (currentPage != fromPage) return;  // the page changed by other means meanwhile
  // The page count may have shrunk during the slide, for instance when a provisional page is gone.
  if (toPage >= pagingPageCount()) return;
  // Both ends of the slide stay built when currentPage moves; the prune 0.6 s later drops what is
  // out of reach.
  prebuiltFolderPages.insert(fromPage);
  prebuiltFolderPages.insert(toPage);
  schedulePrune(0.6);
  currentPage = toPage;
  // During a close the shown page still changes, but the settled page and the catalogue's are left
  // alone.
  if (!isClosing) {
    settledFolderPage = toPage;
    setCatalogueFolderPage(toPage);
  }
  update();
}

void FolderDetailView::stepPage(int step) {
  if (cachedPages.isEmpty()) return;
  if (settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad) {
    folderPager().step(step);
    return;
  }
  const auto slide = folderPager().activeSlide();
  const int base = slide ? slide->target : displayedPage();
  const int n = static_cast<int>(cachedPages.size());
  // The second modulo handles steps below zero, as % keeps the sign in C++: with four pages, -1
  // from page 0 gives (-1 + 4) % 4 = 3.
  goToPage(((step + base) % n + n) % n, false);
}

// --- Neighbouring pages, built ring by ring

void FolderDetailView::handlePreloadChange(FolderLaunchpadPreloadHooks::Change change) {
  using Kind = FolderLaunchpadPreloadHooks::Change::Kind;
  switch (change.kind) {
    case Kind::adjacentPagesAllowed:
      if (change.allowed) {
        schedulePreloadStep(0.5);
      } else {
        // Raising the token drops the waiting step, and the reach starts again at one ring.
        ++launchpadPreloadToken;
        launchpadPreloadReach = 1;
      }
      break;
    case Kind::pageChanged: schedulePreloadStep(0.6); break;
    case Kind::closing: ++launchpadPreloadToken; break;
  }
}

void FolderDetailView::schedulePreloadStep(double delay) {
  if (settings().pageSwitchingStyle() != PageSwitchingStyle::launchpad || launchpadPreloadReach > 2) return;
  // Every new step replaces the one still waiting, so at most one can take effect.
  const int token = ++launchpadPreloadToken;
  later(delay, [this, token] { runPreloadStep(token); });
}

void FolderDetailView::runPreloadStep(int token) {
  if (token != launchpadPreloadToken || !isVisible || isClosing || !allowAdjacentPagesDuringPaging) return;
  if (settings().pageSwitchingStyle() != PageSwitchingStyle::launchpad || launchpadPreloadReach > 2) return;
  const int n = pagingPageCount();
  // Stops once both ends are covered: with five pages, page 2 current and a reach of 2, the rings
  // already span pages 0 to 4.
  if (currentPage - launchpadPreloadReach < 1 && currentPage + launchpadPreloadReach >= n - 1) return;
  if (isFolderPagerBusy() || folderDragManager.isDragging() || deferHeavyFolderIconWork) {
    // A busy moment only delays the ring; the same reach is tried again after 0.25 s.
    schedulePreloadStep(0.25);
    return;
  }
  kit::Transaction::withoutActions([this] {
    // One ring is added per step, 0.2 s apart, which spreads the building of the pages instead of
    // doing it all in one update.
    ++launchpadPreloadReach;
    update();
  });
  schedulePreloadStep(0.2);
}

void FolderDetailView::schedulePrune(double delay) {
  later(delay, [this] { prunePrebuiltPages(); });
}

void FolderDetailView::prunePrebuiltPages() {
  if (settings().pageSwitchingStyle() != PageSwitchingStyle::launchpad) return;
  if (prebuiltFolderPages.isEmpty() || isClosing) return;
  // Dropping pages now could take away one that the slide or drag still shows, so the prune tries
  // again later.
  if (isFolderPagerBusy() || folderDragManager.isDragging()) {
    schedulePrune(0.3);
    return;
  }
  QSet<int> kept;
  for (const int page : std::as_const(prebuiltFolderPages)) {
    if (std::abs(page - currentPage) <= launchpadPreloadReach) kept.insert(page);
  }
  // Nothing has fallen out of reach, so the view is spared an update.
  if (kept == prebuiltFolderPages) return;
  kit::Transaction::withoutActions([this, &kept] {
    prebuiltFolderPages = std::move(kept);
    update();
  });
}
