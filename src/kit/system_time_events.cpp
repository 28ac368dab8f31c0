/*
 * Posts notifications when the calendar day changes, the system clock is set or the time zone
 * changes. start() schedules a timer for the next local midnight and, if asked, watches the
 * machine through a kernel timer and a watch on /etc. Both watchers schedule midnight anew before
 * they post, since the pending delay was computed from the old time.
 */
#include "kit/system_time_events.h"

#include "kit/backend.h"
#include "kit/clock.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimeZone>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <ctime>

namespace kit {

struct SystemTimeEvents::Machine {
  int clockFd = -1;
  std::unique_ptr<QSocketNotifier> clockNotifier;
  std::unique_ptr<QFileSystemWatcher> folderWatch;
  QString zoneLink;
  ~Machine() {
    // The notifier goes first, so that it never watches a descriptor that is already closed.
    clockNotifier.reset();
    if (clockFd >= 0) ::close(clockFd);
  }
};

SystemTimeEvents& SystemTimeEvents::shared() {
  static SystemTimeEvents* events = new SystemTimeEvents;
  return *events;
}

SystemTimeEvents::~SystemTimeEvents() {
  if (midnightTimer_) mainQueue().cancel(midnightTimer_);
}

double SystemTimeEvents::secondsUntilMidnight() {
  const QDateTime now = clock().now().toLocalTime();
  const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
  // At 23:59:30 this gives 30. The lower limit of one second keeps a timer that fires slightly
  // early from rescheduling itself in a tight loop.
  return std::max(1.0, now.msecsTo(midnight) / 1000.0);
}

void SystemTimeEvents::start(bool watchMachine) {
  // Only the first call has an effect, so its argument decides whether the machine is watched.
  if (started_) return;
  started_ = true;
  scheduleMidnight();
  if (watchMachine) {
    machine_ = std::make_shared<Machine>();
    watchClock();
    watchTimeZone();
  }
}

void SystemTimeEvents::scheduleMidnight() {
  MainQueue& queue = mainQueue();
  // Cancelling the pending timer keeps a single one running, however often the clock or zone
  // changes.
  if (midnightTimer_) queue.cancel(midnightTimer_);
  midnightTimer_ = queue.after(secondsUntilMidnight(), [this] {
    // This timer has already fired, so its number is cleared before scheduleMidnight() could try
    // to cancel it.
    midnightTimer_ = 0;
    notificationCenter().post(kCalendarDayChangedNotification);
    scheduleMidnight();
  });
}

// A real-time timer set far ahead that the kernel cancels whenever the clock is set, which it
// also does when the machine resumes.
void SystemTimeEvents::watchClock() {
  const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return;
  machine_->clockFd = fd;
  const auto arm = [fd] {
    itimerspec spec{};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    ::timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
  };
  arm();
  machine_->clockNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(machine_->clockNotifier.get(), &QSocketNotifier::activated, [this, fd, arm] {
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(fd, &expirations, sizeof expirations);
    // Setting the clock makes the read fail with ECANCELED; any other outcome is ignored.
    if (n < 0 && errno == ECANCELED) {
      arm();
      scheduleMidnight();
      notificationCenter().post(kSystemClockDidChangeNotification);
    }
  });
}

void SystemTimeEvents::watchTimeZone() {
  machine_->zoneLink = QFile::symLinkTarget(QStringLiteral("/etc/localtime"));
  machine_->folderWatch = std::make_unique<QFileSystemWatcher>(QStringList{QStringLiteral("/etc")});
  QObject::connect(machine_->folderWatch.get(), &QFileSystemWatcher::directoryChanged, [this] {
    const QString link = QFile::symLinkTarget(QStringLiteral("/etc/localtime"));
    // The watch reports every entry that comes or goes in /etc, so only a different link target
    // counts as a new zone.
    if (link == machine_->zoneLink) return;
    machine_->zoneLink = link;
    ::tzset();
    scheduleMidnight();
    notificationCenter().post(kSystemTimeZoneDidChangeNotification);
  });
}

}  // namespace kit
