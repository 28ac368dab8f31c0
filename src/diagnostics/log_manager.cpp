/*
 * Stores time-stamped lines in a bounded queue and turns interface notifications into counters
 * plus log lines. The constructor logs a short banner and then registers the observers; from then
 * on each handled notification goes through count, which raises a counter and calls log. log may
 * run on several threads, so the line queue is guarded by a mutex, while the counters are atomics
 * read without it. The observers hold a pointer to the manager and are removed in the destructor.
 */
#include "diagnostics/log_manager.h"

#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/session_log_sink.h"
#include "kit/standard_output.h"
#include "kit/unified_log_store.h"
#include "kit/user_defaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QUuid>

namespace {

QString timestamp() {
  return kit::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The textual form of a value attached to a notification.
QString textualForm(const QVariant& value) {
  // Must come before the string conversion below, which would give a UUID in lower case with
  // braces.
  if (value.metaType().id() == QMetaType::QUuid) return value.toUuid().toString(QUuid::WithoutBraces).toUpper();
  if (value.canConvert<QString>() && value.metaType().id() != QMetaType::QVariantMap) {
    const QString s = value.toString();
    // An empty result is accepted only from a real string. From another type it would hide the
    // value, so that case falls through to the debug form.
    if (!s.isEmpty() || value.metaType().id() == QMetaType::QString) return s;
  }
  QString out;
  QDebug(&out).noquote().nospace() << value;
  // Collapses line breaks and runs of blanks, so the value stays on one log line.
  return out.simplified();
}

}  // namespace

// Built on first use and never deleted, so the sink's pointer stays valid.
LogManager& LogManager::shared() {
  static LogManager* instance = [] {
    auto* m = new LogManager(kit::notificationCenter(), kit::backend().mainBundle(),
                             QCoreApplication::applicationPid(), [](const QString& line) { kit::printLine(line); });
    // Installed after construction, so the banner lines reach the log directly and not through the
    // sink. The lambda holds m because calling shared() while this initializer still runs would
    // re-enter it.
    kit::setSessionLogSink([m](const QString& line) { m->log(line); });
    return m;
  }();
  return *instance;
}

// Center and bundle are kept by reference and must outlive the manager. Observers come last, so
// the banner precedes any event line.
LogManager::LogManager(kit::NotificationCenter& center, const kit::MainBundle& bundle, qint64 processId, Echo echo)
    : center_(center), bundle_(bundle), echo_(std::move(echo)) {
  log(QStringLiteral("LogManager initialized"));
  const QVariant displayName = bundle_.infoDictionary.value(QStringLiteral("CFBundleDisplayName"));
  // A missing or non-string display name gives "Tilefold"; a string is used as it is, even when
  // empty.
  log(QStringLiteral("App: ") +
      (displayName.metaType().id() == QMetaType::QString ? displayName.toString() : QStringLiteral("Tilefold")));
  const QString identifier = bundle_.bundleIdentifier();
  log(QStringLiteral("Bundle ID: ") + (identifier.isEmpty() ? QStringLiteral("unknown") : identifier));
  log(QStringLiteral("Process ID: ") + QString::number(processId));
  registerObservers();
}

// The handlers capture this object and its counters, so none may stay registered after it is gone.
LogManager::~LogManager() {
  for (quint64 token : notificationObservers_) center_.removeObserver(token);
}

// The lock covers only the queue, and the echo runs after it is released. An echo that is slow
// does not block other threads, and one that calls back into the log does not deadlock on the
// non-recursive mutex. With several threads, the echoed order can therefore differ from the stored
// order.
void LogManager::log(const QString& message) {
  const QString line = QLatin1Char('[') + timestamp() + QStringLiteral("] ") + message;
  {
    std::lock_guard lock(appLogsLock_);
    appLogs_.push_back(line);
    while (appLogs_.size() > static_cast<size_t>(kMaxLines)) appLogs_.pop_front();
  }
  if (echo_) echo_(line);
}

// Holds the lock for the whole copy, so the text is one consistent snapshot; concurrent log calls
// wait meanwhile.
QString LogManager::getAllLogs() const {
  std::lock_guard lock(appLogsLock_);
  if (appLogs_.empty()) return QStringLiteral("No app logs captured yet.\n");
  QString out;
  for (const QString& line : appLogs_) {
    out += line;
    out += QLatin1Char('\n');
  }
  return out;
}

QString LogManager::sessionEventsSummary() const {
  const SessionMetrics& m = sessionMetrics_;
  // Holds pointers because atomics cannot be copied. Each counter is loaded separately, so events
  // arriving during the loop may show in later rows only.
  const std::pair<const char*, const std::atomic<qint64>*> rows[] = {
      {"mainPageSwitches", &m.mainPageSwitches},
      {"folderOpens", &m.folderOpens},
      {"folderCloses", &m.folderCloses},
      {"folderPageNext", &m.folderPageNext},
      {"folderPagePrev", &m.folderPagePrev},
      {"appLaunches", &m.appLaunches},
      {"refreshAppListRequests", &m.refreshAppListRequests},
      {"settingsActions", &m.settingsActions},
      {"windowShownEvents", &m.windowShownEvents},
      {"windowReadyToShowEvents", &m.windowReadyToShowEvents},
  };
  QStringList lines;
  for (const auto& [name, counter] : rows) {
    lines << QString::fromLatin1(name) + QStringLiteral(": ") + QString::number(counter->load());
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The counter rises before the line is logged, so an echo that reads the summary already finds the
// event counted.
void LogManager::count(std::atomic<qint64>& counter, const QString& line) {
  counter.fetch_add(1);
  log(line);
}

void LogManager::registerObservers() {
  // The handlers capture m by reference, which binds to the member and not to this local name, so
  // it stays valid after the method returns.
  auto& m = sessionMetrics_;
  auto add = [this](const char* name, kit::NotificationCenter::Handler handler) {
    notificationObservers_.push_back(center_.addObserver(QString::fromLatin1(name), std::move(handler)));
  };
  add("MainPageSwitch", [this, &m](const kit::Notification& n) {
    // If asInteger yields no value, the event still counts and only the line loses its index.
    const auto index = kit::UserDefaults::asInteger(n.object);
    count(m.mainPageSwitches, index ? QStringLiteral("Main page switched to index %1").arg(*index)
                                    : QStringLiteral("Main page switch event"));
  });
  add("FolderPageNext", [this, &m](const kit::Notification& n) {
    count(m.folderPageNext, n.object.isValid() ? QStringLiteral("Folder page next for folder id ") + textualForm(n.object)
                                               : QStringLiteral("Folder page next"));
  });
  add("FolderPagePrev", [this, &m](const kit::Notification& n) {
    count(m.folderPagePrev, n.object.isValid() ? QStringLiteral("Folder page prev for folder id ") + textualForm(n.object)
                                               : QStringLiteral("Folder page prev"));
  });
  add("showFolder", [this, &m](const kit::Notification& n) {
    const QVariant folder = n.userInfo.value(QStringLiteral("folder"));
    // Tests for the key and not the value: a folder entry that is present but invalid still takes
    // the longer form.
    count(m.folderOpens, n.userInfo.contains(QStringLiteral("folder"))
                             ? QStringLiteral("Folder opened: ") + textualForm(folder)
                             : QStringLiteral("Folder opened"));
  });
  add("closeFolder", [this, &m](const kit::Notification&) { count(m.folderCloses, QStringLiteral("Folder closed")); });
  add("triggerAppButtonAnimation", [this, &m](const kit::Notification& n) {
    const auto index = kit::UserDefaults::asInteger(n.userInfo.value(QStringLiteral("globalIndex")));
    count(m.appLaunches, index ? QStringLiteral("App launch triggered for index %1").arg(*index)
                               : QStringLiteral("App launch triggered"));
  });
  add("ReloadApps", [this, &m](const kit::Notification&) {
    count(m.refreshAppListRequests, QStringLiteral("Requested refresh of app list"));
  });
  // This and the next three notifications share settingsActions; only their log lines tell them
  // apart.
  add("openSettingsWithFolderEdit", [this, &m](const kit::Notification&) {
    count(m.settingsActions, QStringLiteral("Open settings with folder edit"));
  });
  add("openSettingsWithNewFolder", [this, &m](const kit::Notification&) {
    count(m.settingsActions, QStringLiteral("Open settings with new folder creation"));
  });
  add("triggerFolderEdit", [this, &m](const kit::Notification&) { count(m.settingsActions, QStringLiteral("Trigger folder edit")); });
  add("triggerNewFolderCreation", [this, &m](const kit::Notification&) {
    count(m.settingsActions, QStringLiteral("Trigger new folder creation"));
  });
  add("TilefoldWindowShown", [this, &m](const kit::Notification&) {
    count(m.windowShownEvents, QStringLiteral("Main window shown"));
  });
  add("TilefoldWindowReadyToShow", [this, &m](const kit::Notification&) {
    count(m.windowReadyToShowEvents, QStringLiteral("Main window ready to show"));
  });
}

// Never returns an empty text, unlike the bundle's own identifier. The banner handles the same
// case by printing "unknown".
QString LogManager::bundleIdentifierOrFallback() const {
  const QString id = bundle_.bundleIdentifier();
  return id.isEmpty() ? QStringLiteral("com.marvek.ostrel.app") : id;
}
