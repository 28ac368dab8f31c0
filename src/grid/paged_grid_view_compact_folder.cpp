// The folder open in the compact window: which of its pages carry tiles, how a page request is
// carried out in each page-switching style (the Standard window with its queued page, the jump
// across several pages, the wrap fade, the Smooth crossfade, the layer pager), the requests
// other subsystems post, the swipe on empty space, and the layer pager's preloading.

#include "catalogue/app_manager.h"
#include "grid/compact_folder_pager_host.h"
#include "grid/compact_folder_pager_view.h"
#include "grid/icon_press_tracking.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "grid/paged_grid_view.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/transaction.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Counted from the start of a folder switch, not from the page request: a request 0.1 s into the
// switch waits the remaining 0.22 s, and one made after 0.32 s waits no time.
constexpr double kDeferredSwitchDelay = 0.32;
// One half of the Smooth crossfade. With the gap below, the page fades out over 0.18 s, is
// replaced at 0.24 s while it cannot be seen, and fades in over another 0.18 s.
constexpr double kCrossfadeStep = 0.18;
constexpr double kCrossfadeGap = 0.06;
// Upper bound on a jump across several pages, for the case where the slide's completion never
// arrives.
constexpr double kJumpFallback = 2.0;
constexpr double kKeptPagesRetry = 0.3;
// Shortest time the pages passed over are kept by the styles other than Standard, even when the
// style's own transition is briefer.
constexpr double kKeptPagesFloor = 0.35;
constexpr double kPreloadNextStep = 0.2;
constexpr double kPreloadRetry = 0.25;
// Preloading waits until this long after the last folder switch began, so that building tiles does
// not compete with the opening.
constexpr double kPreloadQuietAfterSwitch = 1.0;
constexpr int kPreloadLargestReach = 3;

// Shared by an ordinary Standard page change and by the slide of a jump, so both move alike.
PageAnimation jumpSpring() { return PageAnimation::interpolatingSpring(1, 300, 100, 0); }

// Accepts only a variant that holds exactly an int. A string or a double gives nullopt instead of
// being converted, so a posted value of another type is ignored by the handlers below.
std::optional<int> intValue(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<int>()) return std::nullopt;
  return value.toInt();
}

}  // namespace

// --- Pages

LaunchpadPager& PagedGridView::compactFolderPager() const {
  // A pager passed in through the services takes precedence over the process-wide one. Callers
  // fetch it through here so that they all drive the same instance.
  return services_.compactFolderPager ? *services_.compactFolderPager : LaunchpadPager::compactFolder();
}

// The view's own selection wins over the folder the app manager reports as open. With neither
// there are no pages, and callers see a count of 0.
QList<QList<AppInfo>> PagedGridView::compactFolderPages() const {
  std::optional<QUuid> id;
  if (state_.selectedFolder) id = state_.selectedFolder->id;
  else if (appManager_.currentlyOpenFolder()) id = appManager_.currentlyOpenFolder()->id;
  if (!id) return {};
  return folderPages(*id);
}

QList<QList<AppInfo>> PagedGridView::folderPages(const QUuid& id) const {
  const QList<AppInfo> apps = appManager_.visibleAppsInFolder(id);
  const AppGridPageStore* store = AppGridPageStore::forCatalogue(appManager_);
  if (!store) {
    // No page store follows this catalogue: pages filled in order, a grid's worth each.
    QList<QList<AppInfo>> pages;
    // The lower bound of 1 keeps the loop below advancing when the grid has no columns or rows
    // yet. With 7 columns and 5 rows, 50 apps give a page of 35 and a page of 15.
    const int capacity = std::max(1, columns() * rows());
    for (int i = 0; i < apps.size(); i += capacity) pages << apps.mid(i, capacity);
    return pages;
  }
  return store->pagedApps(apps, store->currentFolderLayout(id));
}

kit::ViewPtr PagedGridView::outgoingFolderPage(QSizeF geometry, const QUuid& folderId, int pageIndex) {
  return std::make_shared<OutgoingFolderPageView>(*this, folderId, pageIndex, geometry);
}

// During a drag the preview may show a different number of pages than the stored layout. The
// hook's count is used when it has one; otherwise the caller's count passes through unchanged.
int PagedGridView::compactFolderShownPageCount(int pageCount) const {
  if (folderDragPreviewPageCount) {
    if (const std::optional<int> count = folderDragPreviewPageCount()) return *count;
  }
  return pageCount;
}

int PagedGridView::effectiveFolderCurrentPage() const {
  // Works on a copy: the paging object does not hold the jump or the folder's page, so both are
  // filled in here before the shared rule picks the page in effect. The paging object's own state
  // stays untouched.
  GridPageTransitionState transition = paging_->transitionState();
  transition.compactFolderStandardJumpActive = state_.compactFolderStandardJumpActive;
  transition.compactFolderStandardJumpToPage = state_.compactFolderStandardJumpToPage;
  transition.folderCurrentPage = state_.folderCurrentPage;
  return transition.effectiveFolderCurrentPage();
}

bool PagedGridView::usesLaunchpadStylePaging() const { return paging_->usesLaunchpadStylePaging(); }

