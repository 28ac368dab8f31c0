// Which running process and which window are a desktop entry's application: a process by the
// file its program resolves to (through PATH and links), never by a wrapper's or interpreter's
// file, nor by a name; a window by its class.

#include "kit/desktop_entries.h"
#include "kit/environment.h"
#include "kit/window_list.h"
#include "kit/workspace.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DesktopEntryRunning : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    bin = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // As on Debian: sh is dash, python3 is python3.11; packages install versioned programs
    // behind links, sometimes a link to a link.
    for (const char* program : {"dash", "python3.11", "env", "zebra-1.0", "other"}) makeProgram(program);
    link("dash", "sh");
    link("python3.11", "python3");
    link("zebra-1.0", "zebra");
    link("zebra", "zed");
    kit::setEnvironmentVariable("PATH", bin.toUtf8() + ":/usr/bin:/bin");
  }

  void makeProgram(const char* name) {
    QFile file(bin + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/true\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void link(const char* target, const char* name) {
    ASSERT_TRUE(QFile::link(QLatin1String(target), bin + QLatin1Char('/') + QLatin1String(name)));
  }

  kit::DesktopEntry entry(const QString& id, const QByteArray& exec, const QByteArray& windowClass = {}) {
    const QString path = dir.path() + QLatin1Char('/') + id;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray body = "[Desktop Entry]\nType=Application\nName=Zebra Notes\nExec=" + exec + "\n";
    if (!windowClass.isEmpty()) body += "StartupWMClass=" + windowClass + "\n";
    file.write(body);
    file.close();
    const std::optional<kit::DesktopEntry> read = kit::readDesktopEntryFile(path);
    EXPECT_TRUE(read.has_value()) << exec.constData();
    return read.value_or(kit::DesktopEntry{});
  }

  // A process as /proc reports it: the executable is the resolved file, the name is its own.
  static kit::WorkspaceApplication process(const QString& executable, const QString& name) {
    kit::WorkspaceApplication app;
    app.localizedName = name;
    app.processIdentifier = 4000;
    app.executable = executable;
    return app;
  }

  ScopedEnv path{"PATH"};
  QTemporaryDir dir;
  QString bin;
};

TEST_F(DesktopEntryRunning, AProcessIsKnownByTheFileItsProgramResolvesTo) {
  struct Case {
    const char* exec;
    const char* processFile;  // relative to bin, or absolute
    const char* processName;
    bool runs;
  };
  const Case cases[] = {
      // A link, a link to a link, and a name found in PATH all lead to the program's own file.
      {"@/zebra --new-window", "zebra-1.0", "zebra-1.0", true},
      {"@/zed", "zebra-1.0", "zebra-1.0", true},
      {"zebra %F", "zebra-1.0", "zebra-1.0", true},
      {"\"@/zebra\" %U", "zebra-1.0", "zebra-1.0", true},
      // Another program, even one carrying the entry's program name, is not the entry's.
      {"@/zebra", "other", "zebra", false},
      {"@/zebra", "other", "zebra-1.0", false},
      // A wrapper's or interpreter's file runs many programs: by the name written in Exec or by
      // the file it leads to, it identifies none.
      {"@/sh -c 'exec zebra'", "dash", "sh", false},
      {"sh -c zebra", "dash", "dash", false},
      {"@/dash -c zebra", "dash", "dash", false},
      {"python3 /opt/zebra/main.py", "python3.11", "python3", false},
      {"@/python3.11 -m zebra", "python3.11", "python3.11", false},
      {"env ZEBRA_MODE=1 zebra", "env", "env", false},
      {"env ZEBRA_MODE=1 zebra", "zebra-1.0", "zebra-1.0", false},
      // A process whose file is unknown (another user's) is no one's.
      {"@/zebra", "", "zebra-1.0", false},
  };
  for (const Case& c : cases) {
    const QByteArray exec = QByteArray(c.exec).replace("@", bin.toUtf8());
    SCOPED_TRACE(exec.constData());
    QString file = QString::fromUtf8(c.processFile);
    if (!file.isEmpty() && !file.startsWith(QLatin1Char('/'))) file = bin + QLatin1Char('/') + file;
    const kit::DesktopEntry read = entry(QStringLiteral("org.example.Zebra.desktop"), exec);
    EXPECT_EQ(kit::runsDesktopEntry(process(file, QString::fromUtf8(c.processName)), read), c.runs);
  }
}

TEST_F(DesktopEntryRunning, AProcessNamedLikeTheWindowClassIsNotTheEntrysApplication) {
  const kit::DesktopEntry read = entry(QStringLiteral("zebra.desktop"), "sh -c zebra", "ZebraNotes");
  EXPECT_FALSE(kit::runsDesktopEntry(process(bin + QStringLiteral("/other"), QStringLiteral("ZebraNotes")), read));
  EXPECT_FALSE(kit::runsDesktopEntry(process(bin + QStringLiteral("/other"), QStringLiteral("zebranotes")), read));
}

TEST_F(DesktopEntryRunning, AWindowIsKnownByItsClassAgainstStartupWMClassOrTheDesktopFileId) {
  struct Case {
    const char* id;
    const char* startupWMClass;  // "" when the entry names none
    const char* instance;
    const char* className;
    bool shows;
  };
  const Case cases[] = {
      // StartupWMClass, as written, against either name of WM_CLASS.
      {"zebra.desktop", "ZebraNotes", "zebra", "ZebraNotes", true},
      {"zebra.desktop", "ZebraNotes", "ZebraNotes", "Zebra", true},
      {"zebra.desktop", "ZebraNotes", "zebranotes", "Zebranotes", false},
      // With StartupWMClass named, the ID does not count.
      {"zebra.desktop", "ZebraNotes", "zebra", "Zebra", false},
      // Without it, the ID without ".desktop", in any case (applications capitalise classes).
      {"org.example.Zebra.desktop", "", "org.example.Zebra", "org.example.Zebra", true},
      {"org.example.Zebra.desktop", "", "zebra", "Org.Example.Zebra", true},
      {"zebra.desktop", "", "zebra", "Zebra", true},
      {"org.example.Zebra.desktop", "", "zebra", "Zebra", false},
      {"zebra.desktop", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + c.startupWMClass + " / " + c.instance + "." + c.className);
    const kit::DesktopEntry read = entry(QString::fromUtf8(c.id), "zebra", c.startupWMClass);
    const kit::ClientWindow window{7, 4000, QString::fromUtf8(c.instance), QString::fromUtf8(c.className)};
    EXPECT_EQ(kit::showsDesktopEntry(window, read), c.shows);
  }
}

TEST_F(DesktopEntryRunning, TheEntrysProgramFileIsResolvedWhenItIsRead) {
  EXPECT_EQ(entry(QStringLiteral("a.desktop"), "zed %U").programFile, bin + QStringLiteral("/zebra-1.0"));
  EXPECT_EQ(entry(QStringLiteral("b.desktop"), "sh -c zebra").programFile, bin + QStringLiteral("/dash"));
}

}  // namespace
