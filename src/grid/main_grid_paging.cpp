/*
 * Coordinates page changes of the main grid between the app catalogue, the layer pager and the
 * views that observe it. Requests arrive as notifications, drag-edge events or pager callbacks,
 * and are checked against the page counts before anything moves. Launchpad-style paging hands the
 * motion to the pager and commits the current page when the slide lands; the other styles go
 * through switchToPage(). start() and installMainGridPagerHost() connect the object to its event
 * sources. Deferred work and pager callbacks hold a weak lifetime token, so they do nothing once
 * the object is gone.
 */
#include "grid/main_grid_paging.h"

#include "catalogue/app_manager.h"
#include "grid/launchpad_pager.h"
#include "grid/page_transition_frame_pacer.h"
#include "kit/backend.h"
#include "kit/transaction.h"
#include "settings/settings_manager.h"

#include <QObject>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Fills in the getters the caller left empty, so the rest of the class can call these five without
// testing them. Each default asks SettingsManager when called, so a changed setting takes effect
// without rebuilding the object.
MainGridPagingSettings withSharedDefaults(MainGridPagingSettings s) {
  if (!s.pageSwitchingStyle) s.pageSwitchingStyle = [] { return SettingsManager::shared().pageSwitchingStyle(); };
  if (!s.compactMode) s.compactMode = [] { return SettingsManager::shared().compactMode(); };
  if (!s.simplifyAnimationForTwoPages) {
    s.simplifyAnimationForTwoPages = [] { return SettingsManager::shared().simplifyAnimationForTwoPages(); };
  }
  if (!s.mouseDragAction) s.mouseDragAction = [] { return SettingsManager::shared().mouseDragAction(); };
  if (!s.showEmptyIcons) s.showEmptyIcons = [] { return SettingsManager::shared().showEmptyIcons(); };
  return s;
}

// QVariant::toInt() yields 0 for a value it cannot convert, which would read as a request for page
// 0. Checking the stored type first rejects such values, and also strings, doubles and booleans
// that would convert.
bool isIntegerVariant(const QVariant& value) {
  const int type = value.typeId();
  return type == QMetaType::Int || type == QMetaType::LongLong;
}

}  // namespace

// --- Animations

PageAnimation PageAnimation::easeInOut(double duration) {
  return timing(kit::TimingFunction::easeInEaseOut(), duration);
}

PageAnimation PageAnimation::timing(const kit::TimingFunction& curve, double duration) {
  PageAnimation animation;
  animation.kind = Kind::timingCurve;
  animation.curve = curve;
  animation.duration = duration;
  return animation;
}

PageAnimation PageAnimation::interpolatingSpring(double mass, double stiffness, double damping,
                                                 double initialVelocity) {
  PageAnimation animation;
  animation.kind = Kind::spring;
  animation.spring = kit::SpringParameters{mass, stiffness, damping, initialVelocity};
  // A spring has no duration of its own, so the settling time stands in for code that needs one.
  animation.duration = animation.spring.settlingDuration();
  return animation;
}

PageAnimation PageAnimation::responseSpring(double response, double dampingFraction) {
  // A spring of unit mass whose undamped period is `response`.
  const double omega = 2 * std::numbers::pi / response;
  // Stiffness is omega squared and damping is 2 * fraction * omega. A response of 0.5 with a
  // fraction of 0.8 gives omega of about 12.57, stiffness of about 157.9 and damping of about
  // 20.1. The response must not be zero, since it is a divisor.
  return interpolatingSpring(1.0, omega * omega, 2 * dampingFraction * omega, 0);
}

void PageAnimation::applyToTransaction() const {
  if (kind == Kind::spring) {
    kit::Transaction::setAnimationSpring(spring);
  } else {
    // Clears any spring already set on this transaction, so that the duration and curve decide the
    // timing.
    kit::Transaction::setAnimationSpring(std::nullopt);
    kit::Transaction::setAnimationDuration(duration);
    kit::Transaction::setAnimationTimingFunction(curve);
  }
}

