#pragma once
// Lands one window's alpha along a landing curve from a thread of its own, "Tilefold window
// alpha", so that a fade handed to it keeps the display's pace however busy the main thread is.
// The thread runs a display link of the window's screen, evaluates the curve at each frame's
// target time and sets the window's alpha itself, through a connection of its own to the display
// server (kit::WindowAlphaWriter); the main thread's frames only record the value in the
// window. Where the platform has no such connection, only the main thread may touch a window, so
// it applies the newest value at each frame of a display link of its own. One landing at a time;
// the program has one animator. Its public operations are for the main thread.

#include "kit/window_alpha_writer.h"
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
  // How long the main thread waits for the animator thread to answer, once a run.
  static constexpr double kThreadStartTimeout = 1.0;

  static WindowAlphaAnimator& shared();
  WindowAlphaAnimator();
  ~WindowAlphaAnimator() override;
  WindowAlphaAnimator(const WindowAlphaAnimator&) = delete;
  WindowAlphaAnimator& operator=(const WindowAlphaAnimator&) = delete;

  // Hands the landing of `window` to the animator thread, replacing a running one (which stops
  // where it was). False when nothing was started: the window was never on screen, or the
  // thread did not answer within its one wait of the run (the caller then lands the window on
  // the main thread, as it does for the rest of the run).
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
    // Where the thread sets the alpha itself; none: the main thread applies it.
    std::optional<kit::WindowAlphaWriter::Target> target;
  };
  struct Pending {
    quint64 job = 0;
    double alpha = 0;
  };

  kit::RunLoopThread* ensureThread();
  void stopLink(std::shared_ptr<kit::DisplayLink> link);
  // The animator thread's frame of job `id`.
  void frame(quint64 id, double targetTimestamp, const std::shared_ptr<kit::DisplayLink>& link);
  // The main thread's frame: the newest value to the job's window (or, where the thread set it
  // already, into the window's record).
  void applyPending();
  void stopApplying();
  // The window of the newest job takes its alpha back from the thread's connection, at the last
  // value the thread set. Under lock_.
  void handBackAlpha();

  std::shared_ptr<WindowAlphaAnimator*> alive_;
  std::shared_ptr<kit::RunLoopThread> thread_;  // started once
  kit::RunLoopThread* runLoop_ = nullptr;       // set once the thread answered
  bool threadTimedOut_ = false;                 // the one wait ran out: no thread this run
  // Made with the thread, before its first job; used by the thread under lock_.
  std::unique_ptr<kit::WindowAlphaWriter> writer_;

  mutable std::mutex lock_;  // guards job_, pending_ and written_
  std::optional<Job> job_;
  std::optional<Pending> pending_;
  std::optional<Pending> written_;  // the last value the thread set through writer_
  quint64 nextJob_ = 1;

  // Main thread: the window of the newest job and the link that applies its values.
  quint64 appliedJob_ = 0;
  bool appliedByThread_ = false;  // the newest job's values were set by the thread
  std::weak_ptr<kit::Window> window_;
  std::unique_ptr<kit::DisplayLink> applier_;
};
