// Ending the process on the Qt backend right after a window closed: the process ends, whether it
// returns from main (the application and the static objects are torn down) or ends at once. Each
// case runs in a process of its own, watched by a deadline.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "support/qt_backend_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the disabled case `name` of QtExitProcess in a child process; whether it ended by itself
// within `seconds`, and its output.
std::pair<bool, std::string> runChild(const QString& name, int seconds = 20) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=QtExitProcess.DISABLED_") + name, QStringLiteral("--gtest_also_run_disabled_tests")});
  if (!child.waitForStarted(30000)) return {false, "did not start"};
  const bool finished = child.waitForFinished(seconds * 1000);
  if (!finished) {
    child.kill();
    child.waitForFinished(5000);
  }
  return {finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
          QString::fromLocal8Bit(child.readAll()).toStdString()};
}

TEST(QtExitTest, TheProcessEndsRightAfterAWindowClosed) {
  struct Case {
    const char* name;
    bool returnsFromMain;
  } cases[] = {{"ReturnFromMainAfterClose", true}, {"ReturnFromMainAfterCloseAndRelease", true},
               {"ExitProcessAfterClose", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [ended, output] = runChild(QString::fromLatin1(c.name));
    EXPECT_TRUE(ended) << output;
    if (c.returnsFromMain) {
      EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    }
  }
}

// The backend stays to the end of the process, as the program's does.
class QtExitProcess : public ::testing::Test {
 protected:
  QtExitProcess() { kit::installBackend(new kit::QtBackend); }

  static std::shared_ptr<kit::Window> shownThenClosed() {
    auto window = kit::Window::create(QRectF(100, 100, 400, 300));
    window->setTitle(QStringLiteral("Tilefold"));
    window->makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    window->close();
    return window;
  }

  TemporaryHome home;
};

TEST_F(QtExitProcess, DISABLED_ReturnFromMainAfterClose) {
  static std::shared_ptr<kit::Window> kept = shownThenClosed();
  SUCCEED();
}

TEST_F(QtExitProcess, DISABLED_ReturnFromMainAfterCloseAndRelease) {
  auto window = shownThenClosed();
  window.reset();
  SUCCEED();
}

TEST_F(QtExitProcess, DISABLED_ExitProcessAfterClose) {
  auto window = shownThenClosed();
  kit::application().exitProcess(0);
}

}  // namespace
