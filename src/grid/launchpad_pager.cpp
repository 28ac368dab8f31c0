/*
 * Carries page slides from request to landing. A request goes to the host's startSlide callback,
 * which answers through beginSlide or returnToRest; beginSlide records the slide, run moves the
 * layer view, and land finishes it from a timer, not from an animation callback. Whatever replaces
 * a motion raises animationToken_, and delayed work acts only while the token it captured is still
 * current, so timers of a superseded motion do nothing. A request made during a slide either
 * changes that slide's destination or waits in pendingSlide_ for the landing.
 */
#include "grid/launchpad_pager.h"

#include "grid/page_dots.h"
#include "grid/launchpad_layer_paging_view.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "settings/settings_manager.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A slide lands by time, a little after its 0.5 s animation has ended.
constexpr double kLandingDelay = 0.5 + 0.035;
// Seconds for which an active slide can be retargeted or can hold back a request. Landing comes
// after 0.535 s, so an active slide older than this no longer blocks new requests.
constexpr double kRetargetWindow = 1.5;

std::shared_ptr<LaunchpadPager> makeSharedPager() {
  LaunchpadPager::Environment environment;
  environment.compactMode = [] { return SettingsManager::shared().compactMode(); };
  return LaunchpadPager::create(std::move(environment));
}

}  // namespace

// --- Creation

LaunchpadPager& LaunchpadPager::mainGrid() {
  static const std::shared_ptr<LaunchpadPager> instance = makeSharedPager();
  return *instance;
}

LaunchpadPager& LaunchpadPager::compactFolder() {
  static const std::shared_ptr<LaunchpadPager> instance = makeSharedPager();
  return *instance;
}

LaunchpadPager& LaunchpadPager::folder() {
  static const std::shared_ptr<LaunchpadPager> instance = makeSharedPager();
  return *instance;
}

std::shared_ptr<LaunchpadPager> LaunchpadPager::create() { return create(Environment{}); }

// Pagers must be owned by a shared_ptr: timers, queued work and event monitors reach them through
// weak_from_this, which would be empty for a pager built on the stack, and their work would never
// run.
std::shared_ptr<LaunchpadPager> LaunchpadPager::create(Environment environment) {
  return std::make_shared<LaunchpadPager>(std::move(environment));
}

// Clock and queue are bound for the pager's whole life, while application, screens and pacer stay
// pointers whose null case is resolved at each use.
LaunchpadPager::LaunchpadPager(Environment environment)
    : clock_(environment.clock ? *environment.clock : kit::clock()),
      queue_(environment.mainQueue ? *environment.mainQueue : kit::mainQueue()),
      application_(environment.application),
      screens_(environment.screens),
      pacer_(environment.pacer),
      hooks_(std::move(environment.hooks)),
      compactMode_(std::move(environment.compactMode)) {
  // An empty std::function throws when called, so the default lets run and followScale call it
  // unchecked.
  if (!compactMode_) compactMode_ = [] { return false; };
}

LaunchpadPager::~LaunchpadPager() {
  if (wheelIdleWorkItem_) queue_.cancel(*wheelIdleWorkItem_);
  removeDragMonitor();
}

double LaunchpadPager::now() const { return clock_.mediaTime(); }

PageTransitionFramePacer& LaunchpadPager::pacer() const {
  return pacer_ ? *pacer_ : PageTransitionFramePacer::shared();
}

bool LaunchpadPager::iconDragActive() const { return hooks().iconDragActive(); }

// --- Published values