// Runs the body in a transaction of its own. Without an animation the changes apply at once, but a
// completion is still registered. Both branches set the disable flag explicitly, so the outcome
// does not depend on an enclosing transaction.
void withPageAnimation(const std::optional<PageAnimation>& animation, const std::function<void()>& body,
                       std::function<void()> completion) {
  kit::Transaction::Scope scope;
  if (animation) {
    kit::Transaction::setDisableActions(false);
    animation->applyToTransaction();
  } else {
    kit::Transaction::setDisableActions(true);
  }
  // Registered before the body runs, so it is in place for the changes the body makes.
  if (completion) kit::Transaction::setCompletionBlock(std::move(completion));
  body();
}

// --- Creation

MainGridPaging::MainGridPaging(MainGridPagingHost& host) : MainGridPaging(host, Environment{}) {}

// Each dependency missing from the environment falls back to the shared one, except the pacer and
// services, which may stay null and are resolved on use. The object keeps references and plain
// pointers to these, so they must outlive it.
MainGridPaging::MainGridPaging(MainGridPagingHost& host, Environment environment)
    : host_(host),
      clock_(environment.clock ? *environment.clock : kit::clock()),
      queue_(environment.mainQueue ? *environment.mainQueue : kit::mainQueue()),
      center_(environment.notificationCenter ? *environment.notificationCenter : kit::notificationCenter()),
      appManager_(environment.appManager ? *environment.appManager : AppManager::shared()),
      pager_(environment.pager ? environment.pager : &LaunchpadPager::mainGrid()),
      pacer_(environment.pacer),
      services_(environment.services),
      settings_(withSharedDefaults(std::move(environment.settings))),
      paceTransition_(std::move(environment.paceTransition)),
      lifetime_(std::make_shared<int>(0)) {}

MainGridPaging::~MainGridPaging() {
  // These observers capture a bare `this`, without the lifetime token, so they have to be removed
  // here.
  for (const auto token : notificationTokens_) center_.removeObserver(token);
  // The shared pager outlives the grid view: leave it no host that points here.
  if (pager_->hostToken() == installedHostToken_) pager_->setHost(std::nullopt);
}

double MainGridPaging::now() const { return clock_.mediaTime(); }

bool MainGridPaging::compactMode() const { return settings_.compactMode(); }

// Without services this returns the idle set, so callers need no null check on the whole; they
// still test each function before calling it.
const MainGridPagingServices& MainGridPaging::services() const { return services_ ? *services_ : idleServices_; }

