/*
 * Samples frame times during a session and reduces them to a summary. beginSession() finds the
 * probe layer of the window and starts a display link, whose frames are stored in the
 * ProbeRenderer under the session's number. A timer on the main queue ends the session, and a
 * short delay later the samples are taken out, summarised and handed to the completion. The
 * session number ties these steps together, so a new session can start while the previous one
 * still waits for its summary. Delayed callbacks hold the monitor weakly.
 */
#include "grid/presented_cadence_monitor.h"

#include "kit/backend.h"
#include "kit/user_defaults.h"
#include "kit/window.h"

#include <algorithm>
#include <cmath>

PresentationProbeView::PresentationProbeView() : kit::View(QRectF(0, 0, 2, 2)) {
  // With layer actions off, the colour change of each frame takes effect at once. The colour's
  // alpha is 1 of 255, enough to be content yet practically invisible.
  layer()->setActionsDisabled(true);
  layer()->setBackgroundColor(QColor(0, 0, 0, 1));
}

QRectF presentationCadenceProbeFrame(const QRectF& container, kit::UserDefaults& dockDefaults) {
  const bool dockOnLeft = dockDefaults.string(QStringLiteral("orientation")) == QStringLiteral("left");
  const double x = dockOnLeft ? container.right() - 2.0 : container.left();
  // In a container of 1440 x 900 at the origin, y is 449 and x is 0, or 1438 with the Dock on the
  // left.
  return QRectF(x, container.center().y() - 1.0, 2.0, 2.0);
}

// --- Summary

bool PresentationCadenceMonitor::Summary::isUsable() const {
  const double span = std::max(0.0, end - start);
  // Guards the divisions below; written as a negation, it also rejects NaN.
  if (!(expectedInterval > 0)) return false;
  // Asks for 80% of the intervals that half the expected rate would give, and never fewer than 6.
  // For 0.4 s at 120 fps that is 0.4 / (2/120) * 0.8 = 19.2, so 19 intervals, plus at least 0.3 *
  // 48 = 14.4, so 15 frames.
  const int minimumIntervals = static_cast<int>(span / (2.0 * expectedInterval) * 0.8);
  return intervalCount >= std::max(6, minimumIntervals) && presentedFrames >= 0.3 * span / expectedInterval;
}

PresentationCadenceMonitor::Summary PresentationCadenceMonitor::summarize(const std::vector<double>& times,
                                                                          double start, double end,
                                                                          double expected) {
  Summary summary;
  std::vector<double> presented;
  for (double t : times) {
    // A time of zero or less stands for a frame that was not presented; it is counted as dropped
    // further down.
    if (t > 0) presented.push_back(t);
  }
  std::sort(presented.begin(), presented.end());
  summary.presentedFrames = static_cast<int>(presented.size());
  summary.droppedFrames = static_cast<int>(times.size()) - summary.presentedFrames;

  std::vector<double> intervals;
  for (size_t i = 1; i < presented.size(); ++i) {
    const double d = presented[i] - presented[i - 1];
    // Duplicate times and gaps of 0.1 s or more are left out, so they affect neither the median
    // nor the slow share.
    if (d > 0 && d < 0.1) intervals.push_back(d);
  }
  summary.intervalCount = static_cast<int>(intervals.size());
  for (size_t i = 0; i < intervals.size(); ++i) {
    // At 120 fps the limit is 12.5 ms, so a 16.7 ms gap is slow. The index is the position among
    // the kept intervals in time order, which is why the median sorts a copy.
    if (intervals[i] >= 1.5 * expected) summary.slowIntervals.push_back({static_cast<int>(i), intervals[i]});
  }
  if (!intervals.empty()) {
    summary.slowIntervalShare = static_cast<double>(summary.slowIntervals.size()) / intervals.size();
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this is the upper of the two middle values: of 4 intervals, the third.
    summary.medianInterval = sorted[sorted.size() / 2];
  }
  summary.expectedInterval = expected;
  summary.start = start;
  summary.end = end;
  return summary;
}

// --- Probe renderer

