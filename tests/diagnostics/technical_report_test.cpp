/*
 * Checks the log manager's technical report against a test backend: first the whole file that
 * writeTechnicalReport leaves in the home folder, then its sections one at a time through the
 * methods that build them. The fakes return their public fields, so a test assigns those and asks
 * for the section again. The fixture hands the catalogue and backup fakes to the log manager,
 * while the log store is attached by the one test that needs it. External commands go through the
 * backend's recording runner, and a test that needs known output installs a handler there first.
 */
#include "diagnostics/log_manager.h"

#include "kit/test_backend.h"
#include "kit/unified_log_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class FakeCatalogue : public CatalogueReportSource {
 public:
  QList<QList<ReportTile>> pages;
  QList<ReportFolder> folders;
  QSet<QString> hidden;
  QList<QList<ReportTile>> reportPages() const override { return pages; }
  QList<ReportFolder> reportFolders() const override { return folders; }
  QSet<QString> reportHiddenApps() const override { return hidden; }
};

class FakeBackups : public BackupReportSource {
 public:
  QStringList files;
  QStringList automaticBackupFiles() const override { return files; }
};

// Ignores the date and text arguments and hands over the full list, so a limit or a filter seen in
// a result was applied by the log manager and not by the store.
class FakeLogStore : public kit::UnifiedLogStore {
 public:
  QList<kit::UnifiedLogEntry> entries;
  bool readEntries(const QDateTime&, const QString&, QList<kit::UnifiedLogEntry>* out, QString*) override {
    *out = entries;
    return true;
  }
};

// Builds the result of a command that did start. The exit code is 15 after a time-out and 0
// otherwise, even with text in err, so the cases below that expect a failure rest on the error
// text and not on the code.
kit::CommandResult output(const QByteArray& out, const QByteArray& err = {}, bool timedOut = false) {
  kit::CommandResult r;
  r.started = true;
  r.exitCode = timedOut ? 15 : 0;
  r.timedOut = timedOut;
  r.standardOutput = out;
  r.standardError = err;
  return r;
}

class TechnicalReportTest : public ::testing::Test {
 protected:
  TechnicalReportTest() : log(backend.notificationCenter(), backend.mainBundle(), 77, {}) {
    log.setCatalogueSource(&catalogue);
    log.setBackupSource(&backups);
  }

  // Writes count files and appends their paths to the backup fake. File i is 10 + i bytes long and
  // its number is padded to two digits, so auto_00 has 10 bytes and auto_30 has 40. The list grows
  // with each call, so a caller that wants a fresh set clears it first.
  QString makeBackups(int count) {
    const QString dir = backend.paths().applicationSupport + "/Backups";
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
      const QString path = dir + QStringLiteral("/auto_%1.tilefoldbackup").arg(i, 2, 10, QLatin1Char('0'));
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(QByteArray(10 + i, 'x'));
      backups.files << path;
    }
    return dir;
  }

  kit::TestBackend backend;
  FakeCatalogue catalogue;
  FakeBackups backups;
  // Declared last because it is built from the backend and given the addresses of both fakes: they
  // exist before it and are destroyed after it.
  LogManager log;
};

