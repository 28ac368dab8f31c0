/*
 * Exercises the in-memory log that holds the program's recent lines and counts interface events.
 * Lines enter either through direct calls or through notifications, which the log turns into a
 * line and a raised counter, and each line is also handed to an echo function. The tests read back
 * the stored text, the echoed lines and the counters. They also cover the limit on stored entries
 * and events posted from another thread.
 */
#include "diagnostics/log_manager.h"

#include "kit/test_backend.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class LogManagerTest : public ::testing::Test {
 protected:
  // The process number is passed in, which lets the start lines be compared exactly. The echo
  // function writes into the fixture, so the log must not outlive it.
  std::unique_ptr<LogManager> makeLog() {
    return std::make_unique<LogManager>(backend.notificationCenter(), backend.mainBundle(), 123,
                                        [this](const QString& line) { echoed << line; });
  }

  QStringList storedLines(const LogManager& log) {
    QString all = log.getAllLogs();
    EXPECT_TRUE(all.endsWith(QLatin1Char('\n')));
    // Removing the final newline first keeps the split from adding an empty last element. A
    // message with line breaks would come back as several elements, so this suits single-line
    // entries only.
    all.chop(1);
    return all.split(QLatin1Char('\n'));
  }

  kit::TestBackend backend;
  QStringList echoed;
};

TEST_F(LogManagerTest, StartsWithItsFourLinesStampedWithLocalTime) {
  // Must come before the log is built, because the constructor already writes and stamps the four
  // lines.
  backend.virtualClock().setWallTime(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 7)));
  auto log = makeLog();
  const QStringList expected = {
      "[2025-03-14 09:26:53.007] LogManager initialized",
      "[2025-03-14 09:26:53.007] App: Tilefold",
      "[2025-03-14 09:26:53.007] Bundle ID: com.marvek.ostrel.app",
      "[2025-03-14 09:26:53.007] Process ID: 123",
  };
  EXPECT_EQ(storedLines(*log), expected);
  EXPECT_EQ(echoed, expected);
}

TEST_F(LogManagerTest, MissingBundleValuesFallBack) {
  // The name is present but is a number, and the identifier is missing altogether. Both cases lead
  // to the fallback text.
  backend.mutableMainBundle().infoDictionary = {{"CFBundleDisplayName", 42}};
  auto log = makeLog();
  const QStringList lines = storedLines(*log);
  EXPECT_TRUE(lines[1].endsWith("] App: Tilefold"));
  EXPECT_TRUE(lines[2].endsWith("] Bundle ID: unknown"));
}

TEST_F(LogManagerTest, KeepsTheLast3000LinesOldestFirst) {
  auto log = makeLog();
  const int written = 3010;  // four start lines and 3006 of ours
  for (int i = 4; i < written; ++i) log->log(QStringLiteral("line %1").arg(i));
  const QStringList lines = storedLines(*log);
  ASSERT_EQ(lines.size(), LogManager::kMaxLines);
  EXPECT_TRUE(lines.first().endsWith("] line 10"));
  EXPECT_TRUE(lines.last().endsWith("] line 3009"));
}

TEST_F(LogManagerTest, MultiLineMessageIsOneEntry) {
  auto log = makeLog();
  // Four start lines, 2994 fillers and the two messages below make exactly 3000 entries. If the
  // two-line message counted as two, the first start line would have been pushed out.
  for (int i = 0; i < LogManager::kMaxLines - 6; ++i) log->log("x");
  log->log("first\nsecond");
  log->log("last");  // the list is now exactly full: nothing of ours has been dropped
  const QString all = log->getAllLogs();
  EXPECT_TRUE(all.contains("LogManager initialized"));
  EXPECT_TRUE(all.contains("] first\nsecond\n"));
  EXPECT_TRUE(all.endsWith("] last\n"));
}

struct EventCase {
  const char* name;
  QVariant object;
  QVariantMap userInfo;
  const char* line;
  // A pointer to the member lets each row name the counter that its event must raise.
  std::atomic<qint64> LogManager::SessionMetrics::*counter;
};

