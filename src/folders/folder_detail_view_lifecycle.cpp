// The open folder's life from its appearance to its close: the staging on appearance (the page
// carried over, the wait for the opening click's mouse-up, the staged reveal of the grid), the
// gate that starts the opening zoom once the box has a place, the two later opening stages, and
// the close sequence.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "folders/folder_geometry.h"
#include "grid/grid_notifications.h"
#include "grid/icon_cache.h"
#include "grid/launchpad_pager.h"
#include "grid/paged_grid_state.h"
#include "kit/animation.h"
#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/notification_center.h"
#include "kit/screens.h"
#include "kit/transaction.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"

#include <algorithm>

namespace {

// The grid is revealed in steps this long after the opening starts: later without a tile to
// zoom from, later again for a folder whose first page takes long to fill.
double revealDelay(bool hasSourceFrame, qsizetype appCount) {
  return (hasSourceFrame ? 0.21 : 0.25) + (appCount >= 15 ? 0.07 : 0.0);
}

// Runs the layer changes of `work` with an ease-in-out curve of `duration` seconds.
void withEaseInOut(double duration, const std::function<void()>& work) {
  kit::Transaction::Scope scope;
  kit::Transaction::setAnimationDuration(duration);
  kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
  work();
}

}  // namespace

bool iconsCachedAtPixelSize(const QStringList& paths, IconCache& cache, int pixelSize) {
  const QString suffix = QStringLiteral("#") + QString::number(pixelSize);
  return std::all_of(paths.cbegin(), paths.cend(),
                     [&](const QString& path) { return cache.lookup(path + suffix).has_value(); });
}

// --- Open start and opening stages

bool FolderDetailView::isPresented() const { return !isClosing && (skipInitialOpenAnimation || isVisible); }

void FolderDetailView::scheduleOpenStart() {
  if (skipInitialOpenAnimation || launchpadZoomStartScheduled || isVisible || isClosing) return;
  // The box frame and the overlay arrive from layout a moment after the view shows.
  if (folderBoxFrame.width() <= 1 || overlayBounds.width() <= 1) return;
  if (!usesLayerZoom) {
    if (!sourceFrame) return;
    launchpadZoomStartScheduled = true;
    later(0.02, [this] {
      if (isClosing) return;
      isVisible = true;
      update();
    });
    return;
  }
  launchpadZoomStartScheduled = true;
  nextTurn([this] { startLayerZoomOpen(); });
}

void FolderDetailView::startLayerZoomOpen() {
  // A close that came first has set layerZoomOpenStarted already.
  if (layerZoomOpenStarted || isVisible || isClosing) return;
  layerZoomOpenStarted = true;
  if (FolderZoomTransition* zoom = zoomTransition()) zoom->open(makeZoomGeometry());
}

void FolderDetailView::scheduleOpeningStages(double firstDelay, double secondDelay) {
  const auto stage = [this](double delay, std::function<void()> action) {
    later(delay, [this, action = std::move(action)] {
      if (!isVisible || isClosing) return;
      afterPageTransition(action);
    });
  };
  stage(firstDelay, [this] {
    if (!isVisible || isClosing) return;
    allowAdjacentPagesDuringPaging = true;
    update();
  });
  stage(secondDelay, [this] {
    if (!isVisible || isClosing) return;
    deferHeavyFolderIconWork = false;
    update();
  });
}

void FolderDetailView::afterPageTransition(std::function<void()> action) {
  double wait = clock().now().msecsTo(folderPageTransitionEndsAt) / 1000.0;
  const LaunchpadPager& pager = folderPager();
  if (pager.hasSlideLanding() || pager.activeSlide()) wait = std::max(wait, 0.1);
  if (wait <= 0) {
    action();
    return;
  }
  later(wait + 0.05, std::move(action));
}

// --- Staging on appearance

void FolderDetailView::handleAppear() {
  hasAppearedOnce = true;

  // A page carried over from the other presentation, or kept across a switch of the folder
  // animation style, is taken once.
  std::optional<int> startPage;
  FolderPageCarry& carry = FolderPageCarry::shared();
  if (!carry.carriedFolderPageTaken) {
    startPage = carry.carriedFolderPage;
    carry.carriedFolderPage = 0;
    carry.carriedFolderPageTaken = true;
  }
  FolderAnimationStyle& style = FolderAnimationStyle::shared();
  if (style.remountPage) {
    startPage = style.remountPage;
    style.remountPage.reset();
  }
  if (startPage && *startPage > 0 && *startPage < cachedPages.size()) {
    kit::Transaction::withoutActions([&] {
      currentPage = *startPage;
      settledFolderPage = *startPage;
    });
  }

  const bool held = ClassicFolderOpenHold::shared().isHeld;
  waitsForTap = !usesLayerZoom && held;

  if (usesLayerZoom) {
    if (skipInitialOpenAnimation) {
      isVisible = true;
      if (FolderZoomTransition* zoom = zoomTransition()) zoom->showOpenWithoutAnimation();
    } else {
      scheduleOpenStart();
      later(0.15, [this] {
        if (!isVisible && !isClosing) startLayerZoomOpen();
      });
    }
  } else if (sourceFrame && !skipInitialOpenAnimation) {
    scheduleOpenStart();
    later(0.15, [this] {
      if (isVisible || isClosing) return;
      isVisible = true;
      update();
    });
  } else if (!held) {
    isVisible = true;
  }

  refreshPages();

  const auto allowAnimationsNextTurn = [this] {
    nextTurn([this] {
      suppressInitialGridAnimations = false;
      update();
    });
  };
  if (skipInitialOpenAnimation) {
    deferHeavyFolderIconWork = false;
    intelGridRevealOpacity = 1;
    renderFolderGridContent = true;
    allowAdjacentPagesDuringPaging = true;
    suppressInitialGridAnimations = true;
    allowAnimationsNextTurn();
  } else if (usesLayerZoom || held || firstPageIconsCached() || (isAppleSiliconMac() && !sourceFrame)) {
    deferHeavyFolderIconWork = true;
    intelGridRevealOpacity = 1;
    renderFolderGridContent = true;
    allowAdjacentPagesDuringPaging = false;
    suppressInitialGridAnimations = true;
    allowAnimationsNextTurn();
    if (!usesLayerZoom && !held) {
      const double w = sourceFrame ? 0.21 : 0.25;
      scheduleOpeningStages(0.16 + w, 0.26 + w);
    }
  } else {
    // Icons still to be drawn: the grid comes in steps rather than in one heavy first frame.
    deferHeavyFolderIconWork = true;
    intelGridRevealOpacity = 0;
    renderFolderGridContent = false;
    allowAdjacentPagesDuringPaging = false;
    suppressInitialGridAnimations = true;
    const double d = revealDelay(sourceFrame.has_value(), cachedFolderApps.size());
    later(d, [this] { revealGrid(); });
    later(d + 0.16, [this] { finishRevealAnimations(); });
    later(d + 0.26, [this] { finishHeavyIconDeferral(); });
  }

  if (appManager().currentFolderPage != currentPage) appManager().currentFolderPage = currentPage;

  if (keyboardNavigationActive && !cachedFolderApps.isEmpty()) {
    printLine(QStringLiteral("=== FOLDER AUTO-SELECTING FIRST APP ==="));
    printLine(QStringLiteral("Keyboard navigation active: true"));
    selectedAppIndex = 0;
    isKeyboardNavigationActive = true;
  }
  update();
}

