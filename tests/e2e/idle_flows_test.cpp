// A shown launcher that nobody touches costs next to nothing: in every window style it draws only
// what changes (the search caret's blink in the launcher style) and lets the processor rest.
// Measured as a person would: the processor time the system counts for the program
// (/proc/<pid>/stat, user and system ticks) over five seconds of rest. And what it shows when it
// first comes up in the compact launcher style is drawn, not an empty window.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"

#include <QColor>
#include <QFile>
#include <QVariantMap>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

// The processor time the process has used so far (user and system), in clock ticks; none once it
// has gone.
std::optional<long long> processorTicks(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = stat.read(4096);
  // The command name (field 2) is in parentheses and may hold spaces: fields count from after it.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  // Fields 14 (utime) and 15 (stime) of the whole line are the 12th and 13th after the name.
  if (fields.size() < 13) return std::nullopt;
  bool userOk = false, systemOk = false;
  const long long user = fields[11].toLongLong(&userOk), system = fields[12].toLongLong(&systemOk);
  if (!userOk || !systemOk) return std::nullopt;
  return user + system;
}

// Ticks of a hundredth of a second in five seconds of rest: under 25 is under 5 % of one core.
constexpr long long kRestTicks = 25;

class IdleFlows : public LauncherFlow {
 protected:
  // The ticks the program uses over five seconds of rest.
  long long ticksAtRest() {
    const std::optional<long long> before = processorTicks(session->pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::optional<long long> after = processorTicks(session->pid());
    if (!before || !after) {
      ADD_FAILURE() << "the program is gone\n" << why();
      return -1;
    }
    return *after - *before;
  }

  // Whether the launcher's header (the search field's row) changes within two seconds: the
  // search caret blinks.
  bool headerBlinks() {
    const std::optional<QRect> window = session->mainWindow();
    if (!window) return false;
    const QRect header(window->left(), window->top(), window->width(), 60);
    const QImage first = session->display().grab(header);
    return waitUntil([&] { return session->display().grab(header) != first; }, std::chrono::seconds(2));
  }
};

// Each style of the window, open and left alone.
struct RestCase {
  const char* name;
  bool compactMode;
  bool launcherStyle;
};

class IdleStyles : public IdleFlows, public ::testing::WithParamInterface<RestCase> {};

TEST_P(IdleStyles, AShownLauncherAtRestUsesUnderFivePercentOfACore) {
  const RestCase& style = GetParam();
  ASSERT_NO_FATAL_FAILURE(startWith({{QStringLiteral("compactMode"), style.compactMode},
                                     {QStringLiteral("macOSLauncherStyle"), style.launcherStyle}}));
  // What the start set going in the background (the catalogue's icons, the calendar's face) has
  // had its time once a first measure is taken; the second one is the launcher at rest.
  ticksAtRest();
  const long long ticks = ticksAtRest();
  session->saveScreenshot(QStringLiteral("at-rest"));
  EXPECT_LT(ticks, kRestTicks) << style.name << ": " << ticks << " ticks of a hundredth of a second in 5 s at rest\n"
                               << why();
  EXPECT_TRUE(session->responsive()) << why();
}

INSTANTIATE_TEST_SUITE_P(Styles, IdleStyles,
                         ::testing::Values(RestCase{"full screen", false, false},
                                           RestCase{"full screen, launcher style", false, true},
                                           RestCase{"compact", true, false},
                                           RestCase{"compact, launcher style", true, true}),
                         [](const auto& info) {
                           const RestCase& c = info.param;
                           return std::string(c.compactMode ? "Compact" : "FullScreen") +
                                  (c.launcherStyle ? "LauncherStyle" : "");
                         });

// The launcher style's caret goes on blinking while the window rests: the rest is not bought by
// stopping what the person should see.
TEST_F(IdleFlows, TheLauncherStylesCaretBlinksWhileTheWindowRests) {
  ASSERT_NO_FATAL_FAILURE(startWith({{QStringLiteral("compactMode"), true}, {QStringLiteral("macOSLauncherStyle"), true}}));
  EXPECT_TRUE(headerBlinks()) << "the search caret does not blink\n" << why();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(headerBlinks()) << "the caret stopped blinking\n" << why();
}

// The share of a picture's pixels that stand out from its most common lightness: an empty window
// of one material has next to none; tiles, titles and page dots make a few percent at least.
double shareStandingOut(const QImage& picture, const QList<QRect>& leaveOut) {
  if (picture.isNull()) return 0;
  int histogram[256] = {};
  int counted = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QPoint p(x, y);
      if (std::any_of(leaveOut.begin(), leaveOut.end(), [&](const QRect& r) { return r.contains(p); })) continue;
      ++histogram[QColor(picture.pixel(x, y)).lightness()];
      ++counted;
    }
  }
  if (counted == 0) return 0;
  const int common = static_cast<int>(std::max_element(std::begin(histogram), std::end(histogram)) - std::begin(histogram));
  int apart = 0;
  for (int l = 0; l < 256; ++l) {
    if (std::abs(l - common) > 40) apart += histogram[l];
  }
  return double(apart) / counted;
}

// A first start (no layout saved yet) in the compact launcher style, with and without the welcome
// pages still to see: the launcher window shows its tiles, where no other window of the program
// covers it.
struct FirstStartCase {
  const char* name;
  bool onboardingSeen;
};

class CompactFirstStart : public IdleFlows, public ::testing::WithParamInterface<FirstStartCase> {};

