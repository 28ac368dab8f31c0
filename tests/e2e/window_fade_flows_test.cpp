// The launcher window's fades and its top inset as the display server sees them: the window's
// opacity property (_NET_WM_WINDOW_OPACITY, read with xprop as any desktop tool reads it; a
// compositing manager shows it, the property is there without one) follows a hide and a show
// to their ends even while the program's main thread is held still, and the grid's top inset
// follows a panel's strip only while the menu bar is not hidden over the window. The spring drag's
// copy, drawn in the launcher window here (no compositing manager), follows the pointer as the
// copy thread reads it on a connection of its own.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/screen_places.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <thread>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/ptrace.h>
#include <sys/wait.h>

namespace e2e {
namespace {

constexpr quint32 kOpaque = 0xffffffffu;

// The window's opacity as xprop reads it (a window without the property is opaque); none when
// it cannot be read (the window is gone).
std::optional<quint32> opacityOf(VirtualDisplay& display, unsigned long window) {
  QProcess xprop;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  xprop.setProcessEnvironment(environment);
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                        QStringLiteral("_NET_WM_WINDOW_OPACITY")});
  if (!xprop.waitForFinished(5000)) {
    xprop.kill();
    xprop.waitForFinished();
    return std::nullopt;
  }
  // "_NET_WM_WINDOW_OPACITY(CARDINAL) = 4294967295", or "...:  not found."
  const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
  if (xprop.exitCode() == 0 && out.contains(QStringLiteral("not found"))) return kOpaque;
  const qsizetype equals = out.indexOf(QLatin1Char('='));
  if (equals < 0) return std::nullopt;
  bool ok = false;
  const qulonglong value = out.mid(equals + 1).trimmed().toULongLong(&ok);
  if (!ok || value > kOpaque) return std::nullopt;
  return static_cast<quint32>(value);
}

QString text(const QList<quint32>& values) {
  QStringList parts;
  for (const quint32 v : values) parts << QString::number(v / double(kOpaque), 'f', 3);
  return parts.join(QStringLiteral(", "));
}

// Holds the program's main thread, and it alone, still, as a long piece of work on it would: the
// thread is stopped under ptrace while the program's other threads run on. Lets go when released
// or destroyed.
class MainThreadHold {
 public:
  explicit MainThreadHold(pid_t pid) : pid_(pid) {
    if (ptrace(PTRACE_SEIZE, pid_, nullptr, nullptr) != 0) {
      error_ = QStringLiteral("PTRACE_SEIZE: ") + QString::fromLocal8Bit(strerror(errno));
      return;
    }
    seized_ = true;
    if (ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0) {
      error_ = QStringLiteral("PTRACE_INTERRUPT: ") + QString::fromLocal8Bit(strerror(errno));
      return;
    }
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, __WALL);
    } while (r < 0 && errno == EINTR);
    if (r != pid_ || !WIFSTOPPED(status)) {
      error_ = QStringLiteral("the main thread did not stop");
      return;
    }
    held_ = true;
  }
  ~MainThreadHold() { release(); }
  MainThreadHold(const MainThreadHold&) = delete;
  MainThreadHold& operator=(const MainThreadHold&) = delete;

  bool held() const { return held_; }
  QString error() const { return error_; }
  void release() {
    if (seized_) ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    seized_ = held_ = false;
  }

 private:
  pid_t pid_;
  bool seized_ = false;
  bool held_ = false;
  QString error_;
};

class WindowFadeFlows : public LauncherFlow {
 protected:
  // The launcher's window, once mapped.
  std::optional<unsigned long> launcherWindow() {
    const QList<ServerWindow> windows = session->display().windowsOf(session->pid());
    if (windows.isEmpty()) return std::nullopt;
    return windows.first().id;
  }