bool FolderDetailView::firstPageIconsCached() const {
  if (cachedPages.isEmpty()) return true;
  QStringList paths;
  for (const AppInfo& app : cachedPages.first()) {
    if (!app.isEmptyIcon) paths << app.path;
  }
  if (paths.isEmpty()) return true;
  const FolderGeometrySettings geometry = FolderGeometrySettings::from(settings());
  const std::optional<kit::ScreenInfo> screen = kit::backend().screens().mainScreen();
  const std::optional<int> pixels =
      folderPrerenderPixelSize(geometry, screen ? std::optional(screen->frame.width()) : std::nullopt,
                               screen ? std::optional(screen->backingScale) : std::nullopt);
  if (!pixels) return false;
  return iconsCachedAtPixelSize(paths, IconCache::sizedIcons(), *pixels);
}

void FolderDetailView::revealGrid() {
  if (!isVisible || isClosing) return;
  renderFolderGridContent = true;
  update();
  withEaseInOut(0.18, [this] {
    intelGridRevealOpacity = 1;
    update();
  });
}

void FolderDetailView::finishRevealAnimations() {
  if (!isVisible || isClosing) return;
  suppressInitialGridAnimations = false;
  update();
  afterPageTransition([this] {
    if (!isVisible || isClosing) return;
    allowAdjacentPagesDuringPaging = true;
    update();
  });
}

void FolderDetailView::finishHeavyIconDeferral() {
  if (!isVisible || isClosing) return;
  afterPageTransition([this] {
    if (!isVisible || isClosing) return;
    deferHeavyFolderIconWork = false;
    update();
  });
}

// --- Close sequence

void FolderDetailView::closeFolder() {
  const double now = clock().mediaTime();
  const LaunchpadPager& pager = folderPager();
  const bool pageInMotion = scrollInput.standardSlideVisualEndsAt > now || pager.hasSlideLanding() ||
                            pager.activeSlide().has_value() || pager.phase() != LaunchpadPager::Phase::idle;

  // A name being edited is kept, not dropped.
  commitFolderRename();

  // Every delayed step of a page change still scheduled finds a stale token.
  standardFolderPendingPage.reset();
  standardFolderPendingViaDot = false;
  standardFolderTransitionActive = false;
  ++standardFolderTransitionToken;
  ++folderStandardWrapFadeToken;
  ++folderStandardJumpToken;
  ++folderSmoothCrossfadeToken;

  scrollInput.resetWheelBurst();
  scrollInput.queuedOpenStep.reset();
  scrollInput.openGestureActive = false;

  if (services().folderWillClose) services().folderWillClose();

  if (usesLayerZoom) {
    FolderZoomTransition* zoom = zoomTransition();
    if (isClosing || (zoom && zoom->phase() == FolderZoomTransition::Phase::closing)) return;
    // An open start still waiting gives up.
    kit::Transaction::withoutActions([this] {
      layerZoomOpenStarted = true;
      isClosing = true;
      update();
    });
    const std::function<void()> finish = makeFinishCloseOnce();
    std::optional<double> landsIn;
    if (zoom && zoom->close(makeZoomGeometry(), pageInMotion, finish)) {
      landsIn = std::max(0.0, zoom->closeLandsAt() - clock().mediaTime());
    }
    nextTurn([this] { postCloseAnimationStarted(); });
    // Should the zoom's own landing never come, the folder still closes.
    later(landsIn ? *landsIn + 0.5 : 0.245, finish);
    return;
  }

  // A second request while the box already closes would end the close twice.
  if (isClosing) return;
  postCloseAnimationStarted();
  const bool hasZoomSource = validZoomSource().has_value();
  withEaseInOut(hasZoomSource ? 0.18 : 0.15, [this] {
    markClosing();
    update();
  });
  const double landing = !hasZoomSource ? 0.2 : (isAppleSiliconMac() ? 0.28 : 0.34);
  later(landing, [this] { finishClose(); });
}