bool PagedGridView::isCompactFolderPageRendered(int p, int n) const {
  if (n < 1) return false;
  const FolderDragManager& drag = state_.folderDragManager;
  // Tested before the jump and the neighbour rules, so the page a drag started from keeps its
  // tiles however far the user has moved away from it.
  if (drag.isDragging() && drag.dragSourcePageIndex == p) return true;
  if (state_.compactFolderStandardJumpActive && state_.compactFolderStandardJumpFromPage &&
      state_.compactFolderStandardJumpToPage) {
    // A jump builds nothing between its two ends.
    return p == *state_.compactFolderStandardJumpFromPage || p == *state_.compactFolderStandardJumpToPage;
  }
  // The stored page can lie past the end after the folder has shrunk. Clamping still gives one
  // page with tiles: page 4 of a folder now holding 3 pages counts as page 2.
  const int c = std::clamp(state_.folderCurrentPage, 0, n - 1);
  if (p == c) return true;
  const bool deferred = state_.compactFolderSwitchNeighborsDeferred;
  // Neighbours wrap around: with 5 pages and page 0 showing, pages 4 and 1 carry tiles as well.
  // While neighbours are deferred after a folder switch, this rule and the next are both off,
  // which keeps the first display of the folder small.
  if (!deferred && (p == (c + n - 1) % n || p == (c + 1) % n)) return true;
  // The layer pager's preload reach is a plain distance without wrapping, so a reach of 2 on page
  // 0 adds page 2 but not the second to last page.
  if (usesLaunchpadStylePaging() && !deferred && std::abs(p - c) <= compactFolderPreloadReach()) return true;
  return state_.compactFolderExtraRenderedPages.contains(p);
}

// Offset in page slots, not points, that puts the target right beside the page the jump leaves, so
// one page width of travel is enough. From page 1 to page 4 of 6, the free slot is 2: page 4 moves
// by 2 - 4 = -2 slots, and page 2, which owns that slot, moves away by 8. Going back from 4 to 1,
// the slot is 3 and page 1 moves by +2.
double PagedGridView::compactFolderJumpSlotOffset(int p, int n) const {
  if (!state_.compactFolderStandardJumpActive || !state_.compactFolderStandardJumpFromPage ||
      !state_.compactFolderStandardJumpToPage) {
    return 0;
  }
  const int f = *state_.compactFolderStandardJumpFromPage;
  const int t = *state_.compactFolderStandardJumpToPage;
  // Adjacent pages already lie side by side, so they need no rearranging.
  if (f < 0 || f >= n || std::abs(t - f) < 2) return 0;
  const int s = f < t ? f + 1 : f - 1;
  if (p == t) return s - t;
  if (p == s) return n + 2;  // the page that owns the slot steps out of sight
  return 0;
}

// Zero until the jump is marked as slid, then exactly one page width, to the left when moving to a
// higher page. The change between the two values is what the jump's spring animates.
double PagedGridView::compactFolderJumpSlideShift(double width) const {
  if (!state_.compactFolderStandardJumpActive || !state_.compactFolderStandardJumpSlid ||
      !state_.compactFolderStandardJumpFromPage || !state_.compactFolderStandardJumpToPage) {
    return 0;
  }
  return *state_.compactFolderStandardJumpFromPage < *state_.compactFolderStandardJumpToPage ? -width : width;
}

// The animation for a change of position. No value means the page is replaced in place; Smooth
// belongs here because its visible effect is the opacity fade, not movement.
std::optional<PageAnimation> PagedGridView::compactFolderPageAnimation() const {
  switch (paging_->style()) {
    case PageSwitchingStyle::standard:
      return jumpSpring();
    case PageSwitchingStyle::launchpad:
      return PageAnimation::timing(kit::TimingFunction(0, 0.08, 0.39, 1.0), 0.5);
    case PageSwitchingStyle::fast:
      return PageAnimation::easeInOut(0.125);
    case PageSwitchingStyle::bouncing:
      return PageAnimation::responseSpring(0.3, 0.8);
    case PageSwitchingStyle::smooth:
    case PageSwitchingStyle::none:
      return std::nullopt;
  }
  return std::nullopt;
}

double PagedGridView::compactFolderContentOpacity() const {
  const double crossfade = paging_->usesSmoothMainGridCrossfade() ? paging_->state().pageCrossfadeOpacity : 1.0;
  return state_.mainGridOpacity * crossfade;
}

void PagedGridView::compactFolderPagingDidChange(const std::optional<PageAnimation>& animation,
                                                 std::function<void()> completion) {
  // If the pager view is gone, the completion is dropped without being called. Nothing may rely on
  // it alone, which is why a jump also sets a timer.
  if (auto view = compactFolderPagerView_.lock()) view->refresh(animation, std::move(completion));
}

// --- Page state

void PagedGridView::setFolderCurrentPage(int page) {
  // The page is written to both the view state and the app manager, even when it has not changed,
  // so the two cannot drift apart. Only a real change refreshes the pager and schedules
  // preloading.
  const bool changed = state_.folderCurrentPage != page;
  state_.folderCurrentPage = page;
  appManager_.currentFolderPage = page;
  if (!changed) return;
  // A wrap fade shows the change by itself, and a caller can suppress the next animation; in both
  // cases the pages must take their new positions at once.
  const bool animates = !paging_->state().folderStandardWrapFadeActive && !state_.suppressNextCompactFolderPageAnimation;
  compactFolderPagingDidChange(animates ? compactFolderPageAnimation() : std::nullopt);
  scheduleCompactFolderPreloadStep(0.6);
}

// Bypasses setFolderCurrentPage on purpose of effect: the page moves without animation and no
// preload step is scheduled. A folder with no pages or one page gives 0.
int PagedGridView::clampFolderPageToLast(int pageCount) {
  const int page = pageCount < 2 ? 0 : pageCount - 1;
  kit::Transaction::withoutActions([&] {
    state_.folderCurrentPage = page;
    appManager_.currentFolderPage = page;
    compactFolderPagingDidChange();
  });
  return page;
}