TEST_F(TechnicalReportTest, BlocksComeInOrderAndTheFileLandsInTheHomeFolder) {
  // The fixture has already built the log manager, so its first session line bears the clock's
  // earlier time, 09:10:13, while the report and its file name bear this one.
  backend.virtualClock().setWallTime(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53)));
  const auto location = log.writeTechnicalReport();
  ASSERT_TRUE(location);
  EXPECT_EQ(*location, backend.paths().home + "/Tilefold_logs_2025-03-14_09-26-53.txt");
  QFile f(*location);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());

  const QStringList headings = {
      "=== Tilefold Technical Data ===\nGenerated: 2025-03-14 09:26:53\n\n",
      "=== APP INFORMATION ===\nTilefold Version: 1.0 (Build 1)\n\n",
      "=== SYSTEM INFORMATION ===\nLinux Version: 12\nSystem Version: Test System 12 (linux 6.1.0)\n"
      "System Uptime: 86400.25 seconds\n\n",
      "=== HARDWARE INFORMATION ===\nHardware Model: TestMachine1,1\nCPU: Test CPU\nMemory: 16.0 GB\n"
      "Screen Resolution: 1512x982\n\n",
      "=== APP SESSION LOGS ===\n",
      "=== SESSION EVENTS SUMMARY ===\nmainPageSwitches: 0\n",
      "=== BACKUPS (AUTO AND MANUAL) ===\n",
      "=== APPS DISPLAY LIST (GRID AND FOLDERS) ===\n",
      "=== CONSOLE LOGS (Last 2 Hours) ===\n",
      "=== SYSTEM LOGS ===\n",
      "\n=== END OF LOG FILE ===\n",
  };
  // Each search starts where the previous heading ended. A heading that is missing or comes too
  // early gives -1, which is below from, so the assertion covers both presence and order while
  // other text may stand in between.
  qsizetype from = 0;
  for (const QString& h : headings) {
    const qsizetype at = text.indexOf(h, from);
    ASSERT_GE(at, from) << h.toStdString();
    from = at + h.size();
  }
  EXPECT_TRUE(text.endsWith("\n=== END OF LOG FILE ===\n"));
  // The session block starts with the session log's own start lines.
  EXPECT_TRUE(text.contains("=== APP SESSION LOGS ===\n[2025-03-14 09:10:13.000] LogManager initialized\n"));
}

