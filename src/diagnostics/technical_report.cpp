// The technical-data report of the session log: a plain-text picture of the running program
// and its machine, written into the user's home folder for sending.

#include "diagnostics/log_manager.h"

#include "kit/atomic_file.h"
#include "kit/backend.h"
#include "kit/dispatch_queue.h"
#include "kit/standard_output.h"
#include "kit/unified_log_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimeZone>
#include <charconv>

namespace {

const QString kDateTimePattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");

void writeStandardOutput(const QString& line) { kit::printLine(line); }

// A double in its shortest form that reads back the same, always with a fractional part.
QString shortestDecimal(double value) {
  // A fixed form that does not fit in 64 characters makes to_chars report an error, and
  // QString::number then supplies the text. A whole number comes out of to_chars without a point,
  // so 5 gives "5" and becomes "5.0", while 12.25 stays as it is.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  QString text = ec == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(end - buffer)) : QString::number(value);
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

QString decodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoding happens in this conversion to QString, since calling the decoder only returns a
  // lazy object. The error flag means something only afterwards, so the two steps cannot be
  // swapped.
  QString text = decoder(bytes);
  // Bytes that are not UTF-8 count as no text at all.
  return decoder.hasError() ? QString() : text;
}

}  // namespace

// Builds and writes the report on a background queue, then passes the result to the main queue,
// where the callback runs. The callback gets the file's path, or nothing when the write failed,
// and may itself be empty. The task holds a plain `this`, so the manager has to stay alive until
// the report is written.
void LogManager::generateTechnicalReport(std::function<void(std::optional<QString>)> completion) {
  kit::DispatchQueue::global(kit::QualityOfService::UserInitiated).async([this, completion = std::move(completion)] {
    std::optional<QString> location = writeTechnicalReport();
    kit::mainQueue().async([completion, location] {
      if (completion) completion(location);
    });
  });
}

std::optional<QString> LogManager::writeTechnicalReport() {
  const QString stamp = kit::clock().now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  const QString location = kit::paths().home + QStringLiteral("/Tilefold_logs_") + stamp + QStringLiteral(".txt");
  const QString text = technicalReportText();
  if (const std::optional<QString> error = kit::writeFileAtomically(location, text.toUtf8(), kit::MissingFolder::fail)) {
    writeStandardOutput(QStringLiteral("Failed to write log file: ") + *error);
    return std::nullopt;
  }
  return location;
}

// Joins the sections in a fixed order. The helpers differ in how they end: appInfo and systemInfo
// stop without a line break and get two here, while hardwareInfo ends its last line itself and
// gets one, which leaves the same blank line before the next heading.
QString LogManager::technicalReportText() {
  QString text;
  text += QStringLiteral("=== Tilefold Technical Data ===\n");
  text += QStringLiteral("Generated: ") + kit::clock().now().toString(kDateTimePattern) + QStringLiteral("\n\n");
  text += QStringLiteral("=== APP INFORMATION ===\n") + appInfo() + QStringLiteral("\n\n");
  text += QStringLiteral("=== SYSTEM INFORMATION ===\n") + systemInfo() + QStringLiteral("\n\n");
  text += QStringLiteral("=== HARDWARE INFORMATION ===\n") + hardwareInfo() + QStringLiteral("\n");
  text += QStringLiteral("=== APP SESSION LOGS ===\n") + getAllLogs() + QStringLiteral("\n");
  text += QStringLiteral("=== SESSION EVENTS SUMMARY ===\n") + sessionEventsSummary() + QStringLiteral("\n");
  text += QStringLiteral("=== BACKUPS (AUTO AND MANUAL) ===\n") + backupsInfo() + QStringLiteral("\n");
  text += QStringLiteral("=== APPS DISPLAY LIST (GRID AND FOLDERS) ===\n") + appsDisplayList() + QStringLiteral("\n");
  // The slow section: it can run the external tool twice, each run limited to 3 seconds, so the
  // text should be built off the main thread.
  text += QStringLiteral("=== CONSOLE LOGS (Last 2 Hours) ===\n") + consoleLogs() + QStringLiteral("\n\n");
  text += QStringLiteral("=== SYSTEM LOGS ===\n") + systemLogs();
  text += QStringLiteral("\n=== END OF LOG FILE ===\n");
  return text;
}

