/*
 * Keeps a display link and a faint one-point layer ticking on the launcher window while pages
 * move, and checks that frames keep up with the screen. startDisplayLink() is the common entry: it
 * looks up the window and its screen, then starts, updates or stops the link. A tick flips the
 * layer, records lateness, refreshes the frame clock and cadence window, and runs queued blocks.
 * Slow ticks or repeated poor transitions restart the link, with lastCadenceRecoveryTime_ as their
 * shared cooldown. Outside visible pacing, pace() and paceTransition() schedule a stop. Callbacks
 * hold the pacer weakly through self_, so instances must come from create().
 */
#include "grid/page_transition_frame_pacer.h"

#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/backend.h"
#include "kit/view.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kLauncherWindowIdentifier = QStringLiteral("TilefoldMainWindow");
const QString kLauncherWindowTitle = QStringLiteral("Tilefold");

bool isLauncherWindow(const kit::Window& window) {
  return window.identifier() == kLauncherWindowIdentifier || window.title() == kLauncherWindowTitle;
}
}  // namespace

PageTransitionFramePacer& PageTransitionFramePacer::shared() {
  static const std::shared_ptr<PageTransitionFramePacer> instance = create();
  return *instance;
}

std::shared_ptr<PageTransitionFramePacer> PageTransitionFramePacer::create() { return create(Environment{}); }

std::shared_ptr<PageTransitionFramePacer> PageTransitionFramePacer::create(Environment environment) {
  auto pacer = std::make_shared<PageTransitionFramePacer>(std::move(environment));
  // Has to precede observeEnvironment(): the observers copy this weak handle, and a copy taken
  // while it is empty would never lock.
  pacer->self_ = pacer;
  pacer->observeEnvironment();
  return pacer;
}

PageTransitionFramePacer::PageTransitionFramePacer(Environment environment)
    : clock_(environment.clock ? *environment.clock : kit::clock()),
      queue_(environment.mainQueue ? *environment.mainQueue : kit::mainQueue()),
      center_(environment.notificationCenter ? *environment.notificationCenter : kit::notificationCenter()),
      application_(environment.application),
      monitor_(environment.monitor),
      log_(std::move(environment.log)),
      thermalState_(std::move(environment.thermalState)),
      lowPower_(std::move(environment.isLowPowerModeEnabled)) {
  if (!log_) log_ = [](const QString& line) { LogManager::shared().log(line); };
  // Without sources for them, the thermal state reads 0 and low power mode reads false, so
  // restartAllowed() holds.
  if (!thermalState_) thermalState_ = [] { return 0; };
  if (!lowPower_) lowPower_ = [] { return false; };
}

PageTransitionFramePacer::~PageTransitionFramePacer() {
  for (const kit::ObserverToken token : environmentObservers_) center_.removeObserver(token);
  if (stopWorkItem_) queue_.cancel(*stopWorkItem_);
  if (activationRetryWorkItem_) queue_.cancel(*activationRetryWorkItem_);
  if (heartbeatLayer_) heartbeatLayer_->removeFromSuperlayer();
}

double PageTransitionFramePacer::now() const { return clock_.mediaTime(); }

PageTransitionFramePacer::ScreenSignature PageTransitionFramePacer::screenSignature(const kit::ScreenInfo& screen) {
  // The kit reports one fixed refresh rate per screen, so both refresh intervals are its period.
  const double rate = screen.refreshRate > 0 ? screen.refreshRate : 60.0;
  // A rate of 120 gives 120 frames and intervals of 1/120 s. A rate of 59.94 is rounded to 60
  // frames while the intervals keep the exact period, and a rate of 0 or less counts as 60.
  return {screen.number, static_cast<int>(std::lround(rate)), 1.0 / rate, 1.0 / rate};
}

// Returns the first match that is visible and at normal or floating level. A hidden launcher
// window thus counts as absent, and startDisplayLink() then stops the link.
kit::Window* PageTransitionFramePacer::findLauncherWindow() const {
  kit::Application& app = application_ ? *application_ : kit::application();
  for (kit::Window* window : app.windows()) {
    if (!window->isVisible()) continue;
    if (window->level() != kit::WindowLevel::normal && window->level() != kit::WindowLevel::floating) continue;
    if (isLauncherWindow(*window)) return window;
  }
  return nullptr;
}

