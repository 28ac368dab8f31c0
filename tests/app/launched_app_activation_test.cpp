/*
 * Checks which process ids a launch asks the desktop to bring forward, and what is logged about
 * it. Each test fills the fixture's lists of processes and windows, then passes activate() a
 * launch made of a process id, a path, a name and a flag. The callbacks built in activation()
 * serve those lists, record each request in asked and each message in lines, and return the preset
 * answer. Nothing real is activated, though the desktop entry tests write real files for the
 * lookup to read.
 */
#include "app/launched_app_activation.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// An empty bundle becomes a missing URL, not an empty one, which gives a process known by name and
// id alone. The executable stays unset here; tests that match on it fill it in afterwards.
kit::WorkspaceApplication running(qint64 pid, const QString& bundle, const QString& name, bool terminated = false) {
  return {name, bundle.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(bundle)), pid, terminated};
}

struct ActivationTest : ::testing::Test {
  // The callbacks capture the fixture and read its fields when called, so a test can change answer
  // or the lists between two launches.
  LaunchedAppActivation activation() {
    return {[this](const QList<qint64>& pids) {
              asked << pids;
              return answer;
            },
            [this] { return processes; },
            [this](const QString& line) { lines << line; },
            [this] { return windows; }};
  }
  std::vector<kit::WorkspaceApplication> processes;
  std::vector<kit::ClientWindow> windows;
  // One inner list per request, so the outer size counts requests and the inner order is the order
  // of the ids.
  QList<QList<qint64>> asked;
  QStringList lines;
  kit::WindowActivationResult answer = kit::WindowActivationResult::requested;
};

TEST_F(ActivationTest, AsksForTheLaunchedProcessAndItsBundleNeverForItsName) {
  // Another program called "Notes" runs from another bundle; it must not come forward.
  processes = {running(300, "/Applications/Notes.app", "Notes"),
               running(301, "/opt/Other/Notes.app", "Notes"),
               running(302, "/Applications/Notes.app/", "Notes helper"),
               running(303, "/Applications/Notes.app", "Notes", true),
               running(304, "", "Notes")};
  EXPECT_TRUE(activation().activate({300, "/Applications/Notes.app", "Notes", true}));
  ASSERT_EQ(asked.size(), 1);
  // 302 counts because a trailing slash does not make another bundle. 301 shares only the name,
  // 303 has terminated and 304 has no bundle.
  EXPECT_EQ(asked[0], (QList<qint64>{300, 302}));
  EXPECT_EQ(lines, QStringList{"SettingsManager: Bringing launched app to front (pid 300, /Applications/Notes.app)"});
}

TEST_F(ActivationTest, ABundleLaunchWithoutAProcessFindsItsProcesses) {
  processes = {running(410, "/Applications/Mail.app", "Mail")};
  // Process id 0 means the launch gave none; it must not appear among the ids asked for.
  EXPECT_TRUE(activation().activate({0, "/Applications/Mail.app", "Mail", true}));
  EXPECT_EQ(asked, (QList<QList<qint64>>{{410}}));
}

TEST_F(ActivationTest, SaysWhyNothingCameForward) {
  answer = kit::WindowActivationResult::unsupported;
  EXPECT_FALSE(activation().activate({55, "", "Tool", true}));
  answer = kit::WindowActivationResult::noWindow;
  EXPECT_FALSE(activation().activate({55, "", "Tool", true}));
  EXPECT_FALSE(activation().activate({0, "/Applications/Gone.app", "Gone", true}));  // nothing runs from it
  // Three launches make two requests: 55 is asked for although processes is empty, but the last
  // launch has no id at all to ask for.
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(lines, (QStringList{
                       "SettingsManager: Bringing launched app to front (pid 55, Tool): the desktop offers no activation "
                       "of other programs here",
                       "SettingsManager: Launched app (pid 55, Tool) has no window to bring to front yet",
                       "SettingsManager: Launched app (pid 0, /Applications/Gone.app) has no window to bring to front yet"}));
}

TEST_F(ActivationTest, ADesktopEntryLaunchFindsTheProcessesRunningItsProgramOrWindowClass) {
  QTemporaryDir dir;
  // The program must exist: an entry whose program is not installed does not read. The entry
  // names it through a link, as packages install versioned programs.
  const QString program = QFileInfo(dir.filePath(QStringLiteral("pad-1.2"))).absoluteFilePath();
  QFile script(program);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString link = dir.filePath(QStringLiteral("padapp"));
  ASSERT_TRUE(QFile::link(program, link));
  const QString path = dir.filePath(QStringLiteral("org.example.Pad.desktop"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The entry offers two ways to a match: the program behind the link, and the window class. The
  // %F is a placeholder for files, not part of the program.
  file.write("[Desktop Entry]\nType=Application\nName=Pad\nExec=" + link.toUtf8() + " %F\nStartupWMClass=PadWindow\n");
  file.close();
  auto withExecutable = [](kit::WorkspaceApplication app, const QString& executable) {
    app.executable = executable;
    return app;
  };
  // Links are resolved in the whole path, including any in the temporary directory's own path, so
  // this is the file that padapp finally leads to.
  const QString real = QFileInfo(program).canonicalFilePath();
  processes = {withExecutable(running(500, "", "pad-1.2"), real),
               withExecutable(running(501, "", "PadWindow"), QStringLiteral("/usr/bin/otherpad")),  // a name is not enough
               withExecutable(running(502, "", "Pad"), QStringLiteral("/usr/bin/otherpad")),
               withExecutable(running(503, "", "pad-1.2", true), real)};
  // 504 and 505 carry PadWindow in different name fields, and either is enough. 506 has neither,
  // window 73 has no process to ask for, and 500 was already found by its executable, so it must
  // not be listed twice.
  windows = {{70, 504, QStringLiteral("pad"), QStringLiteral("PadWindow")},
             {71, 505, QStringLiteral("PadWindow"), QStringLiteral("Pad")},
             {72, 506, QStringLiteral("other"), QStringLiteral("Other")},
             {73, std::nullopt, QStringLiteral("pad"), QStringLiteral("PadWindow")},
             {74, 500, QStringLiteral("pad"), QStringLiteral("PadWindow")}};
  // Started over D-Bus: no process id of its own.
  EXPECT_TRUE(activation().activate({0, path, "Pad", true}));
  EXPECT_EQ(asked, (QList<QList<qint64>>{{500, 504, 505}}));
}

// A program that handed its work to another process and left is found by its window.
TEST_F(ActivationTest, ADesktopEntryRunThroughAWrapperIsFoundByItsWindowAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("org.example.Notes.desktop"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=sh -c 'exec notes-app'\n");
  file.close();
  const QString shell = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
  kit::WorkspaceApplication anotherScript = running(600, "", "sh");
  anotherScript.executable = shell;
  processes = {anotherScript};
  // The entry sets no StartupWMClass, so the window is matched by the entry's file name without
  // its .desktop ending.
  windows = {{80, 601, QStringLiteral("notes"), QStringLiteral("org.example.Notes")}};
  EXPECT_TRUE(activation().activate({599, path, "Notes", true}));
  // 600 runs the same shell that Exec names, yet is left out: a shared interpreter does not
  // identify the application.
  EXPECT_EQ(asked, (QList<QList<qint64>>{{599, 601}}));
}

}  // namespace