// --- The switch

void PagedGridView::switchCompactFolderPage(int target, int pageCount, bool viaDot) {
  if (appManager_.renamingAppId) appManager_.endRenaming();
  // Just after a folder switch the neighbouring pages may have no tiles yet. A target that already
  // has them can go ahead now; any other waits for the deferral window to pass, so the slide does
  // not bring in an empty page.
  if (state_.compactFolderSwitchNeighborsDeferred) {
    if (isCompactFolderPageRendered(target, pageCount)) {
      // Ending the deferral first clears the flag, so the repeated call takes the normal path and
      // the recursion is one level deep.
      endCompactFolderNeighbourDeferral();
      switchCompactFolderPage(target, pageCount, viaDot);
      return;
    }
    // Remembered so that the delayed request is dropped if another folder is selected by the time
    // it runs.
    const std::optional<QUuid> folderId =
        state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
    const double delay = std::max(0.0, state_.compactFolderSwitchStartTime + kDeferredSwitchDelay - kit::clock().mediaTime());
    after(delay, [=](PagedGridView& self) {
      self.resumeDeferredCompactFolderSwitch(folderId, target, pageCount, viaDot);
    });
    return;
  }
  if (pageCount < 1) return;
  const PageSwitchingStyle style = paging_->style();
  // The layer pager keeps its own motion and takes over here, so none of the Standard, Smooth or
  // kept-pages state below is touched in that style.
  if (style == PageSwitchingStyle::launchpad) {
    requestCompactFolderLayerSlide(target, pageCount, viaDot);
    return;
  }
  const int current = state_.folderCurrentPage;
  if (target == current) return;
  const bool standard = style == PageSwitchingStyle::standard;
  // There is a single waiting slot: requests for pages 2, 3 and 4 during one transition leave only
  // page 4 waiting. It is carried out when the running transition ends.
  if (standard && (state_.standardCompactFolderTransitionActive || paging_->state().folderStandardWrapFadeActive ||
                   state_.compactFolderStandardJumpActive)) {
    state_.standardCompactFolderPendingPage = target;
    state_.standardCompactFolderPendingViaDot = viaDot;
    return;
  }
  // Other styles have no waiting page. State left from a Standard transition is cleared here, and
  // the raised token makes its timer do nothing, so a late end cannot flush an old page.
  if (!standard) {
    clearCompactFolderStandardJump();
    state_.standardCompactFolderTransitionActive = false;
    state_.standardCompactFolderPendingPage.reset();
    state_.standardCompactFolderPendingViaDot = false;
    ++state_.standardCompactFolderTransitionToken;
    paging_->resetCompactFolderWrapFade();
  }
  const double duration = paging_->mainGridTransitionDuration();
  PageTransitionFramePacer& pacer = services_.framePacer ? *services_.framePacer : PageTransitionFramePacer::shared();
  pacer.paceTransition(QStringLiteral("compact-folder:") + rawValue(style), duration, 1.5);

  const double standardDuration = MainGridPaging::standardJumpSlideDuration();
  // The stored page stays at the start during a jump and changes only when the jump finishes.
  // Because this test comes first, a dot click from the first page to the last of a longer folder
  // jumps rather than fades.
  if (standard && viaDot && std::abs(target - current) > 1) {
    beginCompactFolderStandardJump(current, target);
    beginStandardCompactFolderTransition(pageCount, standardDuration);
    return;
  }
  const bool wraps = (current == 0 && target == pageCount - 1) || (target == 0 && current == pageCount - 1);
  // With two pages, going from 0 to 1 is both a step and a wrap, so it is treated as an ordinary
  // slide. From three pages on, 4 to 0 in a folder of 5 would otherwise slide back across all the
  // pages between.
  if (standard && pageCount > 2 && wraps) {
    paging_->startCompactFolderWrapFade(current, target);
    beginStandardCompactFolderTransition(pageCount, standardDuration);
    return;
  }
  if (style == PageSwitchingStyle::smooth) {
    // A newer request raises the token, so the earlier page-in does nothing and only the latest
    // target appears.
    const int token = ++state_.folderSmoothCrossfadeToken;
    withPageAnimation(PageAnimation::easeInOut(kCrossfadeStep), [this] { setFolderPageCrossfadeOpacity(0); });
    after(kCrossfadeStep + kCrossfadeGap, [token, target](PagedGridView& self) {
      self.crossfadeCompactFolderPageIn(token, target, kCrossfadeStep);
    });
    return;
  }
  if (style != PageSwitchingStyle::none) {
    const int lo = std::min(current, target);
    const int hi = std::max(current, target);
    // A single step needs no extra pages, because the neighbour rule covers both ends. Raising the
    // token also stops a running expiry from clearing a set stored later.
    if (hi - lo < 2) {
      state_.compactFolderExtraRenderedPages.clear();
      ++state_.compactFolderExtraRenderedPagesToken;
    } else {
      // The pages passed over must carry tiles while they cross the window: going from 1 to 4
      // keeps 1, 2, 3 and 4. They are stored before the page changes, since afterwards only the
      // target's surroundings would qualify.
      QSet<int> pages;
      for (int p = lo; p <= hi; ++p) pages.insert(p);
      keepCompactFolderPagesRendered(pages, standard ? standardDuration : std::max(kKeptPagesFloor, duration));
    }
  }
  setFolderCurrentPage(target);
  if (standard) beginStandardCompactFolderTransition(pageCount, standardDuration);
}

// Called when a swipe starts, so the pages on both sides have tiles before the user pulls them
// into view.
void PagedGridView::releaseDeferredFolderNeighbours() {
  if (state_.compactFolderSwitchNeighborsDeferred) endCompactFolderNeighbourDeferral();
}