// The link must exist, its last frame must have lasted between 1 and 50 ms, and that frame must be
// less than 0.25 s old. Otherwise runOnNextFrame() does not wait for a tick.
bool PageTransitionFramePacer::isFrameClockValid(double at) const {
  return displayLink_ && lastFrameDuration_ > 0.001 && lastFrameDuration_ < 0.05 &&
         at - lastFrameTimestamp_ < 0.25;
}

std::optional<double> PageTransitionFramePacer::frameAlignedStartTime(double at) const {
  if (!displayLink_ || !(lastFrameDuration_ > 0.001 && lastFrameDuration_ < 0.05)) return std::nullopt;
  if (!(lastFrameTimestamp_ <= at && at < lastFrameTimestamp_ + 0.25)) return std::nullopt;
  // Rounds `at` down to the frame grid and adds two frames, so the start lies more than one and at
  // most two frames ahead. At 120 Hz with the last frame at 10.000 and `at` 10.020, floor(0.020 /
  // 0.00833) is 2, and the result is 10.000 + 4 * 0.00833 = 10.033.
  const double frames = std::floor((at - lastFrameTimestamp_) / lastFrameDuration_);
  return lastFrameTimestamp_ + frames * lastFrameDuration_ + 2.0 * lastFrameDuration_;
}

void PageTransitionFramePacer::holdHeartbeatUntil(double time) {
  // Taking the maximum keeps a short hold from cutting a longer one short.
  heartbeatPausedUntil_ = std::max(heartbeatPausedUntil_, time);
}

// --- Starting and stopping

void PageTransitionFramePacer::cancelStop() {
  if (stopWorkItem_) queue_.cancel(*stopWorkItem_);
  stopWorkItem_.reset();
}

void PageTransitionFramePacer::cancelRetry() {
  if (activationRetryWorkItem_) queue_.cancel(*activationRetryWorkItem_);
  activationRetryWorkItem_.reset();
}

// Replaces a pending stop, so the latest request decides when the link ends.
void PageTransitionFramePacer::scheduleStop(double after) {
  cancelStop();
  stopWorkItem_ = queue_.after(after, [weak = self_] {
    if (const auto pacer = weak.lock()) {
      // Clears the handle first, so that cancelStop() inside stopDisplayLink() does not try to
      // cancel the item that is running now.
      pacer->stopWorkItem_.reset();
      pacer->stopDisplayLink();
    }
  });
}

void PageTransitionFramePacer::resetCadenceWindow() {
  lastTickTimestamp_ = 0;
  cadenceWindowDuration_ = 0;
  cadenceWindowTicks_ = 0;
  // The first window after a reset lasts 0.5 s and later ones 1 s, so a slow start is noticed
  // sooner.
  cadenceWindowTarget_ = 0.5;
}

// Can be called repeatedly: a link that is already running is kept and merely given the screen's
// rates, so its cadence window goes on undisturbed.
void PageTransitionFramePacer::startDisplayLink() {
  kit::Window* window = findLauncherWindow();
  const std::optional<kit::ScreenInfo> screen = window ? window->screen() : std::nullopt;
  if (!window || !screen) {
    stopDisplayLink();
    // Retries belong to visible pacing alone. The counter starts at 5 and each retry waits 0.2 s,
    // so a window that stays absent is looked for over about one second.
    if (visiblePacingActive_ && activationRetriesRemaining_ >= 1) {
      --activationRetriesRemaining_;
      cancelRetry();
      activationRetryWorkItem_ = queue_.after(0.2, [weak = self_] {
        if (const auto pacer = weak.lock()) {
          pacer->activationRetryWorkItem_.reset();
          pacer->startDisplayLink();
        }
      });
    }
    return;
  }
  const ScreenSignature signature = screenSignature(*screen);
  activeScreenSignature_ = signature;
  // A fixed rate of 60 or less gets no link. The signature was stored just before, so a later
  // screen change can still be compared with it.
  if (signature.maximumFramesPerSecond <= 60 &&
      signature.minimumRefreshInterval == signature.maximumRefreshInterval) {
    stopDisplayLink();
    return;
  }
  // Drops a stop left over from an earlier call. That is why pace() and paceTransition() schedule
  // theirs after this method; in the other order it would be cancelled here.
  cancelStop();
  cancelRetry();
  activationRetriesRemaining_ = 5;
  const int rate = std::max(60, signature.maximumFramesPerSecond);
  installHeartbeatLayer(*window);
  if (!displayLink_) {
    displayLink_ = std::make_unique<kit::DisplayLink>(clock_, queue_, screen->refreshRate,
                                                      [weak = self_](const kit::DisplayLink::Frame& frame) {
                                                        if (const auto pacer = weak.lock()) pacer->displayLinkDidFire(frame);
                                                      });
    displayLink_->setPreferredFramesPerSecond(rate);
    displayLink_->start();
    resetCadenceWindow();
  } else {
    displayLink_->setRefreshRate(screen->refreshRate);
    displayLink_->setPreferredFramesPerSecond(rate);
  }
}

