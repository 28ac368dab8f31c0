#pragma once
// The deterministic backend for tests: a virtual clock that moves only when the test advances
// it, a main queue run by that clock, simulated screens, a recording command runner, and files
// under a folder of the test's own. Installs itself on creation and restores the previous
// backend when destroyed.

#include "kit/backend.h"
#include "kit/standard_output.h"
#include "kit/workspace.h"

#include <QTemporaryDir>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace kit {

class Application;
class TestWindowServer;

class VirtualClock final : public Clock, public MainQueue {
 public:
  VirtualClock();
  // Work still waiting is dropped; what dropping it cancels finds nothing left.
  ~VirtualClock() override;

  double mediaTime() const override;
  QDateTime now() const override;
  void setWallTime(const QDateTime& at);  // the wall time that media time 0 maps to
  // Another thread waits until the test has advanced the clock by `seconds`; the main thread
  // moves the time on at once, leaving the work due meanwhile for the next advance.
  void sleep(double seconds) override;
  // Threads waiting in sleep for the clock to move.
  int sleepingThreads() const;

  void async(std::function<void()> work) override;
  TimerId after(double seconds, std::function<void()> work) override;
  TimerId every(double interval, std::function<void()> work) override;
  void cancel(TimerId id) override;
  bool isMainThread() const override;

  // Moves time forward by `seconds`, running every piece of work that falls due, in time order
  // (work due at the same moment in the order it was scheduled), with the clock set to each
  // one's due time while it runs.
  void advance(double seconds);
  // Runs the work due now, including work that it schedules for now.
  void runUntilIdle() { advance(0); }
  // Work waiting to run.
  int pendingCount() const;
  // Drops the work waiting to run without running it (and what dropping it schedules).
  void discardPending();

 private:
  struct Item {
    TimerId id;
    double due;
    quint64 seq;
    double interval;  // > 0 for repeating work
    std::shared_ptr<std::function<void()>> work;
  };
  TimerId add(double due, double interval, std::function<void()> work);

  mutable std::mutex mutex_;
  std::condition_variable timeMoved_;
  int sleepers_ = 0;
  double now_ = 1000.0;  // media time starts away from zero, as a real machine's does
  QDateTime wallAtZero_;
  std::vector<Item> items_;
  TimerId nextId_ = 1;
  quint64 nextSeq_ = 1;
  Qt::HANDLE mainThread_;
};

class SimulatedScreens final : public Screens {
 public:
  QList<ScreenInfo> screens() const override { return screens_; }
  // The platform reads the pointer on the main thread only (as Qt's cursor position does): reads
  // made in the work of a run-loop thread are counted, for a test to catch.
  QPointF pointerLocation() const override;
  void setScreens(QList<ScreenInfo> screens) { screens_ = std::move(screens); }
  void setPointerLocation(QPointF p) { pointer_ = p; }
  int pointerReadsOffMainThread() const { return offMainReads_; }

 private:
  QList<ScreenInfo> screens_;
  QPointF pointer_;
  mutable int offMainReads_ = 0;
};

// The processes of the simulated machine: the ones the test says the system runs, and the
// programs the workspace starts (each with the next process id, running until the test ends it).
// Nothing real is started. Callable from any thread.
class SimulatedProcesses {
 public:
  struct Started {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    qint64 processIdentifier = 0;
  };

  // A process the system lists; it runs unless `isTerminated`.
  void add(const WorkspaceApplication& process);
  // The process ends, whoever started it.
  void terminate(qint64 processIdentifier);
  bool isAlive(qint64 processIdentifier) const;
  // What the workspace started, in order.
  QList<Started> started() const;
  // The workspace's view of these processes.
  Workspace::ProcessProbe probe();

 private:
  mutable std::mutex mutex_;
  std::vector<WorkspaceApplication> system_;
  QList<Started> started_;
  std::vector<qint64> ended_;
  qint64 nextProcessIdentifier_ = 5001;
};

class TestBackend final : public Backend {
 public:
  struct Options {
    bool inlineDispatch = true;  // dispatch-queue work runs at once on the caller
    // When given, dispatch-queue work goes there instead (a test that holds it back).
    std::shared_ptr<Executor> executor{};
  };
  TestBackend() : TestBackend(Options{}) {}
  explicit TestBackend(Options options);
  ~TestBackend() override;

