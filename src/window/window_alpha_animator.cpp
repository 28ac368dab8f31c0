#include "window/window_alpha_animator.h"

#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/main_queue.h"
#include "kit/run_loop_thread.h"
#include "kit/window.h"

#include <QDebug>

WindowAlphaAnimator& WindowAlphaAnimator::shared() {
  static WindowAlphaAnimator* animator = new WindowAlphaAnimator;
  return *animator;
}

WindowAlphaAnimator::WindowAlphaAnimator() : alive_(std::make_shared<WindowAlphaAnimator*>(this)) {}

WindowAlphaAnimator::~WindowAlphaAnimator() {
  set(0, true);
  applier_.reset();
  alive_.reset();
  // The unlinking queued by set runs before the thread ends.
  runLoop_ = nullptr;
  thread_.reset();
}

kit::RunLoopThread* WindowAlphaAnimator::ensureThread() {
  if (runLoop_) return runLoop_;
  // One bounded wait a run. A thread that missed it is neither waited for again nor taken up when
  // it answers later: every landing of the run stays on the main thread, at no further cost.
  if (threadTimedOut_) return nullptr;
  thread_ = kit::RunLoopThread::start(kThreadName);
  if (!thread_->waitUntilRunning(kThreadStartTimeout)) {
    threadTimedOut_ = true;
    qInfo().noquote() << QStringLiteral(
        "WindowAlphaAnimator - The animator thread did not start within 1 s, landings stay on the main thread");
    return nullptr;
  }
  writer_ = kit::WindowAlphaWriter::create();
  if (!writer_) {
    qInfo().noquote() << QStringLiteral(
        "WindowAlphaAnimator - No display connection of its own here, the main thread applies the landings");
  }
  runLoop_ = thread_.get();
  return runLoop_;
}

bool WindowAlphaAnimator::start(kit::Window& window, const GestureLandingCurve& curve, bool inverted) {
  Q_ASSERT(kit::mainQueue().isMainThread());
  if (window.windowNumber() <= 0) return false;
  kit::RunLoopThread* loop = ensureThread();
  if (!loop) return false;
  set(0, true);
  const std::optional<kit::WindowAlphaWriter::Target> target = writer_ ? writer_->targetOf(window) : std::nullopt;

  const double rate = window.screen() ? window.screen()->refreshRate : 60.0;
  std::shared_ptr<kit::DisplayLink> link;
  quint64 id = 0;
  {
    std::lock_guard lock(lock_);
    id = nextJob_++;
    auto self = std::make_shared<std::weak_ptr<kit::DisplayLink>>();
    link = std::make_shared<kit::DisplayLink>(
        kit::clock(), *loop, rate, [alive = std::weak_ptr(alive_), id, self](const kit::DisplayLink::Frame& f) {
          const auto animator = alive.lock();
          const auto held = self->lock();
          if (animator && held) (*animator)->frame(id, f.targetTimestamp, held);
          else if (held) held->stop();
        });
    *self = link;
    job_ = Job{id, curve, inverted, link, target};
  }
  // From the first frame on, the thread's connection sets the alpha, not the window.
  if (target) window.beginPlatformAlpha();
  // Attached on the animator thread; a job stopped or replaced meanwhile leaves it unstarted.
  loop->async([alive = std::weak_ptr(alive_), id, link] {
    const auto animator = alive.lock();
    if (!animator) return;
    WindowAlphaAnimator& a = **animator;
    std::lock_guard lock(a.lock_);
    if (a.job_ && a.job_->id == id) link->start();
  });

  appliedJob_ = id;
  appliedByThread_ = target.has_value();
  window_ = window.weak_from_this();
  if (!applier_) {
    applier_ = std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), rate,
                                                  [alive = std::weak_ptr(alive_)](const kit::DisplayLink::Frame&) {
                                                    if (const auto a = alive.lock()) (*a)->applyPending();
                                                  });
  } else {
    applier_->setRefreshRate(rate);
  }
  applier_->start();
  return true;
}

void WindowAlphaAnimator::set(double alpha, bool skipWrite) {
  std::optional<Job> stopped;
  {
    std::lock_guard lock(lock_);
    stopped.swap(job_);
    // Whatever the thread computed for the stopped job never reaches the window after this.
    pending_.reset();
    handBackAlpha();
    if (stopped && !skipWrite) {
      if (const auto window = window_.lock()) window->setAlphaValue(alpha);
    }
  }
  if (stopped) {
    stopLink(std::move(stopped->link));
    stopApplying();
  }
}

void WindowAlphaAnimator::handBackAlpha() {
  if (!appliedByThread_) return;
  const auto window = window_.lock();
  if (!window) return;
  // The thread sets nothing after its last frame under this lock, and that value is in the
  // display server already: the window's own alpha goes out after it.
  const bool wrote = written_ && written_->job == appliedJob_;
  window->endPlatformAlpha(wrote ? written_->alpha : window->alphaValue());
}

void WindowAlphaAnimator::stopLink(std::shared_ptr<kit::DisplayLink> link) {
  if (!link) return;
  // A link stops and ends on the thread that runs it.
  if (runLoop_) runLoop_->async([link = std::move(link)]() mutable {
    link->stop();
    link.reset();
  });
}

void WindowAlphaAnimator::stopApplying() {
  if (applier_) applier_->stop();
}

bool WindowAlphaAnimator::isRunning() const {
  std::lock_guard lock(lock_);
  return job_.has_value();
}

void WindowAlphaAnimator::frame(quint64 id, double targetTimestamp, const std::shared_ptr<kit::DisplayLink>& link) {
  std::unique_lock lock(lock_);
  if (!job_ || job_->id != id) {
    lock.unlock();
    link->stop();
    return;
  }
  // The value the window shows at this frame's refresh; the last frame carries the curve's end.
  pending_ = Pending{id, alphaFor(job_->curve.value(targetTimestamp), job_->inverted)};
  if (job_->target) {
    writer_->setAlpha(*job_->target, pending_->alpha);
    written_ = pending_;
  }
  if (targetTimestamp >= job_->curve.end) {
    job_.reset();  // the link's frame keeps it alive until it returns
    lock.unlock();
    link->stop();
  }
}

void WindowAlphaAnimator::applyPending() {
  std::optional<Pending> pending;
  bool running = false;
  {
    std::lock_guard lock(lock_);
    pending.swap(pending_);
    running = job_.has_value();
  }
  if (pending && pending->job == appliedJob_) {
    if (const auto window = window_.lock()) {
      if (!appliedByThread_) window->setAlphaValue(pending->alpha);
      else if (running) window->platformAlphaChanged(pending->alpha);
      else window->endPlatformAlpha(pending->alpha);  // the landing's end: the window's own again
    }
  }
  if (!running && !pending) stopApplying();
}
