/*
 * Turns the height requests of the main grid into frame steps of the compact window. The view
 * posts its latest requests to the main queue, apply picks one step by priority (search, then
 * folder, then collapse or expansion), and runFrameStep either animates it through the reveal or
 * sets the frame at once. The steps share one adjustment state, where a token tells the step in
 * flight from older ones and recorded frames say where a later step must return. Clearing and
 * saving wait in the step's choices until the window has reached its target.
 */
#include "window/compact_window_height_controller.h"

#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/system_info.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "window/compact_window_frame.h"
#include "window/compact_window_height_animation.h"
#include "window/compact_window_height_reveal.h"
#include "window/favorites_row_reveal.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kSaveSource = QStringLiteral("CompactWindowHeightController");

// The catalogue the frame saves ask whether a folder is open (set by the controller).
const AppManager*& stepCatalogue() {
  static const AppManager* catalogue = nullptr;
  return catalogue;
}

// A point of tolerance keeps small differences in a frame from starting another step.
bool near(double a, double b) { return std::abs(a - b) <= 1; }
bool present(const std::optional<double>& height) { return height && *height > 1; }

// `frame` with its height at most the visible frame's and its top edge moved inside it.
QRectF fitted(const kit::Window& window, QRectF frame) {
  const auto screen = window.screen();
  if (!screen) return frame;
  const QRectF v = screen->visibleFrame;
  // With a visible frame from 0 to 900, a frame at y 700 and 400 high keeps its height but would
  // end at 1100, so its top moves to 500.
  const double h = std::min(v.height(), frame.height());
  double top = frame.y();
  if (top + h > v.bottom()) top = v.bottom() - h;
  // Matters for a frame that begins above the visible frame. The height is already limited, so
  // moving the top down cannot push the bottom out.
  top = std::max(top, v.top());
  return {frame.x(), top, frame.width(), h};
}

void clearAdjustment(CompactAdjustmentState& s) {
  s.compactAdjustmentWindow = nullptr;
  s.compactAdjustmentBaseHeight.reset();
  s.compactAdjustmentStartFrame.reset();
  s.compactAdjustmentTargetFrame.reset();
}

// The records are cleared before the save, so saveFrame runs with the state as it is after the
// step and does not find a collapse or adjustment that has just ended.
void carryOut(const CompactFrameStepChoices& c, kit::Window& window) {
  CompactAdjustmentState& s = compactAdjustmentState();
  if (c.clearCollapse) {
    s.collapsedCompactWindow = nullptr;
    s.collapsedWindowFullFrame.reset();
    s.collapsedFolderHeightExtra = 0;
  }
  if (c.clearExpansion) {
    s.expandedCompactWindow = nullptr;
    s.preExpansionFrame.reset();
  }
  if (c.clearAdjustment) {
    clearAdjustment(s);
    CompactWindowHeightAnimation::shared().revealAll();
  }
  if (c.revealAll) CompactWindowHeightAnimation::shared().revealAll();
  if (c.save) CompactModeWindowFramePersistence::saveFrame(window, kSaveSource, stepCatalogue());
}

// One step to `target`: animated behind the reveal, or at once on a window nobody sees.
void runFrameStep(kit::Window& window, const QRectF& target, CompactFrameStepChoices choices) {
  CompactAdjustmentState& s = compactAdjustmentState();
  // A step already heading for this frame goes on with its own choices; starting again would
  // restart the animation on each repeated request.
  if (s.frameStepTarget && *s.frameStepTarget == target) return;
  // The token must change before the reveal is called: animate first runs the finish of the step
  // it interrupts, and that step's completion would otherwise clear the target and flag of this
  // new one.
  const int token = ++s.frameStepToken;
  s.frameStepTarget = target;
  s.isApplyingAutomaticCompactHeight = true;
  CompactWindowHeightReveal& reveal = CompactWindowHeightReveal::shared();
  if (window.isVisible() && window.alphaValue() > 0.01) {
    // Only a weak reference travels with the completion, so a running animation does not keep a
    // closed window alive.
    reveal.animate(window, target, kCompactFrameStepDuration, [token, choices, weak = window.weak_from_this()] {
      if (const auto held = weak.lock()) {
        finishCompactFrameStep(token, choices, *held);
        return;
      }
      // The window went away: the step is over all the same.
      CompactAdjustmentState& state = compactAdjustmentState();
      if (token != state.frameStepToken) return;
      state.frameStepTarget.reset();
      state.isApplyingAutomaticCompactHeight = false;
    });
    return;
  }
  // An animation still running is ended first, because its finish sets the window to its own
  // target and would undo this frame if it came later. Its completion carries an older token and
  // changes nothing.
  reveal.runPendingFinish();
  window.setFrame(target, false);
  s.frameStepTarget.reset();
  s.isApplyingAutomaticCompactHeight = false;
  carryOut(choices, window);
}