int PresentationCadenceMonitor::ProbeRenderer::nextSession() {
  std::lock_guard guard(lock_);
  ++session_;
  // Keeps the previous session, whose summary may still be pending: starting session 5 drops 3 and
  // older and keeps 4.
  std::erase_if(samples_, [this](const auto& entry) { return entry.first < session_ - 1; });
  // The empty entry opens the session; recordPresentedTime() ignores numbers that have none.
  samples_[session_] = {};
  return session_;
}

void PresentationCadenceMonitor::ProbeRenderer::recordPresentedTime(double time, int session) {
  std::lock_guard guard(lock_);
  const auto it = samples_.find(session);
  if (it != samples_.end()) it->second.push_back(time);
}

// Removes the entry as well, so a second call returns nothing and times arriving later are
// ignored.
std::vector<double> PresentationCadenceMonitor::ProbeRenderer::takeSamples(int session) {
  std::lock_guard guard(lock_);
  const auto it = samples_.find(session);
  if (it == samples_.end()) return {};
  std::vector<double> taken = std::move(it->second);
  samples_.erase(it);
  return taken;
}

void PresentationCadenceMonitor::ProbeRenderer::discardSamples(int session) {
  std::lock_guard guard(lock_);
  samples_.erase(session);
}

// True for a session that is open but has no times yet.
bool PresentationCadenceMonitor::ProbeRenderer::hasSamples(int session) const {
  std::lock_guard guard(lock_);
  return samples_.count(session) > 0;
}

// --- Monitor

PresentationCadenceMonitor& PresentationCadenceMonitor::shared() {
  static const std::shared_ptr<PresentationCadenceMonitor> instance = create();
  return *instance;
}

std::shared_ptr<PresentationCadenceMonitor> PresentationCadenceMonitor::create() { return create(Environment{}); }

std::shared_ptr<PresentationCadenceMonitor> PresentationCadenceMonitor::create(Environment environment) {
  auto monitor = std::make_shared<PresentationCadenceMonitor>(environment);
  // Can only be set once the shared pointer exists. Create monitors through here: with an empty
  // self_ the stop timer would find no monitor and never finish the session. Being weak, it does
  // not keep the monitor alive.
  monitor->self_ = monitor;
  return monitor;
}

// Both are kept as references, so a clock or queue passed in must outlive the monitor.
PresentationCadenceMonitor::PresentationCadenceMonitor(Environment environment)
    : clock_(environment.clock ? *environment.clock : kit::clock()),
      queue_(environment.mainQueue ? *environment.mainQueue : kit::mainQueue()) {}

PresentationCadenceMonitor::~PresentationCadenceMonitor() {
  if (stopWorkItem_) queue_.cancel(*stopWorkItem_);
}

void PresentationCadenceMonitor::registerProbeView(const std::shared_ptr<PresentationProbeView>& view) {
  std::erase_if(probeViews_, [](const auto& weak) { return weak.expired(); });
  probeViews_.push_back(view);
}

void PresentationCadenceMonitor::declineSession(Completion& completion) {
  // A running session goes on and the newer caller's completion is dropped uncalled.
  if (activeSession_) return;
  if (completion) completion(std::nullopt);
}

// Main thread only. During a running session a further accepted call just moves its end; the first
// call's start time, rate and completion stay.
void PresentationCadenceMonitor::beginSession(kit::Window* window, int fps, double duration, Completion completion) {
  Q_ASSERT(queue_.isMainThread());
  // The minimum length applies only to starting; a running session accepts a shorter duration.
  if (!activeSession_ && duration < 0.15) {
    if (completion) completion(std::nullopt);
    return;
  }
  if (fps <= 60) return declineSession(completion);
  if (!window || !window->isVisible() || window->alphaValue() < 0.99 || !window->occlusionVisible()) {
    return declineSession(completion);
  }
  const kit::LayerPtr layer = probeLayer(window);
  if (!layer) return declineSession(completion);
  ProbeRenderer& renderer = ensureRenderer();

  if (!activeSession_) {
    completion_ = std::move(completion);
    sessionStart_ = clock_.mediaTime();
    expectedInterval_ = 1.0 / fps;
    activeSession_ = renderer.nextSession();
    startLink(layer, fps);
  }
  // The duration counts from this call: a session begun at 0 s for 0.5 s and renewed at 0.3 s for
  // 0.5 s ends at 0.8 s.
  if (stopWorkItem_) queue_.cancel(*stopWorkItem_);
  stopWorkItem_ = queue_.after(duration, [weak = self_] {
    if (const auto monitor = weak.lock()) {
      // The timer has fired, so its id is cleared before anything tries to cancel it.
      monitor->stopWorkItem_.reset();
      monitor->finishSession();
    }
  });
}