void PageTransitionFramePacer::stopDisplayLink() {
  cancelStop();
  cancelRetry();
  displayLink_.reset();
  if (heartbeatLayer_) heartbeatLayer_->removeFromSuperlayer();
  heartbeatLayer_.reset();
  heartbeatFlip_ = false;
  resetCadenceWindow();
  // The link that would have run these blocks is gone, so they run now. This comes last because a
  // block may start pacing again and must find the old state cleared.
  runNextFrameBlocks();
}

// Drops the old link first, since startDisplayLink() would otherwise keep it and just set its
// rate. Queued blocks are not run by this step; they wait for the new link or their timeout.
void PageTransitionFramePacer::restartDisplayLink() {
  ++restartCount_;
  displayLink_.reset();
  resetCadenceWindow();
  activationRetriesRemaining_ = 5;
  startDisplayLink();
}

void PageTransitionFramePacer::installHeartbeatLayer(kit::Window& window) {
  if (!heartbeatLayer_) {
    heartbeatLayer_ = kit::Layer::create(QStringLiteral("pacerHeartbeat"));
    // Without this, the opacity flip on a tick could set off an implicit animation.
    heartbeatLayer_->setActionsDisabled(true);
    heartbeatLayer_->setFrame(QRectF(0, 0, 1, 1));
    heartbeatLayer_->setOpacity(0.01);
    heartbeatLayer_->setBackgroundColor(Qt::black);
  }
  if (!heartbeatLayer_->superlayer() && window.contentView()) window.contentView()->layer()->addSublayer(heartbeatLayer_);
}

// --- Pacing

void PageTransitionFramePacer::pace(double duration) {
  // The pacer's state has no lock, so a call from another thread is repeated on the main queue.
  if (!queue_.isMainThread()) {
    queue_.async([weak = self_, duration] {
      if (const auto pacer = weak.lock()) pacer->pace(duration);
    });
    return;
  }
  startDisplayLink();
  // During visible pacing the link has no time limit; endVisiblePacing() stops it.
  if (visiblePacingActive_) return;
  scheduleStop(duration);
}

void PageTransitionFramePacer::beginVisiblePacing() {
  if (!queue_.isMainThread()) {
    queue_.async([weak = self_] {
      if (const auto pacer = weak.lock()) pacer->beginVisiblePacing();
    });
    return;
  }
  // A repeated call keeps the original start time but renews the retries and clears both the
  // restart cooldown and the count of poor transitions.
  if (!visiblePacingActive_) visibleSince_ = now();
  visiblePacingActive_ = true;
  activationRetriesRemaining_ = 5;
  lastCadenceRecoveryTime_ = 0;
  consecutivePresentedDegradedTransitions_ = 0;
  startDisplayLink();
}

void PageTransitionFramePacer::endVisiblePacing() {
  if (!queue_.isMainThread()) {
    queue_.async([weak = self_] {
      if (const auto pacer = weak.lock()) pacer->endVisiblePacing();
    });
    return;
  }
  // Cleared before the link stops, because stopping runs queued blocks. A block that calls pace()
  // then gets a scheduled stop instead of a link without an end.
  visiblePacingActive_ = false;
  stopDisplayLink();
  (monitor_ ? *monitor_ : PresentationCadenceMonitor::shared()).cancelSession();
  mainThreadCallbacks_.clear();
}

