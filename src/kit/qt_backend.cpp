#include "kit/qt_backend.h"
#include "kit/video_player.h"

#include "kit/qt_context_queue.h"

#include "kit/appearance.h"
#include "kit/before_waiting.h"
#include "kit/desktop_entries.h"
#include "kit/distributed_notification_center.h"
#include "kit/environment.h"
#include "kit/main_thread_stall_watch.h"

#include "kit/application.h"
#include "kit/standard_output.h"
#include "kit/window_server_qt.h"
#include "kit/workspace.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace kit {
namespace {

class SteadyClock final : public Clock {
 public:
  double mediaTime() const override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  void sleep(double seconds) override {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
};

class QtMainQueue final : public MainQueue {
 public:
  QtMainQueue() : context_(new QObject), mainThread_(QThread::currentThread()) {
    // The main thread's event dispatcher says when it is about to block: the run loop's "before
    // waiting" moment. It exists once the application does, so it is hooked on first use.
    setBeforeWaitingHook(*this, [this] {
      QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(mainThread_);
      if (!dispatcher) return;
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_,
                       [this] { runBeforeWaitingObservers(*this); });
    });
  }
  ~QtMainQueue() override {
    forgetBeforeWaitingObservers(*this);
    delete context_;
  }

  void async(std::function<void()> work) override { queue_.async(std::move(work)); }
  TimerId after(double seconds, std::function<void()> work) override {
    return queue_.schedule(seconds, std::move(work), true);
  }
  TimerId every(double interval, std::function<void()> work) override {
    return queue_.schedule(interval, std::move(work), false);
  }
  void cancel(TimerId id) override { queue_.cancel(id); }
  bool isMainThread() const override { return QThread::currentThread() == mainThread_; }

 private:
  QObject* context_;
  QThread* mainThread_;
  QtContextQueue queue_{context_, [this] { return isMainThread(); }};
};

class QtScreens final : public Screens {
 public:
  QList<ScreenInfo> screens() const override {
    QList<ScreenInfo> out;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return out;
    QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
      all.removeAll(primary);
      all.prepend(primary);
    }
    int number = 1;
    for (QScreen* s : all) {
      ScreenInfo info;
      info.frame = s->geometry();
      info.visibleFrame = s->availableGeometry();
      info.backingScale = s->devicePixelRatio();
      info.refreshRate = s->refreshRate() > 0 ? s->refreshRate() : 60.0;
      info.name = s->name();
      info.number = number++;
      out.append(info);
    }
    return out;
  }
  QPointF pointerLocation() const override { return QCursor::pos(); }
};

}  // namespace

struct QtBackend::Impl {
  // First, so that it goes last: whatever the rest says while it shuts down still goes out.
  QueuedLineWriter standardOutput{STDOUT_FILENO};
  // Before the writers that count on it.
  PendingWrites pendingWrites;
  SteadyClock clock;
  QtMainQueue mainQueue;
  ThreadPoolExecutor executor;
  ProcessCommandRunner runner;
  Workspace workspace;
  QtScreens screens;
  Paths paths = Paths::fromEnvironment();
  SystemInfo staticInfo = SystemInfo::current();
  MainBundle bundle = MainBundle::current();
  NotificationCenter center{&mainQueue};
  std::mutex domainsMutex;
  std::map<QString, std::unique_ptr<UserDefaults>> domains;
  std::unique_ptr<QtWindowServer> windowServer;
  std::unique_ptr<Application> application;
  std::unique_ptr<DistributedNotificationCenter> distributedCenter;
  std::unique_ptr<MainThreadStallWatch> stallWatch;
};

namespace {

// The platform's accessibility bridge connects to the session bus when the first window shows,
// and the main thread waits there for the bus daemon's replies. Connected at the start, on a
// thread of its own beside the rest of the start, the connection is ready by then. Connecting
// reads the bus's address from the environment outside Qt's lock: changes to it wait until it is
// made. It also reads the application object twice, first whether there is one, then its thread:
// a process that ends quickly (a second start handing over to the first, a short test) must not
// take the object apart between the two, so the object waits for the connection before it goes.
class BusConnectingApplication final : public QApplication {
 public:
  BusConnectingApplication(int& argc, char** argv) : QApplication(argc, argv) {
    auto connected = std::make_shared<std::promise<void>>();
    connected_ = connected->get_future();
    QThreadPool::globalInstance()->start([reading = std::make_shared<EnvironmentReading>(), connected]() mutable {
      QDBusConnection::sessionBus();
      reading.reset();
      connected->set_value();
    });
  }
  ~BusConnectingApplication() override { connected_.wait(); }

