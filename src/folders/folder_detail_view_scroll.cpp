// Scrolling turns the open folder's pages: a trackpad swipe turns one page when it ends far enough
// from where it began, and a burst of wheel clicks turns one page once it pauses, after which the
// wheel rests for the debounce interval. In the "LaunchpadStyle" style the folder pager takes the
// events itself. While the box still opens, scrolls queue at most one step, which the box takes
// once it is visible.

#include "catalogue/app_manager.h"
#include "folders/folder_box_view.h"
#include "folders/folder_detail_view.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/clock.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <QtMath>
#include <algorithm>

namespace {

constexpr double kWheelThreshold = 0.5;
constexpr double kWheelPacing = 0.2;
constexpr double kQueuedStepDelay = 0.03;
constexpr double kThresholdWithoutWindow = 50;

// A swipe must travel a thirtieth of the window's width, within 30...120 points.
double swipeThreshold(const kit::Event& event) {
  if (!event.window) return kThresholdWithoutWindow;
  return std::clamp(event.window->frame().width() / 30.0, 30.0, 120.0);
}

// A trackpad's events carry phases; a precise event without any (a smooth X11 wheel) is a wheel.
bool isTrackpadEvent(const kit::Event& event) {
  return event.hasPreciseScrollingDeltas &&
         (event.phase != kit::EventPhase::none || event.momentumPhase != kit::EventPhase::none);
}

// The sum that decides a turn: the horizontal one unless the vertical one is strictly larger.
double dominant(double x, double y) { return qAbs(x) >= qAbs(y) ? x : y; }

}  // namespace

std::optional<kit::Event> FolderDetailView::handleScrollWheel(const kit::Event& event) {
  if (!isFolderInputEvent(event)) return event;
  if (!isVisible || scrollInput.openGestureActive) return handleScrollWhileOpening(event);
  if (FolderZoomTransition* zoom = zoomTransition(); zoom && zoom->phase() == FolderZoomTransition::Phase::closing) {
    return event;
  }
  const bool iconDragSession = services().isIconDragSessionActive && services().isIconDragSessionActive();
  if (settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad && !isClosing && !iconDragSession &&
      !appManager().isDragging && !appManager().draggedAppId) {
    scrollInput.resetWheelBurst();
    return folderPager().handleScroll(event);
  }

  FolderScrollInputState& s = scrollInput;
  if (isTrackpadEvent(event)) {
    s.resetWheelBurst();
    if (event.phase & kit::EventPhase::began) {
      s.accumX = s.accumY = 0;
      s.consumed = false;
      s.gestureActive = true;
    }
    if ((event.phase & kit::EventPhase::changed) && s.gestureActive) {
      s.accumX += event.scrollingDeltaX;
      s.accumY += event.scrollingDeltaY;
    }
    if ((event.phase & kit::EventPhase::ended) && s.gestureActive) {
      if (!s.consumed) {
        const double threshold = swipeThreshold(event);
        if (qAbs(s.accumX) > threshold || qAbs(s.accumY) > threshold) turnPage(dominant(s.accumX, s.accumY) < 0);
      }
      s.consumed = true;
      s.gestureActive = false;
    }
    // The swipe goes on to whatever else follows the trackpad.
    return event;
  }

  const QDateTime now = clock().now();
  if (s.lastScrollTime.msecsTo(now) < scrollDebounceInterval * 1000) return std::nullopt;
  if (!(qAbs(event.scrollingDeltaX) > kWheelThreshold || qAbs(event.scrollingDeltaY) > kWheelThreshold)) return event;
  if (!s.wheelBurstActive) {
    s.wheelBurstActive = true;
    s.wheelBurstX = s.wheelBurstY = 0;
    // The turn that follows the burst is drawn at full rate.
    folderPager().pacer().pace(kWheelPacing);
  }
  s.wheelBurstX += event.scrollingDeltaX;
  s.wheelBurstY += event.scrollingDeltaY;
  if (s.wheelBurstCommitWorkItem) mainQueue().cancel(*s.wheelBurstCommitWorkItem);
  s.wheelBurstCommitWorkItem =
      later(FolderScrollInputState::wheelBurstCommitDelay, [this] {
        scrollInput.wheelBurstCommitWorkItem.reset();
        commitWheelBurst(kWheelThreshold);
      });
  return std::nullopt;
}