// The frame the window is heading for: the target of the step in flight (the window's frame is
// then the union the reveal shows it in), else its frame.
QRectF headingFrame(const kit::Window& window) {
  return compactAdjustmentState().frameStepTarget.value_or(window.frame());
}

}  // namespace

double compactWindowCornerRadius(const SettingsManager& settings) {
  if (settings.compactMode() && settings.macOSLauncherStyle()) return 30;
  return kit::backend().systemInfo().compatibilityVersion.major >= 26 ? 16 : 10;
}

QRectF compactFrameForHeight(const kit::Window& window, double height, double width) {
  const QRectF f = window.frame();
  return fitted(window, QRectF(f.x(), f.y(), width, height));
}

void recordAdjustmentTargetFrame(const kit::Window& window) {
  compactAdjustmentState().compactAdjustmentTargetFrame = window.frame();
}

// The frame the favourites row left a window in its folder phase is where that phase stands now.
void rememberProgrammaticFrame(const kit::Window& window) {
  CompactAdjustmentState& s = compactAdjustmentState();
  // Other windows are ignored, since the target frame belongs to the adjusted window and
  // endCompactHeightAdjustment compares positions with it.
  if (&window == s.compactAdjustmentWindow) s.compactAdjustmentTargetFrame = window.frame();
}

void finishCompactFrameStep(int token, CompactFrameStepChoices choices, kit::Window& window) {
  CompactAdjustmentState& s = compactAdjustmentState();
  // A newer step owns the shared state by now, so an interrupted one must neither clear nor save
  // anything.
  if (token != s.frameStepToken) return;
  s.frameStepTarget.reset();
  s.isApplyingAutomaticCompactHeight = false;
  carryOut(choices, window);
}

void collapseCompactWindow(kit::Window& window, double height) {
  CompactAdjustmentState& s = compactAdjustmentState();
  double c = height;
  // A pending height overrides the requested one until a request comes within a point of it, which
  // uses it up.
  if (s.pendingCollapsedHeight) {
    c = *s.pendingCollapsedHeight;
    if (near(*s.pendingCollapsedHeight, height)) s.pendingCollapsedHeight.reset();
  }
  // A folder adjustment of this window is dropped without a step back; the collapse below sets the
  // height instead.
  if (&window == s.compactAdjustmentWindow) {
    clearAdjustment(s);
    CompactWindowHeightAnimation::shared().revealAll();
  }
  const QRectF f = headingFrame(window);
  QRectF full;
  // A repeated collapse keeps the full frame recorded the first time. Recording again would take
  // the small frame for the full one, and expansion would have nothing to grow back to.
  if (&window == s.collapsedCompactWindow && s.collapsedWindowFullFrame) {
    full = *s.collapsedWindowFullFrame;
  } else {
    full = f;
    if (near(f.height(), c)) {
      // Already at the collapsed height: the full frame is the saved one, hung from the top edge.
      if (const auto saved = CompactModeWindowFramePersistence::loadFrame()) {
        // For example, a window already 120 high with a saved height of 632 records a full frame
        // 632 high at its present top, so it can still expand.
        full = QRectF(f.x(), f.y(), f.width(), saved->height());
      }
    }
    s.collapsedWindowFullFrame = full;
    s.collapsedCompactWindow = &window;
    // Runs before the step shrinks the window, and only when the full frame is the one the window
    // is heading for rather than one rebuilt from the stored height.
    if (full == f) CompactModeWindowFramePersistence::saveFrame(window, kSaveSource, stepCatalogue());
  }
  // With a full height of 632, a request for 200 gives 200, one for 700 gives 632, and one for 0
  // gives 1.
  const double hc = std::min(full.height(), std::max(c, 1.0));
  const QRectF target(f.x(), full.y(), f.width(), hc);
  if (!near(f.height(), hc)) {
    runFrameStep(window, target, {.revealAll = true, .save = true});
  } else {
    // No step runs here, so no completion would show the hidden rows again.
    CompactWindowHeightAnimation::shared().revealAll();
  }
}