void PagedGridView::endCompactFolderNeighbourDeferral() {
  // The neighbours should simply be there, so the refresh runs without implicit animations.
  kit::Transaction::withoutActions([this] {
    state_.compactFolderSwitchNeighborsDeferred = false;
    compactFolderPagingDidChange();
  });
}

void PagedGridView::keepCompactFolderPagesRendered(const QSet<int>& pages, double duration) {
  state_.compactFolderExtraRenderedPages = pages;
  // The token ties the expiry to this set of pages. A later call replaces the set and gets its own
  // hold time, which the earlier timer cannot cut short.
  const int token = ++state_.compactFolderExtraRenderedPagesToken;
  compactFolderPagingDidChange();
  auto expire = std::make_shared<std::function<void(PagedGridView&)>>();
  *expire = [token, weakExpire = std::weak_ptr(expire)](PagedGridView& self) {
    if (self.state_.compactFolderExtraRenderedPagesToken != token) return;
    const LaunchpadPager& pager = self.compactFolderPager();
    if (self.usesLaunchpadStylePaging() && (pager.phase() != LaunchpadPager::Phase::idle || pager.activeSlide())) {
      // Still moving: look again a little later.
      if (auto again = weakExpire.lock()) self.after(kKeptPagesRetry, *again);
      return;
    }
    self.state_.compactFolderExtraRenderedPages.clear();
    self.compactFolderPagingDidChange();
  };
  // The retry holds the step alive through its own capture of the shared function.
  after(duration, [expire](PagedGridView& self) { (*expire)(self); });
}

void PagedGridView::resumeDeferredCompactFolderSwitch(const std::optional<QUuid>& folderId, int target, int pageCount,
                                                      bool viaDot) {
  const std::optional<QUuid> selected =
      state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
  if (selected != folderId || !state_.showingFolderView) return;
  // The neighbours are put in first and the switch follows on the next turn, so the pages are in
  // place before anything moves.
  endCompactFolderNeighbourDeferral();
  nextTurn([=](PagedGridView& self) { self.runDeferredCompactFolderSwitch(folderId, target, pageCount, viaDot); });
}

void PagedGridView::runDeferredCompactFolderSwitch(const std::optional<QUuid>& folderId, int target, int pageCount,
                                                   bool viaDot) {
  // Checked again because the folder can change or close in the turn between resuming and running.
  const std::optional<QUuid> selected =
      state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
  if (selected != folderId || !state_.showingFolderView) return;
  switchCompactFolderPage(target, pageCount, viaDot);
}

void PagedGridView::requestCompactFolderLayerSlide(int target, int pageCount, bool viaDot) {
  LaunchpadPager& pager = compactFolderPager();
  // While a slide runs, its target counts as the current page. With a slide from 2 to 3 under way,
  // a request for 4 is one step and is accepted; a repeated request for 3 is ignored.
  const int current = pager.activeSlide() ? pager.activeSlide()->target : effectiveFolderCurrentPage();
  if (target < 0 || pageCount < 2 || target >= pageCount || target == current) return;
  // Only a dot may jump over pages.
  if (!viaDot && std::abs(target - current) != 1) return;
  // The direction comes from comparing page numbers. A wrap from the last page to the first fails
  // the one-step test above unless it came from a dot, and then it travels backwards.
  pager.requestSlide(target, current < target ? 1 : -1);
}

// --- The Standard window and its queued page

void PagedGridView::beginStandardCompactFolderTransition(int pageCount, double duration) {
  state_.standardCompactFolderTransitionActive = true;
  // Each new window raises the token, so the timer of an earlier one cannot close it too soon.
  const int token = ++state_.standardCompactFolderTransitionToken;
  after(duration, [token, pageCount](PagedGridView& self) { self.endStandardCompactFolderTransition(token, pageCount); });
}

void PagedGridView::endStandardCompactFolderTransition(int token, int pageCount) {
  if (token != state_.standardCompactFolderTransitionToken) return;
  state_.standardCompactFolderTransitionActive = false;
  // A jump and its window have separate timers and may end in either order. Each end checks the
  // other, so the waiting page is sent on only by whichever finishes last.
  if (!state_.compactFolderStandardJumpActive) flushPendingCompactFolderPage(pageCount);
}

void PagedGridView::flushPendingCompactFolderPage(int pageCount) {
  const std::optional<int> pending = state_.standardCompactFolderPendingPage;
  if (!pending) return;
  const bool viaDot = state_.standardCompactFolderPendingViaDot;
  // The slot is emptied before the switch is requested, because that switch may start a transition
  // in which new requests wait again.
  state_.standardCompactFolderPendingPage.reset();
  state_.standardCompactFolderPendingViaDot = false;
  if (*pending < 0 || *pending == state_.folderCurrentPage || !state_.selectedFolder) return;
  // The folder may have lost pages while the request waited, so the target is checked against the
  // count shown now; a page that no longer exists is dropped.
  if (*pending >= compactFolderShownPageCount(static_cast<int>(compactFolderPages().size()))) return;
  switchCompactFolderPage(*pending, pageCount, viaDot);
}

// --- The Standard jump across several pages

void PagedGridView::beginCompactFolderStandardJump(int from, int to) {
  // A jump runs in steps: the two ends are placed side by side without animation, the slide starts
  // two turns later, and the finish makes the target the current page. The steps share this token,
  // so a newer or cleared jump turns the remaining ones into no-ops.
  const int token = ++state_.compactFolderStandardJumpToken;
  kit::Transaction::withoutActions([&] { prepareCompactFolderStandardJump(from, to); });
  nextTurn([token, to](PagedGridView& self) { self.scheduleCompactFolderJumpSlide(token, to); });
  after(kJumpFallback, [token, to](PagedGridView& self) { self.finishCompactFolderStandardJump(to, token); });
}

