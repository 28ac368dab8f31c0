/*
 * Moves the copy by handing translations to a surface, with a mode deciding who works them out.
 * Follow and glide are computed by tick on the copy thread's display link, a main glide by
 * mainTick on a main-queue link, and hold by neither. Positions go to the surface through write,
 * under lock_, and position_ remembers the last one as the start of the next glide. start attaches
 * the surface and must come before any movement can show; stop detaches it.
 */
#include "dragdrop/spring_copy_mover.h"

#include "diagnostics/drag_copy_diagnostics.h"
#include "diagnostics/log_manager.h"
#include "kit/backend.h"
#include "kit/display_link.h"
#include "kit/run_loop_thread.h"

#include <cmath>

namespace {

QString pointText(QPointF p) { return DragCopyDiagnostics::formatPoint(p); }

}  // namespace

// The link callbacks hold only a weak reference to alive_, so a frame that comes after the
// destructor has dropped it does nothing.
SpringCopyMover::SpringCopyMover(std::function<bool()> traceEnabled)
    : traceEnabled_(traceEnabled ? std::move(traceEnabled) : [] { return DragCopyDiagnostics::shared().isEnabled(); }),
      alive_(std::make_shared<SpringCopyMover*>(this)) {}

SpringCopyMover::~SpringCopyMover() {
  stop();
  alive_.reset();
  // The unlinking queued by stop runs before the thread ends.
  runLoop_ = nullptr;
  thread_.reset();
}

bool SpringCopyMover::onMainThread() const {
  return kit::mainQueue().isMainThread() && !(runLoop_ && runLoop_->isMainThread());
}

kit::RunLoopThread* SpringCopyMover::ensureThread() {
  if (runLoop_) return runLoop_;
  // One bounded wait a run: a thread that missed it is neither waited for again nor taken up
  // later, so no later drag holds the main thread and every drag behaves alike.
  if (threadTimedOut_) return nullptr;
  if (!thread_) thread_ = kit::RunLoopThread::start(kThreadName);
  if (!thread_->waitUntilRunning(kThreadStartTimeout)) {
    threadTimedOut_ = true;
    LogManager::shared().log(QStringLiteral("SPRING DRAG: the copy thread did not start within 1 s; the copy stays put"));
    return nullptr;
  }
  runLoop_ = thread_.get();
  return runLoop_;
}

// A null surface or a missing thread leaves everything as it was. If a link is already running it
// is kept, and only the surface, the origin and the position are replaced.
void SpringCopyMover::start(SpringCopySurface* surface, QPointF origin) {
  if (!surface) return;
  kit::RunLoopThread* loop = ensureThread();
  if (!loop) return;
  std::shared_ptr<kit::DisplayLink> link;
  {
    std::lock_guard lock(lock_);
    surface_ = surface;
    origin_ = origin;
    // With no known position the next computed target is written in any case, and a glide begun
    // now starts at its own target, without visible travel.
    position_.reset();
    if (link_) return;
    std::weak_ptr<SpringCopyMover*> alive = alive_;
    link = std::make_shared<kit::DisplayLink>(kit::clock(), *loop, surface->refreshRate(),
                                              [alive](const kit::DisplayLink::Frame& frame) {
                                                if (const auto mover = alive.lock()) (*mover)->tick(frame.targetTimestamp);
                                              });
    link_ = link;
  }
  loop->async([link] { link->start(); });
}

void SpringCopyMover::stop() {
  stopMainGlide();
  std::shared_ptr<kit::DisplayLink> link;
  {
    // tick and mainTick hold this lock while they use the surface, so once the block is done no
    // frame reaches the old one.
    std::lock_guard lock(lock_);
    mode_ = Mode{};
    surface_ = nullptr;
    link.swap(link_);
  }
  // The link stops and ends on the thread that runs it.
  if (link && runLoop_) runLoop_->async([link]() mutable {
    link->stop();
    link.reset();
  });
}

// Needs lock_ held and a surface set; the callers see to both.
void SpringCopyMover::write(QPointF target) {
  position_ = target;
  ++stats_.writes;
  stats_.lastTopLeft = target;
  surface_->setTranslation(target);
}

void SpringCopyMover::place(double x, double y) {
  stopMainGlide();
  std::lock_guard lock(lock_);
  mode_ = Mode{};
  if (surface_) write(QPointF(x, y));
}

void SpringCopyMover::follow(QPointF offset) {
  stopMainGlide();
  std::lock_guard lock(lock_);
  mode_ = Mode{ModeKind::Follow, offset, {}};
}

void SpringCopyMover::hold() {
  stopMainGlide();
  std::lock_guard lock(lock_);
  mode_ = Mode{};
}

void SpringCopyMover::glide(QPointF target, double duration) {
  stopMainGlide();
  const double now = kit::clock().mediaTime();
  std::lock_guard lock(lock_);
  mode_ = Mode{ModeKind::Glide, {}, Glide{position_.value_or(target), target, now, duration}};
}