void expandCollapsedWindow(kit::Window& window) {
  CompactAdjustmentState& s = compactAdjustmentState();
  s.pendingCollapsedHeight.reset();
  if (&window != s.collapsedCompactWindow || !s.collapsedWindowFullFrame) return;
  const QRectF f = headingFrame(window);
  // Only the height comes from the record; position and width are the present ones, so a move made
  // while collapsed is kept. A top at 500 with a height of 632 and a visible bottom of 900 moves
  // up to 268.
  const QRectF target = fitted(window, QRectF(f.x(), f.y(), f.width(), s.collapsedWindowFullFrame->height()));
  if (near(target.height(), f.height()) && near(target.y(), f.y())) {
    carryOut({.clearCollapse = true, .revealAll = true}, window);
    return;
  }
  runFrameStep(window, target, {.clearCollapse = true, .revealAll = true, .save = true});
}

void endCompactHeightAdjustment(kit::Window& window) {
  CompactAdjustmentState& s = compactAdjustmentState();
  // Without a recorded base height there is nothing to return to, so only the record is cleared
  // and the hidden rows shown.
  if (!s.compactAdjustmentBaseHeight) {
    carryOut({.clearAdjustment = true}, window);
    return;
  }
  const QRectF f = headingFrame(window);
  QRectF target(f.x(), f.y(), f.width(), *s.compactAdjustmentBaseHeight);
  const auto& start = s.compactAdjustmentStartFrame;
  const auto& left = s.compactAdjustmentTargetFrame;
  // Where the adjustment left it, the window goes back exactly to where it stood before.
  if (start && left && near(f.x(), left->x()) && near(f.y(), left->y())) {
    // Fitting the folder may have moved the top up, so the old top returns too. If the window
    // began at y 300 and was put at 150, it goes back to 300; if it was since dragged to 400, it
    // stays at 400 and only gets its base height.
    target = QRectF(f.x(), start->y(), f.width(), start->height());
  }
  target = fitted(window, target);
  if (near(target.height(), f.height()) && near(target.y(), f.y())) {
    carryOut({.clearAdjustment = true}, window);
    return;
  }
  runFrameStep(window, target, {.clearAdjustment = true, .save = true});
}

void expandForContent(kit::Window& window, double minimumHeight) {
  CompactAdjustmentState& s = compactAdjustmentState();
  const QRectF f = window.frame();
  const bool own = &window == s.expandedCompactWindow;
  // Later requests are measured from the frame before the growth, so a smaller need shrinks the
  // window again. From 300, a minimum of 500 gives 500, a following 400 gives 400, and 200 gives
  // 300.
  const QRectF basis = own && s.preExpansionFrame ? *s.preExpansionFrame : f;
  const double h = std::max(basis.height(), minimumHeight);
  // During a step the window's own frame may be the union of start and target, so the height to
  // compare is the target's.
  const double current = s.frameStepTarget ? s.frameStepTarget->height() : f.height();
  if (near(h, current)) return;
  if (!own) {
    // A search only ever starts by growing the window.
    if (h <= f.height() + 1) return;
    s.expandedCompactWindow = &window;
    s.preExpansionFrame = f;
  }
  // The empty choices save nothing and keep the expansion record, which restoreExpandedWindow
  // needs later.
  runFrameStep(window, compactFrameForHeight(window, h, f.width()), {});
}

void restoreExpandedWindow(kit::Window& window) {
  CompactAdjustmentState& s = compactAdjustmentState();
  if (!s.preExpansionFrame) {
    s.expandedCompactWindow = nullptr;
    return;
  }
  const QRectF f = headingFrame(window);
  const QRectF target = fitted(window, *s.preExpansionFrame);
  // A second call while the restoring step runs also ends here, because the heading frame is then
  // the target.
  if (near(target.height(), f.height()) && near(target.y(), f.y()) && near(target.x(), f.x())) {
    carryOut({.clearExpansion = true}, window);
    return;
  }
  runFrameStep(window, target, {.clearExpansion = true});
}