// Does not switch threads as pace() does, so it has to be called on the main thread.
void PageTransitionFramePacer::paceTransition(const QString& label, double duration, double stopAfter) {
  startDisplayLink();
  const double at = now();
  std::erase_if(mainThreadCallbacks_, [at](const LatenessSample& s) { return s.time < at - 2.0; });
  // Overlapping transitions extend the sampling time: with one ending at 10.5, a new one that ends
  // at 10.3 leaves the end at 10.5.
  mainThreadSamplingEnd_ = std::max(mainThreadSamplingEnd_, at + duration);
  kit::Window* window = findLauncherWindow();
  const std::optional<kit::ScreenInfo> screen = window ? window->screen() : std::nullopt;
  // Presented frames are measured above 60 Hz, the same screens for which startDisplayLink() runs
  // a link.
  if (window && screen && screenSignature(*screen).maximumFramesPerSecond >= 61) {
    PresentationCadenceMonitor& monitor = monitor_ ? *monitor_ : PresentationCadenceMonitor::shared();
    monitor.beginSession(window, screenSignature(*screen).maximumFramesPerSecond, duration,
                         [weak = self_, label](const std::optional<PresentationCadenceMonitor::Summary>& summary) {
                           if (const auto pacer = weak.lock()) pacer->reportPresentedCadence(summary, label);
                         });
  }
  if (!visiblePacingActive_) scheduleStop(stopAfter);
}

// --- Ticks

void PageTransitionFramePacer::displayLinkDidFire(const kit::DisplayLink::Frame& frame) {
  const double at = now();
  // The opacity alternates between 0.01 and 0.02, so a tick leaves a change to draw. A hold stops
  // just the flipping; the timing work below goes on.
  if (heartbeatLayer_ && at >= heartbeatPausedUntil_) {
    const bool wasFlipped = heartbeatFlip_;
    heartbeatFlip_ = !heartbeatFlip_;
    heartbeatLayer_->setOpacity(wasFlipped ? 0.01 : 0.02);
  }
  // A callback counts as late when it runs after the time its frame was due.
  if (at <= mainThreadSamplingEnd_) mainThreadCallbacks_.push_back({at, at > frame.targetTimestamp});
  lastFrameTimestamp_ = frame.timestamp;
  lastFrameDuration_ = frame.targetTimestamp - frame.timestamp;
  updateCadenceWindow(frame.timestamp);
  // Runs after the frame clock is updated, so a block that asks for frameAlignedStartTime() gets a
  // time based on this tick.
  runNextFrameBlocks();
}

// Sums the intervals between ticks and hands the average to checkCadence() when the window is
// full; at 120 Hz the first 0.5 s take about 60 ticks. A gap of 1 s or more, or a timestamp that
// does not advance, throws the window away, so a pause is not mistaken for slow ticking.
void PageTransitionFramePacer::updateCadenceWindow(double timestamp) {
  if (lastTickTimestamp_ > 0) {
    const double interval = timestamp - lastTickTimestamp_;
    if (interval > 0 && interval < 1.0) {
      cadenceWindowDuration_ += interval;
      ++cadenceWindowTicks_;
      if (cadenceWindowDuration_ >= cadenceWindowTarget_) {
        const double average = cadenceWindowDuration_ / cadenceWindowTicks_;
        cadenceWindowDuration_ = 0;
        cadenceWindowTicks_ = 0;
        // Set before checkCadence(), because a restart in there puts the target back to 0.5 and
        // this line would overwrite it.
        cadenceWindowTarget_ = 1.0;
        checkCadence(average, timestamp);
      }
    } else {
      cadenceWindowDuration_ = 0;
      cadenceWindowTicks_ = 0;
      cadenceWindowTarget_ = 0.5;
    }
  }
  lastTickTimestamp_ = timestamp;
}

bool PageTransitionFramePacer::restartAllowed() const { return !lowPower_() && thermalState_() < 2; }

