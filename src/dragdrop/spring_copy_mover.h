#pragma once
// Places the lifted copy of a spring-loaded drag: a translation of the copy's 420 x 420 canvas
// (its top-left relative to the host's top-left), written to the copy's host under one lock.
// Following the pointer runs on the copy thread "Tilefold drag copy", a thread with its own run
// loop and display link, so the copy keeps up while the main thread opens folders and reflows
// pages; timed glides run there too, or on a main-thread display link when they must keep step
// with main-thread animation.

#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {
class DisplayLink;
class RunLoopThread;
}  // namespace kit

// Where the mover's translation goes: the copy's host (a window of its own, or a layer of the
// launcher window). `setTranslation` and `shownTranslation` are called under the mover's lock,
// from the copy thread or the main thread; `pointer` on the copy thread.
class SpringCopySurface {
 public:
  virtual ~SpringCopySurface() = default;
  virtual void setTranslation(QPointF translation) = 0;
  // The translation the host shows now.
  virtual QPointF shownTranslation() const = 0;
  // The pointer in global top-left coordinates; nothing when it cannot be read.
  virtual std::optional<QPointF> pointer() = 0;
  // Refreshes a second of the screen that shows the host.
  virtual double refreshRate() const = 0;
};

class SpringCopyMover {
 public:
  static constexpr double kCanvasHalf = 210.0;
  static inline const QString kThreadName = QStringLiteral("Tilefold drag copy");
  // How long the main thread waits for the copy thread to answer before giving up.
  static constexpr double kThreadStartTimeout = 1.0;

  enum class ModeKind { Follow, Glide, Hold, MainGlide };
  struct Glide {
    QPointF from;
    QPointF to;
    double start = 0;
    double duration = 0;
  };
  struct Mode {
    ModeKind kind = ModeKind::Hold;
    QPointF offset;  // follow
    Glide glide;     // glide
  };
  struct Stats {
    int ticks = 0;
    int writes = 0;
    int foreignTransforms = 0;
    std::optional<QPointF> lastTopLeft;
    std::optional<QPointF> lastPointer;
    QPointF origin;
    bool isLinked = false;
    QString mode;
  };

  // `traceEnabled` answers whether the drag-copy trace is on (null: the shared trace's switch);
  // it is called from the copy thread.
  explicit SpringCopyMover(std::function<bool()> traceEnabled = {});
  ~SpringCopyMover();
  SpringCopyMover(const SpringCopyMover&) = delete;
  SpringCopyMover& operator=(const SpringCopyMover&) = delete;

  // Takes the host to write to and its top-left in global top-left coordinates, makes sure the
  // copy thread runs and links a display link on it. Again while linked (the host moved): only
  // the surface and origin change, and the next tick writes.
  void start(SpringCopySurface* surface, QPointF origin);
  // Unlinks (the link ends on the copy thread) and holds; the thread stays for the next start.
  void stop();
  // Writes the translation at once (even unchanged) and holds.
  void place(double x, double y);
  // Each copy-thread tick: translation = pointer - origin + offset.
  void follow(QPointF offset);
  void hold();
  // An ease-out glide to `target` on the copy thread.
  void glide(QPointF target, double duration);
  // The same glide stepped by a main-thread display link (80 to 120 frames a second).
  void startMainGlide(QPointF target, double duration);
  // Main thread only; elsewhere it does nothing.
  void stopMainGlide();
  // The copy thread, started on first use and waited for at most 1 s, once a run; null when it
  // did not answer in time, from then on for the rest of the run without another wait (then
  // `start` does nothing and the copy stays where the main thread places it).
  kit::RunLoopThread* ensureThread();

  // The display-link steps: the copy thread's and the main glide's, at the frame's target time.
  void tick(double targetTimestamp);
  void mainTick(double targetTimestamp);

  Stats describeState() const;
  void resetStats();

  // The translation last written; nothing since the last start.
  std::optional<QPointF> position() const;
  Mode mode() const;
  bool isLinked() const;

  // The glide's point at `time`, and whether it has arrived.
  static QPointF glidePoint(const Glide& glide, double time, bool* arrived);

 private:
  void write(QPointF target);  // under the lock
  bool onMainThread() const;

  std::function<bool()> traceEnabled_;
  // The display links' callbacks reach the mover through this while it lives.
  std::shared_ptr<SpringCopyMover*> alive_;
  std::unique_ptr<kit::DisplayLink> mainLink_;  // main thread only
  mutable std::mutex lock_;
  std::optional<Glide> mainGlide_;
  SpringCopySurface* surface_ = nullptr;
  QPointF origin_;
  Mode mode_;
  std::optional<QPointF> position_;
  std::shared_ptr<kit::DisplayLink> link_;
  std::shared_ptr<kit::RunLoopThread> thread_;  // started once, answered or not
  kit::RunLoopThread* runLoop_ = nullptr;       // set once the thread answered; main thread
  bool threadTimedOut_ = false;                 // the one wait ran out; main thread
  Stats stats_;
};