// --- The controller ----------------------------------------------------------------------------------

CompactWindowHeightController& CompactWindowHeightController::shared() {
  // Allocated once and not deleted, so it stays usable while other static objects are destroyed at
  // exit.
  static CompactWindowHeightController* controller = [] {
    auto* made = new CompactWindowHeightController(SettingsManager::shared(), &AppManager::shared());
    CompactWindowHeightReveal::shared().cornerRadius = [] { return compactWindowCornerRadius(SettingsManager::shared()); };
    return made;
  }();
  return *controller;
}

CompactWindowHeightController::CompactWindowHeightController(SettingsManager& settings, AppManager* catalogue)
    : settings_(settings), catalogue_(catalogue) {
  stepCatalogue() = catalogue;
}

CompactWindowHeightController::~CompactWindowHeightController() {
  // The pointer is cleared only if it is still this controller's catalogue, so a controller made
  // later over another one keeps its own.
  if (stepCatalogue() == catalogue_) stepCatalogue() = nullptr;
}

void CompactWindowHeightController::folderDidClose() { compactAdjustmentState().folderHeightApplied = false; }

// The request and the catalogue must agree about the folder. An open folder without a request
// waits for one, and a request without an open folder is a leftover that is ignored; both leave
// the window alone.
void CompactWindowHeightController::apply(kit::Window& window, const CompactWindowHeightRequests& requests) {
  if (!settings_.compactMode()) return;
  CompactAdjustmentState& s = compactAdjustmentState();
  const bool folderOpen = catalogue_ && catalogue_->currentlyOpenFolder().has_value();
  if (!requests.folderRequest) {
    if (folderOpen) return;
    s.folderHeightApplied = false;
  } else if (!folderOpen) {
    return;
  }
  // Without a search the order is fixed: a grown window first goes back, then a folder gets its
  // height, then the window collapses, and with no request left it ends the adjustment or expands.
  if (!present(requests.searchMinimumHeight)) {
    s.pendingSearchHeight = 0;
    s.hasNoPendingSearchHeight = true;
    if (&window == s.expandedCompactWindow) restoreExpandedWindow(window);
    else if (requests.folderRequest) applyCompactWindowHeight(window, *requests.folderRequest);
    else if (!present(requests.collapsedHeight)) {
      if (&window == s.compactAdjustmentWindow) endCompactHeightAdjustment(window);
      else expandCollapsedWindow(window);
    } else {
      collapseCompactWindow(window, *requests.collapsedHeight);
    }
    return;
  }
  // Heights arriving within the delay only replace the one that will be applied.
  s.pendingSearchHeight = *requests.searchMinimumHeight;
  s.hasNoPendingSearchHeight = false;
  if (s.searchApplyScheduled) return;
  s.searchApplyScheduled = true;
  // Heights of 300, 340 and 380 arriving within the delay give a single step to 380. If the search
  // ends before the timer fires, the flag read here stops the growth.
  kit::mainQueue().after(kSearchApplyDelay, [weak = window.weak_from_this()] {
    CompactAdjustmentState& state = compactAdjustmentState();
    state.searchApplyScheduled = false;
    const auto held = weak.lock();
    if (held && !state.hasNoPendingSearchHeight) expandForContent(*held, state.pendingSearchHeight);
  });
}

