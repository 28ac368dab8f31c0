// Controls that draw themselves show on the screen as soon as their window does, before anything
// asks them to redraw: the companion tile's hint and the open-shortcut recorder box in the
// settings window, at rest.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

namespace e2e {
namespace {

using DrawnFlows = LauncherFlow;

// The settings window's frame on the screen, while the program shows one.
std::optional<QRect> settingsWindow(LauncherSession& session) {
  for (const ServerWindow& w : session.display().windowsOf(session.pid())) {
    if (w.title == QStringLiteral("Tilefold Settings") && !w.frame.isEmpty()) return w.frame;
  }
  return std::nullopt;
}

// The pixels of `picture` whose colour stands out from the picture's commonest colour: text and
// outlines on a plain fill.
int markedPixels(const QImage& picture) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
  }
  QRgb plain = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) std::tie(plain, most) = std::make_pair(it.key(), it.value());
  }
  int marked = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const QRgb c = it.key();
    const int distance = std::max({std::abs(qRed(c) - qRed(plain)), std::abs(qGreen(c) - qGreen(plain)),
                                   std::abs(qBlue(c) - qBlue(plain))});
    if (distance > 60) marked += it.value();
  }
  return marked;
}

// The custom open shortcut's box shows "Click to record…" the moment the Triggers & shortcuts
// section opens, not only after a click made it redraw; so does the hint above it.
TEST_F(DrawnFlows, TheShortcutRecorderAndTheTileHintShowAtRestInTheSettingsWindow) {
  ASSERT_NO_FATAL_FAILURE(setUpSession());
  // The Options tab with only the Triggers & shortcuts section open, the open shortcut a recorded one.
  ASSERT_TRUE(session->presetSettings(
      {{QStringLiteral("openShortcut"), QStringLiteral("Custom")},
       {QStringLiteral("settingsSelectedTab"), 2},
       {QStringLiteral("collapsedOtherSettingsSections"),
        QStringList{QStringLiteral("design"), QStringLiteral("grid"), QStringLiteral("appManagement"),
                    QStringLiteral("localization"), QStringLiteral("emptyIcons"), QStringLiteral("launchpadImport"),
                    QStringLiteral("performance"), QStringLiteral("otherOptions")}}}))
      << session->lastError().toStdString();
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  VirtualDisplay& display = session->display();
  waitForStillScreen(display);
  display.key(QStringLiteral("ctrl+comma"));
  ASSERT_TRUE(waitUntil([&] { return settingsWindow(*session).has_value(); })) << "Ctrl+comma showed no settings window\n"
                                                                                 << why();
  waitForStillScreen(display);
  const QRect window = *settingsWindow(*session);
  // The companion tile's explanation under its row, in the section's first screenful.
  const QImage hint = display.grab(QRect(window.left() + 66, window.top() + 460, 260, 130));
  EXPECT_GT(markedPixels(hint), 200) << "the companion tile's hint is blank\n"
                                     << session->saveScreenshot(QStringLiteral("section")).toStdString();
  // The recorder is the section's last row, below the fold: the wheel takes the column to its end.
  display.moveTo(window.center());
  for (int i = 0; i < 15; ++i) {
    display.press(5);
    display.release(5);
  }
  waitForStillScreen(display);
  // The recorder box, under the shortcut's menu: its middle, clear of the outline's corners.
  const QRect box(window.left() + 60, window.top() + 295, 280, 26);
  const QImage shot = display.grab(box);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(markedPixels(shot), 40) << "the recorder box is blank\n" << session->saveScreenshot(QStringLiteral("settings")).toStdString()
                                    << '\n' << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// The main window is drawn over its wallpaper without being cleared first: where the search's
// results stood, the grid and the wallpaper come back as they were, with nothing left over.
TEST_F(DrawnFlows, TheGridLooksAsBeforeOnceASearchIsTypedAndDeleted) {
  startLauncher();
  VirtualDisplay& display = session->display();
  const QImage grid = waitForStillScreen(display);
  ASSERT_FALSE(grid.isNull()) << why();
  display.type(QStringLiteral("Safari"));
  ASSERT_TRUE(waitUntil([&] { return !samePicture(display.grab(), grid); })) << "no search results\n" << why();
  waitForStillScreen(display);
  for (int i = 0; i < 6; ++i) display.key(QStringLiteral("BackSpace"));
  EXPECT_TRUE(waitUntil([&] { return samePicture(display.grab(), grid); }))
      << "the grid differs from before the search\n" << session->saveScreenshot(QStringLiteral("after")).toStdString()
      << '\n' << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// A show fades the wallpaper in with the grid, so its frames draw everything; once it has
// settled, the window is drawn over the wallpaper alone again. Hidden with Escape and shown with a
// second start, the launcher looks as it did, with nothing of the fade left over.
TEST_F(DrawnFlows, TheGridLooksAsBeforeAfterAHideAndAShow) {
  startLauncher();
  VirtualDisplay& display = session->display();
  const QImage grid = waitForStillScreen(display);
  ASSERT_FALSE(grid.isNull()) << why();
  ASSERT_NO_FATAL_FAILURE(hideWithEscape());
  ASSERT_NO_FATAL_FAILURE(showWithSecondStart());
  EXPECT_TRUE(waitUntil([&] { return samePicture(waitForStillScreen(display), grid); }))
      << "the grid differs after the show\n" << session->saveScreenshot(QStringLiteral("shown")).toStdString() << '\n'
      << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// The wall-clock times (ms) of the launcher window's frames that the program reported (frame
// trace) in its output from `from` on.
QList<qint64> launcherFrameTimes(const QString& output, qsizetype from) {
  static const QRegularExpression line(QStringLiteral("^FRAME (\\d+) window=TilefoldMainWindow "),
                                       QRegularExpression::MultilineOption);
  QList<qint64> times;
  for (auto it = line.globalMatch(output.mid(from)); it.hasNext();) times << it.next().captured(1).toLongLong();
  return times;
}

// Frames come at most one a display frame (60 a second here): the search field, which takes the
// focus as the shown window becomes the key window, draws with the next frame of the fade rather
// than right after the first one, and so do the letters typed into it. Drawn at once, such a
// frame waited for the display server to take in the frame before it.
TEST_F(DrawnFlows, FramesOfAShowAndOfTypingComeAFrameApart) {
  LauncherSession::Options options;
  options.environment << QStringLiteral("TILEFOLD_FRAME_TRACE=1");
  ASSERT_NO_FATAL_FAILURE(startLauncher(options));
  VirtualDisplay& display = session->display();
  ASSERT_NO_FATAL_FAILURE(hideWithEscape());
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
  const qsizetype mark = session->outputMark();
  ASSERT_NO_FATAL_FAILURE(showWithSecondStart());
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
  display.type(QStringLiteral("vim"));
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
  // The trace reports each region Qt draws: two within a millisecond or two are one pass over
  // the window, sent to the display server as one frame.
  QList<qint64> frames;
  for (const qint64 t : launcherFrameTimes(session->output(), mark)) {
    if (frames.isEmpty() || t - frames.last() > 2) frames << t;
  }
  ASSERT_GE(frames.size(), 5) << "too few frames traced\n" << why();
  // The trace counts whole milliseconds of a 16 ms interval.
  for (qsizetype i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i] - frames[i - 1], 15) << "frames " << i - 1 << " and " << i << " of " << frames.size();
  }
  EXPECT_TRUE(session->responsive()) << why();
}

// The full-screen show fades the wallpaper in from black with the grid: every picture of a corner
// of the background taken during the fade is the settled one darkened evenly, never another
// colour (the backings beneath the wallpaper and the window's own fill are worked out as one).
TEST_F(DrawnFlows, TheBackgroundFadesInFromBlackEvenly) {
  startLauncher();
  VirtualDisplay& display = session->display();
  const QRect corner(8, 8, 48, 48);
  const QImage settled = waitForStillScreen(display, corner);
  ASSERT_FALSE(settled.isNull()) << why();
  ASSERT_NO_FATAL_FAILURE(hideWithEscape());
  ASSERT_FALSE(waitForStillScreen(display).isNull()) << why();
  ASSERT_NO_FATAL_FAILURE(startSecondInstance());
  QList<QImage> fading;
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < until) {
    const QImage now = display.grab(corner);
    if (samePicture(now, settled)) break;
    if (fading.isEmpty() || now != fading.last()) fading << now;
  }
  ASSERT_TRUE(samePicture(display.grab(corner), settled)) << "the background did not settle\n" << why();
  int between = 0;
  for (const QImage& picture : fading) {
    qint64 seen = 0, full = 0;
    for (int y = 0; y < corner.height(); ++y) {
      for (int x = 0; x < corner.width(); ++x) {
        const QRgb a = picture.pixel(x, y), b = settled.pixel(x, y);
        seen += qRed(a) + qGreen(a) + qBlue(a);
        full += qRed(b) + qGreen(b) + qBlue(b);
      }
    }
    if (full == 0 || seen == 0 || seen >= full) continue;
    ++between;
    const double k = double(seen) / double(full);
    for (int y = 0; y < corner.height(); ++y) {
      for (int x = 0; x < corner.width(); ++x) {
        const QRgb a = picture.pixel(x, y), b = settled.pixel(x, y);
        const int off = std::max({std::abs(qRed(a) - int(std::lround(k * qRed(b)))),
                                  std::abs(qGreen(a) - int(std::lround(k * qGreen(b)))),
                                  std::abs(qBlue(a) - int(std::lround(k * qBlue(b))))});
        ASSERT_LE(off, 4) << "at " << x << "," << y << " with the background at " << k << " of its brightness: "
                          << qPrintable(QColor(a).name()) << " against " << qPrintable(QColor(b).name());
      }
    }
  }
  EXPECT_GT(between, 0) << fading.size() << " pictures taken during the fade, none between black and the settled one";
}

}  // namespace
}  // namespace e2e