void PagedGridView::prepareCompactFolderStandardJump(int from, int to) {
  // Pages kept for an earlier slide have no part in a jump, which draws only its two ends. The
  // raised token disarms their expiry.
  state_.compactFolderExtraRenderedPages.clear();
  ++state_.compactFolderExtraRenderedPagesToken;
  state_.compactFolderStandardJumpFromPage = from;
  state_.compactFolderStandardJumpToPage = to;
  // Stored so the finish can tell whether the same folder is still selected.
  state_.compactFolderStandardJumpFolderId =
      state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
  // The shift must be zero for the refresh below, so that the pages are laid out at the start
  // position of the slide.
  state_.compactFolderStandardJumpSlid = false;
  state_.compactFolderStandardJumpActive = true;
  compactFolderPagingDidChange();
}

void PagedGridView::scheduleCompactFolderJumpSlide(int token, int to) {
  // A second turn passes before the slide, so the unanimated start position and the animated end
  // position are not set in the same update.
  nextTurn([token, to](PagedGridView& self) { self.slideCompactFolderStandardJump(token, to); });
}

void PagedGridView::slideCompactFolderStandardJump(int token, int to) {
  if (token != state_.compactFolderStandardJumpToken || !state_.compactFolderStandardJumpActive) return;
  // The completion may run after the view has been destroyed, so it holds a weak reference instead
  // of the view itself.
  std::weak_ptr<kit::View> weak = weak_from_this();
  // The jump ends when the spring's animation is removed; the fallback covers a slide that never
  // reaches a window.
  markCompactFolderJumpSlid();
  compactFolderPagingDidChange(jumpSpring(), [weak, to, token] {
    if (auto self = std::static_pointer_cast<PagedGridView>(weak.lock())) self->finishCompactFolderStandardJump(to, token);
  });
}

void PagedGridView::markCompactFolderJumpSlid() { state_.compactFolderStandardJumpSlid = true; }

void PagedGridView::finishCompactFolderStandardJump(int to, int token) {
  // Both the spring's completion and the fallback timer end up here. The first one clears the jump
  // and so raises the token, and the second returns at this line.
  if (token != state_.compactFolderStandardJumpToken || !state_.compactFolderStandardJumpActive) return;
  int count = 0;
  if (state_.selectedFolder) count = compactFolderShownPageCount(static_cast<int>(compactFolderPages().size()));
  const std::optional<QUuid> selected =
      state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
  // Without a selected folder the count is 0, so the jump is never valid then. A target removed
  // during the slide is rejected in the same way.
  const bool valid = selected == state_.compactFolderStandardJumpFolderId && to >= 0 && to < count;
  kit::Transaction::withoutActions([&] { commitCompactFolderStandardJump(valid, to); });
  if (!state_.standardCompactFolderTransitionActive) flushPendingCompactFolderPage(count);
}

// The new page, the end of the jump's offsets and the refresh belong to one update without
// animation, so the rearranged slots give way to the normal ones without visible movement. If the
// jump is no longer valid, the stored page stays where it was.
void PagedGridView::commitCompactFolderStandardJump(bool valid, int to) {
  if (valid) {
    state_.folderCurrentPage = to;
    appManager_.currentFolderPage = to;
  }
  clearCompactFolderStandardJump();
  compactFolderPagingDidChange();
}

void PagedGridView::clearCompactFolderStandardJump() {
  // Returning early leaves the token alone when no jump is set up, so callers may clear without
  // checking first.
  if (!state_.compactFolderStandardJumpActive && !state_.compactFolderStandardJumpFromPage) return;
  // Makes a slide or finish that is still scheduled for this jump do nothing.
  ++state_.compactFolderStandardJumpToken;
  state_.compactFolderStandardJumpActive = false;
  state_.compactFolderStandardJumpFromPage.reset();
  state_.compactFolderStandardJumpToPage.reset();
  state_.compactFolderStandardJumpFolderId.reset();
  state_.compactFolderStandardJumpSlid = false;
}

// --- The Smooth crossfade

void PagedGridView::setFolderPageCrossfadeOpacity(double value) {
  state_.folderPageCrossfadeOpacity = value;
  // Only the opacity is applied, with no refresh of the pages, so the surrounding animation covers
  // the fade and nothing else.
  if (auto view = compactFolderPagerView_.lock()) view->applyOpacity();
}

void PagedGridView::crossfadeCompactFolderPageIn(int token, int target, double duration) {
  if (token != state_.folderSmoothCrossfadeToken) return;
  // Runs while the content is faded out. The Smooth style has no position animation, so the new
  // page is in place before the fade in starts.
  setFolderCurrentPage(target);
  withPageAnimation(PageAnimation::easeInOut(duration), [this] { setFolderPageCrossfadeOpacity(1); });
}

// --- Tiles and launch effects

void PagedGridView::removeAppFromCompactFolder(const AppInfo& app) { onFolderAppRemove(app); }