  VirtualClock& virtualClock() { return clock_; }
  SimulatedScreens& simulatedScreens() { return screens_; }
  // A display change: replaces the screens and tells the program as the desktop's backend does
  // (the application's screen-parameters notification). Windows keep their frames.
  void changeScreens(QList<ScreenInfo> screens);
  RecordingCommandRunner& recordingRunner() { return runner_; }
  SimulatedProcesses& simulatedProcesses() { return processes_; }
  TestWindowServer& testWindowServer() { return *windowServer_; }
  Paths& mutablePaths() { return paths_; }
  SystemInfo& mutableSystemInfo() { return systemInfo_; }
  MainBundle& mutableMainBundle() { return bundle_; }
  const QString& root() const { return root_; }

  Clock& clock() override { return clock_; }
  MainQueue& mainQueue() override { return clock_; }
  Executor& executor() override { return *executor_; }
  CommandRunner& commandRunner() override { return runner_; }
  Workspace& workspace() override { return workspace_; }
  Screens& screens() override { return screens_; }
  const Paths& paths() const override { return paths_; }
  SystemInfo systemInfo() const override { return systemInfo_; }
  const MainBundle& mainBundle() const override { return bundle_; }
  NotificationCenter& notificationCenter() override { return center_; }
  PendingWrites& pendingWrites() override { return pendingWrites_; }
  UserDefaults& standardUserDefaults() override;
  UserDefaults& userDefaults(const QString& domain) override;
  WindowServer& windowServer() override;
  Application& application() override;
  DistributedNotificationCenter& distributedNotificationCenter() override;
  StandardOutput& standardOutput() override { return standardOutput_; }
  // A thread whose work the virtual clock runs on the main thread in time order with the rest;
  // inside that work the thread's `isMainThread` is true.
  // The backend keeps each one to its end, with the clock that steps it.
  std::shared_ptr<RunLoopThread> startRunLoopThread(const QString& name) override;
  // Threads started from now on never answer (their run loop never runs: waits time out at once
  // and their work is dropped), as a thread that cannot start would.
  void setRunLoopThreadsAnswer(bool answer) { runLoopThreadsAnswer_ = answer; }
  // Threads started from now on answer `seconds` of virtual time after they start (0: at once):
  // a wait for them fails until then, and their work waits for the answer.
  void setRunLoopThreadsAnswerDelay(double seconds) { runLoopThreadsAnswerDelay_ = seconds; }
  // The virtual time spent waiting for run-loop threads to answer (RunLoopThread::waitUntilRunning),
  // in vain or not: the time the waiting thread was held.
  double runLoopThreadWaits() const { return runLoopThreadWaits_; }
  // The names of the run-loop threads started, in order.
  const QStringList& startedRunLoopThreads() const { return runLoopThreads_; }

  // The simulated desktop's picture of each screen (by screen number); none: the desktop names none.
  void setDesktopPicture(int screenNumber, std::optional<QString> path);
  std::optional<QString> desktopImageURLForScreen(const ScreenInfo& screen) override;
  // Drops the in-memory user defaults objects (after writing them), so the next access reads
  // the files again, as a new run of the program would.
  void restartUserDefaults();

 private:
  QTemporaryDir dir_;
  std::map<int, QString> desktopPictures_;
  QString root_ = dir_.path();
  VirtualClock clock_;
  std::shared_ptr<Executor> executor_;
  PendingWrites pendingWrites_;
  RecordingCommandRunner runner_;
  SimulatedProcesses processes_;
  Workspace workspace_{processes_.probe()};
  SimulatedScreens screens_;
  Paths paths_;
  SystemInfo systemInfo_;
  MainBundle bundle_;
  NotificationCenter center_{&clock_};
  std::mutex domainsMutex_;
  std::map<QString, std::unique_ptr<UserDefaults>> domains_;
  std::unique_ptr<TestWindowServer> windowServer_;
  std::unique_ptr<Application> application_;  // created on first use
  std::unique_ptr<DistributedNotificationCenter> distributedCenter_;  // created on first use
  DirectLineWriter standardOutput_;
  bool runLoopThreadsAnswer_ = true;
  double runLoopThreadsAnswerDelay_ = 0;
  double runLoopThreadWaits_ = 0;
  QStringList runLoopThreads_;
  std::vector<std::shared_ptr<RunLoopThread>> keptRunLoopThreads_;
  Backend* previous_ = nullptr;
};

}  // namespace kit
