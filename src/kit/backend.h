#pragma once
// The platform backend in force: everything the system asks of the machine goes through it.
// The qt backend talks to the real machine; the test backend runs on a virtual clock with
// simulated screens and recorded side effects.

#include "kit/clock.h"
#include "kit/command_runner.h"
#include "kit/executor.h"
#include "kit/main_bundle.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/paths.h"
#include "kit/pending_writes.h"
#include "kit/screens.h"
#include "kit/system_info.h"
#include "kit/user_defaults.h"

#include <memory>
#include <optional>

namespace kit {

class Application;
class DistributedNotificationCenter;
class RunLoopThread;
class Sound;
class StandardOutput;
class WindowServer;
class Workspace;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Clock& clock() = 0;
  virtual MainQueue& mainQueue() = 0;
  virtual Executor& executor() = 0;
  virtual CommandRunner& commandRunner() = 0;
  // Opening applications and knowing which processes run (kit::workspace() answers with it).
  virtual Workspace& workspace() = 0;
  virtual Screens& screens() = 0;
  virtual const Paths& paths() const = 0;
  virtual SystemInfo systemInfo() const = 0;
  virtual const MainBundle& mainBundle() const = 0;
  virtual NotificationCenter& notificationCenter() = 0;
  // The writes on their way to the disk, which the process's end waits for.
  virtual PendingWrites& pendingWrites() = 0;
  // The program's own user-defaults domain.
  virtual UserDefaults& standardUserDefaults() = 0;
  // Another domain (e.g. a helper's or the Dock's stand-in), created on first use.
  virtual UserDefaults& userDefaults(const QString& domain) = 0;
  // The desktop's windowing side, and the running program's application object over it.
  virtual WindowServer& windowServer() = 0;
  virtual Application& application() = 0;
  // Notifications between processes of the same user, created on first use.
  virtual DistributedNotificationCenter& distributedNotificationCenter() = 0;
  // Where the program's own lines for its standard output go (kit::printLine).
  virtual StandardOutput& standardOutput() = 0;
  // A new thread with a run loop of its own (RunLoopThread::start); a real thread unless the
  // backend steps it itself.
  virtual std::shared_ptr<RunLoopThread> startRunLoopThread(const QString& name);
  // A sound from an existing file; by default one that only records (kit::RecordingSound).
  virtual std::shared_ptr<Sound> makeSound(const QString& path);
  // The desktop picture the desktop's settings name for `screen` (kit/desktop_picture.h); none
  // when they name none.
  virtual std::optional<QString> desktopImageURLForScreen(const ScreenInfo& screen);
};

// The backend in force. Aborts when none was installed: the composition root or the test
// fixture must install one first.
Backend& backend();
bool hasBackend();
// Installs `b` (not owned); returns the previous one.
Backend* installBackend(Backend* b);

// Shorthands.
inline Clock& clock() { return backend().clock(); }
inline MainQueue& mainQueue() { return backend().mainQueue(); }
inline const Paths& paths() { return backend().paths(); }
inline NotificationCenter& notificationCenter() { return backend().notificationCenter(); }
inline UserDefaults& standardUserDefaults() { return backend().standardUserDefaults(); }

}  // namespace kit
