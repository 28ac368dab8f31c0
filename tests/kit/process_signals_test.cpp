// Signals to the process: SIGTERM, SIGINT and SIGHUP end the program through the application's
// orderly termination on the Qt backend's event loop; SIGPIPE ends nothing.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/process_signals.h"
#include "kit/window.h"
#include "support/qt_backend_fixture.h"

#include <QList>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Counts the calls instead of setting a flag, so a termination that runs twice is noticed.
class CountingDelegate : public kit::ApplicationDelegate {
 public:
  int willTerminate = 0;
  void applicationWillTerminate() override { ++willTerminate; }
};

TEST(ProcessSignalsTest, TerminationSignalsRunTheOrderlyTermination) {
  struct Case {
    int signalNumber;
    bool beforeTheLoop;
  };
  // The last case raises the signal after handling is set up but before the event loop runs, so it
  // must be kept until the loop can act on it.
  const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}};
  TemporaryHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + (c.beforeTheLoop ? ", before the loop" : ""));
    InstalledQtBackend qt;
    CountingDelegate delegate;
    kit::application().setDelegate(&delegate);
    // A window on screen, as in the running program.
    auto window = kit::Window::create(QRectF(100, 100, 400, 300));
    window->makeKeyAndOrderFront();
    QList<int> received;
    {
      kit::ProcessSignals signalHandling([&received](int signalNumber) {
        received << signalNumber;
        kit::application().terminate();
      });
      if (c.beforeTheLoop) {
        ::kill(::getpid(), c.signalNumber);
      } else {
        // A zero timer fires only once the loop is running, so this signal arrives inside it.
        QTimer::singleShot(0, [&c] { ::kill(::getpid(), c.signalNumber); });
      }
      // The loop must end with status 0, as an ordinary termination does, and not with the process
      // killed by the signal.
      EXPECT_EQ(runEventLoopUntilExit(), std::optional(0));
    }
    EXPECT_EQ(received, QList<int>{c.signalNumber});
    EXPECT_EQ(delegate.willTerminate, 1);
    // The delegate is a local that is destroyed before the backend, so the application must let go
    // of it first.
    kit::application().setDelegate(nullptr);
  }
}

TEST(ProcessSignalsTest, ABrokenPipeFailsTheWriteAndTheDispositionsComeBackAfter) {
  struct sigaction pipeBefore {}, termBefore {};
  // With no new action given, sigaction only reads the current one.
  sigaction(SIGPIPE, nullptr, &pipeBefore);
  sigaction(SIGTERM, nullptr, &termBefore);
  {
    // Lives only in this block, so its destructor has run by the time the dispositions are read
    // again.
    kit::ProcessSignals signalHandling([](int) {});
    // With its reading end closed, a write to the pipe raises SIGPIPE by default. When that signal
    // is ignored or handled, the write fails with EPIPE instead.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    // Without the signal set aside, this write ends the test process.
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
  }
  struct sigaction pipeAfter {}, termAfter {};
  sigaction(SIGPIPE, nullptr, &pipeAfter);
  sigaction(SIGTERM, nullptr, &termAfter);
  EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);
  EXPECT_EQ(termAfter.sa_handler, termBefore.sa_handler);
}

}  // namespace