TEST_F(TechnicalReportTest, UnwritableHomeReturnsNothing) {
  // The home path will name an ordinary file, so no folder can be made there and no report opened
  // beneath it. The parent folder has to be made first, since opening the blocker does not create
  // it.
  backend.mutablePaths().home = backend.root() + "/no/such/home/folder-that-is-a-file";
  QDir().mkpath(backend.root() + "/no/such/home");
  QFile blocker(backend.root() + "/no/such/home/folder-that-is-a-file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(log.writeTechnicalReport());
}

TEST_F(TechnicalReportTest, BackupsSectionWithoutBackups) {
  EXPECT_EQ(log.backupsInfo(),
            "automaticBackupsEnabled: true\nlaunchesSinceLastAutoBackup: 0\nlastAutoBackup: never\n"
            "recentAutoBackupsInLastHour: 0\nautomaticBackupsCount: 0\nno automatic backups found\n");
}

TEST_F(TechnicalReportTest, BackupsSectionReadsTheBackupKeys) {
  auto& d = backend.standardUserDefaults();
  d.set("AutomaticLayoutBackupsEnabled", false);
  d.set("AutoBackupLaunchesSince", 3);
  const QDateTime last(QDate(2025, 1, 2), QTime(3, 4, 5));
  // The factor 1.0 stores the seconds since the epoch as a floating-point number instead of an
  // integer.
  d.set("AutoBackupLastTimestamp", last.toSecsSinceEpoch() * 1.0);
  d.set("AutoBackupHourlyTimestamps", QVariantList{1.0, 2.0});
  const QString text = log.backupsInfo();
  EXPECT_TRUE(text.startsWith("automaticBackupsEnabled: false\nlaunchesSinceLastAutoBackup: 3\n"
                              "lastAutoBackup: 2025-01-02 03:04:05\nrecentAutoBackupsInLastHour: 2\n"));
  // One entry that is not a number makes the count 0, not 1: the list is taken whole or not at
  // all.
  d.set("AutoBackupHourlyTimestamps", QVariantList{1.0, "later"});
  EXPECT_TRUE(log.backupsInfo().contains("recentAutoBackupsInLastHour: 0\n"));
}

TEST_F(TechnicalReportTest, BackupListIsCutAfterThirtyFiles) {
  struct Case {
    int files;
    int listed;
    const char* omission;
  };
  // Thirty is the last count listed in full. With 31 files the list stops after 30 entries and a
  // closing line accounts for the remaining one.
  for (const Case c : {Case{30, 30, nullptr}, Case{31, 30, "  ... 1 more omitted ...\n"}}) {
    SCOPED_TRACE(c.files);
    // Both the fake's list and the folder are emptied, or the second case would start with the 30
    // paths of the first and report 61.
    backups.files.clear();
    QDir(backend.paths().applicationSupport + "/Backups").removeRecursively();
    makeBackups(c.files);
    const QString text = log.backupsInfo();
    // The count line gives the full number, 31 in the second case, even though fewer files are
    // listed below it.
    EXPECT_TRUE(text.contains(QStringLiteral("automaticBackupsCount: %1\nautomaticBackups:\n").arg(c.files)));
    EXPECT_EQ(text.count("\n  - auto_"), c.listed);
    EXPECT_TRUE(text.contains("  - auto_00.tilefoldbackup (10 bytes, modified "));
    if (c.omission) {
      EXPECT_TRUE(text.endsWith(c.omission));
    } else {
      EXPECT_FALSE(text.contains("omitted"));
    }
  }
}

TEST_F(TechnicalReportTest, MissingBackupFileReportsZeroBytesAndTheEarliestDate) {
  backups.files << backend.root() + "/gone.tilefoldbackup";
  // The expected text is midnight UTC on the first day of year 1 shown in local time. It is
  // computed here because the result depends on the time zone of the machine.
  const QString expectedDate = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
  EXPECT_TRUE(log.backupsInfo().contains("  - gone.tilefoldbackup (0 bytes, modified " + expectedDate + ")\n"));
}

TEST_F(TechnicalReportTest, AppsDisplayListHidesOnlyOnPages) {
  // Of the four tiles on the first page only Safari is counted: the empty tile is left out, Games
  // becomes a placeholder line and Chess is hidden. The second page has no tiles and still gets
  // its heading.
  catalogue.pages = {
      {{"Safari", "/Applications/Safari.app", false},
       {"", "empty_icon_1", true},
       {"Games", "folder_ABC", false},
       {"Chess", "/Applications/Chess.app", false}},
      {},
  };
  // Chess is hidden on the page but listed here, as hiding does not reach into folders. The empty
  // tile counts towards the "2 items" although it gets no line of its own.
  catalogue.folders = {{"Games", {{"Chess", "/Applications/Chess.app", false}, {"", "empty_icon_2", true}}}};
  catalogue.hidden = {"/Applications/Chess.app"};
  EXPECT_EQ(log.appsDisplayList(),
            "gridAppsVisibleCount: 1\n"
            "Page 1:\n"
            "  Safari \u2014 /Applications/Safari.app\n"
            "  [Folder] Games placeholder\n"
            "Page 2:\n"
            "Folders:\n"
            "  Games (2 items)\n"
            "    Chess \u2014 /Applications/Chess.app\n");
  // Unlike an empty page, an empty folder list loses its heading too.
  catalogue.folders.clear();
  EXPECT_FALSE(log.appsDisplayList().contains("Folders:"));
}

TEST_F(TechnicalReportTest, ConsoleLogsFollowTheProbe) {
  struct Case {
    const char* name;
    kit::CommandResult probe;
    const char* expectedStart;
    // Commands expected for the case: 1 when the help probe settles it, 2 when the probe succeeds
    // and the collecting command follows.
    int runs;
  };
  // Filled in by hand because output() marks its results as started.
  kit::CommandResult notStarted;
  notStarted.errorString = "No such file or directory";
  const std::vector<Case> cases = {
      {"sandboxed", output("", "log: Operation not permitted"),
       "=== EXTERNAL LOG COMMAND TEST ===\nExternal log command not available (sandboxed environment).\n", 1},
      {"probe wrote an error", output("", "bad things"),
       "=== EXTERNAL LOG COMMAND TEST ===\nExternal log command test failed:\nError output: bad things\n", 1},
      {"tool missing", notStarted,
       "=== EXTERNAL LOG COMMAND TEST ===\nExternal log command test failed:\n"
       "Failed to execute log command: No such file or directory\n",
       1},
      {"available", output("usage: log <command>"),
       "=== EXTERNAL LOG COMMAND TEST ===\nExternal log command available - collecting additional logs...\n\n"
       "=== RECENT CONSOLE LOGS ===\n",
       2},
  };
  auto& runner = backend.recordingRunner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The runner keeps its calls from case to case, so each case compares the growth and not the
    // total.
    const int before = runner.calls().size();
    // The probe is recognised by its single argument "help"; any other command gets one line of
    // log output.
    runner.setHandler([&](const QString&, const QStringList& args) {
      return args == QStringList{"help"} ? c.probe : output("Tilefold: line\n");
    });
    const QString text = log.consoleLogs();
    EXPECT_TRUE(text.startsWith(c.expectedStart)) << text.toStdString();
    EXPECT_EQ(runner.calls().size() - before, c.runs);
  }
  // The last case is the one that goes on to collect logs, so the last recorded call is the
  // collecting command. Moving that case up the table would make this the probe.
  const auto& show = runner.calls().last();
  EXPECT_EQ(show.program, backend.paths().system("/usr/bin/log"));
  ASSERT_EQ(show.arguments.size(), 9);
  EXPECT_EQ(show.arguments[2], "processImagePath CONTAINS '" + QCoreApplication::applicationName() +
                                   "' OR subsystem CONTAINS 'com.marvek.ostrel.app' OR messageType IN {16,17}");
  EXPECT_EQ(show.arguments.mid(3), (QStringList{"--last", "2h", "--style", "compact", "--max", "100"}));
}