void PageTransitionFramePacer::checkCadence(double average, double time) {
  kit::Window* window = findLauncherWindow();
  const std::optional<kit::ScreenInfo> screen = window ? window->screen() : std::nullopt;
  if (!window || !screen) return;
  const int n = screenSignature(*screen).maximumFramesPerSecond;
  if (n <= 60) return;
  // At 120 Hz the limit is 1.45 / 120 = 12.1 ms: an average of 8.3 ms passes, while one of 16.7
  // ms, half the rate, restarts the link.
  if (average > 1.45 / n && restartAllowed() && time - lastCadenceRecoveryTime_ > 5.0) {
    lastCadenceRecoveryTime_ = time;
    // Restarting from inside the link's own callback is safe: the link keeps its state alive.
    restartDisplayLink();
  }
}

// --- Presented cadence

void PageTransitionFramePacer::reportPresentedCadence(const std::optional<PresentationCadenceMonitor::Summary>& summary,
                                                      const QString& label) {
  if (!summary) return;
  std::vector<LatenessSample> samples;
  for (const LatenessSample& s : mainThreadCallbacks_) {
    if (s.time >= summary->start && s.time <= summary->end) samples.push_back(s);
  }
  // Samples up to the end of this session go even if its summary turns out unusable. Later ones
  // stay, as they may belong to the next transition.
  std::erase_if(mainThreadCallbacks_, [end = summary->end](const LatenessSample& s) { return s.time <= end; });
  if (!summary->isUsable()) return;

  const auto late = std::count_if(samples.begin(), samples.end(), [](const LatenessSample& s) { return s.isLate; });
  const double lateShare = samples.empty() ? 0.0 : static_cast<double>(late) / samples.size();
  const double span = summary->end - summary->start;
  // 60 frames in 0.5 s give 120 fps; an empty span gives 0 instead of a division by zero.
  const double presentedRate = span > 0 ? summary->presentedFrames / span : 0.0;
  const QString text = QString::asprintf(
      "%s: %.0f fps presented, %.0f%% missed refreshes, median interval %.2f ms, main thread late %.0f%%",
      label.toUtf8().constData(), presentedRate, summary->slowIntervalShare * 100.0, summary->medianInterval * 1000.0,
      lateShare * 100.0);
  const bool presentedDegraded = summary->slowIntervalShare >= 0.25;
  const bool mainThreadLate = lateShare >= 0.25;

  if (presentedDegraded) {
    ++consecutivePresentedDegradedTransitions_;
  } else {
    consecutivePresentedDegradedTransitions_ = 0;
    // Good presentation with a late main thread is still reported below, but it has reset the
    // count of poor transitions and so does not lead to a restart.
    if (!mainThreadLate) {
      // Recovery is logged once, and just when a degraded report was written before it, so the log
      // does not announce the end of a problem it never mentioned.
      if (degradedReportedSinceRecovery_) {
        log_(QStringLiteral("Page transition cadence recovered (") + text + QStringLiteral(")"));
        degradedReportedSinceRecovery_ = false;
      }
      return;
    }
  }

  const int thermal = thermalState_();
  const bool lowPower = lowPower_();
  const double at = now();
  // Writes at most one such line in 30 s. Reports in between are counted, and the next line gives
  // their number, such as ", 3 more since the last report".
  if (at - lastDegradedLogTime_ >= 30.0) {
    QString prefix;
    if (presentedDegraded && mainThreadLate) {
      prefix = QStringLiteral("ProMotion presented cadence and Tilefold main thread degraded");
    } else if (presentedDegraded) {
      prefix = QStringLiteral("ProMotion presented cadence degraded");
    } else {
      prefix = QStringLiteral("Tilefold main thread late during page transition");
    }
    const QString suffix = suppressedDegradedLogs_ >= 1
                               ? QStringLiteral(", %1 more since the last report").arg(suppressedDegradedLogs_)
                               : QString();
    log_(prefix + QStringLiteral(" (") + text + QStringLiteral("; lowPower=") +
         (lowPower ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", thermal=") +
         QString::number(thermal) + suffix + QStringLiteral(")"));
    lastDegradedLogTime_ = at;
    suppressedDegradedLogs_ = 0;
    degradedReportedSinceRecovery_ = true;
  } else {
    ++suppressedDegradedLogs_;
  }

  // Independent of whether a line was logged. It takes two poor transitions in a row, and since
  // the count goes back to 0, two more before the next restart.
  if (presentedDegraded && !lowPower && thermal < 2 && visiblePacingActive_ &&
      consecutivePresentedDegradedTransitions_ >= 2 && at - lastCadenceRecoveryTime_ > 5.0) {
    lastCadenceRecoveryTime_ = at;
    consecutivePresentedDegradedTransitions_ = 0;
    restartDisplayLink();
  }
}