 private:
  std::future<void> connected_;
};

}  // namespace

std::unique_ptr<QGuiApplication> makeQtApplication(int& argc, char** argv) {
  return std::make_unique<BusConnectingApplication>(argc, argv);
}

QtBackend::QtBackend() : impl_(std::make_unique<Impl>()) {
  noteDesktopIconTheme();
  setVideoPlayerFactory(makeQtVideoPlayer);
  // Beside the frames, the frame trace reports the main thread's stalls: every time its queue
  // waited 4 ms or more for a turn (a 2 ms timer found late), with the wall-clock time it got one.
  if (qEnvironmentVariableIsSet("TILEFOLD_FRAME_TRACE")) {
    impl_->stallWatch =
        std::make_unique<MainThreadStallWatch>(impl_->clock, impl_->mainQueue, 0.002, 0.004, [](double gap) {
          std::fprintf(stderr, "STALL %lld gap=%.1f\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                       gap * 1000.0);
        });
  }
}

QtBackend::~QtBackend() {
  impl_->stallWatch.reset();
  impl_->distributedCenter.reset();
  impl_->application.reset();
  impl_->windowServer.reset();
  impl_->domains.clear();  // flushes pending writes
  impl_->executor.waitForDone();
}

Clock& QtBackend::clock() { return impl_->clock; }
MainQueue& QtBackend::mainQueue() { return impl_->mainQueue; }
Executor& QtBackend::executor() { return impl_->executor; }
CommandRunner& QtBackend::commandRunner() { return impl_->runner; }
Workspace& QtBackend::workspace() { return impl_->workspace; }
Screens& QtBackend::screens() { return impl_->screens; }
const Paths& QtBackend::paths() const { return impl_->paths; }
const MainBundle& QtBackend::mainBundle() const { return impl_->bundle; }
NotificationCenter& QtBackend::notificationCenter() { return impl_->center; }
PendingWrites& QtBackend::pendingWrites() { return impl_->pendingWrites; }
StandardOutput& QtBackend::standardOutput() { return impl_->standardOutput; }

SystemInfo QtBackend::systemInfo() const {
  // Only the uptime changes during a run; everything else was read once at start. (Reading it all
  // again costs a parse of /proc/cpuinfo and a user lookup, and the catalogue's scan asks for the
  // preferred languages once per application.)
  SystemInfo info = impl_->staticInfo;
  QFile uptime(QStringLiteral("/proc/uptime"));
  if (uptime.open(QIODevice::ReadOnly)) {
    info.uptimeSeconds = QString::fromLatin1(uptime.readLine()).section(QLatin1Char(' '), 0, 0).toDouble();
  }
  return info;
}

UserDefaults& QtBackend::standardUserDefaults() {
  UserDefaults& defaults = userDefaults(impl_->bundle.bundleIdentifier());
  // The system's appearance key is read through the program's own defaults; it comes from the
  // desktop, below anything stored.
  static std::once_flag registered;
  std::call_once(registered, [&] {
    if (desktopPrefersDark()) defaults.registerDefaults({{QStringLiteral("AppleInterfaceStyle"), QStringLiteral("Dark")}});
  });
  return defaults;
}

UserDefaults& QtBackend::userDefaults(const QString& domain) {
  std::lock_guard lock(impl_->domainsMutex);
  auto& slot = impl_->domains[domain];
  if (!slot) {
    slot = std::make_unique<UserDefaults>(domain, impl_->paths.preferences + QLatin1Char('/') + domain + QStringLiteral(".plist"),
                                          &impl_->mainQueue, &impl_->pendingWrites);
  }
  return *slot;
}

}  // namespace kit

namespace kit {

WindowServer& QtBackend::windowServer() {
  if (!impl_->windowServer) impl_->windowServer = std::make_unique<QtWindowServer>(impl_->clock);
  return *impl_->windowServer;
}

DistributedNotificationCenter& QtBackend::distributedNotificationCenter() {
  if (!impl_->distributedCenter) {
    impl_->distributedCenter = std::make_unique<DistributedNotificationCenter>(
        distributedNotificationScope(impl_->paths), impl_->mainQueue);
  }
  return *impl_->distributedCenter;
}

Application& QtBackend::application() {
  if (!impl_->application) impl_->application = std::make_unique<Application>(windowServer(), impl_->center, impl_->clock,
                                                                             impl_->pendingWrites);
  return *impl_->application;
}

}  // namespace kit
