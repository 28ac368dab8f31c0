/*
 * Simulates a machine whose time moves when a test advances it or the main thread sleeps. Work
 * from the main queue or a virtual run-loop thread becomes an item in one VirtualClock, which runs
 * items by due time, then by sequence number, on the thread that calls advance. A virtual thread
 * only wraps its work in a marker, by which isMainThread and the pointer count tell whose work is
 * running. TestBackend assembles the parts and installs itself last; its destructor drops waiting
 * work first and restores the previous backend at the end.
 */
#include "kit/test_backend.h"
#include "kit/video_player.h"

#include "kit/hot_keys.h"

#include "kit/before_waiting.h"

#include "kit/distributed_notification_center.h"

#include "kit/application.h"
#include "kit/run_loop_thread.h"
#include "kit/window_server_testing.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

// Media time starts at 1000, so wall time at media zero is set 1000 s back, to 08:53:33, and now()
// first reads 09:10:13. The constructing thread becomes the main thread.
VirtualClock::VirtualClock()
    : wallAtZero_(QDateTime(QDate(2025, 3, 14), QTime(9, 10, 13)).addSecs(-1000)),
      mainThread_(QThread::currentThreadId()) {}

VirtualClock::~VirtualClock() {
  // Declared outside the lock so the closures die after it is released: their clean-up may call
  // cancel, which locks the same non-recursive mutex.
  std::vector<Item> items;
  {
    std::lock_guard lock(mutex_);
    items.swap(items_);
  }
}

double VirtualClock::mediaTime() const {
  std::lock_guard lock(mutex_);
  return now_;
}

QDateTime VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  // Adding 0.5 before the cast rounds to the nearest millisecond: 1000.0006 s gives 1000001 ms,
  // not 1000000.
  return wallAtZero_.addMSecs(static_cast<qint64>(now_ * 1000.0 + 0.5));
}

// Shifts the base by the media time already elapsed, so now() reads `at` right after the call.
// Media time and the due times of waiting work stay as they are.
void VirtualClock::setWallTime(const QDateTime& at) {
  std::lock_guard lock(mutex_);
  wallAtZero_ = at.addMSecs(-static_cast<qint64>(now_ * 1000.0 + 0.5));
}

void VirtualClock::sleep(double seconds) {
  std::unique_lock lock(mutex_);
  const double until = now_ + std::max(0.0, seconds);
  if (QThread::currentThreadId() == mainThread_) {
    now_ = until;
    timeMoved_.notify_all();
    return;
  }
  // Counted under the lock after `until` is fixed, so once a test sees this thread in
  // sleepingThreads, the next advance counts in full towards its wait.
  ++sleepers_;
  // The tolerance lets a sleeper wake when sums of small steps fall a rounding error short of
  // `until`.
  timeMoved_.wait(lock, [&] { return now_ >= until - 1e-9; });
  --sleepers_;
}

int VirtualClock::sleepingThreads() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

TimerId VirtualClock::add(double due, double interval, std::function<void()> work) {
  std::lock_guard lock(mutex_);
  const TimerId id = nextId_++;
  items_.push_back(Item{id, due, nextSeq_++, interval, std::make_shared<std::function<void()>>(std::move(work))});
  return id;
}

// The time is read in its own scope because add takes the mutex again. The item is due now but
// still waits for an advance, even one of 0 seconds.
void VirtualClock::async(std::function<void()> work) {
  double now;
  {
    std::lock_guard lock(mutex_);
    now = now_;
  }
  add(now, 0, std::move(work));
}

TimerId VirtualClock::after(double seconds, std::function<void()> work) {
  return add(mediaTime() + std::max(0.0, seconds), 0, std::move(work));
}

TimerId VirtualClock::every(double interval, std::function<void()> work) {
  // A floor above zero matters twice: an interval of 0 would mark the item as one-shot in advance,
  // and a step of zero would never let the clock get past it.
  const double step = std::max(interval, 1e-6);
  return add(mediaTime() + step, step, std::move(work));
}

void VirtualClock::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(items_, [id](const Item& i) { return i.id == id; });
}

bool VirtualClock::isMainThread() const { return QThread::currentThreadId() == mainThread_; }

