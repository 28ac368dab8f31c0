/*
 * Polls for the overview's surface and has the main window closed when that surface newly appears.
 * recheck starts or stops the timer; each tick passes from the main queue to the serial queue,
 * where poll updates the session's flags, and a new opening returns to the main queue as close.
 * The services have to be filled in before startObservingMainWindow, since without delegateExists
 * recheck only stops. Each start makes its own session, so a result from an earlier one can be
 * recognised and dropped.
 */
#include "window/mission_control_monitor.h"

#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "kit/window_list.h"
#include "window/main_window_lookup.h"

MissionControlMonitor& MissionControlMonitor::shared() {
  static auto* monitor = new MissionControlMonitor;
  return *monitor;
}

MissionControlMonitor::MissionControlMonitor(kit::WindowList* list)
    : list_(list),
      queue_(std::make_unique<kit::DispatchQueue>(QStringLiteral("Tilefold.MissionControlMonitor"),
                                                  kit::DispatchQueue::Kind::Serial,
                                                  kit::QualityOfService::UserInitiated)) {}

MissionControlMonitor::~MissionControlMonitor() {
  alive_.reset();
  if (!kit::hasBackend()) return;
  if (timer_) kit::mainQueue().cancel(*timer_);
  if (windowCloseObserver_) kit::notificationCenter().removeObserver(*windowCloseObserver_);
}

kit::WindowList& MissionControlMonitor::list() const { return list_ ? *list_ : kit::windowList(); }

void MissionControlMonitor::recheck() {
  const bool delegate = services_.delegateExists && services_.delegateExists();
  if (delegate && findVisibleMainWindow()) start();
  else stop();
}

void MissionControlMonitor::startObservingMainWindow() {
  if (windowCloseObserver_) return;
  windowCloseObserver_ = kit::notificationCenter().addObserver(
      kit::WindowNotification::willClose, [this, alive = std::weak_ptr<bool>(alive_)](const kit::Notification&) {
        // recheck looks for a visible main window, so it is put off to a later turn, after the
        // code that is closing the window has finished.
        kit::mainQueue().async([this, alive] {
          if (!alive.expired()) recheck();
        });
      });
  recheck();
}

void MissionControlMonitor::start() {
  if (timer_) return;
  auto session = std::make_shared<Session>();
  session->dockPID = list().processIdentifier(dockBundleIdentifier);
  session->windowManagerPID = list().processIdentifier(windowManagerBundleIdentifier);
  if (!session->dockPID && !session->windowManagerPID) return;
  session_ = session;
  // The timer fires on the main queue and hands each poll to the monitor's own queue.
  const auto fire = [this, alive = std::weak_ptr<bool>(alive_), session] {
    if (alive.expired()) return;
    queue_->async([this, alive, session] {
      if (!alive.expired()) poll(session);
    });
  };
  timer_ = kit::mainQueue().every(kPollInterval, fire);
  // Polls at once instead of after the first 0.1 s, so the baseline is taken as close to the start
  // as possible.
  fire();
}

void MissionControlMonitor::stop() {
  if (timer_) kit::mainQueue().cancel(*timer_);
  timer_.reset();
  session_.reset();
}

// On the monitor's queue: touches only its own session.
void MissionControlMonitor::poll(const std::shared_ptr<Session>& session) {
  bool present = false;
  if (const auto windows = list().onScreenWindows()) {
    for (const kit::WindowListEntry& entry : *windows) {
      if (!entry.ownerProcessIdentifier || !entry.layer) continue;
      if ((session->dockPID && *session->dockPID == *entry.ownerProcessIdentifier && *entry.layer == kDockLayer) ||
          (session->windowManagerPID && *session->windowManagerPID == *entry.ownerProcessIdentifier &&
           *entry.layer == kWindowManagerLayer)) {
        present = true;
        break;
      }
    }
  }
  if (!session->hasBaseline) {
    session->hasBaseline = true;
    session->surfaceVisible = present;
    return;
  }
  if (present) {
    session->missedChecks = 0;
    if (session->surfaceVisible) return;
    session->surfaceVisible = true;
    kit::mainQueue().async([this, alive = std::weak_ptr<bool>(alive_), session] {
      if (!alive.expired()) close(session);
    });
    return;
  }
  // Seen, absent, absent, seen resets the count and closes nothing; three absences in a row, about
  // 0.3 s, clear surfaceVisible, and the next sighting closes. A window list that could not be
  // read counts as an absence too.
  if (session->surfaceVisible && ++session->missedChecks >= 3) {
    session->missedChecks = 0;
    session->surfaceVisible = false;
  }
}

void MissionControlMonitor::close(const std::shared_ptr<Session>& session) {
  // A stop or restart may have happened while this call was queued; its session then no longer
  // matches and the result is ignored.
  if (session_ != session) return;
  const bool delegate = services_.delegateExists && services_.delegateExists();
  if (!delegate || !findVisibleMainWindow()) {
    stop();
    return;
  }
  if (services_.log) services_.log(QStringLiteral("MissionControlMonitor: Mission Control / App Exposé opened, closing the main window"));
  const bool quit = services_.quitOnWindowClose && services_.quitOnWindowClose();
  // Gesture tracking goes first: while it lasts, neither close action runs, whatever the quit
  // setting says, and only quitAfterMissionControl is called.
  if (services_.isGestureTracking && services_.isGestureTracking()) {
    if (services_.quitAfterMissionControl) services_.quitAfterMissionControl();
  } else if (quit) {
    if (services_.closeWindowAndQuit) services_.closeWindowAndQuit(false);
  } else if (services_.closeMainWindow) {
    services_.closeMainWindow(false);
  }
}