TEST_F(TechnicalReportTest, TimedOutToolKeepsItsOutputAfterTheTimeOutLine) {
  // A time-out does not discard what the tool had already written: the notice comes first and the
  // partial output follows it.
  backend.recordingRunner().setHandler([](const QString&, const QStringList&) {
    return output("partial output\n", "", true);
  });
  EXPECT_EQ(log.runLogCommand({"show"}), "Command timed out after 3.0 seconds\npartial output\n\n");
  // A command that ends normally with nothing on either stream still yields a line, so its block
  // is not left blank.
  backend.recordingRunner().setHandler([](const QString&, const QStringList&) { return output(""); });
  EXPECT_EQ(log.runLogCommand({"show"}), "\nNo output from this command\n\n");
}

TEST_F(TechnicalReportTest, SystemLogsAreCappedAt500Messages) {
  FakeLogStore store;
  // Entries 0, 100 and so on up to 700 have false in their last field and are passed over, which
  // is why the report begins with message 1. That leaves 792 of the 800, still more than the 500
  // allowed.
  for (int i = 0; i < 800; ++i) {
    kit::UnifiedLogEntry e{QDateTime(QDate(2025, 3, 14), QTime(9, 0)), "com.marvek.ostrel.app", "default",
                           QStringLiteral("message %1").arg(i), i % 100 != 0};
    store.entries << e;
  }
  log.setUnifiedLogStore(&store);
  const QString text = log.systemLogs();
  EXPECT_TRUE(text.startsWith("Collected using OSLogStore (sandbox-friendly method)\n\n"
                              "[2025-03-14 09:00:00.000] [com.marvek.ostrel.app] [default] message 1\n"));
  // The closing bracket ties the match to the entry lines, so the summary line at the end is not
  // counted.
  EXPECT_EQ(text.count("] message "), 500);
  EXPECT_TRUE(text.endsWith("\nCollected 500 log entries from the last 24 hours.\n"));

  store.entries.clear();
  EXPECT_TRUE(log.systemLogs().endsWith("No recent log entries found for this application.\n"));

  // Detaches the store, which is local to this test while the log manager belongs to the fixture
  // and outlives it. Having no store is also the error case checked next.
  log.setUnifiedLogStore(nullptr);
  EXPECT_TRUE(log.systemLogs().startsWith("Error reading system logs via OSLogStore: "));
  EXPECT_TRUE(log.systemLogs().endsWith("\nThis is normal for sandboxed applications.\n"));
}

TEST_F(TechnicalReportTest, NoMainScreenLeavesThreeHardwareLines) {
  // Without a screen the resolution line is dropped and not left empty: model, CPU and memory
  // remain of the usual four.
  backend.simulatedScreens().setScreens({});
  EXPECT_EQ(log.hardwareInfo().count('\n'), 3);
}

}  // namespace