// The work usually captures `this`. It is dropped silently if the paging object has been destroyed
// before the delay runs out.
void MainGridPaging::later(double seconds, std::function<void()> work) {
  queue_.after(seconds, [alive = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void MainGridPaging::nextTurn(std::function<void()> work) {
  queue_.async([alive = std::weak_ptr<int>(lifetime_), work = std::move(work)] {
    if (alive.lock()) work();
  });
}

// Returns a token for removeObserver(). Tokens count upwards and are not reused, so an old one
// cannot remove a newer observer.
int MainGridPaging::observe(std::function<void(const MainGridPagingUpdate&)> observer) {
  const int token = nextObserverToken_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void MainGridPaging::removeObserver(int token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void MainGridPaging::notify(MainGridPagingChange change, std::optional<PageAnimation> animation) {
  const MainGridPagingUpdate update{change, std::move(animation)};
  host_.mainGridPagingDidChange(update);
  // Observers may add or remove entries while being called; looping over a copy keeps the
  // iteration valid. The host has already been told by then.
  const auto snapshot = observers_;
  for (const auto& entry : snapshot) entry.second(update);
}

// An injected paceTransition_ takes over completely; otherwise the given pacer is used, or the
// shared one.
void MainGridPaging::pace(double duration) {
  const QString label = QStringLiteral("main-grid:") + rawValue(style());
  if (paceTransition_) {
    paceTransition_(label, duration);
    return;
  }
  PageTransitionFramePacer& pacer = pacer_ ? *pacer_ : PageTransitionFramePacer::shared();
  pacer.paceTransition(label, duration, 1.5);
}

// --- Pages

int MainGridPaging::currentPage() const { return appManager_.pageState().currentPage(); }

int MainGridPaging::pageCount() const { return static_cast<int>(appManager_.pages().size()); }

// A drag preview may report its own number of pages, which then replaces the catalogue's count.
// Use this for what the pager shows and pageCount() for pages that really exist.
int MainGridPaging::pagerPageCount() const {
  if (services().dragPreviewPageCount) {
    if (const auto count = services().dragPreviewPageCount()) return *count;
  }
  return pageCount();
}

// Copies only the fields that GridPageTransitionState needs to tell which page a running
// transition is heading for.
GridPageTransitionState MainGridPaging::transitionState() const {
  GridPageTransitionState transition;
  transition.standardJumpSlideActive = state_.standardJumpSlideActive;
  transition.standardJumpSlideToPage = state_.standardJumpSlideToPage;
  transition.standardWrapFadeActive = state_.standardWrapFadeActive;
  transition.standardWrapFadeToPage = state_.standardWrapFadeToPage;
  transition.folderStandardWrapFadeActive = state_.folderStandardWrapFadeActive;
  transition.folderStandardWrapFadeToPage = state_.folderStandardWrapFadeToPage;
  return transition;
}

int MainGridPaging::effectiveCurrentPage() const { return transitionState().effectiveCurrentPage(currentPage()); }

// A request worked out from the current page can arrive while a slide is still heading elsewhere;
// the transition state adjusts it using the pager and the page count.
int MainGridPaging::rebaseMainPageRequest(int page) const {
  return transitionState().stepTargetDuringSlide(page, *pager_, pageCount(), currentPage());
}

void MainGridPaging::setMainGridCurrentPage(int page) { appManager_.pageState().setCurrentPage(page); }

// --- Appearance and outside events

void MainGridPaging::start() {
  // A second call would register each observer again and handle every switch twice.
  if (started_) return;
  started_ = true;
  notificationTokens_.push_back(center_.addObserver(
      QStringLiteral("MainPageSwitch"), [this](const kit::Notification& note) { handleMainPageSwitch(note); }));
  notificationTokens_.push_back(
      center_.addObserver(QStringLiteral("MainGridDragEdgeSwitch"), [this](const kit::Notification& note) {
        handleMainGridDragEdgeSwitch(note.userInfo.value(QStringLiteral("targetPage")));
      }));
  // The QObject serves as the connection's context: destroying it ends the connection, so the
  // lambda needs no lifetime token.
  connections_ = std::make_unique<QObject>();
  QObject::connect(&appManager_.pageState(), &AppManagerPageState::currentPageChanged, connections_.get(),
                   [this](int page) {
                     // A page switch needs the pages around the new one at once.
                     releaseNeighbourPages(false);
                     scheduleShadowCenterUpdate(page);
                   });
}

void MainGridPaging::installMainGridPagerHost(double width) {
  pager_->setPageWidth(width);
  const std::weak_ptr<int> alive = lifetime_;
  // The drag preview learns from these hooks which page counts as current and whether the pager is
  // moving; after this object is gone they answer 0 and false.
  if (services().installDragPreviewHooks) {
    services().installDragPreviewHooks(
        [alive, this] { return alive.lock() ? pagerEffectivePage() : 0; },
        [alive, this] { return alive.lock() && mainGridPagerIsSliding(); });
  }
  // Kept so that the destructor can recognise the host installed here.
  installedHostToken_ = pager_->nextHostToken();
  LaunchpadPager* pager = pager_;
  pager_->setHost(LaunchpadPagerHost{
      [alive, this] { return alive.lock() ? mainGridPagerPageCount() : 0; },
      [alive, this] { return alive.lock() ? mainGridPagerCurrentPage() : 0; },
      [alive, this, pager](int target, int direction) {
        if (alive.lock()) {
          startMainGridLayerSlide(target, direction);
        } else {
          // The pager is captured separately because `this` can no longer be used here. Sending it
          // to rest ends a request that nobody is left to carry out.
          pager->returnToRest();
        }
      }});
}

void MainGridPaging::updateMainGridPageWidth(double width) { pager_->setPageWidth(width); }

void MainGridPaging::handleMainPageSwitch(const kit::Notification& notification) {
  if (!isIntegerVariant(notification.object)) return;
  switchToPage(rebaseMainPageRequest(notification.object.toInt()), false);
}

// Turns a drag at the grid's edge into a page change. It needs a dragged app or a spring drag on
// the main grid, and a valid target differing from the page already being approached.
void MainGridPaging::handleMainGridDragEdgeSwitch(const QVariant& targetPage) {
  if (!isIntegerVariant(targetPage)) return;
  const int target = targetPage.toInt();
  if (!appManager_.draggedAppId) {
    const bool springOnGrid = services().springDragActiveOnMainGrid && services().springDragActiveOnMainGrid();
    if (!springOnGrid) return;
  }
  if (target < 0) return;
  // With the preview service present, that service decides whether the target page can be had.
  // Without it the target must already be within the pager's count.
  const bool accepted = services().dragPreviewEnsurePage ? services().dragPreviewEnsurePage(target)
                                                      : target < pagerPageCount();
  if (!accepted) return;
  // Compares with the destination of a running slide, not the page it left, so repeated edge
  // events for the same target do not start it again.
  const auto slide = pager_->activeSlide();
  const int current = slide ? slide->target : effectiveCurrentPage();
  if (target == current) return;
  if (appManager_.renamingAppId) appManager_.endRenaming();
  if (usesLaunchpadStylePaging()) {
    pager_->requestSlide(target, current < target ? 1 : -1);
    return;
  }
  // Extends the preview's switch period to the expected end of the transition before the switch
  // itself begins.
  if (services().extendDragPreviewPageSwitchEnd) {
    services().extendDragPreviewPageSwitchEnd(now() + mainGridTransitionDuration());
  }
  switchToPage(target, false);
}

void MainGridPaging::scheduleShadowCenterUpdate(int newCurrentPage) {
  const PageSwitchingStyle current = style();
  if (current == PageSwitchingStyle::standard || current == PageSwitchingStyle::launchpad) return;
  // Waits until slightly after the transition, so the shadow centre does not change while pages
  // are moving.
  later(mainGridTransitionDuration() + 0.15, [this, newCurrentPage] { updateShadowCenterPage(newCurrentPage); });
}

void MainGridPaging::updateShadowCenterPage(int page) {
  // Several switches in a row leave several delayed calls behind. If the grid went from page 3 on
  // to 4, the call for 3 finds another current page and stops here.
  if (page != currentPage() || state_.shadowRasterizationCenterPage == page) return;
  state_.shadowRasterizationCenterPage = page;
  notify(MainGridPagingChange::shadowCenter);
}

// Acts only once no app is being dragged. The preview is reset if it still holds the original
// layout and neither the drag overlay nor a spring drag is using it; the page clamp runs either
// way.
void MainGridPaging::handleTileDragEnded(const std::optional<QUuid>& draggedAppId) {
  if (draggedAppId) return;
  const MainGridPagingServices& s = services();
  const bool holdsOriginal = s.dragPreviewHoldsOriginalLayout && s.dragPreviewHoldsOriginalLayout();
  const bool overlayDragging = s.dragOverlayHasDraggedApp && s.dragOverlayHasDraggedApp();
  const bool springActive = s.springDragActive && s.springDragActive();
  if (holdsOriginal && !overlayDragging && !springActive && s.resetDragPreview) {
    kit::Transaction::withoutActions([&] { s.resetDragPreview(); });
  }
  clampCurrentPageToPageCount();
}

void MainGridPaging::clampCurrentPageToPageCount() {
  const int count = pageCount();
  if (currentPage() < count) return;
  // The pages the pager was moving between are gone; its landing has nothing left to commit.
  pager_->resetMotion(false);
  // With 3 pages left and page 4 current, this moves to page 2; with no pages at all it settles on
  // 0. The jump is made without animation because the old page no longer exists.
  kit::Transaction::withoutActions([&] { setMainGridCurrentPage(std::max(count - 1, 0)); });
}

// --- Strip placement

bool MainGridPaging::showsStandardWrapFadeLayer() const {
  return style() == PageSwitchingStyle::standard && state_.standardWrapFadeActive;
}

bool MainGridPaging::showsStandardJumpSlideLayer() const {
  // The wrap fade takes precedence, so the two layers are never asked for together.
  return style() == PageSwitchingStyle::standard && !state_.standardWrapFadeActive && state_.standardJumpSlideActive;
}

// Page 2 at a width of 800 puts the strip at -1600. The fade and slide layers replace the strip
// and draw from the origin, so the offset has to be 0 while either is shown.
double MainGridPaging::stripOffsetX(double width) const {
  if (usesLaunchpadStylePaging()) return 0;  // the layer paging row moves the strip
  if (showsStandardWrapFadeLayer() || showsStandardJumpSlideLayer()) return 0;
  return -(currentPage() * width);
}

double MainGridPaging::verticalShift(double height) const { return compactMode() ? 0 : -0.03 * height; }

double MainGridPaging::layerPagerPageOrigin(double width) const { return width * currentPage(); }

LaunchpadLayerPagingRow MainGridPaging::layerPagingRow(kit::ViewPtr strip, double width) const {
  LaunchpadLayerPagingRow row;
  // shared_from_this() requires the pager to be owned by a shared_ptr, an injected one included;
  // the row then shares that ownership.
  row.pager = pager_->shared_from_this();
  row.pageCount = pagerPageCount();
  row.pageWidth = width;
  row.currentPage = currentPage();
  row.clip = std::nullopt;
  row.content = std::move(strip);
  row.pacer = pacer_;
  return row;
}

// --- Layer pager host

bool MainGridPaging::pagerIsSliding(const LaunchpadPager& pager) {
  // A slide that still has a landing to commit counts as sliding even when no active slide is
  // reported.
  return pager.hasSlideLanding() || pager.activeSlide().has_value();
}

bool MainGridPaging::mainGridPagerIsSliding() const { return pagerIsSliding(*pager_); }

int MainGridPaging::pagerEffectivePage() const {
  if (const auto slide = pager_->activeSlide()) return slide->target;
  return effectiveCurrentPage();
}

// Carries out a slide the pager asked for: checks the request, ends renaming and standard
// transitions, makes sure the target has content, then starts the motion. The current page stays
// unchanged until landMainGridLayerSlide() commits it.
void MainGridPaging::startMainGridLayerSlide(int target, int direction) {
  const int count = mainGridPagerPageCount();
  const int current = mainGridPagerCurrentPage();
  if (!(target < count && count > 1 && usesLaunchpadStylePaging() && target >= 0 && target != current)) {
    // A refused request must still bring the pager back to rest, or it could be left displaced
    // with no slide to finish it.
    pager_->returnToRest();
    return;
  }
  if (appManager_.renamingAppId) appManager_.endRenaming();
  if (state_.standardMainGridTransitionActive || state_.standardWrapFadeActive || state_.standardJumpSlideActive ||
      state_.standardMainGridPendingPage) {
    endAllStandardTransitions();
  }
  // Read before the extra pages are added, because beginSlide() is told below whether the target
  // had to be rendered first.
  const bool rendered = isMainGridPageRendered(target);
  if (!rendered) {
    QSet<int> pages = state_.mainGridExtraRenderedPages;
    pages.insert(target);
    // When a slide is interrupted, the page it was heading for may be on screen without being near
    // the current page, so it is kept along with the new target. With no active slide, the page
    // the pager shows is kept instead.
    if (const auto slide = pager_->activeSlide()) {
      pages.insert(slide->target);
    } else if (const auto shown = pager_->shownPage()) {
      pages.insert(*shown);
    }
    kit::Transaction::withoutActions([&] { setMainGridExtraRenderedPages(pages, 0.9); });
  }
  pager_->beginSlide(target, direction, !rendered,
                     [alive = std::weak_ptr<int>(lifetime_), this, current, target] {
                       if (alive.lock()) landMainGridLayerSlide(current, target);
                     });
}

void MainGridPaging::landMainGridLayerSlide(int start, int target) {
  // If something else changed the page during the slide, that newer choice wins and this landing
  // is dropped.
  if (currentPage() != start) return;
  // Pages can disappear while the slide runs, so the target is checked again before it is
  // committed.
  if (target >= mainGridPagerPageCount()) return;
  // Once the target is current, a start page up to three away is still rendered by the Launchpad
  // rule. From page 1 to page 6 the distance is 5, so both pages are listed as extras before the
  // switch, or page 1 could lose its tiles at once.
  if (std::abs(target - start) > 3) {
    QSet<int> pages = state_.mainGridExtraRenderedPages;
    pages.insert(start);
    pages.insert(target);
    setMainGridExtraRenderedPages(pages, 0.9);
  }
  setMainGridCurrentPage(target);
}