void CompactWindowHeightController::applyCompactWindowHeight(kit::Window& window,
                                                             const CompactFolderHeightRequest& request) {
  if (!settings_.compactMode()) return;
  CompactAdjustmentState& s = compactAdjustmentState();
  if (s.folderHeightApplied) return;
  // Set before the checks below, so a folder that needs no step is not examined again until it
  // closes.
  s.folderHeightApplied = true;
  CompactWindowHeightAnimation& heights = CompactWindowHeightAnimation::shared();
  const QRectF f = window.frame();
  double wanted;
  if (&window == s.collapsedCompactWindow && s.collapsedWindowFullFrame) {
    s.hiddenRowHeight = request.hiddenRowHeight;
    s.heightBeforeCollapsedFolder = f.height();
    s.collapsedFolderHeightExtra = request.hiddenRowHeight;
    if (!heights.hidesMainGrid || !heights.hidesFavoritesRow) {
      heights.hidesMainGrid = true;
      heights.hidesFavoritesRow = true;
      heights.notify();
    }
    // The hidden rows give up their space: a full height of 632 with rows of 90 asks for 542.
    wanted = s.collapsedWindowFullFrame->height() - request.hiddenRowHeight;
  } else {
    if (&window != s.compactAdjustmentWindow) {
      // With a headless maximum of 200, a window of 632, hidden rows of 90 and a minimum of 560,
      // 542 is at least 520, so the window keeps its size.
      if (f.height() > request.headlessMaximumHeight &&
          f.height() - request.hiddenRowHeight >= request.minimumHeight - kTallEnoughSlack) {
        return;  // tall enough for the folder as it is
      }
      // Must come before the step, as it records the start that endCompactHeightAdjustment returns
      // to.
      beginCompactHeightAdjustment(window);
      if (settings_.hideFavoriteAppsRowInFolders() && !heights.hidesFavoritesRow) {
        heights.hidesFavoritesRow = true;
        heights.notify();
      }
    }
    // The height the user last gave a folder here; a stored value that is no height, or one no
    // screen can show, is clamped.
    wanted = kit::standardUserDefaults().doubleValue(CompactModeWindowFramePersistence::headlessFolderHeightKey);
    if (!std::isfinite(wanted) || wanted < 0) wanted = 0;
    if (const auto screen = window.screen()) wanted = std::min(wanted, screen->visibleFrame.height());
  }
  heights.controllerWindow = &window;
  // The folder's minimum wins over a smaller stored height, so a missing value, read as 0, gives
  // the minimum. Fitting comes last and may still cut it to the screen.
  const QRectF target = fitted(window, QRectF(f.x(), f.y(), f.width(), std::max(request.minimumHeight, wanted)));
  // Recorded even when no step follows, so the end of the adjustment can tell whether the window
  // has been moved.
  if (&window == s.compactAdjustmentWindow) s.compactAdjustmentTargetFrame = target;
  if ((near(target.height(), f.height()) && near(target.y(), f.y())) ||
      (s.frameStepTarget && *s.frameStepTarget == target)) {
    return;
  }
  runFrameStep(window, target, {});
}

// --- The view ------------------------------------------------------------------------------------------

CompactWindowHeightControllerView::CompactWindowHeightControllerView(CompactWindowHeightController& controller)
    : controller_(controller) {}

void CompactWindowHeightControllerView::setRequests(const CompactWindowHeightRequests& requests) {
  requests_ = requests;
  scheduleApply();
}

void CompactWindowHeightControllerView::viewDidMoveToWindow() {
  if (window()) scheduleApply();
}

void CompactWindowHeightControllerView::scheduleApply() {
  // The requests are read when the block runs, so several changes in one turn all apply the
  // latest. The weak flag stops a block that outlives the view before it touches a member.
  kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    if (kit::Window* w = window()) controller_.apply(*w, requests_);
  });
}

// --- The close hold ------------------------------------------------------------------------------------

CompactFolderCloseHold& CompactFolderCloseHold::shared() {
  static CompactFolderCloseHold hold;
  return hold;
}

void CompactFolderCloseHold::begin() {
  if (!lastHeight) return;
  height = lastHeight;
  // Each hold gets its own token, so the timer of an earlier hold cannot cut a newer one short.
  const int mine = ++token;
  kit::mainQueue().after(kHoldDuration, [mine] {
    CompactFolderCloseHold& hold = shared();
    if (hold.token == mine) hold.height.reset();
  });
}

void CompactFolderCloseHold::cancel() {
  ++token;
  height.reset();
}

void resetCompactHeightRunState() {
  compactAdjustmentState() = CompactAdjustmentState{};
  CompactWindowHeightAnimation::shared().resetState();
  CompactFolderCloseHold& hold = CompactFolderCloseHold::shared();
  // The hold is cancelled rather than replaced by a new object: its token keeps counting, and
  // timers still waiting no longer match it.
  hold.cancel();
  hold.lastHeight.reset();
  FavoritesRowReveal::shared().reset();
}