void FolderDetailView::commitWheelBurst(double threshold) {
  const double x = scrollInput.wheelBurstX;
  const double y = scrollInput.wheelBurstY;
  scrollInput.resetWheelBurst();
  const QDateTime now = clock().now();
  if (scrollInput.lastScrollTime.msecsTo(now) < scrollDebounceInterval * 1000) return;
  if (cachedPages.isEmpty() || !(qAbs(x) > threshold || qAbs(y) > threshold)) return;
  turnPage(dominant(x, y) < 0);
  scrollInput.lastScrollTime = now;
}

void FolderDetailView::turnPage(bool next) {
  const int count = static_cast<int>(cachedPages.size());
  if (count == 0) return;
  const std::optional<LaunchpadPager::Slide> slide = folderPager().activeSlide();
  const int base = slide ? slide->target : displayedPage();
  goToPage(next ? (base + 1) % count : (base + count - 1) % count, false);
}

// --- While the box opens

std::optional<kit::Event> FolderDetailView::handleScrollWhileOpening(const kit::Event& event) {
  if (isClosing || waitsForTap || cachedPages.size() < 2) return event;
  if (usesLayerZoom) {
    if (FolderZoomTransition* zoom = zoomTransition(); zoom && zoom->isOpenHeld()) return event;
  }
  FolderScrollInputState& s = scrollInput;
  if (!isTrackpadEvent(event)) {
    const double delta = dominant(event.scrollingDeltaX, event.scrollingDeltaY);
    if (delta != 0) {
      s.queuedOpenStep = delta < 0 ? 1 : -1;
      prebuildQueuedOpenPage();
    }
    return std::nullopt;
  }
  // The glide after a swipe belongs to the swipe.
  if (event.momentumPhase != kit::EventPhase::none) return std::nullopt;
  if (event.phase & kit::EventPhase::began) {
    s.openAccumX = s.openAccumY = 0;
    s.openGestureActive = true;
  }
  if (!s.openGestureActive) return std::nullopt;
  s.openAccumX += event.scrollingDeltaX;
  s.openAccumY += event.scrollingDeltaY;
  if (event.phase & (kit::EventPhase::ended | kit::EventPhase::cancelled)) {
    s.openGestureActive = false;
    if (std::max(qAbs(s.openAccumX), qAbs(s.openAccumY)) > swipeThreshold(event)) {
      s.queuedOpenStep = dominant(s.openAccumX, s.openAccumY) < 0 ? 1 : -1;
      prebuildQueuedOpenPage();
    }
    if (isVisible) applyQueuedOpenStep();
  }
  return std::nullopt;
}

void FolderDetailView::prebuildQueuedOpenPage() {
  if (!scrollInput.queuedOpenStep) return;
  const int target = currentPage + *scrollInput.queuedOpenStep;
  if (target < 0 || target >= cachedPages.size()) return;
  const std::optional<int> dragSource =
      folderDragManager.isDragging() ? folderDragManager.dragSourcePageIndex : std::nullopt;
  if (folderStripBuildsPage(*this, target, folderStripReach(*this), dragSource)) return;
  // The layer pager builds the pages it slides to itself.
  if (settings().pageSwitchingStyle() == PageSwitchingStyle::launchpad) return;
  kit::Transaction::withoutActions([this, target] { prebuildPage(target); });
}

void FolderDetailView::prebuildPage(int page) {
  prebuiltFolderPages = {page};
  allowAdjacentPagesDuringPaging = true;
  update();
}

void FolderDetailView::applyQueuedOpenStep() {
  if (!scrollInput.queuedOpenStep) return;
  const int step = *scrollInput.queuedOpenStep;
  scrollInput.queuedOpenStep.reset();
  scrollInput.openGestureActive = false;
  const int target = currentPage + step;
  if (target >= 0 && target < cachedPages.size() && !isClosing) goToPage(target, false);
}

void FolderDetailView::scheduleQueuedOpenStep() {
  if (!scrollInput.queuedOpenStep) return;
  later(kQueuedStepDelay, [this] { applyQueuedOpenStep(); });
}