  // Looks at the opacity as often as xprop allows until `inFade` says the fade is under way.
  std::optional<quint32> waitForFade(unsigned long window, const std::function<bool(quint32)>& inFade,
                                     QList<quint32>& seen) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      const std::optional<quint32> value = opacityOf(session->display(), window);
      if (value) {
        if (seen.isEmpty() || seen.last() != *value) seen << *value;
        if (inFade(*value)) return value;
      }
    }
    return std::nullopt;
  }

  // Watches the opacity while the main thread is held, until it reaches `target`.
  bool reachesWhileHeld(unsigned long window, quint32 target, QList<quint32>& seen) {
    // The fade lasts well under a second; the rest is room for a loaded machine.
    return waitUntil(
        [&] {
          const std::optional<quint32> value = opacityOf(session->display(), window);
          if (value && (seen.isEmpty() || seen.last() != *value)) seen << *value;
          return value == target;
        },
        4s);
  }

  void setSetting(const QString& key, const QVariant& value) {
    ASSERT_TRUE(session->presetSettings({{key, value}})) << session->lastError().toStdString();
  }
};

TEST_F(WindowFadeFlows, AHideFadesTheWindowClearWhileTheMainThreadIsHeld) {
  startLauncher();
  const std::optional<unsigned long> window = launcherWindow();
  ASSERT_TRUE(window) << why();
  ASSERT_TRUE(waitUntil([&] { return opacityOf(session->display(), *window) == kOpaque; }))
      << "the shown launcher is not opaque\n" << why();

  session->display().key(QStringLiteral("Escape"));
  QList<quint32> seen;
  ASSERT_TRUE(waitForFade(*window, [](quint32 v) { return v < kOpaque; }, seen)) << text(seen).toStdString() << '\n' << why();
  MainThreadHold hold(session->pid());
  ASSERT_TRUE(hold.held()) << hold.error().toStdString();
  const bool clear = reachesWhileHeld(*window, 0, seen);
  hold.release();
  EXPECT_TRUE(clear) << "the fade stopped with the main thread: " << text(seen).toStdString();

  // Let go, the program finishes the hide: the window goes, and is made opaque again for its
  // next showing, by the main thread after the fade thread's last value.
  EXPECT_TRUE(waitUntil([&] { return !launcherWindow().has_value(); })) << why();
  EXPECT_TRUE(waitUntil([&] { return opacityOf(session->display(), *window) == kOpaque; }, 5s));
  EXPECT_TRUE(session->running()) << why();
}

TEST_F(WindowFadeFlows, AShowFadesTheWindowInWhileTheMainThreadIsHeld) {
  startLauncher();
  ASSERT_TRUE(launcherWindow()) << why();
  session->display().key(QStringLiteral("Escape"));
  ASSERT_TRUE(waitUntil([&] { return !launcherWindow().has_value(); })) << "the launcher did not hide\n" << why();
  waitForStillScreen(session->display());

  startSecondInstance();
  if (HasFatalFailure()) return;
  std::optional<unsigned long> window;
  ASSERT_TRUE(waitUntil([&] { return (window = launcherWindow()).has_value(); }, 10s)) << why();
  QList<quint32> seen;
  ASSERT_TRUE(waitForFade(*window, [](quint32 v) { return v > 0 && v < kOpaque; }, seen))
      << text(seen).toStdString() << '\n' << why();
  MainThreadHold hold(session->pid());
  ASSERT_TRUE(hold.held()) << hold.error().toStdString();
  const bool opaque = reachesWhileHeld(*window, kOpaque, seen);
  hold.release();
  EXPECT_TRUE(opaque) << "the fade stopped with the main thread: " << text(seen).toStdString();

  // Let go, the window stays shown and opaque, and the program answers.
  waitForStillScreen(session->display());
  EXPECT_EQ(opacityOf(session->display(), *window), kOpaque);
  EXPECT_EQ(launcherWindow(), window);
  EXPECT_TRUE(session->responsive()) << why();
}