int LaunchpadPager::observe(std::function<void()> observer) {
  const int token = nextObserverToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void LaunchpadPager::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

// The value changes before anyone is told. Observers are called from a copy, so one may add or
// remove observers during the round; one removed that way is still called in this round.
void LaunchpadPager::publish(const std::function<void()>& change) {
  change();
  const auto snapshot = observers_;
  for (const auto& entry : snapshot) entry.second();
}

void LaunchpadPager::setSlideTarget(std::optional<int> target) {
  if (target == slideTarget_) return;
  publish([&] { slideTarget_ = target; });
}

void LaunchpadPager::setSeat(std::optional<Slide> seat) {
  if (seat == seat_) return;
  publish([&] { seat_ = seat; });
}

// --- Dots

void LaunchpadPager::registerDotsView(const std::shared_ptr<LaunchpadDotsView>& view) {
  std::erase_if(dotsViews_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : dotsViews_) {
    if (weak.lock() == view) return;
  }
  dotsViews_.push_back(view);
}

std::vector<std::shared_ptr<LaunchpadDotsView>> LaunchpadPager::dotsViews() const {
  std::vector<std::shared_ptr<LaunchpadDotsView>> views;
  for (const auto& weak : dotsViews_) {
    if (auto view = weak.lock()) views.push_back(std::move(view));
  }
  return views;
}

void LaunchpadPager::synchronizeDots() {
  if (!host_) return;
  const int page = host_->currentPage();
  for (const auto& view : dotsViews()) view->setCurrentIndex(page);
}

// --- Requests

bool LaunchpadPager::requestSlide(int target, int direction) {
  // Only the latest refused retarget is remembered: a second one overwrites the first, and land
  // picks it up.
  if (activeSlide_ && now() - slideStartTime_ < kRetargetWindow) {
    if (tryRetarget(target, direction)) return true;
    pendingSlide_ = PendingSlide{target, direction};
    return false;
  }
  if (!host_) {
    returnToRest();
    return false;
  }
  // The callback is copied because the host may be replaced while it runs, which would destroy the
  // function being executed.
  const auto startSlide = host_->startSlide;
  startSlide(target, direction);
  return false;
}

bool LaunchpadPager::step(int delta) {
  if (!host_) {
    returnToRest();
    return false;
  }
  const int count = host_->pageCount();
  // Steps add up during a slide: while moving from page 2 to 3, a step of 1 asks for page 4, not
  // 3. At either end the row springs back, and the result is still true because a host was there
  // to handle it.
  const int current = activeSlide_ ? activeSlide_->target : host_->currentPage();
  const int target = current + delta;
  if (count < 2 || target < 0 || target >= count) {
    returnToRest();
  } else {
    requestSlide(target, delta);
  }
  return true;
}

// Redirects the running slide by one page without landing it first. A seated jump and a chained
// slide are excluded, because there the layer's position does not follow from the host's page
// numbers alone; such requests wait as pending.
bool LaunchpadPager::tryRetarget(int target, int direction) {
  if (!activeSlide_ || !host_ || !layerView() || seat_ || shownPage_) return false;
  if (std::abs(target - activeSlide_->target) != 1 || iconDragActive()) return false;
  if (target < 0 || target >= host_->pageCount()) return false;
  pendingSlide_.reset();
  if (host_->currentPage() != target) {
    const auto startSlide = host_->startSlide;
    // The flag is up only during the host's call, where beginSlide reads it to keep the origin and
    // discard the old landing. Whether the host accepted is read from the active slide afterwards.
    isRetargeting_ = true;
    startSlide(target, direction);
    isRetargeting_ = false;
    return activeSlide_ && activeSlide_->target == target;
  }
  // The host is already on the wanted page, as when a slide from 2 to 3 is turned back before the
  // host has left 2. Its landing is dropped so that it cannot move the host to 3, and the row just
  // runs back.
  slideLanding_ = nullptr;
  const int token = ++animationToken_;
  slideStartTime_ = now();
  activeSlide_ = Slide{target, direction, activeSlide_->origin};
  run(token);
  return true;
}

std::function<void()> LaunchpadPager::takeLanding() {
  // A moved-from std::function has an unspecified state, so the member is cleared explicitly;
  // hasSlideLanding and returnToRest rely on it being empty.
  std::function<void()> landing = std::move(slideLanding_);
  slideLanding_ = nullptr;
  return landing;
}

// --- Slides

void LaunchpadPager::beginSlide(int target, int direction, bool deferStart, std::function<void()> landing) {
  const bool keepOrigin = isRetargeting_ && activeSlide_;
  // A slide cut short by a new one still gets its landing, so the host's state is settled before
  // the origin is read below. For a retarget the old landing is taken but not run.
  if (std::function<void()> pending = takeLanding(); pending && !keepOrigin) kit::Transaction::withoutActions(pending);

  cancelWheelIdleWork();
  const int token = ++animationToken_;
  int origin = target - direction;
  if (keepOrigin) {
    origin = activeSlide_->origin;
  } else if (shownPage_) {
    // In a chained slide the layer still rests on the page just landed, which may differ from the
    // host's page, so the shown page wins.
    origin = *shownPage_;
  } else if (host_) {
    origin = host_->currentPage();
  }
  phase_ = Phase::settling;
  slideLanding_ = std::move(landing);
  slideStartTime_ = now();
  activeSlide_ = Slide{target, direction, origin};

  bool seated = false;
  if (!keepOrigin && std::abs(target - origin) >= 2) {
    // A jump: the target page is drawn beside the origin so that it looks like a one-page slide.
    kit::Transaction::withoutActions([&] { setSeat(Slide{target, direction, origin}); });
    seated = true;
  }
  pacer().pace(0.7);
  if (const auto view = layerView(); view && view->window() && hooks().syncSearchCaretInSubviews) {
    hooks().syncSearchCaretInSubviews(view->window()->contentView());
  }
  // After a seat is published the start waits for a later turn of the main queue, so that the
  // surface can place the target page before the row moves.
  if (seated || deferStart) {
    async([token](LaunchpadPager& pager) { pager.start(token); });
  } else {
    start(token);
  }
}

void LaunchpadPager::start(int token) {
  if (animationToken_ != token) return;
  if (layerView()) {
    run(token);
  } else {
    // Without a layer view there is nothing to animate, but the landing must still run for the
    // page to change.
    land();
  }
}

void LaunchpadPager::run(int token) {
  const auto view = layerView();
  if (!view) return;
  const bool drag = iconDragActive();
  const int direction = activeSlide_ ? activeSlide_->direction : 0;
  // A seated jump moves one page width whatever the distance. Otherwise the offset counts from the
  // rest page: with width 800 and rest page 2, target 3 gives -800, a retarget to 4 gives -1600
  // and one back to 2 gives 0.
  double destination = -pageWidth_ * direction;
  if (!seat_ && !drag && activeSlide_) destination = -pageWidth_ * (activeSlide_->target - view->restPage());

  PageTransitionFramePacer& framePacer = pacer();
  const double at = now();
  // The layer animation is used only if no frame-driven slide is running, no icon is dragged, and
  // the window is compact or the pacer has been visible for 1.5 s. Both kinds start at the current
  // offset, so a retarget does not jump.
  if (!view->isFrameDrivenSlideRunning() && !drag && (compactMode_() || at - framePacer.visibleSince() >= 1.5)) {
    view->animatedSlide(view->currentOffset(), destination);
    if (activeSlide_) {
      const std::optional<double> begin = framePacer.frameAlignedStartTime(at);
      for (const auto& dots : dotsViews()) dots->animateHighlight(activeSlide_->target, begin.value_or(at), !begin);
    }
    kit::Transaction::flush();
  } else {
    view->frameDrivenSlide(view->currentOffset(), destination);
    if (drag) {
      async([token](LaunchpadPager& pager) {
        if (pager.animationToken_ != token || !pager.activeSlide_) return;
        const int target = pager.activeSlide_->target;
        kit::Transaction::withoutActions([&] { pager.setSlideTarget(target); });
      });
    } else if (activeSlide_) {
      for (const auto& dots : dotsViews()) dots->animateHighlight(activeSlide_->target, at, true);
    }
  }
  later(kLandingDelay, [token](LaunchpadPager& pager) {
    if (pager.animationToken_ == token) pager.land();
  });
}

void LaunchpadPager::land() {
  std::function<void()> landing = takeLanding();
  // The slide's state is emptied before any callback runs, so a request made from inside one is
  // not taken for a retarget of the finished slide.
  const std::optional<PendingSlide> pending = pendingSlide_;
  pendingSlide_.reset();
  const std::optional<Slide> old = activeSlide_;
  activeSlide_.reset();
  phase_ = Phase::idle;
  input_ = 0;

  const auto view = layerView();
  if (pending && old && view && host_ && !seat_ && std::abs(pending->target - old->target) == 1 &&
      host_->currentPage() != pending->target && !iconDragActive()) {
    // A chained slide: the layer still shows the landed page while the host moves on.
    shownPage_ = old->target;
    view->restAtPage(old->target);
    const auto startSlide = host_->startSlide;
    startSlide(pending->target, pending->direction);
    // An active slide means the host accepted, and the old landing is dropped in favour of the new
    // slide's. If the host refused, the normal landing below runs after all.
    if (activeSlide_) return;
  }

  shownPage_.reset();
  kit::Transaction::withoutActions([&] {
    // The host changes page before the seat is cleared, and the row is put to rest only after
    // both, on the page the host then reports.
    if (landing) landing();
    setSlideTarget(std::nullopt);
    setSeat(std::nullopt);
  });
  if (view && host_) view->restAtPage(host_->currentPage());
  synchronizeDots();
  if (pending) {
    // Asked again from the queue, so that the request meets a pager that has finished landing.
    async([pending](LaunchpadPager& pager) { pager.requestSlide(pending->target, pending->direction); });
  }
}

void LaunchpadPager::returnToRest() {
  // A refusal during a slide must not disturb it, since its own landing will bring the row to
  // rest.
  if (slideLanding_ || activeSlide_) return;
  cancelWheelIdleWork();
  input_ = 0;
  if (phase_ == Phase::returning) return;
  const int token = ++animationToken_;
  const auto view = layerView();
  const double x = view ? view->currentOffset() : 0.0;
  if (x == 0.0) {
    phase_ = Phase::idle;
    return;
  }
  phase_ = Phase::returning;
  PageTransitionFramePacer& framePacer = pacer();
  framePacer.pace(0.6);
  // The offset is read again in the next frame, because the row may have moved since; the spring
  // starts from where it is then.
  framePacer.runOnNextFrame([weak = weak_from_this(), token] {
    const auto pager = weak.lock();
    if (!pager || pager->animationToken_ != token) return;
    if (const auto row = pager->layerView()) {
      row->animatedSlide(row->currentOffset(), 0.0);
      kit::Transaction::flush();
    }
  });
  later(kLandingDelay, [token](LaunchpadPager& pager) {
    if (pager.animationToken_ == token) pager.phase_ = Phase::idle;
  });
}

// Stops everything at once, without animation. The host's page counts as the truth afterwards, so
// with runLanding false an unfinished slide is abandoned and the row goes back to the page the
// host reports.
void LaunchpadPager::resetMotion(bool runLanding) {
  ++animationToken_;
  cancelWheelIdleWork();
  interactionActive_ = false;
  interactionConsumed_ = false;
  trackpadGestureActive_ = false;
  removeDragMonitor();
  pendingSlide_.reset();
  input_ = 0;
  phase_ = Phase::idle;
  std::function<void()> landing = takeLanding();
  if (!runLanding) landing = nullptr;
  activeSlide_.reset();
  shownPage_.reset();
  if (landing || slideTarget_ || seat_) {
    kit::Transaction::withoutActions([&] {
      if (landing) landing();
      setSlideTarget(std::nullopt);
      setSeat(std::nullopt);
    });
  }
  const auto view = layerView();
  if (!view) return;
  if (host_) {
    view->restAtPage(host_->currentPage());
  } else {
    view->setOffset(0.0);
  }
  synchronizeDots();
}

// --- Keeping idle pages laid out

void LaunchpadPager::renderIfIdle() {
  if (phase_ != Phase::idle || activeSlide_) return;
  if (const auto view = layerView()) view->keepRenderingUntil(now() + 0.4);
}

void LaunchpadPager::renderIdlePagers() {
  mainGrid().renderIfIdle();
  compactFolder().renderIfIdle();
  LaunchpadPager& box = folder();
  box.renderIfIdle();
  if (box.layerView() && box.phase_ == Phase::idle && !box.activeSlide_ && box.hooks().keepFolderZoomRendering) {
    box.hooks().keepFolderZoomRendering(0.4);
  }
}