TEST_P(CompactFirstStart, TheLauncherWindowShowsItsTiles) {
  const FirstStartCase& c = GetParam();
  LauncherSession::Options options;
  options.folders = false;
  ASSERT_NO_FATAL_FAILURE(setUpSession(options));
  QVariantMap settings = {{QStringLiteral("compactMode"), true}, {QStringLiteral("macOSLauncherStyle"), true}};
  if (c.onboardingSeen) settings.insert(QStringLiteral("hasCompletedOnboarding"), true);
  ASSERT_TRUE(session->presetSettings(settings)) << session->lastError().toStdString();
  ASSERT_TRUE(session->launch()) << session->lastError().toStdString();
  ASSERT_TRUE(waitUntil([&] { return session->mainWindow().has_value() || !session->running(); }) &&
              session->running())
      << "no launcher window\n" << why();
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("first appearance starts"))) << why();

  // The window fades in once it first appears; an empty shell stays empty.
  const auto shareShown = [&] {
    const QList<ServerWindow> windows = session->display().windowsOf(session->pid());
    if (windows.isEmpty()) return 0.0;
    const QRect launcher = windows.first().frame;
    QList<QRect> covered;
    for (qsizetype i = 1; i < windows.size(); ++i) covered << windows[i].frame.translated(-launcher.topLeft());
    return shareStandingOut(session->display().grab(launcher), covered);
  };
  const bool drawn = waitUntil([&] { return shareShown() > 0.005; }, std::chrono::seconds(10));
  session->saveScreenshot(QStringLiteral("first-start"));
  EXPECT_TRUE(drawn) << c.name << ": the launcher window shows no tiles (an empty shell)\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// A window of another program, in front (the desktop's _NET_ACTIVE_WINDOW) as the terminal or menu
// a person starts the launcher from is; gone with the object.
class WindowInFront {
 public:
  explicit WindowInFront(const QString& display) : display_(XOpenDisplay(display.toLocal8Bit().constData())) {
    if (!display_) return;
    const ::Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 10, 10, 200, 60, 0, 0, 0xffffff);
    XStoreName(display_, window_, "Terminal");
    const long pid = getpid();
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    static const char wmClass[] = "terminal\0Terminal";
    XChangeProperty(display_, window_, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(wmClass), sizeof wmClass);
    XMapWindow(display_, window_);
    const long active = static_cast<long>(window_);
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&active), 1);
    XSync(display_, False);
  }
  ~WindowInFront() {
    if (display_) XCloseDisplay(display_);
  }
  WindowInFront(const WindowInFront&) = delete;
  WindowInFront& operator=(const WindowInFront&) = delete;
  bool ready() const { return display_ && window_; }

 private:
  Display* display_;
  ::Window window_ = 0;
};

// Started from another program that is in front (a terminal, a menu), the launcher comes up and
// stays: that program did not just come forward, so the launcher has no reason to close.
TEST_F(IdleFlows, AProgramInFrontAtTheStartLeavesTheCompactLauncherShown) {
  LauncherSession::Options options;
  options.folders = false;
  ASSERT_NO_FATAL_FAILURE(setUpSession(options));
  ASSERT_TRUE(session->presetSettings({{QStringLiteral("compactMode"), true},
                                       {QStringLiteral("macOSLauncherStyle"), true},
                                       {QStringLiteral("hasCompletedOnboarding"), true}}))
      << session->lastError().toStdString();
  WindowInFront terminal(session->display().name());
  ASSERT_TRUE(terminal.ready());
  ASSERT_TRUE(session->launch()) << session->lastError().toStdString();
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("first appearance starts"))) << why();
  const auto launcherDrawn = [&] {
    const QList<ServerWindow> windows = session->display().windowsOf(session->pid());
    return !windows.isEmpty() && shareStandingOut(session->display().grab(windows.first().frame), {}) > 0.005;
  };
  EXPECT_TRUE(waitUntil(launcherDrawn, std::chrono::seconds(10))) << "the launcher did not come up drawn\n" << why();
  // Past the desktop's first looks at which window is in front.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  session->saveScreenshot(QStringLiteral("in-front-at-start"));
  EXPECT_TRUE(launcherDrawn()) << "the launcher went away after it first appeared\n" << why();
  EXPECT_FALSE(session->output().contains(QStringLiteral("begin timed close"))) << why();
}

// Another program coming forward while the launcher is shown (the desktop names its window in
// _NET_ACTIVE_WINDOW) closes the launcher; the desktop's word is taken when it changes, not at
// the launcher's next look at it.
TEST_F(IdleFlows, AnotherProgramComingForwardClosesTheLauncher) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  ASSERT_TRUE(session->presetSettings({{QStringLiteral("hasCompletedOnboarding"), true}}))
      << session->lastError().toStdString();
  WindowInFront terminal(session->display().name());  // the program it is started from
  ASSERT_TRUE(terminal.ready());
  ASSERT_TRUE(session->launch()) << session->lastError().toStdString();
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("first appearance starts"))) << why();
  ASSERT_TRUE(waitUntil([&] { return launcherShown(); })) << why();
  waitForStillScreen(session->display());
  ASSERT_TRUE(launcherShown()) << "the launcher went away by itself\n" << why();

  WindowInFront editor(session->display().name());
  ASSERT_TRUE(editor.ready());
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "the launcher stayed in front\n" << why();
  EXPECT_TRUE(session->running()) << why();
}

INSTANTIATE_TEST_SUITE_P(FirstStart, CompactFirstStart,
                         ::testing::Values(FirstStartCase{"welcome pages to see", false},
                                           FirstStartCase{"welcome pages seen", true}),
                         [](const auto& info) { return std::string(info.param.onboardingSeen ? "OnboardingSeen" : "WithOnboarding"); });

}  // namespace
}  // namespace e2e
