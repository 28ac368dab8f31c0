// Applications of the desktop's menu as they start and run: the launcher starts an entry from the
// entry alone, and knows its application by the file its program is (through links) and by the
// class of its windows, so a program that leaves its window to a child, or that a shell starts,
// is not taken for one that quit.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>

namespace e2e {
namespace {

bool writeFile(const QString& path, const QByteArray& body) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
}

// The part of a window manager the program asks about, which this display lacks: the list of
// application windows (_NET_CLIENT_LIST).
class ClientListKeeper {
 public:
  explicit ClientListKeeper(const QString& displayName) {
    display_ = XOpenDisplay(displayName.toLocal8Bit().constData());
  }
  ~ClientListKeeper() {
    if (display_) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }

  void list(const QList<unsigned long>& windows) {
    std::vector<Window> items(windows.cbegin(), windows.cend());
    XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_CLIENT_LIST", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
    XSync(display_, False);
  }

 private:
  Display* display_ = nullptr;
};

class RunningAppFlows : public LauncherFlow {
 protected:
  void TearDown() override {
    // The stand-in application outlives the program otherwise; it is ended by its own pid.
    if (const qint64 pid = helperPid(); pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    LauncherFlow::TearDown();
  }

  QString home() const { return session->root() + QStringLiteral("/home"); }
  QString pidFile() const { return session->root() + QStringLiteral("/zebra.pid"); }
  // The stand-in's program as a package installs it: a link in a folder of programs.
  QString programLink() const { return home() + QStringLiteral("/bin/zebra-notes"); }

  // The entries of the case: "Zebra Notes" with the Exec given, which leaves its window to a child
  // process, and "Quick Quitter", which really quits at once; then starts the program.
  void startWithEntries(const QByteArray& zebraExec) {
    QDir().mkpath(home() + QStringLiteral("/bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral(TILEFOLD_E2E_WINDOW_APP), programLink()));
    const QString applications = home() + QStringLiteral("/.local/share/applications");
    ASSERT_TRUE(writeFile(applications + QStringLiteral("/zebra-notes.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Zebra Notes\nExec=" + zebraExec +
                              "\nStartupWMClass=ZebraNotes\n"));
    ASSERT_TRUE(writeFile(applications + QStringLiteral("/quick-quitter.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Quick Quitter\nExec=true\n"));
    // The quick-quit check is what asks whether the application still runs.
    ASSERT_TRUE(session->presetSettings({{QStringLiteral("retryQuickQuitLaunches"), true}}))
        << session->lastError().toStdString();
    ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
    ASSERT_TRUE(session->waitForOutput(QStringLiteral("APP LOAD: Completed loadApps()"))) << why();
  }

  qint64 helperPid() const {
    QFile file(session ? pidFile() : QString());
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().trimmed().toLongLong();
  }

  // Asks the running program to show its window, as a second start of the program does.
  void showAgain() {
    ASSERT_NO_FATAL_FAILURE(LauncherFlow::startSecondInstance());
    ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << "the launcher did not show again\n" << why();
  }

  // Finds the application by typing its name and starts it with Return, as a person would.
  void launchByName(const QString& name) {
    if (!launcherShown()) {
      ASSERT_NO_FATAL_FAILURE(showAgain());
    }
    VirtualDisplay& d = session->display();
    const QImage before = waitForStillScreen(d);
    d.type(name);
    ASSERT_TRUE(waitUntil([&] { return !samePicture(d.grab(), before); })) << "typing showed nothing\n" << why();
    waitForStillScreen(d);
    d.key(QStringLiteral("Return"));
    // A launch hides the launcher.
    ASSERT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the launcher did not hide\n" << why();
  }

  static QString quitLine(const QString& name) {
    return QStringLiteral("LAUNCH: ") + name + QStringLiteral(" (");
  }

  // Launches Zebra Notes, then Quick Quitter: the second one's quick-quit report comes after the
  // first one's check has run, so its absence for Zebra Notes is an answer, not an early look.
  void launchZebraThenTheQuitter(const std::function<void()>& whenZebraIsUp) {
    ASSERT_NO_FATAL_FAILURE(launchByName(QStringLiteral("Zebra Notes")));
    ASSERT_TRUE(waitUntil([&] { return helperPid() > 0; })) << "Zebra Notes did not open its window\n" << why();
    if (whenZebraIsUp) whenZebraIsUp();
    ASSERT_NO_FATAL_FAILURE(launchByName(QStringLiteral("Quick Quitter")));
    const QString quitter = QStringLiteral("could not be started: it quit within moments of starting");
    ASSERT_TRUE(waitUntil([&] { return session->output().contains(quitLine(QStringLiteral("Quick Quitter"))); }))
        << "the quitter's quick-quit report is missing\n" << why();
    EXPECT_TRUE(session->output().contains(quitLine(QStringLiteral("Quick Quitter")) + home() +
                                           QStringLiteral("/.local/share/applications/quick-quitter.desktop) ") +
                                           quitter))
        << why();
  }
};

TEST_F(RunningAppFlows, AnEntryWhoseProgramIsALinkIsFoundRunningAfterItsFirstProcessLeft) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  ASSERT_NO_FATAL_FAILURE(
      startWithEntries(programLink().toUtf8() + " zebra ZebraNotes --detach --pid-file " + pidFile().toUtf8()));
  ASSERT_NO_FATAL_FAILURE(launchZebraThenTheQuitter({}));
  // The child runs the linked program's file: that is the entry's application, still running.
  EXPECT_FALSE(session->output().contains(quitLine(QStringLiteral("Zebra Notes")))) << why();
  EXPECT_TRUE(session->running()) << why();
}

TEST_F(RunningAppFlows, AnEntryStartedThroughAShellIsFoundRunningByItsWindowClass) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  ASSERT_NO_FATAL_FAILURE(startWithEntries("sh -c \"exec " + programLink().toUtf8() +
                                       " zebra ZebraNotes --detach --pid-file " + pidFile().toUtf8() + "\""));
  ClientListKeeper keeper(session->display().name());
  ASSERT_TRUE(keeper.ready());
  ASSERT_NO_FATAL_FAILURE(launchZebraThenTheQuitter([&] {
    const QList<ServerWindow> windows = session->display().windowsOf(static_cast<pid_t>(helperPid()));
    ASSERT_EQ(windows.size(), 1) << why();
    keeper.list({windows.first().id});
  }));
  // A shell runs every kind of program: only the window of class ZebraNotes tells that it runs.
  EXPECT_FALSE(session->output().contains(quitLine(QStringLiteral("Zebra Notes")))) << why();
  EXPECT_TRUE(session->running()) << why();
}

// Starting an entry reads no more than the entry: a folder link loop beside it (vendor/up leads
// back to the applications folder) neither holds the start nor the program.
TEST_F(RunningAppFlows, AnEntryBesideAFolderLinkLoopStartsAndTheLauncherAnswers) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  const QString applications = home() + QStringLiteral("/.local/share/applications");
  ASSERT_TRUE(QDir().mkpath(applications + QStringLiteral("/vendor")));
  ASSERT_TRUE(QFile::link(QStringLiteral(".."), applications + QStringLiteral("/vendor/up")));
  ASSERT_TRUE(QFile::link(QStringLiteral("vendor"), applications + QStringLiteral("/loop")));
  ASSERT_NO_FATAL_FAILURE(startWithEntries(programLink().toUtf8() + " zebra ZebraNotes --pid-file " + pidFile().toUtf8()));

  ASSERT_NO_FATAL_FAILURE(launchByName(QStringLiteral("Zebra Notes")));
  EXPECT_TRUE(waitUntil([&] { return helperPid() > 0; })) << "Zebra Notes did not start\n" << why();
  ASSERT_NO_FATAL_FAILURE(showAgain());
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