// Null when no live probe view sits in this window, which makes beginSession() decline. The scale
// is set on each lookup to follow the window's current screen.
kit::LayerPtr PresentationCadenceMonitor::probeLayer(kit::Window* window) {
  for (const auto& weak : probeViews_) {
    const auto view = weak.lock();
    if (view && view->window() == window) {
      view->layer()->setContentsScale(window->screen() ? window->screen()->backingScale : 1.0);
      return view->metalLayer();
    }
  }
  return nullptr;
}

PresentationCadenceMonitor::ProbeRenderer& PresentationCadenceMonitor::ensureRenderer() {
  if (!renderer_) renderer_ = std::make_unique<ProbeRenderer>();
  return *renderer_;
}

// Needs the renderer and activeSession_ in place, so beginSession() sets both first.
void PresentationCadenceMonitor::startLink(const kit::LayerPtr& layer, int fps) {
  ProbeRenderer& renderer = *renderer_;
  renderer.link.reset();
  const int session = *activeSession_;
  // A plain pointer is enough because the renderer owns the link that uses it. The session number
  // is captured by value, so a frame is filed under the session that started the link.
  ProbeRenderer* target = &renderer;
  std::weak_ptr<kit::Layer> weakLayer = layer;
  // There is no presented-time callback here: the probe link's target timestamps stand in for them.
  renderer.link = std::make_unique<kit::DisplayLink>(clock_, queue_, fps, [target, weakLayer, session](
                                                                               const kit::DisplayLink::Frame& frame) {
    ++target->frameIndex;
    // Switching alpha between 1 and 2 gives each frame new content. The time is recorded even if
    // the layer is gone.
    if (const auto probe = weakLayer.lock()) probe->setBackgroundColor(QColor(0, 0, 0, target->frameIndex % 2 ? 2 : 1));
    target->recordPresentedTime(frame.targetTimestamp, session);
  });
  renderer.link->setPreferredFramesPerSecond(fps);
  renderer.link->start();
}

void PresentationCadenceMonitor::stopLink() {
  if (renderer_) renderer_->link.reset();
}

void PresentationCadenceMonitor::finishSession() {
  if (!activeSession_) return;
  const int session = *activeSession_;
  // State is cleared and the completion moved out before the wait, so another session can begin
  // meanwhile without mixing with this one.
  activeSession_.reset();
  const double start = sessionStart_;
  const double end = clock_.mediaTime();
  const double expected = expectedInterval_;
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  stopLink();
  queue_.after(0.08, [weak = self_, session, start, end, expected, completion = std::move(completion)] {
    if (const auto monitor = weak.lock()) {
      monitor->deliverSummary(session, start, end, expected, completion);
    } else if (completion) {
      // The monitor is gone, but the caller still gets an answer: a summary with no frames, for
      // which isUsable() is false.
      completion(summarize({}, start, end, expected));
    }
  });
}

// Samples already dropped by later sessions give an empty list, and so an unusable summary.
void PresentationCadenceMonitor::deliverSummary(int session, double start, double end, double expected,
                                                Completion completion) {
  const std::vector<double> times = renderer_ ? renderer_->takeSamples(session) : std::vector<double>{};
  const Summary summary = summarize(times, start, end, expected);
  if (completion) completion(summary);
}

void PresentationCadenceMonitor::cancelSession() {
  Q_ASSERT(queue_.isMainThread());
  if (!activeSession_) return;
  const int session = *activeSession_;
  if (stopWorkItem_) queue_.cancel(*stopWorkItem_);
  stopWorkItem_.reset();
  activeSession_.reset();
  stopLink();
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  queue_.after(0.08, [weak = self_, session] {
    if (const auto monitor = weak.lock()) {
      if (monitor->renderer_) monitor->renderer_->discardSamples(session);
    }
  });
  // Called at once and last, when the state is already cleared, so the completion may begin a new
  // session itself. The old samples go later, by number, and leave the new ones alone.
  if (completion) completion(std::nullopt);
}
