/*
 * Shows a blurred wallpaper that seems fixed to the screen while the window moves over it. Two
 * paths meet in host_: applyWallpaperBackdrop() prepares the picture on a worker and shows it on
 * the main queue, and anchorWallpaperHost() moves the host so that it covers the screen's area.
 * Normally the host is placed at once; during a mouse drag a display link eases it towards its
 * target, and as long as link_ is set the other callers leave the position to its ticks.
 */
#include "window/screen_anchored_wallpaper_view.h"

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/transaction.h"
#include "kit/window.h"
#include "kit/window_server.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"

#include <QPointer>
#include <cmath>

namespace {

// In seconds: after this time about 63 % of the distance to the target has been covered.
constexpr double kEaseTimeConstant = 0.05;
// Stands in for the elapsed time of a drag's first tick, which has no earlier timestamp to
// subtract.
constexpr double kFirstTickElapsed = 1.0 / 120.0;
// Seconds without a window move before the display link may stop.
constexpr double kSettleAfterMove = 0.25;

// The backdrop is a quarter-size picture; the layer gets it at the pixel size it covers once, so
// that each frame of a drag copies it instead of filtering it. Any thread.
QImage atPixelSize(const QImage& backdrop, QSizeF points, double scale) {
  // 1440 × 900 points at scale 2 ask for 2880 × 1800 pixels. A null picture, an empty area or a
  // matching size returns the input as it is.
  const QSize pixels(static_cast<int>(std::lround(points.width() * scale)),
                     static_cast<int>(std::lround(points.height() * scale)));
  if (backdrop.isNull() || pixels.isEmpty() || backdrop.size() == pixels) return backdrop;
  // Aspect fill, centred, as the layer would draw it.
  QImage filled = backdrop.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  if (filled.size() == pixels) {
    // Nothing to crop (the backdrop has the screen's shape): no second screen-sized copy.
    filled.setDevicePixelRatio(1.0);
    return filled;
  }
  // An 800 × 500 backdrop for 1600 × 900 pixels grows to 1600 × 1000, and 50 rows are cut at the
  // top and at the bottom.
  const QRect crop((filled.width() - pixels.width()) / 2, (filled.height() - pixels.height()) / 2, pixels.width(),
                   pixels.height());
  QImage out = filled.copy(crop);
  out.setDevicePixelRatio(1.0);
  return out;
}

}  // namespace

// The connection's context is the settings object and the lambda holds a bare `this`, so the
// destructor has to disconnect it.
AppleLaunchpadWallpaperBlurBackgroundView::AppleLaunchpadWallpaperBlurBackgroundView(SettingsManager& settings)
    : settings_(settings), host_(std::make_shared<kit::View>()) {
  layer()->setActionsDisabled(true);
  layer()->setMasksToBounds(true);
  layer()->setBackgroundColor(Qt::black);
  const kit::LayerPtr& hostLayer = host_->layer();
  hostLayer->setName(QStringLiteral("wallpaperHost"));
  hostLayer->setActionsDisabled(true);
  hostLayer->setBackgroundColor(Qt::black);
  hostLayer->setContentsGravity(kit::ContentsGravity::ResizeAspectFill);
  host_->setFrame(bounds());
  addSubview(host_);
  // Every published change runs the update; it costs one comparison unless the backdrop changed.
  connection_ = QObject::connect(&settings_, &SettingsManager::settingChanged, &settings_,
                                 [this](const QString&) { update(); });
}

AppleLaunchpadWallpaperBlurBackgroundView::~AppleLaunchpadWallpaperBlurBackgroundView() {
  QObject::disconnect(connection_);
  removeWindowObservers();
  stopDragDisplayLink();
}

void AppleLaunchpadWallpaperBlurBackgroundView::removeWindowObservers() {
  if (!kit::hasBackend()) return;
  for (kit::ObserverToken token : windowObservers_) kit::application().notificationCenter().removeObserver(token);
  windowObservers_.clear();
}

// The window's own screen wins. Without one the opening-screen preference picks the main display
// or the screen under the mouse, and the two later steps fill in when that finds none.
std::optional<kit::ScreenInfo> AppleLaunchpadWallpaperBlurBackgroundView::wallpaperScreen() const {
  if (kit::Window* w = window()) {
    if (auto screen = w->screen()) return screen;
  }
  std::optional<kit::ScreenInfo> screen = settings_.tilefoldOpeningScreenPreference() == TilefoldOpeningScreenPreference::mainScreen
                                              ? mainDisplayScreen()
                                              : activeScreenUnderMouse();
  if (!screen) screen = mainDisplayScreen();
  if (!screen) screen = kit::backend().screens().mainScreen();
  return screen;
}