void PagedGridView::triggerCompactFolderLaunchAnimation() {
  if (!state_.showingFolderView || !settings_.compactMode() || settings_.isInteractiveGestureSessionActive) return;
  PageContentEffects& effects = state_.compactFolderEffects;
  switch (settings_.launchAnimationStyle()) {
    case LaunchAnimationStyle::buildUp:
      // The start value is set without animation and the move to rest begins on the next turn; set
      // together, there would be no start position to animate from. An offset already larger than
      // 36, say 50, is kept rather than pulled back.
      kit::Transaction::withoutActions(
          [&] { effects.setLaunchSlideYOffset(std::max(effects.launchSlideYOffset(), 36.0)); });
      nextTurn([](PagedGridView& self) {
        withPageAnimation(PageAnimation::timing(kit::TimingFunction::easeOut(), 0.18),
                          [&] { self.settleCompactFolderLaunchSlide(); });
      });
      return;
    case LaunchAnimationStyle::growing:
      // Same two steps as the slide: the content drops to 90 percent at once, then grows to full
      // size from the next turn.
      kit::Transaction::withoutActions([&] { effects.setLaunchZoomScale(0.9); });
      nextTurn([](PagedGridView& self) {
        withPageAnimation(PageAnimation::timing(kit::TimingFunction::easeOut(), 0.16),
                          [&] { self.settleCompactFolderLaunchZoom(); });
      });
      return;
    case LaunchAnimationStyle::disabled:
    case LaunchAnimationStyle::launchpadEntrance:
      return;
  }
}

void PagedGridView::settleCompactFolderLaunchSlide() { state_.compactFolderEffects.setLaunchSlideYOffset(0); }
void PagedGridView::settleCompactFolderLaunchZoom() { state_.compactFolderEffects.setLaunchZoomScale(1.0); }

// --- Requests of other subsystems

void PagedGridView::handleFolderPageStep(const kit::Notification& n, const QUuid& folderId, int pageCount, int delta) {
  // The key handling posts the folder's id; anything else is another sender's.
  if (n.object.metaType() != QMetaType::fromType<QUuid>() || n.object.value<QUuid>() != folderId) return;
  // A page that exists only in the drag preview is not part of the stored layout yet, so stepping
  // waits until the drag has settled.
  if (folderDragPreviewHasProvisionalPage && folderDragPreviewHasProvisionalPage()) return;
  if (usesLaunchpadStylePaging()) {
    compactFolderPager().step(delta);
    return;
  }
  if (pageCount < 1) return;
  // The remainder of a negative number is negative in C++, hence the second one. From page 0 of 5,
  // a step of -1 gives -1, then 4, then 4, the last page; from page 4, a step of +1 gives 0.
  switchCompactFolderPage(((state_.folderCurrentPage + delta) % pageCount + pageCount) % pageCount, pageCount, false);
}

void PagedGridView::handleFolderDragEdgeSwitch(const QVariant& targetPage) {
  const std::optional<int> target = intValue(targetPage);
  if (!target || *target < 0) return;
  // The request counts only while a drag is running; one that arrives after the drop must not turn
  // the page.
  if (!state_.folderDragManager.isDragging() && !(springDragActiveOnFolderGrid && springDragActiveOnFolderGrid())) {
    return;
  }
  // The preview may have to add the page first, and it can refuse, which cancels the switch.
  if (folderDragPreviewEnsurePage && !folderDragPreviewEnsurePage(*target)) return;
  LaunchpadPager& pager = compactFolderPager();
  const int current = pager.activeSlide() ? pager.activeSlide()->target : effectiveFolderCurrentPage();
  if (*target == current) return;
  if (appManager_.renamingAppId) appManager_.endRenaming();
  if (usesLaunchpadStylePaging()) {
    // Unlike an ordinary request to the layer pager, this one is not limited to a single step.
    pager.requestSlide(*target, current < *target ? 1 : -1);
    return;
  }
  // The preview is told when the pages will come to rest before they start to move: at time 100
  // with a transition of 0.5 s, it is told 100.5.
  if (extendFolderDragPreviewPageSwitchEnd) {
    extendFolderDragPreviewPageSwitchEnd(kit::clock().mediaTime() + paging_->mainGridTransitionDuration());
  }
  // Uses the shown count, so a page that exists only in the preview is a valid target. Without a
  // selected folder the count is 0 and the switch does nothing.
  const int count =
      state_.selectedFolder ? compactFolderShownPageCount(static_cast<int>(compactFolderPages().size())) : 0;
  switchCompactFolderPage(*target, count, false);
}

void PagedGridView::handleFolderDragLanded(const QVariant& page) {
  const std::optional<int> landed = intValue(page);
  if (!landed) return;
  const int n = static_cast<int>(compactFolderPages().size());
  // The dropped icon's page may have merged away by now: landing on page 3 of a folder with 3
  // pages leads to page 2. An empty folder gives 0.
  const int target = std::clamp(*landed, 0, std::max(n - 1, 0));
  if (target == state_.folderCurrentPage) return;
  // Motion is reset before the page is set, so a slide in progress cannot carry the pages away
  // from where the icon landed.
  compactFolderPager().resetMotion(true);
  kit::Transaction::withoutActions([&] {
    state_.folderCurrentPage = target;
    appManager_.currentFolderPage = target;
    compactFolderPagingDidChange();
  });
}

void PagedGridView::handleFolderPageSwitch(const QVariant& page) {
  const std::optional<int> target = intValue(page);
  if (!target || *target < 0) return;
  const int n = static_cast<int>(compactFolderPages().size());
  // A page past the end is ignored rather than clamped. The request is treated like a dot click,
  // which lets it cross several pages at once.
  if (*target < n) switchCompactFolderPage(*target, n, true);
}

