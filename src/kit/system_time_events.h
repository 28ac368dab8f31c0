#pragma once
// The system's time notifications on the default notification centre: the calendar day changed
// (a timer at local midnight), the system clock was set (also after a resume from sleep), the
// time zone changed (the link /etc/localtime replaced). A watch on the file itself would follow
// the link to the zone file and miss the link's replacement, so the folder /etc is watched.

#include <QString>
#include <memory>

namespace kit {

inline const QString kCalendarDayChangedNotification = QStringLiteral("NSCalendarDayChangedNotification");
inline const QString kSystemClockDidChangeNotification = QStringLiteral("NSSystemClockDidChangeNotification");
inline const QString kSystemTimeZoneDidChangeNotification = QStringLiteral("NSSystemTimeZoneDidChangeNotification");
inline const QString kCurrentLocaleDidChangeNotification = QStringLiteral("NSCurrentLocaleDidChangeNotification");
inline const QString kWorkspaceDidWakeNotification = QStringLiteral("NSWorkspaceDidWakeNotification");

class SystemTimeEvents {
 public:
  SystemTimeEvents() = default;
  ~SystemTimeEvents();
  SystemTimeEvents(const SystemTimeEvents&) = delete;
  SystemTimeEvents& operator=(const SystemTimeEvents&) = delete;
  static SystemTimeEvents& shared();
  // Starts the midnight timer on the backend's main queue and clock; `watchMachine` also watches
  // the real clock and time zone (the qt backend). Later calls do nothing.
  void start(bool watchMachine);
  bool isStarted() const { return started_; }
  // Seconds from the clock's current local time to the next local midnight (at least 1).
  static double secondsUntilMidnight();

 private:
  void scheduleMidnight();
  void watchClock();
  void watchTimeZone();

  bool started_ = false;
  quint64 midnightTimer_ = 0;
  struct Machine;
  std::shared_ptr<Machine> machine_;
};

}  // namespace kit
