/*
 * Moves the launcher window in and out by a single progress value, following a finger or a timed
 * run. A begin call creates the session, which names the window and the kind of presentation, and
 * starts a display link; each tick then moves the progress and applies it to alpha, content zoom
 * and tiles. land() starts the run to a final value, and finishLanding() applies that value and
 * calls the completion, which ends the session. In a close session progress 1 means hidden, so
 * alpha and tiles use 1 minus the progress. When the animator accepts a landing, alpha runs off
 * the main thread and ticks update only the tiles and the stored progress.
 */
#include "window/gesture_window_presenter.h"

#include "diagnostics/log_manager.h"
#include "kit/animation.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/layer.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "kit/view.h"
#include "kit/window.h"
#include "settings/settings_manager.h"
#include "settings/window_fade_state.h"
#include "window/gesture_entrance_state.h"
#include "window/main_window_lookup.h"

#include <algorithm>
#include <cmath>

namespace {

// The shortest step tick() uses; a zero or negative time difference between frames is raised to
// it.
constexpr double kSubstep = 1.0 / 240.0;
// After a stall the motion advances by at most this much, so a frame that comes 0.2 s late moves
// it by 0.05 s and does not jump ahead.
constexpr double kMaxFrameStep = 0.05;
// Exponential smoothing only approaches its target, so the last small remainder is skipped.
constexpr double kSnapDistance = 0.0005;
// This and the speed below have the same values as the settle search in gesture_landing_curve.cpp,
// so frame-driven and closed-form springs come to rest by the same measure.
constexpr double kSettleDistance = 0.004;
constexpr double kSettleSpeed = 0.1;
constexpr double kTimestampReuseWindow = 0.05;

// Calls a hook if one is set; an unset hook is skipped silently.
template <typename F, typename... Args>
void run(const std::function<F>& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}
// An unset hook answers false. Without delegateExists, for instance, interactive sessions and
// presentWindow() refuse to start.
template <typename F>
bool ask(const std::function<F>& hook) {
  return hook && hook();
}

QString fixed2(double value) { return QString::asprintf("%.2f", value); }
// A target written with at least one fractional digit: 1.0, 0.0, 0.5.
QString target(double value) {
  QString text = QString::number(value, 'g', 6);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

double zoomFor(double visualProgress) {
  // Visual progress is 0 for the hidden pose and 1 for the resting one, whichever way the window
  // is moving; close sessions convert before they call this.
  const double p = clampGestureProgress(visualProgress);
  return GestureWindowPresenter::kHiddenContentScale + (1 - GestureWindowPresenter::kHiddenContentScale) * p;
}

// Runs the layer changes of `work` without implicit animations.
template <typename F>
void withoutActions(F&& work) {
  kit::Transaction::begin();
  kit::Transaction::setDisableActions(true);
  work();
  kit::Transaction::commit();
}

}  // namespace

GestureWindowPresenter& GestureWindowPresenter::shared() {
  // Never deleted, so the observer added by the constructor stays valid for the life of the
  // process.
  static GestureWindowPresenter* presenter =
      new GestureWindowPresenter(SettingsManager::shared(), WindowFadeState::shared(), GestureEntranceState::shared());
  return *presenter;
}

GestureWindowPresenter::GestureWindowPresenter(SettingsManager& settings, WindowFadeState& fade,
                                               GestureEntranceState& entrance)
    : settings_(settings), fade_(fade), entrance_(entrance) {
  launchAnimationObserver_ = static_cast<int>(kit::notificationCenter().addObserver(
      QStringLiteral("TriggerLaunchAnimation"), [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
        if (alive.expired()) return;
        // Reports whether a delegate and a visible window were found, not whether the animation
        // began. If beginTimedOpen() declines, there is no second look.
        const auto attempt = [this] {
          if (!delegateExists()) return false;
          kit::Window* window = findVisibleMainWindow();
          if (!window) return false;
          beginTimedOpen(*window);
          return true;
        };
        if (attempt()) return;
        // The window may come on screen on this very turn: one more look on the next.
        kit::mainQueue().async([alive, attempt] {
          if (!alive.expired()) attempt();
        });
      }));
}

GestureWindowPresenter::~GestureWindowPresenter() {
  kit::notificationCenter().removeObserver(static_cast<kit::ObserverToken>(launchAnimationObserver_));
  if (activationObserver_) kit::notificationCenter().removeObserver(static_cast<kit::ObserverToken>(*activationObserver_));
  // Expires the weak references held by callbacks still waiting in the main queue, which would
  // otherwise use a destroyed presenter.
  alive_.reset();
}

void GestureWindowPresenter::log(const QString& line) const {
  if (services_.log) services_.log(line);
  else LogManager::shared().log(line);
}

bool GestureWindowPresenter::delegateExists() const { return ask(services_.delegateExists); }

kit::Window* GestureWindowPresenter::sessionWindow() const {
  // Null means either that no session stands or that its window is gone; callers that need to tell
  // these apart check session_ themselves.
  if (!session_) return nullptr;
  return session_->window.lock().get();
}

// --- Small steps -------------------------------------------------------------------------------------

void GestureWindowPresenter::setEntrance(double value) {
  // While suppressed, the tiles keep the progress they have; resetEntrance() and endSession() lift
  // the suppression.
  if (entrance_.isSuppressed) return;
  withoutActions([&] { entrance_.setProgress(value); });
}

void GestureWindowPresenter::resetEntrance() {
  entrance_.isSuppressed = false;
  if (entrance_.progress()) withoutActions([&] { entrance_.clearProgress(); });
}

// Marks the open as under way until completeOpen() or cancelOpen() clears the flag. A fade-out
// still requested would work against the open, so it is withdrawn.
void GestureWindowPresenter::markSessionActive() {
  settings_.isInteractiveGestureSessionActive = true;
  if (fade_.shouldFadeOut()) fade_.setShouldFadeOut(false);
}

// Replaces a link that is already running. A window without a screen gets no link, and land() then
// applies its target at once instead of waiting for frames that would not come.
void GestureWindowPresenter::startDisplayLink(kit::Window& window) {
  stopDisplayLink();
  const auto screen = window.screen();
  if (!screen) return;
  displayLink_ = kit::DisplayLink::forScreen(*screen, [this, alive = std::weak_ptr<bool>(alive_)](
                                                          const kit::DisplayLink::Frame& frame) {
    if (!alive.expired()) tick(frame.timestamp, frame.targetTimestamp);
  });
  displayLink_->start();
  // Without a previous frame, the first tick measures its step from the frame's own two
  // timestamps.
  lastTargetTimestamp_.reset();
}

void GestureWindowPresenter::stopDisplayLink() {
  if (displayLink_) displayLink_->stop();
  displayLink_.reset();
  lastTargetTimestamp_.reset();
}

double GestureWindowPresenter::timedResponse() const {
  return settings_.compactMode() ? kCompactTimedResponse : kFullScreenTimedResponse;
}

void GestureWindowPresenter::activate(kit::Window& window) {
  window.makeKeyAndOrderFront();
  kit::application().activate(true);
}

// --- Applying a progress --------------------------------------------------------------------------

void GestureWindowPresenter::applyProgress(double x) {
  // Stored even without a session, since land() and the smoothing both start from the displayed
  // value.
  displayedProgress_ = x;
  if (!session_) return;
  kit::Window* w = sessionWindow();
  switch (session_->kind) {
    case SessionKind::interactiveOpen:
      if (!w) return;
      w->setAlphaValue(x);
      applyWindowScale(*w, x);
      setEntrance(x);
      break;
    case SessionKind::interactiveClose:
      if (!w) return;
      // At close progress 0.3 the window has alpha 0.7, and the zoom and the tiles use the same
      // 0.7.
      w->setAlphaValue(1 - x);
      applyWindowScale(*w, 1 - x);
      setEntrance(1 - x);
      break;
    case SessionKind::timedOpen:
      // A timed open only zooms the content of a window that is already visible; its alpha and the
      // tiles' progress are left alone.
      if (w) applyWindowScale(*w, x);
      break;
    case SessionKind::fallbackOpen:
      break;
  }
}

// No window server here scales whole windows, so the visual progress only zooms the content.
void GestureWindowPresenter::applyWindowScale(kit::Window& window, double p) {
  // The second condition matters during a landing: setContentScale() removes the render server's
  // keyframes, so a per-frame call from here would cancel the animation just handed over.
  if (settings_.launchAnimationStyle() != LaunchAnimationStyle::launchpadEntrance || isScaleOnRenderServer_) return;
  setContentScale(window, zoomFor(p));
}

// --- The content zoom ----------------------------------------------------------------------------------

QTransform GestureWindowPresenter::contentScaleTransform(const QRectF& bounds, QPointF anchor, double scale) {
  // A layer applies its transform about its anchor point, so the translation moves the fixed point
  // to the centre of the bounds. With a width of 100, an anchor at the left edge and scale 0.9, tx
  // is 5: the left edge goes to 5, the right one to 95 and the centre stays at 50. With a centred
  // anchor the translation is 0.
  if (std::abs(scale - 1) < 0.0001) return QTransform();
  const double tx = (1 - scale) * (bounds.center().x() - (bounds.left() + bounds.width() * anchor.x()));
  const double ty = (1 - scale) * (bounds.center().y() - (bounds.top() + bounds.height() * anchor.y()));
  return QTransform(scale, 0, 0, scale, tx, ty);
}

namespace {

QTransform scaleOf(const kit::Layer& layer, double scale) {
  return GestureWindowPresenter::contentScaleTransform(layer.bounds(), layer.anchorPoint(), scale);
}

// Direct subviews covering the whole content (backdrops) stay put while the content zooms.
std::vector<kit::View*> counterScaledCandidates(kit::View& content,
                                                const std::function<bool(const kit::View&)>& isZoomContainer) {
  std::vector<kit::View*> out;
  const QRectF bounds = content.bounds();
  for (const kit::ViewPtr& child : content.subviews()) {
    if (!child || !child->layer()) continue;
    if (isZoomContainer) {
      // The folder's zoom container, or a view that holds it directly, is left out even if it
      // fills the content, so it zooms with the rest. Without the hook, geometry alone decides.
      if (isZoomContainer(*child)) continue;
      const auto& inner = child->subviews();
      if (std::any_of(inner.begin(), inner.end(), [&](const kit::ViewPtr& v) { return v && isZoomContainer(*v); })) {
        continue;
      }
    }
    const QRectF f = child->frame();
    // Each edge may differ by up to one point, which lets a backdrop with a slightly rounded frame
    // still count as covering the content.
    if (std::abs(f.left() - bounds.left()) > 1 || std::abs(f.top() - bounds.top()) > 1 ||
        std::abs(f.right() - bounds.right()) > 1 || std::abs(f.bottom() - bounds.bottom()) > 1) {
      continue;
    }
    out.push_back(child.get());
  }
  return out;
}

}  // namespace

// Turns the weak list into strong references and drops layers that have been destroyed, so the
// callers can change transforms without further checks.
std::vector<std::shared_ptr<kit::Layer>> GestureWindowPresenter::counterScaledLayers() const {
  std::vector<std::shared_ptr<kit::Layer>> out;
  for (const auto& weak : counterScaled_) {
    if (auto layer = weak.lock()) out.push_back(std::move(layer));
  }
  return out;
}

// Sets the zoom directly and takes it back from the render server if it was running there. The
// content's sublayer transform scales all children; backdrops get the inverse, so at 0.8 they are
// scaled by 1.25 and appear unchanged.
void GestureWindowPresenter::setContentScale(kit::Window& window, double scale) {
  kit::View* content = window.contentView();
  if (!content || !content->layer()) return;
  kit::Layer& contentLayer = *content->layer();
  withoutActions([&] {
    if (isScaleOnRenderServer_) {
      isScaleOnRenderServer_ = false;
      contentLayer.removeAnimation(kEntranceAnimationKey);
      // Goes through all children and not just the recorded ones: renderContentEntrance() also
      // animates backdrops it does not record when the final scale is 1.
      for (const kit::ViewPtr& child : content->subviews()) {
        if (child && child->layer()) child->layer()->removeAnimation(kEntranceAnimationKey);
      }
    }
    contentLayer.setSublayerTransform(scaleOf(contentLayer, scale));
    const auto previous = counterScaledLayers();
    counterScaled_.clear();
    // At scale 1 the list stays empty, so the last loop returns every backdrop scaled earlier to
    // the identity.
    if (std::abs(scale - 1) >= 0.0001) {
      for (kit::View* candidate : counterScaledCandidates(*content, services_.isFolderZoomContainer)) {
        candidate->layer()->setTransform(scaleOf(*candidate->layer(), 1 / scale));
        counterScaled_.push_back(candidate->layer());
      }
    }
    // Compares the old and new lists, because a view may have stopped covering the content since
    // the last call; its inverse scale would otherwise stay behind.
    const auto now = counterScaledLayers();
    for (const auto& layer : previous) {
      if (std::find(now.begin(), now.end(), layer) == now.end()) layer->setTransform(QTransform());
    }
  });
}

// Samples the whole landing into keyframes, so the zoom runs without work on each frame. `close`
// mirrors the progress; `synchronised` ties the animation to the curve's start time, which the
// alpha animator shares.
void GestureWindowPresenter::renderContentEntrance(kit::Window& window, const GestureLandingCurve& curve, bool close,
                                                   bool synchronised) {
  if (settings_.launchAnimationStyle() != LaunchAnimationStyle::launchpadEntrance) return;
  kit::View* content = window.contentView();
  if (!content || !content->layer()) return;
  kit::Layer& contentLayer = *content->layer();
  // Samples are 1/120 s apart and the count is rounded up: a curve of 0.115 s gives 14 intervals,
  // 15 values and a duration of about 0.117 s. A curve of no length still gets one interval.
  const int n = std::max(1, static_cast<int>(std::ceil((curve.end - curve.start) * 120 - 1e-9)));
  std::vector<double> scales;
  scales.reserve(n + 1);
  for (int j = 0; j <= n; ++j) {
    const double t = curve.start + j / 120.0;
    const double tau = std::max(t - curve.start, 0.0);
    double x;
    if (t >= curve.end) {
      x = curve.to;
    } else if (curve.hasEaseOut()) {
      // The render server eases nothing here: a straight line over the curve's duration.
      x = clampGestureProgress(curve.from + (curve.to - curve.from) * std::min(curve.omega * tau, 1.0));
    } else {
      x = clampGestureProgress(curve.to + std::exp(-curve.omega * tau) * (curve.c1 + curve.c2 * tau));
    }
    scales.push_back(zoomFor(close ? 1 - x : x));
  }
  // The layers themselves are given this final scale, so they are already in the right place when
  // the animation ends or is removed.
  const double finalScale = scales.back();
  const double duration = n / 120.0;
  const double begin = synchronised ? curve.start : 0;
  const auto keyframes = [&](const QString& keyPath, const kit::Layer& layer, bool inverse) {
    kit::KeyframeAnimation animation(keyPath);
    // Backdrops receive the reciprocal of each sample, which cancels the content's zoom at every
    // keyframe.
    for (const double s : scales) animation.values.emplace_back(scaleOf(layer, inverse ? 1 / s : s));
    animation.calculationMode = kit::KeyframeAnimation::CalculationMode::Linear;
    animation.duration = duration;
    if (synchronised) {
      animation.beginTime = begin;
      // The curve may start at the target time of a coming frame. Until then the first keyframe is
      // shown, since the layer's own value is already the final one.
      animation.fillMode = kit::FillMode::Backwards;
    }
    return animation;
  };
  withoutActions([&] {
    contentLayer.setSublayerTransform(scaleOf(contentLayer, finalScale));
    contentLayer.addAnimation(keyframes(QStringLiteral("sublayerTransform"), contentLayer, false), kEntranceAnimationKey);
    // Old inverse scales are cleared first, because the set of backdrops may have changed since
    // they were applied.
    for (const auto& layer : counterScaledLayers()) layer->setTransform(QTransform());
    counterScaled_.clear();
    for (kit::View* candidate : counterScaledCandidates(*content, services_.isFolderZoomContainer)) {
      kit::Layer& layer = *candidate->layer();
      layer.setTransform(scaleOf(layer, 1 / finalScale));
      if (std::abs(finalScale - 1) >= 0.0001) counterScaled_.push_back(candidate->layer());
      layer.addAnimation(keyframes(QStringLiteral("transform"), layer, true), kEntranceAnimationKey);
    }
  });
  // From here applyWindowScale() stands back, and the next setContentScale() removes the
  // animations before it writes.
  isScaleOnRenderServer_ = true;
}

// --- Interactive sessions --------------------------------------------------------------------------------

void GestureWindowPresenter::beginInteractive(Direction direction) {
  // Finishing a running landing also runs its completion, which may show, hide or reset the
  // window, so the lookups below come after it. The returned alpha is what was on screen just
  // before.
  const std::optional<double> interruptedAlpha = interruptLanding();
  // A session that is still being driven by a gesture has no landing to interrupt, so a second
  // begin is refused here.
  if (session_ || landing_ || !delegateExists()) return;
  targetProgress_ = displayedProgress_ = displayedVelocity_ = 0;
  kit::Window* w = findVisibleMainWindow();
  if (direction == Direction::close) {
    if (!w || settings_.isCloseAnimationInProgress) return;
    settings_.isCloseAnimationInProgress = true;
    if (interruptedAlpha) {
      // An open interrupted at alpha 0.7 continues as a close from progress 0.3. The alpha is
      // written again because the completion of the interrupted landing has set it to 1.
      displayedProgress_ = 1 - *interruptedAlpha;
      w->setAlphaValue(*interruptedAlpha);
    }
    setEntrance(1 - displayedProgress_);
    applyWindowScale(*w, 1 - displayedProgress_);
    session_ = Session{SessionKind::interactiveClose, w->weak_from_this()};
    startDisplayLink(*w);
    log(QStringLiteral("GestureWindowPresenter: begin interactive close"));
    return;
  }
  if (w || settings_.isCloseAnimationInProgress) return;
  // Lets a cleanup scheduled with an earlier number, as cancelOpen() does, be recognised as
  // outdated now that the hidden window is to be used again.
  ++settings_.hiddenWindowCleanupGeneration;
  kit::Window* h = findHiddenMainWindow();
  if (!h) {
    // This session has no window and no display link, so progress shows nothing; endInteractive()
    // opens the window in the ordinary way if the gesture commits.
    session_ = Session{SessionKind::fallbackOpen, {}};
    log(QStringLiteral("GestureWindowPresenter: begin open (no reusable window, non-interactive fallback)"));
    return;
  }
  markSessionActive();
  if (ask(services_.shouldReopenFolderOnNewWindow)) run(services_.reopenFolderForNewWindow);
  // Outside compact mode the full-screen presentation and the Dock wait until the gesture commits;
  // a cancelled gesture drops both in endSession().
  isDeferringHandoff_ = isDeferringDockReveal_ = !settings_.compactMode();
  run(services_.configureMainWindowForPresentation, *h);
  setEntrance(0);
  displayedProgress_ = interruptedAlpha.value_or(0);
  // Alpha, zoom and tiles are set before the window is ordered front, so its first frame already
  // shows the starting pose.
  h->setAlphaValue(displayedProgress_);
  applyWindowScale(*h, displayedProgress_);
  setEntrance(displayedProgress_);
  // Puts the window on screen without activating the program; activation waits for the commit in
  // endInteractive().
  h->orderFrontRegardless();
  kit::notificationCenter().post(QStringLiteral("TilefoldWindowShown"));
  session_ = Session{SessionKind::interactiveOpen, h->weak_from_this()};
  startDisplayLink(*h);
  log(QStringLiteral("GestureWindowPresenter: begin interactive open"));
}

// Only stores the target. tick() moves the displayed value towards it, so uneven gesture events do
// not reach the window directly. Once a landing runs, late updates are ignored.
void GestureWindowPresenter::updateInteractiveProgress(double progress) {
  if (!session_ || landing_) return;
  targetProgress_ = clampGestureProgress(progress);
}

// Ends the finger's part of a session. The landing starts from the displayed progress, not from
// the `progress` passed in, so the window does not jump to the finger's last position.
void GestureWindowPresenter::endInteractive(bool commit, double progress, double velocity) {
  if (!session_ || landing_) return;
  targetProgress_ = clampGestureProgress(progress);
  if (std::isnan(velocity)) velocity = 0;
  const QString p = fixed2(displayedProgress_);
  const QString v = fixed2(velocity);
  // The kind and the window are taken first, because land() can finish at once and clear session_.
  const SessionKind kind = session_->kind;
  kit::Window* w = sessionWindow();
  // With its window gone a session has nothing to land, so it ends without the open or close
  // completions.
  if ((kind == SessionKind::interactiveOpen || kind == SessionKind::interactiveClose) && !w) {
    endSession(false);
    return;
  }
  switch (kind) {
    case SessionKind::interactiveOpen:
      if (commit) {
        log(QStringLiteral("GestureWindowPresenter: commit open at progress %1, gesture velocity %2/s").arg(p, v));
        isLandingOpen_ = true;
        land({1, velocity, kCommitResponse, true, false, [this](kit::Window* win) {
                if (win) finishOpen(*win);
              }});
        // Without a display link, land() has already run finishOpen(), which did the activation
        // work itself. Only a landing still in progress needs the hand-off here.
        if (landing_) {
          // Sends out the pending layer changes, the entrance keyframes among them, before the
          // activation work begins.
          kit::Transaction::flush();
          if (settings_.compactMode()) activate(*w);
          else completeFullscreenHandoff(*w);
        }
      } else {
        log(QStringLiteral("GestureWindowPresenter: cancel open at progress %1").arg(p));
        land({0, velocity, kCancelResponse, true, false, [this](kit::Window* win) {
                if (win) cancelOpen(*win);
              }});
      }
      break;
    case SessionKind::interactiveClose:
      if (commit) {
        log(QStringLiteral("GestureWindowPresenter: commit close at progress %1, gesture velocity %2/s").arg(p, v));
        land({1, velocity, kCommitResponse, true, false, [this](kit::Window* win) {
                if (win) finishClose(*win);
              }});
        run(services_.hideMenuBarForClose);
        scheduleCloseDockHandBack();
      } else {
        log(QStringLiteral("GestureWindowPresenter: cancel close at progress %1").arg(p));
        land({0, velocity, kCancelResponse, true, false, [this](kit::Window* win) {
                if (win) cancelClose(*win);
              }});
      }
      break;
    case SessionKind::timedOpen:
      break;
    case SessionKind::fallbackOpen:
      // The session ends before the window is shown, since presentWindow() refuses to run while
      // one stands.
      endSession(false);
      if (commit) {
        log(QStringLiteral("GestureWindowPresenter: fallback open committed"));
        if (delegateExists()) run(services_.showMainWindow);
      }
      break;
  }
}

// --- Timed presentations ---------------------------------------------------------------------------------

void GestureWindowPresenter::beginTimedOpen(kit::Window& window) {
  // Zooms a window that is already on screen and leaves its alpha alone. Another style, a session,
  // a landing or an invisible window makes this a no-op.
  if (settings_.launchAnimationStyle() != LaunchAnimationStyle::launchpadEntrance) return;
  if (settings_.isInteractiveGestureSessionActive || session_ || landing_ || !window.isVisible()) return;
  targetProgress_ = 1;
  displayedProgress_ = displayedVelocity_ = 0;
  session_ = Session{SessionKind::timedOpen, window.weak_from_this()};
  // Puts the content in the hidden pose at once, without waiting for the first frame.
  applyProgress(0);
  startDisplayLink(window);
  log(QStringLiteral("GestureWindowPresenter: begin timed open"));
  land({1, kTimedInitialVelocity, timedResponse(), false, false, [this](kit::Window* win) {
          if (win) setContentScale(*win, 1);
          endSession(false);
        }});
}

// Returns true when the close has been taken on and false when the caller has to deal with it. On
// false, `completion` has not been and will not be called.
bool GestureWindowPresenter::beginTimedClose(kit::Window& window, bool launchpadExit,
                                             std::function<void()> completion) {
  run(services_.closeQuickLook);
  // The close already running has its own completion and cannot take another, so the request
  // counts as met only if the caller passed none.
  if (session_ && session_->kind == SessionKind::interactiveClose) return !completion;
  // An opening is brought to its end first, so the close starts from the state its completion
  // leaves, not from the middle of the open.
  if ((session_ && session_->kind == SessionKind::timedOpen) || isLandingOpen_) interruptLanding();
  if (session_ || landing_ || !window.isVisible() || settings_.isCloseAnimationInProgress) return false;
  settings_.isCloseAnimationInProgress = true;
  targetProgress_ = 1;
  // Starts from the window's present alpha: 0.8 gives close progress 0.2.
  displayedProgress_ = 1 - clampGestureProgress(window.alphaValue());
  displayedVelocity_ = 0;
  setEntrance(1 - displayedProgress_);
  session_ = Session{SessionKind::interactiveClose, window.weak_from_this()};
  startDisplayLink(window);
  if (!launchpadExit) run(services_.hideMenuBarForClose);
  log(QStringLiteral("GestureWindowPresenter: begin timed close") +
      (launchpadExit ? QStringLiteral(" (Launchpad exit)") : QString()));
  land({1, kTimedInitialVelocity, timedResponse(), true, launchpadExit,
        [this, completion = std::move(completion)](kit::Window* win) {
          if (win) finishClose(*win);
          // Runs after finishClose() has ended the session, and also when the window no longer
          // exists.
          if (completion) completion();
        }});
  scheduleCloseDockHandBack();
  return true;
}

// Gives the Dock back part-way through a close instead of at its end. When the delay is over, the
// same window's close must still be landing; a finished or interrupted close, or a later call
// here, makes the timer do nothing.
void GestureWindowPresenter::scheduleCloseDockHandBack() {
  const int generation = ++closeDockHandBackGeneration_;
  const std::weak_ptr<kit::Window> window = session_ ? session_->window : std::weak_ptr<kit::Window>();
  kit::mainQueue().after(kCloseDockHandBackDelay, [this, alive = std::weak_ptr<bool>(alive_), generation, window] {
    if (alive.expired() || generation != closeDockHandBackGeneration_) return;
    if (!session_ || session_->kind != SessionKind::interactiveClose || !landing_) return;
    const auto current = session_->window.lock();
    if (!current || current != window.lock()) return;
    run(services_.handDockBack, QStringLiteral("a window close"));
  });
}

// Opens a hidden window with a timed fade. Returns false, with nothing changed, if a session, a
// landing or a close is under way, the window is already visible, or there is no delegate.
bool GestureWindowPresenter::presentWindow(kit::Window& window) {
  if (session_ || landing_ || window.isVisible() || settings_.isCloseAnimationInProgress || !delegateExists()) {
    return false;
  }
  ++settings_.hiddenWindowCleanupGeneration;
  if (ask(services_.shouldReopenFolderOnNewWindow)) run(services_.reopenFolderForNewWindow);
  const bool menuBarAlpha = ask(services_.usesMenuBarAlpha);
  isDeferringHandoff_ = isDeferringDockReveal_ = menuBarAlpha;
  run(services_.configureMainWindowForPresentation, window);
  // Makes the window transparent before it is ordered front; otherwise it would appear at its
  // previous alpha for a moment.
  prepareOpen(window);
  // With menu bar alpha in use and the program inactive, the window comes up without activation,
  // and completeFullscreenHandoff() activates it once the fade has started.
  if (menuBarAlpha && !kit::application().isActive()) window.orderFrontRegardless();
  else activate(window);
  kit::notificationCenter().post(QStringLiteral("TilefoldWindowShown"));
  timedFadeIn(window, true);
  // If the fade has already finished for want of a display link, finishOpen() has done the
  // remaining work.
  if (menuBarAlpha && landing_) {
    kit::Transaction::flush();
    completeFullscreenHandoff(window);
  }
  return true;
}

// Uses the interactive kind because that is the one whose alpha, zoom and tiles all follow the
// progress. isLandingOpen_ lets beginTimedClose() interrupt the fade.
void GestureWindowPresenter::prepareOpen(kit::Window& window) {
  targetProgress_ = 1;
  displayedProgress_ = displayedVelocity_ = 0;
  markSessionActive();
  setEntrance(0);
  window.setAlphaValue(0);
  applyWindowScale(window, 0);
  setEntrance(0);
  session_ = Session{SessionKind::interactiveOpen, window.weak_from_this()};
  isLandingOpen_ = true;
}

void GestureWindowPresenter::timedFadeIn(kit::Window& window, bool animatorAllowed) {
  startDisplayLink(window);
  log(QStringLiteral("GestureWindowPresenter: begin timed window fade-in"));
  land({1, kTimedInitialVelocity, timedResponse(), animatorAllowed, false, [this](kit::Window* win) {
          if (win) finishOpen(*win);
        }});
  // The main thread is moving the alpha here, but the zoom can still go to the render server. It
  // uses the response land() settled on and is not synchronised, as no animator shares its start
  // time.
  if (landing_ && !landing_->curve) {
    const double now = kit::clock().mediaTime();
    renderContentEntrance(window,
                          GestureLandingCurve::spring(now, displayedProgress_, 1, landing_->response, displayedVelocity_),
                          false, false);
  }
}

// Looks for launcher windows that are on screen but practically transparent. The first one that
// finds no session or landing fades in; one met while a fade is running is made opaque at once.
// The current session's window is left out, because a low alpha is normal there.
void GestureWindowPresenter::fadeInMainWindow() {
  if (ask(services_.isLauncherStyleTransitionActive)) return;
  kit::Window* current = nullptr;
  if (session_ && (session_->kind == SessionKind::interactiveOpen || session_->kind == SessionKind::interactiveClose)) {
    current = sessionWindow();
  }
  // Held weakly, because the completion hooks and the delayed shadow updates below run when a
  // window may already be gone.
  std::vector<std::weak_ptr<kit::Window>> candidates;
  for (kit::Window* window : kit::application().windows()) {
    if (!isMainWindow(*window) || !window->isVisible() || window->alphaValue() >= 0.01 || window == current) continue;
    candidates.push_back(window->weak_from_this());
  }
  for (const auto& weak : candidates) {
    const auto window = weak.lock();
    if (!window) continue;
    if (!session_ && !landing_ && window->isVisible()) {
      prepareOpen(*window);
      timedFadeIn(*window, false);
    } else {
      window->setAlphaValue(1);
    }
  }
  if (settings_.compactMode() && settings_.macOSLauncherStyle() && services_.invalidateShadow) {
    for (const auto& weak : candidates) {
      // The shadow is recomputed three times, now and shortly after, as the window's visible shape
      // is still changing during the fade.
      for (const double delay : {0.0, 0.05, 0.12}) {
        kit::mainQueue().after(delay, [this, alive = std::weak_ptr<bool>(alive_), weak] {
          if (alive.expired()) return;
          if (const auto window = weak.lock()) run(services_.invalidateShadow, *window);
        });
      }
    }
  }
}

// Hides the window at once from whatever state it is in. A running landing is completed first,
// then a session without a landing is wound up by the completion that ends with the window hidden,
// or simply ended.
void GestureWindowPresenter::closeWithoutAnimation(kit::Window& window) {
  run(services_.closeQuickLook);
  interruptLanding();
  if (session_) {
    kit::Window* x = sessionWindow();
    switch (session_->kind) {
      case SessionKind::interactiveOpen:
        if (x) cancelOpen(*x);
        else endSession(false);
        break;
      case SessionKind::interactiveClose:
        if (x) finishClose(*x);
        else endSession(false);
        break;
      case SessionKind::timedOpen:
        if (x) setContentScale(*x, 1);
        endSession(false);
        break;
      case SessionKind::fallbackOpen:
        endSession(false);
        break;
    }
  }
  // Winding up the session may already have hidden this window.
  if (!window.isVisible()) return;
  // A close already marked as under way only needs the window off screen; the hide hooks are not
  // run from here.
  if (settings_.isCloseAnimationInProgress) {
    window.orderOut();
    return;
  }
  settings_.isCloseAnimationInProgress = true;
  run(services_.endRenaming);
  run(services_.exitDragDropMode);
  run(services_.finishWindowHide, window);
}

// --- Landings ----------------------------------------------------------------------------------------------

void GestureWindowPresenter::land(LandOptions options) {
  // Only speed towards the target counts. From 0.6 to 1 with displayed speed 0.5 and gesture speed
  // 2 the landing starts at 2; from 0.6 to 0 both point the wrong way and it starts at 0. In the
  // first case gestureFlickResponse() then limits the response to 0.4 / 2 * 1.5 = 0.3 s.
  const double s = options.to >= displayedProgress_ ? 1 : -1;
  double speed = 0;
  if (s * displayedVelocity_ > 0) speed = std::abs(displayedVelocity_);
  if (s * options.velocity > 0) speed = std::max(speed, std::abs(options.velocity));
  displayedVelocity_ = s * speed;
  const double response = gestureFlickResponse(options.response, std::abs(options.to - displayedProgress_), speed);

  // The completion keeps its own weak reference to the window, locks it for the length of the
  // call, and passes null if the window is gone.
  const auto sessionAtStart = session_;
  auto completion = [this, alive = std::weak_ptr<bool>(alive_), window = sessionAtStart ? sessionAtStart->window
                                                                                         : std::weak_ptr<kit::Window>(),
                     done = std::move(options.completion)] {
    if (alive.expired()) return;
    const auto held = window.lock();
    if (done) done(held.get());
  };

  // Applies the target and completes before returning. Callers therefore check landing_ after
  // land() to learn whether anything is still moving.
  if (!displayLink_) {
    log(QStringLiteral("GestureWindowPresenter: landing to %1 without a display link, applied at once").arg(target(options.to)));
    landing_ = Landing{options.to, response, std::nullopt, {}, std::nullopt};
    applyProgress(options.to);
    landing_.reset();
    displayedVelocity_ = 0;
    completion();
    return;
  }

  const double now = kit::clock().mediaTime();
  // Starting at the last frame's target time joins the curve to what was drawn for that frame. A
  // timestamp more than 0.05 s from now is out of date and would start the curve in the wrong
  // place.
  const double start =
      lastTargetTimestamp_ && std::abs(*lastTargetTimestamp_ - now) <= kTimestampReuseWindow ? *lastTargetTimestamp_ : now;
  std::optional<GestureLandingCurve> exitCurve;
  if (options.exitCurve) exitCurve = GestureLandingCurve::exit(start, displayedProgress_, options.to);

  std::optional<GestureLandingCurve> offMain;
  const bool alphaSession =
      session_ && (session_->kind == SessionKind::interactiveOpen || session_->kind == SessionKind::interactiveClose);
  // Only sessions that drive alpha can use the animator. If it is absent or declines, the landing
  // stays on the main thread.
  if (options.animatorAllowed && alphaSession && animator_) {
    const GestureLandingCurve curve =
        exitCurve ? *exitCurve
                  : GestureLandingCurve::spring(start, displayedProgress_, options.to, response, displayedVelocity_);
    kit::Window* w = sessionWindow();
    if (w && animator_->start(*w, curve, session_->kind == SessionKind::interactiveClose)) {
      // The zoom follows the same curve and start time as the alpha, so the two stay together
      // without messages between threads.
      renderContentEntrance(*w, curve, session_->kind == SessionKind::interactiveClose, true);
      offMain = curve;
    }
  }
  log(QStringLiteral("GestureWindowPresenter: landing to %1 with velocity %2/s, response %3s")
          .arg(target(options.to), fixed2(displayedVelocity_), fixed2(response)) +
      (exitCurve ? QStringLiteral(", Launchpad exit curve") : QString()) +
      (offMain ? QStringLiteral(", off the main thread") : QString()));
  // At most one curve is stored: `curve` if the animator took the landing, `mainThreadCurve` for
  // an exit it did not take. With neither, tick() integrates the spring.
  landing_ = Landing{options.to, response, offMain, std::move(completion), offMain ? std::nullopt : exitCurve};
}

void GestureWindowPresenter::tick(double timestamp, double targetTimestamp) {
  if (!session_) return;
  const double dt = lastTargetTimestamp_ ? targetTimestamp - *lastTargetTimestamp_ : targetTimestamp - timestamp;
  lastTargetTimestamp_ = targetTimestamp;
  // The alpha and zoom are moving elsewhere, so this branch avoids applyProgress(), which would
  // write the alpha as well.
  if (landing_ && landing_->curve) {
    if (targetTimestamp >= landing_->curve->end) {
      finishLanding();
      // Finishing usually ends the session and stops the link, so nothing may be read from
      // landing_ after it.
      return;
    }
    displayedProgress_ = landing_->curve->value(targetTimestamp);
    updateEntranceProgress(displayedProgress_);
    return;
  }
  const double h = dt >= kSubstep ? std::min(dt, kMaxFrameStep) : kSubstep;
  if (!landing_) {
    // The share of the distance left depends on elapsed time, so two short frames move the value
    // as far as one frame of the same total length.
    const double f = std::exp(-h / kSmoothingTimeConstant);
    double x = displayedProgress_ + (targetProgress_ - displayedProgress_) * (1 - f);
    if (std::abs(targetProgress_ - x) < kSnapDistance) x = targetProgress_;
    // Averages the newest speed with the earlier estimate, which damps single uneven frames.
    // land() uses the result if the gesture is released now.
    displayedVelocity_ = 0.5 * (x - displayedProgress_) / h + 0.5 * displayedVelocity_;
    if (x != displayedProgress_) applyProgress(x);
    return;
  }
  if (landing_->mainThreadCurve) {
    if (targetTimestamp >= landing_->mainThreadCurve->end) finishLanding();
    else applyProgress(landing_->mainThreadCurve->value(targetTimestamp));
    return;
  }
  const double to = landing_->to;
  const double x0 = displayedProgress_;
  const GestureSpringState next = stepGestureSpring({x0, displayedVelocity_}, to, landing_->response, h);
  displayedVelocity_ = next.velocity;
  // Also ends when the step crosses the target: from 0.98 to 1.01 with target 1 the product is
  // negative, so the overshoot is not shown.
  if ((std::abs(to - next.position) < kSettleDistance && std::abs(next.velocity) < kSettleSpeed) ||
      (to - x0) * (to - next.position) < 0) {
    finishLanding();
  } else {
    applyProgress(clampGestureProgress(next.position));
  }
}

void GestureWindowPresenter::updateEntranceProgress(double x) {
  if (!session_) return;
  if (session_->kind == SessionKind::interactiveOpen) setEntrance(x);
  else if (session_->kind == SessionKind::interactiveClose) setEntrance(1 - x);
}

// Applies the exact target and runs the completion. The landing is moved out and cleared first,
// because the completion normally calls endSession(), which resets landing_ itself.
void GestureWindowPresenter::finishLanding() {
  if (!landing_) return;
  Landing landing = std::move(*landing_);
  // The animator is brought to the final alpha before applyProgress() writes it to the window. A
  // close that lands on 1 gives alpha 0.
  if (landing.curve && animator_) {
    if (session_ && session_->kind == SessionKind::interactiveOpen) animator_->set(landing.to, false);
    else if (session_ && session_->kind == SessionKind::interactiveClose) animator_->set(1 - landing.to, false);
    else animator_->set(0, true);
  }
  applyProgress(landing.to);
  landing_.reset();
  displayedVelocity_ = 0;
  if (landing.completion) landing.completion();
}

// Jumps a running landing to its end, completion included, and returns the alpha shown just
// before, so that a new gesture can continue from it. Returns nothing when no landing ran or the
// session does not drive alpha.
std::optional<double> GestureWindowPresenter::interruptLanding() {
  if (!landing_ || !session_) return std::nullopt;
  // The stored progress is only as recent as the last tick, so the curve is evaluated for this
  // moment.
  if (landing_->curve) displayedProgress_ = landing_->curve->value(kit::clock().mediaTime());
  std::optional<double> alpha;
  if (session_->kind == SessionKind::interactiveOpen) alpha = displayedProgress_;
  else if (session_->kind == SessionKind::interactiveClose) alpha = 1 - displayedProgress_;
  log(QStringLiteral("GestureWindowPresenter: landing interrupted by a new gesture at alpha %1").arg(fixed2(alpha.value_or(-1))));
  finishLanding();
  return alpha;
}

// --- Completions ----------------------------------------------------------------------------------------------

void GestureWindowPresenter::finishOpen(kit::Window& window) {
  window.setAlphaValue(1);
  setContentScale(window, 1);
  if (settings_.compactMode() && settings_.macOSLauncherStyle()) run(services_.invalidateShadow, window);
  resetEntrance();
  // The session ends before completeOpen(), so the deferral flag is already down when the
  // full-screen presentation is refreshed there.
  endSession(false);
  completeOpen(window);
}

void GestureWindowPresenter::cancelOpen(kit::Window& window) {
  // Taken off screen before alpha and scale return to normal, or the cancelled window would flash
  // up at full strength.
  window.orderOut();
  window.setAlphaValue(1);
  setContentScale(window, 1);
  resetEntrance();
  endSession(false);
  settings_.isInteractiveGestureSessionActive = false;
  if (delegateExists()) run(services_.mainWindowDidHide);
  // The cleanup gets the new number, and any later open increases it again.
  const int generation = ++settings_.hiddenWindowCleanupGeneration;
  run(services_.scheduleHiddenWindowCleanup, generation, window);
}

void GestureWindowPresenter::finishClose(kit::Window& window) {
  // The window stays at alpha 0 after a close, so the paths that show it again set the alpha
  // themselves.
  window.setAlphaValue(0);
  resetEntrance();
  endSession(false);
  run(services_.endRenaming);
  run(services_.exitDragDropMode);
  run(services_.finishWindowHide, window);
  // The content returns to full size only after the hide, so the jump in scale is not part of the
  // visible close.
  setContentScale(window, 1);
}

void GestureWindowPresenter::cancelClose(kit::Window& window) {
  window.setAlphaValue(1);
  setContentScale(window, 1);
  resetEntrance();
  endSession(false);
  // The window stays open, so the mark set when the close began is removed here, and later closes
  // are accepted again.
  settings_.isCloseAnimationInProgress = false;
}

// Returns the presenter to idle from any state and calls no landing completion. Unless keepHandoff
// is true, it also drops the deferred hand-off and the wait for activation.
void GestureWindowPresenter::endSession(bool keepHandoff) {
  if (landing_ && landing_->curve && animator_) animator_->set(0, true);
  entrance_.isSuppressed = false;
  stopDisplayLink();
  session_.reset();
  landing_.reset();
  isLandingOpen_ = false;
  if (!keepHandoff) {
    run(services_.settleMenuBarFadeOut);
    isDeferringHandoff_ = false;
    // Makes the time limit set by completeFullscreenHandoff() out of date, so it cannot fire into
    // a later session.
    ++activationWaitGeneration_;
    if (activationObserver_) {
      kit::notificationCenter().removeObserver(static_cast<kit::ObserverToken>(*activationObserver_));
      activationObserver_.reset();
    }
    // The Dock refresh is dropped here, not run; after a successful open, completeOpen() performs
    // it.
    isDeferringDockReveal_ = false;
  }
  targetProgress_ = displayedProgress_ = displayedVelocity_ = 0;
}

// --- The hand-off after an open -------------------------------------------------------------------------------

// Without a menu bar to fade first, the hand-off follows the window at once.
void GestureWindowPresenter::completeFullscreenHandoff(kit::Window& window) {
  // Cleared before the refresh, because the presentation is held back for as long as the deferral
  // is reported.
  isDeferringHandoff_ = false;
  run(services_.refreshFullScreenPresentation);
  activate(window);
  // Activation may take effect at once or later. In the second case the Dock refresh waits for the
  // notification or for the 0.5 delay, whichever comes first.
  if (kit::application().isActive()) {
    endActivationWait();
    return;
  }
  if (activationObserver_) kit::notificationCenter().removeObserver(static_cast<kit::ObserverToken>(*activationObserver_));
  activationObserver_ = static_cast<int>(kit::notificationCenter().addObserver(
      kit::AppNotification::didBecomeActive, [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
        if (!alive.expired()) endActivationWait();
      }));
  const int generation = ++activationWaitGeneration_;
  kit::mainQueue().after(0.5, [this, alive = std::weak_ptr<bool>(alive_), generation] {
    if (!alive.expired() && generation == activationWaitGeneration_) endActivationWait();
  });
}

// Can be reached from the notification, the time limit or directly. The first call removes the
// observer, outdates the timer and clears the deferral, so the Dock is refreshed once for each
// deferral.
void GestureWindowPresenter::endActivationWait() {
  ++activationWaitGeneration_;
  if (activationObserver_) {
    kit::notificationCenter().removeObserver(static_cast<kit::ObserverToken>(*activationObserver_));
    activationObserver_.reset();
  }
  if (isDeferringDockReveal_) {
    isDeferringDockReveal_ = false;
    run(services_.refreshLaunchpadDock);
  }
}

// Runs after the session has ended and brings the rest of the program in line with the open
// window. Without a delegate none of it happens.
void GestureWindowPresenter::completeOpen(kit::Window& window) {
  if (!delegateExists()) return;
  settings_.isInteractiveGestureSessionActive = false;
  run(services_.refreshFullScreenPresentation);
  run(services_.applyAppVisibility);
  // Activates the launcher only if no other visible window is key, so a panel the user has already
  // opened keeps the keyboard.
  if (!window.isKeyWindow()) {
    bool otherKey = false;
    for (kit::Window* other : kit::application().windows()) {
      if (other != &window && other->isKeyWindow() && other->isVisible()) otherKey = true;
    }
    if (!otherKey) activate(window);
  }
  run(services_.prepareReusedWindow, window, 0.12);
  run(services_.prepareReusedWindow, window, 0.32);
  run(services_.markWindowVisible);
  run(services_.refreshFullScreenPresentation);
  run(services_.refreshLaunchpadDock);
  // Looks the window up again instead of relying on `window`, since the activation and the hooks
  // above may have changed what is on screen.
  if (findVisibleMainWindow()) run(services_.startMissionControlWatcher);
  else run(services_.stopMissionControlWatcher);
  run(services_.updateBadgePolling);
}