// Each turn picks one item under the lock and runs it after release, since work may call after,
// cancel or mediaTime, which lock too. The search starts afresh each time, so work scheduled along
// the way also runs if it falls due by the target.
void VirtualClock::advance(double seconds) {
  double target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + std::max(0.0, seconds);
  }
  // Before the clock moves on past work it has run, the main thread "waits": the observers of
  // that moment run first, at the time the work ran.
  bool ranWork = false;
  for (;;) {
    std::shared_ptr<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      auto next = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
      });
      const bool nothingDue = next == items_.end() || next->due > target + 1e-9;
      // Skipped when work has run and the next item lies later, leaving `work` null so the
      // observers run. With one item at 1000.5 and a target of 1001, the item runs, the observers
      // run at 1000.5, and then the clock moves to 1001. Items due at the same moment run before
      // the observers.
      if (!(ranWork && (nothingDue || next->due > now_ + 1e-12))) {
        if (nothingDue) {
          now_ = std::max(now_, target);
          timeMoved_.notify_all();
          return;
        }
        // An item can be overdue after a main-thread sleep; max keeps the clock from going back to
        // its due time.
        now_ = std::max(now_, next->due);
        timeMoved_.notify_all();
        work = next->work;
        if (next->interval > 0) {
          // Steps from the due time, not from now, so turns don't drift and missed ones are caught
          // up. With interval 1, due 1001 and a sleep to 1003, the next advance(0) runs it three
          // times. The new sequence number puts it behind work already waiting for the same
          // moment.
          next->due += next->interval;
          next->seq = nextSeq_++;
        } else {
          // Removed before it runs, so pendingCount leaves it out and cancelling its own id finds
          // nothing. The shared pointer keeps the closure alive, also for a repeating item that
          // cancels itself.
          items_.erase(next);
        }
      }
    }
    if (!work) {
      ranWork = false;
      runBeforeWaitingObservers(*this);
      continue;
    }
    (*work)();
    ranWork = true;
  }
}

int VirtualClock::pendingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(items_.size());
}

void VirtualClock::discardPending() {
  // The closures are released outside the lock: what they hold may schedule work as it goes.
  for (;;) {
    std::vector<Item> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(items_);
    }
    if (dropped.empty()) return;
  }
}

void SimulatedProcesses::add(const WorkspaceApplication& process) {
  std::lock_guard lock(mutex_);
  system_.push_back(process);
}

void SimulatedProcesses::terminate(qint64 processIdentifier) {
  std::lock_guard lock(mutex_);
  // Recorded even for an unknown id, and isAlive checks this list first: a process added later
  // under that id counts as ended. Started programs have no flag of their own, so this list is
  // what ends them.
  ended_.push_back(processIdentifier);
  for (WorkspaceApplication& process : system_) {
    if (process.processIdentifier == processIdentifier) process.isTerminated = true;
  }
}

bool SimulatedProcesses::isAlive(qint64 processIdentifier) const {
  std::lock_guard lock(mutex_);
  if (std::find(ended_.begin(), ended_.end(), processIdentifier) != ended_.end()) return false;
  for (const WorkspaceApplication& process : system_) {
    if (process.processIdentifier == processIdentifier) return !process.isTerminated;
  }
  for (const Started& start : started_) {
    if (start.processIdentifier == processIdentifier) return true;
  }
  return false;
}

QList<SimulatedProcesses::Started> SimulatedProcesses::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

// The closures hold `this`, so the probe must not outlive the processes. In TestBackend,
// workspace_ is declared after processes_ and therefore destroyed before it.
Workspace::ProcessProbe SimulatedProcesses::probe() {
  Workspace::ProcessProbe probe;
  probe.isAlive = [this](qint64 pid) { return isAlive(pid); };
  probe.systemProcesses = [this] {
    std::lock_guard lock(mutex_);
    return system_;
  };
  probe.startProcess = [this](const QString& program, const QStringList& arguments,
                              const QString& workingDirectory) -> std::optional<qint64> {
    std::lock_guard lock(mutex_);
    const qint64 pid = nextProcessIdentifier_++;
    started_.append(Started{program, arguments, workingDirectory, pid});
    return pid;
  };
  return probe;
}

