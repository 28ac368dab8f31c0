// Termination on the Qt backend: the event loop ends after the shutdown steps, whatever windows
// are on the screen (the shutdown steps have run: they are not asked to close), however the
// delegate answers, and also when the request comes before the loop runs.

#include "kit/application.h"
#include "kit/backend.h"
#include "kit/window.h"
#include "support/qt_backend_fixture.h"

#include <QTimer>
#include <cstdio>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class RecordingDelegate : public kit::ApplicationDelegate {
 public:
  kit::TerminateReply reply = kit::TerminateReply::now;
  int asked = 0;
  int willTerminate = 0;
  kit::TerminateReply applicationShouldTerminate() override {
    ++asked;
    if (reply == kit::TerminateReply::later) {
      kit::mainQueue().after(0.05, [] { kit::application().replyToApplicationShouldTerminate(true); });
    }
    return reply;
  }
  void applicationWillTerminate() override { ++willTerminate; }
};

// Like the launcher's main window, whose close button hides it instead of closing it.
class KeepOpenDelegate : public kit::WindowDelegate {
 public:
  bool windowShouldClose(kit::Window&) override { return false; }
};

std::shared_ptr<kit::Window> windowOnScreen() {
  static KeepOpenDelegate keepOpen;
  auto window = kit::Window::create(QRectF(100, 100, 400, 300));
  window->setTitle(QStringLiteral("Tilefold"));
  window->setDelegate(&keepOpen);
  window->makeKeyAndOrderFront();
  return window;
}

TEST(QtTerminationTest, TerminationEndsTheEventLoopAfterTheShutdownSteps) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<kit::Window>()> arrange;
    kit::TerminateReply reply = kit::TerminateReply::now;
    bool beforeTheLoop = false;
  };
  const Case cases[] = {
      {"no window", [] { return std::shared_ptr<kit::Window>(); }},
      {"a window on screen that refuses to close", windowOnScreen},
      {"a window ordered out",
       [] {
         auto w = windowOnScreen();
         w->orderOut();
         return w;
       }},
      {"a window left on screen at alpha 0",
       [] {
         auto w = windowOnScreen();
         w->setAlphaValue(0);
         return w;
       }},
      {"a delayed reply with a window on screen", windowOnScreen, kit::TerminateReply::later},
      {"a request before the loop runs", windowOnScreen, kit::TerminateReply::now, true},
  };
  TemporaryHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledQtBackend qt;
    RecordingDelegate delegate;
    delegate.reply = c.reply;
    kit::application().setDelegate(&delegate);
    const auto window = c.arrange();
    if (c.beforeTheLoop) {
      kit::application().terminate();
    } else {
      QTimer::singleShot(0, [] { kit::application().terminate(); });
    }
    EXPECT_EQ(runEventLoopUntilExit(), std::optional(0));
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(delegate.willTerminate, 1);
    kit::application().setDelegate(nullptr);
  }
}

// Ending the process at once (a relaunch, once everything to keep is written): the process ends
// with the status asked for, and nothing on the stack is unwound. Run in a child process.
TEST(QtExitProcessTest, EndsTheProcessWithItsStatusWithoutUnwinding) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Unwound {
    ~Unwound() { std::fprintf(stderr, "unwound\n"); }
  };
  EXPECT_EXIT(
      {
        TemporaryHome home;
        InstalledQtBackend qt;
        Unwound onTheStack;
        kit::application().exitProcess(3);
      },
      ::testing::ExitedWithCode(3), ::testing::Not(::testing::HasSubstr("unwound")));
}

}  // namespace