QString LogManager::appInfo() const {
  // Only a string is taken from the bundle. A missing key or a value of another type, such as a
  // number, falls back to "1.0" or "1", so the line is complete either way. Version "2.3" with
  // build "45" gives "Tilefold Version: 2.3 (Build 45)".
  const QVariant shortVersion = bundle_.infoDictionary.value(QStringLiteral("CFBundleShortVersionString"));
  const QVariant build = bundle_.infoDictionary.value(QStringLiteral("CFBundleVersion"));
  const QString v = shortVersion.metaType().id() == QMetaType::QString ? shortVersion.toString() : QStringLiteral("1.0");
  const QString b = build.metaType().id() == QMetaType::QString ? build.toString() : QStringLiteral("1");
  return QStringLiteral("Tilefold Version: ") + v + QStringLiteral(" (Build ") + b + QLatin1Char(')');
}

QString LogManager::systemInfo() const {
  // The report names the system it really runs on.
  const kit::SystemInfo info = kit::backend().systemInfo();
  return info.platformName + QStringLiteral(" Version: ") + info.platformVersion + QStringLiteral("\nSystem Version: ") +
         info.versionDescription + QStringLiteral("\nSystem Uptime: ") + shortestDecimal(info.uptimeSeconds) +
         QStringLiteral(" seconds");
}

QString LogManager::hardwareInfo() const {
  const kit::SystemInfo info = kit::backend().systemInfo();
  QString text;
  text += QStringLiteral("Hardware Model: ") + info.hardwareModel + QLatin1Char('\n');
  text += QStringLiteral("CPU: ") + info.cpuBrand + QLatin1Char('\n');
  // The divisor is 1024 cubed, so 17179869184 bytes print as "16.0 GB".
  text += QStringLiteral("Memory: ") +
          QString::asprintf("%.1f", static_cast<double>(info.memorySize) / 1073741824.0) + QStringLiteral(" GB\n");
  // Without a main screen the resolution line is left out. The casts drop any fraction, so a width
  // of 1440.5 prints as 1440.
  if (const auto screen = kit::backend().screens().mainScreen()) {
    text += QStringLiteral("Screen Resolution: %1x%2\n")
                .arg(static_cast<qint64>(screen->frame.width()))
                .arg(static_cast<qint64>(screen->frame.height()));
  }
  return text;
}

QString LogManager::backupsInfo() const {
  kit::UserDefaults& defaults = kit::standardUserDefaults();
  QString text;
  const auto enabled = defaults.object(QStringLiteral("AutomaticLayoutBackupsEnabled"));
  // Backups count as enabled unless a real boolean false is stored: a missing setting, or one of
  // another type, reads as true.
  const bool isEnabled = enabled.metaType().id() == QMetaType::Bool ? enabled.toBool() : true;
  text += QStringLiteral("automaticBackupsEnabled: ") + (isEnabled ? QStringLiteral("true") : QStringLiteral("false")) +
          QLatin1Char('\n');
  text += QStringLiteral("launchesSinceLastAutoBackup: %1\n").arg(defaults.integer(QStringLiteral("AutoBackupLaunchesSince")));
  // Held in seconds since the epoch, hence the factor 1000 for milliseconds: 1.5 becomes 1500.
  // Zero or less is written as "never".
  const double last = defaults.doubleValue(QStringLiteral("AutoBackupLastTimestamp"));
  text += QStringLiteral("lastAutoBackup: ") +
          (last > 0 ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last * 1000.0)).toString(kDateTimePattern)
                    : QStringLiteral("never")) +
          QLatin1Char('\n');
  int recent = 0;
  if (const auto list = defaults.array(QStringLiteral("AutoBackupHourlyTimestamps"))) {
    bool allNumbers = true;
    // One unsuitable element spoils the whole list. Booleans are ruled out by their type, whatever
    // asDouble makes of them, so three numbers count as 3, but two numbers and a `true` count as
    // 0.
    for (const QVariant& v : *list) allNumbers &= kit::UserDefaults::asDouble(v).has_value() &&
                                                  v.metaType().id() != QMetaType::Bool;
    recent = allNumbers ? static_cast<int>(list->size()) : 0;
  }
  text += QStringLiteral("recentAutoBackupsInLastHour: %1\n").arg(recent);
  const QStringList files = backupSource_ ? backupSource_->automaticBackupFiles() : QStringList();
  text += QStringLiteral("automaticBackupsCount: %1\n").arg(files.size());
  if (files.isEmpty()) {
    text += QStringLiteral("no automatic backups found\n");
    return text;
  }
  text += QStringLiteral("automaticBackups:\n");
  constexpr int kMaxListed = 30;
  for (int i = 0; i < files.size(); ++i) {
    // With 35 files, indexes 0 to 29 are listed, then index 30 writes "... 5 more omitted ..." and
    // stops. With exactly 30 the loop ends first and no such line appears.
    if (i == kMaxListed) {
      text += QStringLiteral("  ... %1 more omitted ...\n").arg(files.size() - kMaxListed);
      break;
    }
    const QFileInfo info(files[i]);
    const qint64 size = info.exists() ? info.size() : 0;
    QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    // A file that has gone since the list was made is still named, with 0 bytes. An invalid
    // QDateTime would format as an empty string, so the first day of year 1 takes its place and
    // the line keeps its shape.
    if (!modified.isValid()) modified = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime();
    text += QStringLiteral("  - ") + info.fileName() + QStringLiteral(" (%1 bytes, modified ").arg(size) +
            modified.toString(kDateTimePattern) + QStringLiteral(")\n");
  }
  return text;
}

