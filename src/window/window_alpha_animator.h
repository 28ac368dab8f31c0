#pragma once
// Lands one window's alpha along a landing curve from a thread of its own, "Tilefold window
// alpha", so that a fade handed to it keeps the display's pace however busy the main thread is.
// The thread runs a display link of the window's screen and evaluates the curve at each frame's
// target time; only the main thread may touch a window, so it applies the newest value at each
// frame of a display link of its own. One landing at a time; the program has one animator.
// Its public operations are for the main thread.

#include "window/gesture_window_presenter.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {
class DisplayLink;
class RunLoopThread;
class Window;
}  // namespace kit

class WindowAlphaAnimator final : public WindowAlphaAnimating {
 public:
  static inline const QString kThreadName = QStringLiteral("Tilefold window alpha");
  // How long the main thread waits for the animator thread to answer the first time.
  static constexpr double kThreadStartTimeout = 1.0;

  static WindowAlphaAnimator& shared();
  WindowAlphaAnimator();
  ~WindowAlphaAnimator() override;
  WindowAlphaAnimator(const WindowAlphaAnimator&) = delete;
  WindowAlphaAnimator& operator=(const WindowAlphaAnimator&) = delete;

  // Hands the landing of `window` to the animator thread, replacing a running one (which stops
  // where it was). False when nothing was started: the window was never on screen, or the
  // thread has not answered (the caller then lands the window on the main thread).
  bool start(kit::Window& window, const GestureLandingCurve& curve, bool inverted) override;
  // Stops the running landing; unless `skipWrite`, `alpha` goes to its window at once. No value
  // the thread computed before reaches the window afterwards. Without a running landing nothing
  // is written.
  void set(double alpha, bool skipWrite) override;

  bool isRunning() const;
  // Where the thread's frames land: the window's alpha for the curve's value `value`.
  static double alphaFor(double value, bool inverted) { return inverted ? 1 - value : value; }

 private:
  struct Job {
    quint64 id = 0;
    GestureLandingCurve curve;
    bool inverted = false;
    std::shared_ptr<kit::DisplayLink> link;  // ticks on the animator thread
  };
  struct Pending {
    quint64 job = 0;
    double alpha = 0;
  };

  kit::RunLoopThread* ensureThread();
  void stopLink(std::shared_ptr<kit::DisplayLink> link);
  // The animator thread's frame of job `id`.
  void frame(quint64 id, double targetTimestamp, const std::shared_ptr<kit::DisplayLink>& link);
  // The main thread's frame: the newest value to the job's window.
  void applyPending();
  void stopApplying();

  std::shared_ptr<WindowAlphaAnimator*> alive_;
  std::shared_ptr<kit::RunLoopThread> thread_;  // started once, answered or not
  kit::RunLoopThread* runLoop_ = nullptr;       // set once the thread answered
  bool reportedNoThread_ = false;

  mutable std::mutex lock_;  // guards job_ and pending_
  std::optional<Job> job_;
  std::optional<Pending> pending_;
  quint64 nextJob_ = 1;

  // Main thread: the window of the newest job and the link that applies its values.
  quint64 appliedJob_ = 0;
  std::weak_ptr<kit::Window> window_;
  std::unique_ptr<kit::DisplayLink> applier_;
};