// A given executor wins over inlineDispatch; without one, the flag chooses between running at once
// and a thread pool.
TestBackend::TestBackend(Options options)
    : executor_(options.executor         ? std::move(options.executor)
                : options.inlineDispatch ? std::shared_ptr<Executor>(new InlineExecutor)
                                         : std::shared_ptr<Executor>(new ThreadPoolExecutor)) {
  paths_ = Paths::underRoot(dir_.path());
  // Videos record what they are asked, whatever backend ran before.
  setVideoPlayerFactory({});
  QDir().mkpath(paths_.home);
  // Every test starts on a desktop without hot keys.
  hotKeys().setGrabber(nullptr);
  systemInfo_.platformName = QStringLiteral("Linux");
  systemInfo_.platformVersion = QStringLiteral("12");
  systemInfo_.versionDescription = QStringLiteral("Test System 12 (linux 6.1.0)");
  systemInfo_.processorCount = 8;
  // 16 times 2^30; the unsigned long long suffix keeps the shift from overflowing an int.
  systemInfo_.memorySize = 16ull << 30;
  systemInfo_.hardwareModel = QStringLiteral("TestMachine1,1");
  systemInfo_.cpuBrand = QStringLiteral("Test CPU");
  systemInfo_.architecture = QStringLiteral("x86_64");
  systemInfo_.userName = QStringLiteral("tester");
  systemInfo_.preferredLanguages = {QStringLiteral("en-US")};
  systemInfo_.uptimeSeconds = 86400.25;
  bundle_.infoDictionary = {
      {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.marvek.ostrel.app")},
      {QStringLiteral("CFBundleName"), QStringLiteral("Tilefold")},
      {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Tilefold")},
      {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
      {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
  };
  bundle_.executablePath = root_ + QStringLiteral("/bin/tilefold");
  ScreenInfo main;
  main.frame = QRectF(0, 0, 1512, 982);
  // 37 + 945 = 982, so the visible frame drops the first 37 units of the height and ends level
  // with the full frame.
  main.visibleFrame = QRectF(0, 37, 1512, 945);
  main.backingScale = 2.0;
  main.number = 1;
  main.refreshRate = 120.0;
  main.name = QStringLiteral("Built-in Display");
  screens_.setScreens({main});
  windowServer_ = std::make_unique<TestWindowServer>(screens_, clock_);
  // Last, when the parts are ready, since code reaching the global backend gets this object from
  // here on.
  previous_ = installBackend(this);
}

TestBackend::~TestBackend() {
  // Work still waiting may hold views and models whose clean-up needs the backend: it goes while
  // the backend is whole.
  clock_.discardPending();
  forgetBeforeWaitingObservers(clock_);
  distributedCenter_.reset();
  application_.reset();
  {
    std::lock_guard lock(domainsMutex_);
    domains_.clear();
  }
  // Other executors give a null cast and are not waited for. Pool work finishes while this backend
  // is still installed.
  if (auto* pool = dynamic_cast<ThreadPoolExecutor*>(executor_.get())) pool->waitForDone();
  installBackend(previous_);
}

UserDefaults& TestBackend::standardUserDefaults() { return userDefaults(bundle_.bundleIdentifier()); }

UserDefaults& TestBackend::userDefaults(const QString& domain) {
  std::lock_guard lock(domainsMutex_);
  // The map owns each object through a pointer, so references handed out stay valid as domains are
  // added, until restartUserDefaults or the destructor clears the map.
  auto& slot = domains_[domain];
  if (!slot) {
    slot = std::make_unique<UserDefaults>(domain, paths_.preferences + QLatin1Char('/') + domain + QStringLiteral(".plist"),
                                          &clock_, &pendingWrites_);
  }
  return *slot;
}

void TestBackend::restartUserDefaults() {
  std::lock_guard lock(domainsMutex_);
  domains_.clear();
}

}  // namespace kit

namespace kit {

void TestBackend::changeScreens(QList<ScreenInfo> screens) {
  // Set before the post, so an observer that reads the screens in its handler sees the new ones.
  screens_.setScreens(std::move(screens));
  center_.post(AppNotification::didChangeScreenParameters);
}

WindowServer& TestBackend::windowServer() { return *windowServer_; }

DistributedNotificationCenter& TestBackend::distributedNotificationCenter() {
  if (!distributedCenter_) {
    // The bus of the session the tests run in, when they run in one (and never one started on
    // the test's behalf); without it the centre serves this process alone.
    distributedCenter_ = std::make_unique<DistributedNotificationCenter>(
        distributedNotificationScope(paths_), clock_, qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
  }
  return *distributedCenter_;
}

Application& TestBackend::application() {
  if (!application_) application_ = std::make_unique<Application>(*windowServer_, center_, clock_, pendingWrites_);
  return *application_;
}

}  // namespace kit

namespace kit {
namespace {

// The virtual thread whose work runs now, if any.
thread_local const void* runningVirtualThread = nullptr;

// The work of a virtual thread runs on the virtual clock; a marker says whose work is running.
// A thread that answers late runs nothing before its answer (work handed over meanwhile waits for
// it); one that never answers drops its work.
class VirtualRunLoopThread final : public RunLoopThread {
 public:
  VirtualRunLoopThread(QString name, VirtualClock& clock, double answersAt, double& waited)
      : name_(std::move(name)), clock_(clock), answersAt_(answersAt), waited_(waited) {}

  // A wait takes the virtual time it would take: up to the answer, or all of it in vain.
  bool waitUntilRunning(double seconds) override {
    // Does not move the clock; it only books the time. With an answer due in 2 s, a wait of 5 adds
    // 2 and pulls the answer to now, while a wait of 1 adds 1 and fails.
    const double needed = answersAt_ - clock_.mediaTime();
    if (needed <= 0) return true;
    if (needed <= seconds) {
      waited_ += needed;
      answersAt_ = clock_.mediaTime();
      return true;
    }
    waited_ += std::max(seconds, 0.0);
    return false;
  }
  QString name() const override { return name_; }

  void async(std::function<void()> work) override {
    if (!answers()) return;
    const double delay = untilAnswer();
    if (delay > 0) clock_.after(delay, wrap(std::move(work)));
    else clock_.async(wrap(std::move(work)));
  }
  TimerId after(double seconds, std::function<void()> work) override {
    // The later of the two delays counts: 0.5 s asked with the answer 2 s away runs after 2 s. The
    // 0 for a thread that never answers is no real id, as the clock numbers from 1.
    return answers() ? clock_.after(std::max(seconds, untilAnswer()), wrap(std::move(work))) : 0;
  }
  TimerId every(double interval, std::function<void()> work) override {
    if (!answers()) return 0;
    // Repeating work handed over before the answer skips the turns before it.
    return clock_.every(interval, wrap([this, work = std::move(work)] {
      if (untilAnswer() <= 0) work();
    }));
  }
  void cancel(TimerId id) override { clock_.cancel(id); }
  bool isMainThread() const override { return runningVirtualThread == marker_.get(); }

 private:
  bool answers() const { return std::isfinite(answersAt_); }
  double untilAnswer() const { return std::max(0.0, answersAt_ - clock_.mediaTime()); }

  // The closure shares the marker, so its address stays unique while work is queued. The outer
  // value is put back afterwards because work may advance the clock and run another thread's work
  // inside its own.
  std::function<void()> wrap(std::function<void()> work) {
    return [marker = marker_, work = std::move(work)] {
      const void* outer = runningVirtualThread;
      runningVirtualThread = marker.get();
      work();
      runningVirtualThread = outer;
    };
  }

  QString name_;
  VirtualClock& clock_;
  double answersAt_;  // media time; infinite: never
  double& waited_;
  std::shared_ptr<int> marker_ = std::make_shared<int>(0);
};

}  // namespace

QPointF SimulatedScreens::pointerLocation() const {
  if (runningVirtualThread) ++offMainReads_;
  return pointer_;
}

std::shared_ptr<RunLoopThread> TestBackend::startRunLoopThread(const QString& name) {
  runLoopThreads_.append(name);
  // Infinity stands for never: answers() tests for a finite time, and a finite wait always falls
  // short of it.
  const double answersAt = !runLoopThreadsAnswer_ ? std::numeric_limits<double>::infinity()
                                                  : clock_.mediaTime() + runLoopThreadsAnswerDelay_;
  auto thread = std::make_shared<VirtualRunLoopThread>(name, clock_, answersAt, runLoopThreadWaits_);
  // Repeating work holds the thread by a plain `this`, so the thread must live on even when the
  // caller drops its pointer.
  keptRunLoopThreads_.push_back(thread);
  return thread;
}

}  // namespace kit

namespace kit {

void TestBackend::setDesktopPicture(int screenNumber, std::optional<QString> path) {
  if (path) {
    desktopPictures_[screenNumber] = *path;
  } else {
    desktopPictures_.erase(screenNumber);
  }
}

std::optional<QString> TestBackend::desktopImageURLForScreen(const ScreenInfo& screen) {
  const auto it = desktopPictures_.find(screen.number);
  if (it == desktopPictures_.end()) return std::nullopt;
  return it->second;
}

}  // namespace kit