QString LogManager::appsDisplayList() const {
  QList<QList<ReportTile>> pages;
  QList<ReportFolder> folders;
  QSet<QString> hidden;
  // The catalogue is read on the main queue although the report is built in the background. One
  // blocking call fetches all three lists, so they belong to the same moment, and the locals
  // captured by reference outlive the block. With no catalogue source they stay empty and the
  // report shows a count of 0.
  kit::mainQueue().sync([&] {
    if (!catalogueSource_) return;
    pages = catalogueSource_->reportPages();
    folders = catalogueSource_->reportFolders();
    hidden = catalogueSource_->reportHiddenApps();
  });
  const auto isFolderTile = [](const ReportTile& t) { return t.path.startsWith(QLatin1String("folder_")); };
  int visible = 0;
  for (const auto& page : pages) {
    for (const ReportTile& t : page) {
      // Counts application tiles on the pages only; those inside folders are left out. A page with
      // three applications, one of them hidden, plus a folder and an empty tile adds 2.
      if (!t.isEmptyIcon && !isFolderTile(t) && !hidden.contains(t.path)) ++visible;
    }
  }
  QString text = QStringLiteral("gridAppsVisibleCount: %1\n").arg(visible);
  const QString dash = QStringLiteral(" \u2014 ");
  for (int p = 0; p < pages.size(); ++p) {
    text += QStringLiteral("Page %1:\n").arg(p + 1);
    for (const ReportTile& t : pages[p]) {
      if (t.isEmptyIcon || hidden.contains(t.path)) continue;
      if (isFolderTile(t)) {
        text += QStringLiteral("  [Folder] ") + t.name + QStringLiteral(" placeholder\n");
      } else {
        text += QStringLiteral("  ") + t.name + dash + t.path + QLatin1Char('\n');
      }
    }
  }
  if (!folders.isEmpty()) {
    text += QStringLiteral("Folders:\n");
    for (const ReportFolder& f : folders) {
      // The number covers every entry of the folder, while the lines below pass over empty ones,
      // so fewer lines than items can follow.
      text += QStringLiteral("  ") + f.name + QStringLiteral(" (%1 items)\n").arg(f.apps.size());
      for (const ReportTile& t : f.apps) {
        if (!t.isEmptyIcon) text += QStringLiteral("    ") + t.name + dash + t.path + QLatin1Char('\n');
      }
    }
  }
  return text;
}

// Runs the tool once and returns the text for the report, failures included. consoleLogs judges a
// run by searching this text for "Error output:" and for "Failed to execute log command: " at its
// start, so those words must change in both methods together.
QString LogManager::runLogCommand(const QStringList& arguments) const {
  const QString tool = kit::paths().system(QStringLiteral("/usr/bin/log"));
  QString text;
  writeStandardOutput(QStringLiteral("Trying log command: /usr/bin/log ") + arguments.join(QLatin1Char(' ')));
  kit::CommandOptions options;
  options.timeoutSeconds = 3.0;
  // The runner drains both pipes while the tool runs, so a tool with a lot to say is not
  // blocked by a full pipe until the time limit.
  const kit::CommandResult result = kit::backend().commandRunner().run(tool, arguments, options);
  if (!result.started) {
    text += QStringLiteral("Failed to execute log command: ") + result.errorString + QLatin1Char('\n');
    writeStandardOutput(QStringLiteral("Failed to execute log command: ") + result.errorString);
    return text + QLatin1Char('\n');
  }
  // A run cut off by the limit is still used: this note goes first and whatever output was
  // captured follows it.
  if (result.timedOut) text += QStringLiteral("Command timed out after 3.0 seconds\n");
  // Output that is not valid UTF-8 decodes to an empty string and is then reported as no output.
  const QString out = decodeUtf8(result.standardOutput);
  const QString err = decodeUtf8(result.standardError);
  if (!err.isEmpty()) {
    text += QStringLiteral("Error output: ") + err.trimmed() + QLatin1Char('\n');
    writeStandardOutput(QStringLiteral("Log command error: ") + err);
  }
  if (!out.isEmpty()) {
    text += out;
    writeStandardOutput(QStringLiteral("Log command returned %1 characters").arg(out.size()));
  } else {
    text += QStringLiteral("\nNo output from this command\n");
    writeStandardOutput(QStringLiteral("Log command returned no output"));
  }
  return text + QLatin1Char('\n');
}