void PagedGridView::handleCompactFolderDragEnded() {
  const int n = static_cast<int>(compactFolderPages().size());
  // Acts only when the drag left the current page past the end, as when the last page was emptied:
  // page 3 of a folder now holding 3 pages becomes page 2.
  if (n <= 0 || state_.folderCurrentPage < n) return;
  compactFolderPager().resetMotion(true);
  kit::Transaction::withoutActions([&] {
    state_.folderCurrentPage = n - 1;
    appManager_.currentFolderPage = n - 1;
    compactFolderPagingDidChange();
  });
}

// --- Swipe

void PagedGridView::compactFolderSwipeChanged(const kit::DragValue& value, QSizeF geometry, const LayoutInfo& layout,
                                              double pageOrigin, const QList<QList<AppInfo>>& pages) {
  if (settings_.mouseDragAction() != MouseDragAction::switchPages) return;
  const MainGridPagingServices& seams = pagingServices();
  LaunchpadPager& pager = compactFolderPager();
  // The flag has three states: no value means the gesture has not been judged, and then true or
  // false holds until the swipe ends. Judging by the start location once keeps a swipe from
  // changing its nature when the pointer crosses an icon.
  if (!state_.folderPageDragStartedOnEmptySpace) {
    const int page = state_.folderCurrentPage;
    const int k = page >= 0 && page < pages.size() ? static_cast<int>(pages[page].size()) : 0;
    // A tile that is already pressed owns the gesture, so the position is not examined and the
    // swipe does not count as starting on empty space.
    const bool pressHeld =
        seams.isTilePressActive ? seams.isTilePressActive() : IconPressMouseState::pressState().isTilePressActive;
    bool empty = false;
    if (!pressHeld) {
      // The hit test works in the coordinates of the page, so the page's origin is taken off the
      // pointer's position. A page index out of range gives 0 icons to test against.
      const double x = value.startLocation.x() - pageOrigin;
      const double y = value.startLocation.y() - 0.97 * layout.vPadding;
      empty = !paging_->isPointOnIcon(folderLayoutInfo(geometry), k, x, y);
    }
    state_.folderPageDragStartedOnEmptySpace = empty;
    if (empty) {
      releaseDeferredFolderNeighbours();
      if (seams.setDragPagingActive) seams.setDragPagingActive(true);
      const bool previewLive = folderDragPreviewHoldsOriginalLayout && folderDragPreviewHoldsOriginalLayout();
      // Starting from the translation reached so far lets the layer pager account for the distance
      // already covered. While a drag preview still holds the original layout, the pages are not
      // pulled along.
      if (usesLaunchpadStylePaging() && !previewLive) pager.beginDrag(value.translation.x());
    }
  }
  if (*state_.folderPageDragStartedOnEmptySpace) pager.updateDrag();
}

void PagedGridView::compactFolderSwipeEnded(const kit::DragValue& value, QSizeF geometry,
                                            const QList<QList<AppInfo>>& pages) {
  if (settings_.mouseDragAction() != MouseDragAction::switchPages) return;
  const bool onEmptySpace = state_.folderPageDragStartedOnEmptySpace.value_or(false);
  if (onEmptySpace) {
    const bool provisional = folderDragPreviewHasProvisionalPage && folderDragPreviewHasProvisionalPage();
    const int n = static_cast<int>(pages.size());
    if (!provisional && !usesLaunchpadStylePaging() && n > 0) {
      // The distance scales with the width: at 900 points it takes more than 20 to turn the page.
      // A movement of -25 goes to the next page, +25 to the previous one, and anything within 20
      // either way stays. Both directions wrap at the ends.
      const double threshold = geometry.width() / 45;
      const double dx = value.translation.x();
      const int c = state_.folderCurrentPage;
      if (dx < -threshold) switchCompactFolderPage((c + 1) % n, n, false);
      else if (dx > threshold) switchCompactFolderPage((c - 1 + n) % n, n, false);
    }
  }
  const MainGridPagingServices& seams = pagingServices();
  // Withdrawn only if this swipe announced it, so the two calls stay paired.
  if (onEmptySpace && seams.setDragPagingActive) seams.setDragPagingActive(false);
  // Back to no value, so the next swipe is judged afresh.
  state_.folderPageDragStartedOnEmptySpace.reset();
  compactFolderPager().endDrag();
}

// --- Preload

int PagedGridView::compactFolderPreloadReach() const {
  const std::optional<QUuid> selected =
      state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
  // The stored reach belongs to the folder it was grown for. Any other folder starts at 1, the
  // direct neighbours, without needing a reset first.
  return state_.compactFolderPreloadFolderId == selected ? state_.compactFolderPreloadReach : 1;
}

void PagedGridView::scheduleCompactFolderPreloadStep(double delay) {
  if (!usesLaunchpadStylePaging() || compactFolderPreloadReach() > 2) return;
  // A newer step replaces the waiting one, so repeated page changes push preloading back instead
  // of piling up timers.
  const int token = ++state_.compactFolderPreloadToken;
  after(delay, [token](PagedGridView& self) { self.advanceCompactFolderPreload(token); });
}