void SpringCopyMover::startMainGlide(QPointF target, double duration) {
  stopMainGlide();
  const double now = kit::clock().mediaTime();
  double rate = 60.0;
  {
    std::lock_guard lock(lock_);
    mode_ = Mode{ModeKind::MainGlide, {}, {}};
    mainGlide_ = Glide{position_.value_or(target), target, now, duration};
    if (surface_) rate = surface_->refreshRate();
  }
  std::weak_ptr<SpringCopyMover*> alive = alive_;
  // Asks for at least 120 frames a second: a surface at 60 gives 120, one at 144 gives 144.
  mainLink_ = std::make_unique<kit::DisplayLink>(kit::clock(), kit::mainQueue(), std::max(rate, 120.0),
                                                 [alive](const kit::DisplayLink::Frame& frame) {
                                                   if (const auto mover = alive.lock()) (*mover)->mainTick(frame.targetTimestamp);
                                                 });
  mainLink_->setPreferredFramesPerSecond(120);
  mainLink_->start();
}

// Acts on the main thread only, where mainLink_ is made. A mode set from another thread just
// replaces the main glide, and the next mainTick then ends the link. It takes lock_ itself, so
// callers run it before they lock.
void SpringCopyMover::stopMainGlide() {
  if (!onMainThread()) return;
  // A link may be dropped in its own callback: its frame keeps what it needs.
  mainLink_.reset();
  std::lock_guard lock(lock_);
  mainGlide_.reset();
  if (mode_.kind == ModeKind::MainGlide) mode_ = Mode{};
}

// Eases out, fast at first and slowing towards the target. From 0 to 100 in 0.2 s, t is 0.5 after
// 0.1 s, k is 0.75 and the point is 75. A duration that is too short or not a number becomes
// 0.001, which rules out a division by zero.
QPointF SpringCopyMover::glidePoint(const Glide& glide, double time, bool* arrived) {
  const double d = glide.duration >= 0.001 ? glide.duration : 0.001;
  double t = (time - glide.start) / d;
  if (!(t >= 0)) t = 0;  // also when not a number
  if (t > 1) t = 1;
  const double k = 1 - (1 - t) * (1 - t);
  if (arrived) *arrived = t >= 1;
  return glide.from + k * (glide.to - glide.from);
}

void SpringCopyMover::tick(double targetTimestamp) {
  std::lock_guard lock(lock_);
  if (!surface_) return;
  if (traceEnabled_()) {
    ++stats_.ticks;
    if (position_) {
      const QPointF shown = surface_->shownTranslation();
      // Counts the frames on which the surface shows something more than half a point away from
      // the last written position.
      if (std::abs(shown.x() - position_->x()) > 0.5 || std::abs(shown.y() - position_->y()) > 0.5) {
        ++stats_.foreignTransforms;
      }
    }
  }
  QPointF target;
  switch (mode_.kind) {
    case ModeKind::Follow: {
      const std::optional<QPointF> pointer = surface_->pointer();
      // Without a reading the frame is skipped and the mode stays, so the next frame tries again.
      if (!pointer) return;
      stats_.lastPointer = *pointer;
      // Pointer (500, 300) with origin (480, 290) and offset (100, 50) puts the copy at (120, 60).
      target = *pointer - origin_ + mode_.offset;
      break;
    }
    case ModeKind::Glide: {
      bool arrived = false;
      target = glidePoint(mode_.glide, targetTimestamp, &arrived);
      // Arrival switches to hold, but the final point is still written below.
      if (arrived) mode_ = Mode{};
      break;
    }
    case ModeKind::Hold:
    case ModeKind::MainGlide:
      return;
  }
  if (!position_ || *position_ != target) write(target);
}

void SpringCopyMover::mainTick(double targetTimestamp) {
  // Stays true when another mode has taken over or the surface is gone, so the link ends in those
  // cases too.
  bool finished = true;
  {
    std::lock_guard lock(lock_);
    if (mode_.kind == ModeKind::MainGlide && mainGlide_ && surface_) {
      bool arrived = false;
      const QPointF point = glidePoint(*mainGlide_, targetTimestamp, &arrived);
      if (!position_ || *position_ != point) write(point);
      finished = arrived;
      if (arrived) mode_ = Mode{};
    }
  }
  // Runs after the block above has released the lock, which stopMainGlide takes again.
  if (finished) stopMainGlide();
}

SpringCopyMover::Stats SpringCopyMover::describeState() const {
  std::lock_guard lock(lock_);
  Stats s = stats_;
  s.origin = origin_;
  s.isLinked = link_ != nullptr && surface_ != nullptr;
  switch (mode_.kind) {
    case ModeKind::Follow: s.mode = QStringLiteral("follow(") + pointText(mode_.offset) + QLatin1Char(')'); break;
    case ModeKind::Glide: s.mode = QStringLiteral("glide(to ") + pointText(mode_.glide.to) + QLatin1Char(')'); break;
    case ModeKind::Hold: s.mode = QStringLiteral("hold"); break;
    case ModeKind::MainGlide: s.mode = QStringLiteral("mainGlide"); break;
  }
  return s;
}

// Clears only the statistics; mode and position stay, so a moving copy carries on.
void SpringCopyMover::resetStats() {
  std::lock_guard lock(lock_);
  stats_ = Stats{};
}

std::optional<QPointF> SpringCopyMover::position() const {
  std::lock_guard lock(lock_);
  return position_;
}

SpringCopyMover::Mode SpringCopyMover::mode() const {
  std::lock_guard lock(lock_);
  return mode_;
}

bool SpringCopyMover::isLinked() const {
  std::lock_guard lock(lock_);
  return link_ != nullptr && surface_ != nullptr;
}