QString LogManager::consoleLogs() const {
  const QString bundleId = bundleIdentifierOrFallback();
  const QString processName = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("tilefold")
                                                                            : QCoreApplication::applicationName();
  QString text = QStringLiteral("=== EXTERNAL LOG COMMAND TEST ===\n");
  const QString probe = runLogCommand({QStringLiteral("help")});
  // Tested before the general error check below, because a refusal written to standard error also
  // puts "Error output:" into the text and would otherwise be reported as an ordinary failure.
  if (probe.contains(QLatin1String("Cannot run while sandboxed")) ||
      probe.contains(QLatin1String("Operation not permitted"))) {
    text += QStringLiteral("External log command not available (sandboxed environment).\n");
    text += QStringLiteral("This is expected and normal for secure apps with sandbox enabled.\n");
    text += QStringLiteral("System logs are collected via OSLogStore instead (see System Logs section).\n\n");
    return text;
  }
  // A tool that could not even be started has failed its probe as surely as one that wrote
  // an error.
  if (probe.contains(QLatin1String("Error output:")) || probe.startsWith(QLatin1String("Failed to execute log command: "))) {
    text += QStringLiteral("External log command test failed:\n") + probe + QStringLiteral("\nUsing OSLogStore method instead.\n");
    return text;
  }
  text += QStringLiteral("External log command available - collecting additional logs...\n\n");
  text += QStringLiteral("=== RECENT CONSOLE LOGS ===\n");
  // The clauses are joined with OR, so an entry needs to match just one of them, and the last
  // clause can let in entries of other programs.
  const QString predicate = QStringLiteral("processImagePath CONTAINS '") + processName +
                            QStringLiteral("' OR subsystem CONTAINS '") + bundleId +
                            QStringLiteral("' OR messageType IN {16,17}");
  // The 2h window matches the heading "Last 2 Hours" written by technicalReportText; the two have
  // to change together.
  text += runLogCommand({QStringLiteral("show"), QStringLiteral("--predicate"), predicate, QStringLiteral("--last"),
                         QStringLiteral("2h"), QStringLiteral("--style"), QStringLiteral("compact"),
                         QStringLiteral("--max"), QStringLiteral("100")});
  return text;
}

QString LogManager::systemLogs() const {
  kit::UnavailableUnifiedLogStore unavailable;
  kit::UnifiedLogStore& store = unifiedLogStore_ ? *unifiedLogStore_ : unavailable;
  QList<kit::UnifiedLogEntry> entries;
  QString error;
  const QDateTime since = kit::clock().now().addSecs(-86400);
  // A failed read becomes the text of this section, so the rest of the report is still written.
  if (!store.readEntries(since, bundleIdentifierOrFallback(), &entries, &error)) {
    return QStringLiteral("Error reading system logs via OSLogStore: ") + error + QLatin1Char('\n') +
           QStringLiteral("This is normal for sandboxed applications.\n");
  }
  QString text = QStringLiteral("Collected using OSLogStore (sandbox-friendly method)\n\n");
  int counted = 0;
  for (const kit::UnifiedLogEntry& e : entries) {
    // Other entries are passed over before counting, so the limit of 500 applies to messages
    // written and not to entries read.
    if (!e.isLogMessage) continue;
    text += QLatin1Char('[') + e.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("] [") +
            e.subsystem + QStringLiteral("] [") + e.category + QStringLiteral("] ") + e.composedMessage + QLatin1Char('\n');
    if (++counted == 500) break;
  }
  if (counted > 0) {
    text += QStringLiteral("\nCollected %1 log entries from the last 24 hours.\n").arg(counted);
  } else {
    text += QStringLiteral("No recent log entries found for this application.\n");
  }
  return text;
}