void AppleLaunchpadWallpaperBlurBackgroundView::update() {
  if (!host_) return;
  applyWallpaperBackdrop(wallpaperScreen());
  if (!link_) anchorWallpaperHost(0, true);
}

void AppleLaunchpadWallpaperBlurBackgroundView::refreshWallpaperBackdrop() {
  applyWallpaperBackdrop(wallpaperScreen());
  if (!link_) anchorWallpaperHost(0, true);
}

// The snapshot version and the screen number form the key of what was last asked for; the same
// pair returns early, which makes the frequent calls cheap.
void AppleLaunchpadWallpaperBlurBackgroundView::applyWallpaperBackdrop(const std::optional<kit::ScreenInfo>& screen) {
  if (!screen) return;
  const int version = settings_.wallpaperSnapshotVersion();
  const int number = screen->number;
  if (lastVersion_ == version && lastScreen_ == number) return;
  const std::optional<SettingsManager::LaunchpadBackdrop> source = settings_.launchpadBackdropSource(screen);
  // Recorded before the check for a source, so a missing picture is requested once for this pair
  // and not on each update.
  lastVersion_ = version;
  lastScreen_ = number;
  if (!source) {
    settings_.loadWallpaperImage(*screen);
    return;
  }
  const double scale = window() && window()->screen() ? window()->screen()->backingScale : screen->backingScale;
  const QSizeF covered = targetRect().size();
  // The filter and the scaling run on a worker; the host keeps what it shows (black at first)
  // until the result comes, and only the latest request's result is shown.
  const int request = ++backdropRequests_;
  // The worker only carries the settings pointer and the alive flag along; both are tested back on
  // the main queue, where the objects are used.
  QPointer<SettingsManager> settings(&settings_);
  std::weak_ptr<bool> alive = alive_;
  kit::MainQueue* main = &kit::mainQueue();
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([=, this] {
    SettingsManager::LaunchpadBackdrop made = *source;
    made.backdrop = SettingsManager::makeLaunchpadBackdrop(*source);
    const QImage contents = atPixelSize(made.backdrop, covered, scale);
    main->async([=, this] {
      // A newly made backdrop is handed to the settings even if this view has gone or a newer
      // request has overtaken it.
      if (settings && source->backdrop.isNull()) settings->keepLaunchpadBackdrop(number, made);
      // The alive test must come first, because reading backdropRequests_ needs the view. If
      // request 4 has begun, the result of request 3 is dropped.
      if (alive.expired() || request != backdropRequests_) return;
      showWallpaperBackdrop(contents, scale);
    });
  });
}

// Picture and scale change in one transaction without animation, so the new picture is not drawn
// at the old scale.
void AppleLaunchpadWallpaperBlurBackgroundView::showWallpaperBackdrop(const QImage& contents, double scale) {
  kit::Transaction::withoutActions([&] {
    host_->layer()->setContents(contents);
    host_->layer()->setContentsScale(scale);
  });
  ++applications_;
}

// Gives the screen's frame in this view's coordinates. With the screen at (0, 0) and the window at
// (300, 200), the rectangle starts at (-300, -200) in the window. Where the window, its position
// or its screen is not known, or the result is empty, the view's own bounds serve.
QRectF AppleLaunchpadWallpaperBlurBackgroundView::targetRect() const {
  QRectF target = bounds();
  kit::Window* w = window();
  if (!w || !kit::backend().windowServer().knowsWindowPositions()) return target;
  const std::optional<kit::ScreenInfo> screen = w->screen();
  if (!screen) return target;
  const QRectF inWindow = screen->frame.translated(-w->frame().topLeft());
  const QRectF inView = convertRectFrom(inWindow, nullptr);
  if (inView.width() > 0 && inView.height() > 0) target = inView;
  return target;
}