void PagedGridView::advanceCompactFolderPreload(int token) {
  if (token != state_.compactFolderPreloadToken || !usesLaunchpadStylePaging() || !state_.showingFolderView ||
      !state_.selectedFolder) {
    return;
  }
  const int r = compactFolderPreloadReach();
  const int n = compactFolderShownPageCount(static_cast<int>(compactFolderPages().size()));
  const int c = state_.folderCurrentPage;
  if (r >= kPreloadLargestReach) return;
  // On page 2 of 5, a reach of 2 covers 0 to 4 and preloading stops. On page 0 the same reach
  // covers only up to 2, so it goes on.
  if (c - r <= 0 && c + r >= n - 1) return;  // every page is within reach already
  const LaunchpadPager& pager = compactFolderPager();
  // Building tiles takes time on the main thread, so the reach grows only while nothing moves: no
  // folder switch, slide or drag. Otherwise the step tries again later without growing.
  const bool quiet = !state_.compactFolderSwitchNeighborsDeferred && !state_.compactFolderSwitchOutgoingFolderId &&
                     kit::clock().mediaTime() - state_.compactFolderSwitchStartTime >= kPreloadQuietAfterSwitch &&
                     pager.phase() == LaunchpadPager::Phase::idle && !pager.activeSlide() &&
                     !state_.folderDragManager.isDragging();
  if (!quiet) {
    scheduleCompactFolderPreloadStep(kPreloadRetry);
    return;
  }
  kit::Transaction::withoutActions([&] {
    // Folder and reach are stored together, since the reach is read back only for a matching
    // folder. It grows by one per step, from 1 to 2 to 3.
    state_.compactFolderPreloadFolderId = state_.selectedFolder->id;
    state_.compactFolderPreloadReach = r + 1;
    compactFolderPagingDidChange();
  });
  scheduleCompactFolderPreloadStep(kPreloadNextStep);
}

void PagedGridView::stopCompactFolderPreload() {
  // Raising the token cancels a step that is still scheduled; forgetting the folder returns the
  // reach to the direct neighbours.
  ++state_.compactFolderPreloadToken;
  state_.compactFolderPreloadFolderId.reset();
  state_.compactFolderPreloadReach = 1;
}

// --- The layer pager's host

void PagedGridView::installCompactFolderPagerHost(double width) {
  // The host is built once and then only given the new width. Its callbacks refer to this view,
  // which owns the host, and they read the state at the time of each call.
  if (!compactFolderHost_) {
    CompactFolderPagingAccess access;
    access.selectedFolderId = [this]() -> std::optional<QUuid> {
      return state_.selectedFolder ? std::optional<QUuid>(state_.selectedFolder->id) : std::nullopt;
    };
    access.folderCurrentPage = [this] { return state_.folderCurrentPage; };
    // Goes through the full setter, so a page settled by the layer pager also reaches the app
    // manager and schedules preloading.
    access.setFolderCurrentPage = [this](int page) { setFolderCurrentPage(page); };
    access.dragPreviewPageCount = [this]() -> std::optional<int> {
      return folderDragPreviewPageCount ? folderDragPreviewPageCount() : std::nullopt;
    };
    access.compactFolderPageCount = [this] { return static_cast<int>(compactFolderPages().size()); };
    access.usesLaunchpadStylePaging = [this] { return usesLaunchpadStylePaging(); };
    // A waiting page counts as active too, because it will start another transition as soon as the
    // present one ends.
    access.standardTransitionActive = [this] {
      return state_.standardCompactFolderTransitionActive || paging_->state().folderStandardWrapFadeActive ||
             state_.standardCompactFolderPendingPage.has_value() || state_.compactFolderStandardJumpActive;
    };
    // Clears the jump, the window, the waiting page and the wrap fade together. Leaving one out
    // would let the Standard style move the pages again after the layer pager has taken over.
    access.endStandardTransitions = [this] {
      clearCompactFolderStandardJump();
      state_.standardCompactFolderTransitionActive = false;
      state_.standardCompactFolderPendingPage.reset();
      state_.standardCompactFolderPendingViaDot = false;
      ++state_.standardCompactFolderTransitionToken;
      paging_->resetCompactFolderWrapFade();
    };
    access.isCompactFolderPageRendered = [this](int page, int count) { return isCompactFolderPageRendered(page, count); };
    access.extraRenderedPages = [this] { return state_.compactFolderExtraRenderedPages; };
    access.setExtraRenderedPages = [this](const QSet<int>& pages, double hold) {
      keepCompactFolderPagesRendered(pages, hold);
    };
    access.effectiveCompactFolderPage = [this] { return effectiveFolderCurrentPage(); };
    access.installDragPreviewHooks = [this](std::function<int()> viewedPage, std::function<bool()> inFlight) {
      if (installFolderDragPreviewHooks) installFolderDragPreviewHooks(std::move(viewedPage), std::move(inFlight));
    };
    compactFolderHost_ = std::make_unique<CompactFolderPagerHost>(
        std::move(access), &compactFolderPager(), &appManager_);
  }
  compactFolderHost_->install(width);
}

// --- The lifted icon of a drag in the compact folder

void PagedGridView::updateCompactFolderDragHost() {
  // The host exists only while a folder is shown in compact mode and a factory is set. Call this
  // again when one of these changes, because the removal happens here too.
  const bool shows = settings_.compactMode() && state_.showingFolderView && services_.makeCompactFolderDragHost;
  if (!shows) {
    if (compactFolderDragHost_) compactFolderDragHost_->removeFromSuperview();
    compactFolderDragHost_.reset();
    return;
  }
  if (compactFolderDragHost_) {
    // Above everything the grid adds later, too.
    if (subviews().back() != compactFolderDragHost_) {
      compactFolderDragHost_->removeFromSuperview();
      addSubview(compactFolderDragHost_);
    }
    return;
  }
  compactFolderDragHost_ = services_.makeCompactFolderDragHost();
  // A factory that returns nothing leaves the member empty, so the next call tries again.
  if (!compactFolderDragHost_) return;
  // A new view would otherwise animate from an empty frame to the grid's bounds.
  kit::Transaction::withoutActions([&] { compactFolderDragHost_->setFrame(bounds()); });
  addSubview(compactFolderDragHost_);
}