TEST_F(LogManagerTest, CountsAndLogsInterfaceEvents) {
  const QUuid folderId("{6f9619ff-8b86-d011-b42d-00c04fc964ff}");
  using M = LogManager::SessionMetrics;
  // Several events appear both with and without a usable payload. A missing value or one of the
  // wrong type, such as "two" for a page index, still counts and only shortens the text. Folder
  // ids are printed in capitals without braces.
  const std::vector<EventCase> cases = {
      {"MainPageSwitch", 2, {}, "Main page switched to index 2", &M::mainPageSwitches},
      {"MainPageSwitch", "two", {}, "Main page switch event", &M::mainPageSwitches},
      {"FolderPageNext", folderId, {}, "Folder page next for folder id 6F9619FF-8B86-D011-B42D-00C04FC964FF", &M::folderPageNext},
      {"FolderPageNext", {}, {}, "Folder page next", &M::folderPageNext},
      {"FolderPagePrev", {}, {}, "Folder page prev", &M::folderPagePrev},
      {"showFolder", {}, {{"folder", "Games"}}, "Folder opened: Games", &M::folderOpens},
      {"showFolder", {}, {}, "Folder opened", &M::folderOpens},
      {"closeFolder", {}, {}, "Folder closed", &M::folderCloses},
      {"triggerAppButtonAnimation", {}, {{"globalIndex", 7}}, "App launch triggered for index 7", &M::appLaunches},
      {"triggerAppButtonAnimation", {}, {}, "App launch triggered", &M::appLaunches},
      {"ReloadApps", {}, {}, "Requested refresh of app list", &M::refreshAppListRequests},
      {"openSettingsWithFolderEdit", {}, {}, "Open settings with folder edit", &M::settingsActions},
      {"openSettingsWithNewFolder", {}, {}, "Open settings with new folder creation", &M::settingsActions},
      {"triggerFolderEdit", {}, {}, "Trigger folder edit", &M::settingsActions},
      {"triggerNewFolderCreation", {}, {}, "Trigger new folder creation", &M::settingsActions},
      {"TilefoldWindowShown", {}, {}, "Main window shown", &M::windowShownEvents},
      {"TilefoldWindowReadyToShow", {}, {}, "Main window ready to show", &M::windowReadyToShowEvents},
  };
  auto log = makeLog();
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Rows share counters and one log, so each is checked by its increase and not by a total.
    const qint64 before = (log->sessionMetrics().*c.counter).load();
    backend.notificationCenter().post(c.name, c.object, c.userInfo);
    EXPECT_EQ((log->sessionMetrics().*c.counter).load(), before + 1);
    EXPECT_TRUE(storedLines(*log).last().endsWith(QStringLiteral("] ") + c.line));
  }
  EXPECT_EQ(log->sessionMetrics().settingsActions.load(), 4);
  // The totals follow from the table, one for each row that names the counter: four different
  // events raise `settingsActions`, for example.
  EXPECT_EQ(log->sessionEventsSummary(),
            "mainPageSwitches: 2\nfolderOpens: 2\nfolderCloses: 1\nfolderPageNext: 2\nfolderPagePrev: 1\n"
            "appLaunches: 2\nrefreshAppListRequests: 1\nsettingsActions: 4\nwindowShownEvents: 1\n"
            "windowReadyToShowEvents: 1\n");
}

TEST_F(LogManagerTest, EventsPostedFromAnotherThreadAreCountedOnTheMainQueue) {
  auto log = makeLog();
  // Joining first makes sure that the post has finished, so the zero below means the event is
  // waiting for the main queue. Events posted on the test's own thread, as in the test before, are
  // counted without running the clock.
  std::thread([this] { backend.notificationCenter().post("closeFolder"); }).join();
  EXPECT_EQ(log->sessionMetrics().folderCloses.load(), 0);
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(log->sessionMetrics().folderCloses.load(), 1);
}

}  // namespace
