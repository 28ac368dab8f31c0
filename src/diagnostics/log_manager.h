#pragma once
// The session log: every part of the program writes its lines here. Keeps the most recent 3000
// lines in memory, echoes each to the standard output, and counts a fixed set of interface
// events announced by notification. It also builds the technical-data report.

#include "diagnostics/email_compose_service.h"
#include "diagnostics/report_sources.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kit {
class NotificationCenter;
class UnifiedLogStore;
struct MainBundle;
}  // namespace kit

class LogManager {
 public:
  static constexpr int kMaxLines = 3000;

  struct SessionMetrics {
    std::atomic<qint64> mainPageSwitches{0};
    std::atomic<qint64> folderOpens{0};
    std::atomic<qint64> folderCloses{0};
    std::atomic<qint64> folderPageNext{0};
    std::atomic<qint64> folderPagePrev{0};
    std::atomic<qint64> appLaunches{0};
    std::atomic<qint64> refreshAppListRequests{0};
    std::atomic<qint64> settingsActions{0};
    std::atomic<qint64> windowShownEvents{0};
    std::atomic<qint64> windowReadyToShowEvents{0};
  };

  using Echo = std::function<void(const QString& line)>;

  // The one session log of the program, on the backend's notification centre.
  static LogManager& shared();

  // A session log over the given centre and bundle; `echo` receives every line (the shared one
  // writes to the standard output).
  LogManager(kit::NotificationCenter& center, const kit::MainBundle& bundle, qint64 processId, Echo echo);
  ~LogManager();
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

  // Stores and echoes one line. Any thread; never fails.
  void log(const QString& message);
  QString getAllLogs() const;
  QString sessionEventsSummary() const;
  const SessionMetrics& sessionMetrics() const { return sessionMetrics_; }

  // --- Technical-data report ---------------------------------------------------------------
  // Builds and writes the report on a worker thread; `completion` runs on the main queue with
  // the file's location, or nothing when it could not be written.
  void generateTechnicalReport(std::function<void(std::optional<QString>)> completion);
  // The same work on the calling thread (which must not be the main thread while the main
  // thread waits for it).
  std::optional<QString> writeTechnicalReport();
  QString technicalReportText();

  QString appInfo() const;
  QString systemInfo() const;
  QString hardwareInfo() const;
  QString backupsInfo() const;
  QString appsDisplayList() const;
  QString runLogCommand(const QStringList& arguments) const;
  QString consoleLogs() const;
  QString systemLogs() const;

  // --- Sending technical data -------------------------------------------------------------------
  // Where the technical data goes.
  static inline const QString supportAddress = QStringLiteral("support@marvek.com");
  // Hands the report to the e-mail composer, or shows it in the file manager and opens a
  // pre-filled message; `completion` runs once on the main queue on every path.
  void composeEmail(const QString& reportPath, std::function<void()> completion);
  QString technicalDataEmailSubject() const;
  QString technicalDataEmailBody() const;
  static QUrl technicalDataMailtoURL(const QString& recipient, const QString& subject, const QString& body,
                                     const QString& reportPath);
  // Where composeEmail finds the composer; the desktop's mailto-only one by default.
  void setEmailComposer(EmailComposeServiceLookup lookup) { emailComposer_ = std::move(lookup); }

  // Where the report reads the catalogue and the backups; the later subsystems plug in here.
  void setCatalogueSource(const CatalogueReportSource* source) { catalogueSource_ = source; }
  void setBackupSource(const BackupReportSource* source) { backupSource_ = source; }
  void setUnifiedLogStore(kit::UnifiedLogStore* store) { unifiedLogStore_ = store; }

 private:
  void registerObservers();
  void count(std::atomic<qint64>& counter, const QString& line);
  QString bundleIdentifierOrFallback() const;

  kit::NotificationCenter& center_;
  const kit::MainBundle& bundle_;
  Echo echo_;
  mutable std::mutex appLogsLock_;
  std::deque<QString> appLogs_;
  std::vector<quint64> notificationObservers_;
  SessionMetrics sessionMetrics_;
  const CatalogueReportSource* catalogueSource_ = nullptr;
  const BackupReportSource* backupSource_ = nullptr;
  kit::UnifiedLogStore* unifiedLogStore_ = nullptr;
  EmailComposeServiceLookup emailComposer_ = mailtoOnlyComposer;
};