// --- Next-frame blocks

void PageTransitionFramePacer::runOnNextFrame(std::function<void()> block) {
  startDisplayLink();
  // Without a usable frame clock, as on a 60 Hz screen where no link runs, the block is called
  // before this method returns.
  if (isFrameClockValid(now())) {
    const int token = ++nextFrameBlockToken_;
    nextFrameBlocks_.push_back({token, std::move(block)});
    // Fallback for a tick that does not come: after 34 ms, about four frames at 120 Hz, the block
    // runs anyway. If a tick has already run it, its token is no longer found and the flush does
    // nothing.
    queue_.after(0.034, [weak = self_, token] {
      if (const auto pacer = weak.lock()) pacer->flushNextFrameBlocks(token);
    });
    return;
  }
  block();
}

void PageTransitionFramePacer::runNextFrameBlocks() {
  std::vector<NextFrameBlock> taken;
  // Emptying the list first lets a block queue another one: the new entry waits for a later tick,
  // and the loop does not walk a vector that changes under it.
  taken.swap(nextFrameBlocks_);
  for (NextFrameBlock& entry : taken) entry.block();
}

void PageTransitionFramePacer::flushNextFrameBlocks(int token) {
  const auto it = std::find_if(nextFrameBlocks_.begin(), nextFrameBlocks_.end(),
                               [token](const NextFrameBlock& entry) { return entry.token == token; });
  if (it == nextFrameBlocks_.end()) return;
  // Takes the timed-out block together with those queued before it, which keeps their order. With
  // tokens 4, 5 and 6 waiting and 5 timing out, 4 and 5 run and 6 stays. They leave the list
  // before they run, so a block may queue more.
  std::vector<NextFrameBlock> taken(std::make_move_iterator(nextFrameBlocks_.begin()),
                                    std::make_move_iterator(it + 1));
  nextFrameBlocks_.erase(nextFrameBlocks_.begin(), it + 1);
  for (NextFrameBlock& entry : taken) entry.block();
}

// --- Environment

void PageTransitionFramePacer::observeEnvironment() {
  environmentObservers_.push_back(center_.addObserver(kit::WindowNotification::didChangeScreen,
                                                      [weak = self_](const kit::Notification& note) {
    const auto pacer = weak.lock();
    // While neither visible pacing nor a link is active, a screen change needs no action; the next
    // start reads the screen afresh.
    if (!pacer || !(pacer->visiblePacingActive_ || pacer->displayLink_)) return;
    const auto* window = note.object.value<kit::Window*>();
    if (window && isLauncherWindow(*window)) pacer->restartDisplayLink();
  }));
  environmentObservers_.push_back(center_.addObserver(kit::AppNotification::didChangeScreenParameters,
                                                      [weak = self_](const kit::Notification&) {
    const auto pacer = weak.lock();
    if (!pacer || !(pacer->visiblePacingActive_ || pacer->displayLink_)) return;
    kit::Window* window = pacer->findLauncherWindow();
    const std::optional<kit::ScreenInfo> screen = window ? window->screen() : std::nullopt;
    // An unchanged signature leaves the link alone. A missing window or screen also counts as a
    // change: the restart then stops pacing and, during visible pacing, begins the retries.
    if (!screen || !pacer->activeScreenSignature_ || screenSignature(*screen) != *pacer->activeScreenSignature_) {
      pacer->restartDisplayLink();
    }
  }));
  // The kit announces no wake from sleep; a wake shows up as a screen-parameter change instead.
}