// A panel's strip along the top of the screen (the work area the desktop publishes) is the
// menu bar's place: the grid moves down clear of it, unless the launcher hides the menu bar over
// its window, where the strip says nothing about the launcher's top and the grid stays put.
TEST_F(WindowFadeFlows, TheGridKeepsClearOfAPanelOnlyWhileTheMenuBarIsNotHidden) {
  struct Case {
    const char* name;
    bool hideMenuBar;
    bool moves;
  } cases[] = {{"menu bar shown", false, true}, {"menu bar hidden over the window", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpSession();
    setSetting(QStringLiteral("hideMenuBarInFullScreen"), c.hideMenuBar);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
    const QImage before = waitForStillScreen(session->display());
    ASSERT_FALSE(before.isNull()) << why();
    const qsizetype mark = session->outputMark();
    QProcess xprop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), session->display().name());
    xprop.setProcessEnvironment(environment);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                                          QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
                                          QStringLiteral("0, 30, 1920, 1050")});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    ASSERT_EQ(xprop.exitCode(), 0);
    // Each case looks as long: the one whose grid moves shows how long the program takes.
    const bool moved = waitUntil([&] { return !samePicture(session->display().grab(), before); }, 5s);
    const QImage after = waitForStillScreen(session->display());
    session->saveScreenshot(c.hideMenuBar ? QStringLiteral("panel-menu-bar-hidden") : QStringLiteral("panel-menu-bar-shown"));
    EXPECT_EQ(moved, c.moves) << session->output().mid(mark).right(2000).toStdString();
    EXPECT_EQ(samePicture(after, before), !c.moves);
    EXPECT_TRUE(session->responsive()) << why();
  }
}

TEST_F(WindowFadeFlows, TheSpringDragCopyFollowsThePointerTheCopyThreadReads) {
  setUpSession();
  setSetting(QStringLiteral("dragCopyDiagnostics"), true);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  const QString trace = session->root() + QStringLiteral("/home/.local/state/Tilefold/Logs/DragCopyDiagnostics.log");
  const auto traceText = [&] {
    QFile file(trace);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  const auto glide = [&](QPoint from, QPoint to) {
    for (int i = 1; i <= 20; ++i) {
      session->display().moveTo(from + (to - from) * i / 20);
      std::this_thread::sleep_for(15ms);
    }
  };

  // Safari, lifted and held over the Small Folder until the folder springs open.
  const QPoint safari = places::mainGridTile(2, 0);
  const QPoint folder = places::mainGridTile(1, 0);
  session->display().moveTo(safari);
  session->display().press();
  std::this_thread::sleep_for(300ms);
  glide(safari, folder);
  ASSERT_TRUE(waitUntil([&] { return traceText().contains(QStringLiteral("spring open full screen")); }, 10s))
      << "the folder did not spring open\n" << why();
  // Inside the open folder, held still: the copy thread reads the pointer here at every frame.
  const QPoint held(900, 700);
  glide(folder, held);
  const QString settled = QStringLiteral("spring open full screen +1000 ms");
  ASSERT_TRUE(waitUntil([&] { return traceText().contains(settled); }, 10s)) << why();
  const QString dump = traceText().mid(traceText().lastIndexOf(settled));
  session->display().release();
  // The copy's place is the pointer the copy thread read, plus where the icon was taken, less
  // half the copy's canvas.
  const auto point = [&](const QString& name) -> std::optional<QPointF> {
    const QRegularExpressionMatch m =
        QRegularExpression(name + QStringLiteral(" \\(([-0-9.e]+), ([-0-9.e]+)\\)")).match(dump);
    if (!m.hasMatch()) return std::nullopt;
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
  };
  const std::optional<QPointF> grabOffset = point(QStringLiteral("grabOffset"));
  const std::optional<QPointF> shown = point(QStringLiteral("sublayerTransform"));
  ASSERT_TRUE(grabOffset && shown) << dump.left(3000).toStdString();
  const QPointF expected = QPointF(held) + *grabOffset - QPointF(210, 210);
  EXPECT_NEAR(shown->x(), expected.x(), 1.0) << dump.left(3000).toStdString();
  EXPECT_NEAR(shown->y(), expected.y(), 1.0);
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