// Returns whether the host has reached its target. Easing needs an unchanged size and an offset
// above half a point on either axis; anything else jumps straight there. With 1/120 s elapsed, `a`
// is about 0.154, so a host 100 points away moves about 15 points. Using the elapsed time keeps
// the speed the same at different refresh rates.
bool AppleLaunchpadWallpaperBlurBackgroundView::anchorWallpaperHost(double elapsed, bool immediate) {
  bool settled = true;
  if (!host_) return settled;
  const QRectF target = targetRect();
  const QRectF current = host_->frame();
  QRectF next = target;
  if (!immediate && current.size() == target.size() &&
      (std::abs(current.x() - target.x()) > 0.5 || std::abs(current.y() - target.y()) > 0.5)) {
    const double a = 1.0 - std::exp(-elapsed / kEaseTimeConstant);
    next = QRectF(QPointF(current.x() + a * (target.x() - current.x()), current.y() + a * (target.y() - current.y())),
                  target.size());
    settled = false;
  }
  if (next != current) {
    // The window draws the changed tree with its next frame, the one this tick belongs to.
    kit::Transaction::withoutActions([&] { host_->setFrame(next); });
  }
  return settled;
}

void AppleLaunchpadWallpaperBlurBackgroundView::layout() {
  if (!link_) anchorWallpaperHost(0, true);
}

// Observers and link belong to the previous window and go first. `observed` serves only for
// comparison, so notifications of other windows are ignored.
void AppleLaunchpadWallpaperBlurBackgroundView::viewDidMoveToWindow() {
  removeWindowObservers();
  stopDragDisplayLink();
  observedWindow_ = window();
  if (kit::Window* w = window()) {
    kit::NotificationCenter& center = kit::application().notificationCenter();
    const kit::Window* observed = w;
    std::weak_ptr<bool> alive = alive_;
    windowObservers_.push_back(center.addObserver(kit::WindowNotification::didMove, [this, alive, observed](const kit::Notification& n) {
      if (alive.expired() || n.object.value<kit::Window*>() != observed) return;
      handleWindowMove();
      // A move can carry the window to another screen; on the same screen with the same snapshot
      // this returns early.
      applyWallpaperBackdrop(wallpaperScreen());
    }));
    windowObservers_.push_back(center.addObserver(kit::WindowNotification::didChangeScreen,
                                                  [this, alive, observed](const kit::Notification& n) {
                                                    if (alive.expired() || n.object.value<kit::Window*>() != observed) return;
                                                    refreshWallpaperBackdrop();
                                                  }));
    // The window's screen decides the backdrop: apply it now that it is known.
    applyWallpaperBackdrop(wallpaperScreen());
  }
  anchorWallpaperHost(0, true);
}

// Only a move with the lowest button bit set counts as a drag. Other moves end any easing and
// place the host at once.
void AppleLaunchpadWallpaperBlurBackgroundView::handleWindowMove() {
  if (kit::backend().windowServer().pressedMouseButtons() & 1) {
    lastWindowMoveTime_ = kit::clock().mediaTime();
    startDragDisplayLink();
  } else {
    stopDragDisplayLink();
    anchorWallpaperHost(0, true);
  }
}

// A further move during a drag keeps the running link; handleWindowMove() has already renewed the
// time that holds off its stop.
void AppleLaunchpadWallpaperBlurBackgroundView::startDragDisplayLink() {
  if (link_) return;
  lastDragTickTimestamp_ = 0;
  kit::ScreenInfo screen;
  if (auto s = wallpaperScreen()) screen = *s;
  std::weak_ptr<bool> alive = alive_;
  link_ = kit::DisplayLink::forScreen(screen, [this, alive](const kit::DisplayLink::Frame& frame) {
    if (!alive.expired()) dragTick(frame.timestamp);
  });
  link_->start();
}

void AppleLaunchpadWallpaperBlurBackgroundView::dragTick(double timestamp) {
  const double elapsed = lastDragTickTimestamp_ > 0 ? timestamp - lastDragTickTimestamp_ : kFirstTickElapsed;
  lastDragTickTimestamp_ = timestamp;
  const bool settled = anchorWallpaperHost(elapsed, false);
  // Both conditions are needed: a host at rest right after a move may have to follow the next one.
  // If the mouse is held still for longer, the link stops, and the next move starts it again.
  if (settled && kit::clock().mediaTime() - lastWindowMoveTime_ > kSettleAfterMove) stopDragDisplayLink();
}

// May be called with no link. Moving link_ out empties it at once, so layout() and update() place
// the host again from here on.
void AppleLaunchpadWallpaperBlurBackgroundView::stopDragDisplayLink() {
  if (link_) {
    link_->stop();
    // Stopping may happen inside the link's own callback: let it go after this turn.
    std::shared_ptr<kit::DisplayLink> ending(std::move(link_));
    // The empty task holds the last reference until it runs; without a backend the link is
    // released at the end of this block.
    if (kit::hasBackend()) kit::mainQueue().async([ending] {});
  }
  lastDragTickTimestamp_ = 0;
}
