// The pointer and the tray as a person meets them: a hot corner reached with a pointer that moves
// without raw motion (put at a place, as remote desktops and xdotool do) and with it, and a tray
// started after the program.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"
#include "e2e/harness/tray_host.h"

#include <QImage>
#include <QVariantMap>
#include <X11/Xlib.h>
#include <functional>
#include <set>
#include <thread>

namespace e2e {
namespace {

// Puts the pointer at `point` the way xdotool does (a warp from a client of its own): the server
// moves it without any raw motion.
void warpPointer(const QString& displayName, QPoint point) {
  Display* d = XOpenDisplay(displayName.toLocal8Bit().constData());
  ASSERT_NE(d, nullptr) << displayName.toStdString();
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, point.x(), point.y());
  XSync(d, False);
  XCloseDisplay(d);
}

class PointerTrayFlows : public LauncherFlow {
 protected:
  void presetSettings(const QVariantMap& values) {
    ASSERT_TRUE(session->presetSettings(values)) << session->lastError().toStdString();
  }
};

// Both ways a pointer gets to a place: put there (a warp, as xdotool and remote desktops do; the
// server reports no raw motion for it), and moved there through XTest (which this server reports).
TEST_F(PointerTrayFlows, APointerInTheBottomLeftCornerShowsTheHiddenLauncherAgain) {
  setUpSession();
  // Hot corners on, with the corner they have until the user picks others: bottom left.
  presetSettings({{QStringLiteral("hotCornersEnabled"), true}});
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  ASSERT_FALSE(session->settings().contains(QStringLiteral("enabledHotCorners")));
  VirtualDisplay& display = session->display();
  const QPoint middle(VirtualDisplay::kWidth / 2, VirtualDisplay::kHeight / 2);
  const QPoint corner(0, VirtualDisplay::kHeight - 1);

  const struct {
    const char* how;
    std::function<void(QPoint)> moveTo;
  } ways[] = {
      {"put there", [&](QPoint p) { warpPointer(display.name(), p); }},
      {"moved there", [&](QPoint p) { display.moveTo(p); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    // Out of the corner in a few steps, as a hand goes, before the key: a corner fires again only
    // once the pointer has been seen away from it.
    for (const QPoint step : {QPoint(200, VirtualDisplay::kHeight - 200), middle + QPoint(20, 20), middle}) {
      display.moveTo(step);
      std::this_thread::sleep_for(100ms);
    }
    display.key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !launcherShown(); })) << "Escape did not hide the launcher\n" << why();
    const qsizetype mark = session->outputMark();
    way.moveTo(corner);
    EXPECT_TRUE(session->waitForOutput(QStringLiteral("Hot corner activated: Bottom Left"), mark, 10s))
        << "the corner did not fire\n" << why();
    ASSERT_TRUE(waitUntil([&] { return launcherShown(); }, 10s)) << "the launcher did not show again\n" << why();
    waitForStillScreen(display);
  }
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(PointerTrayFlows, ATrayStartedAfterTheProgramShowsItsItemWithinASecond) {
  setUpSession();
  // The item is wanted (menu bar and Dock); no tray runs when the program starts.
  presetSettings({{QStringLiteral("tilefoldVisibility"), QStringLiteral("DockAndMenuBar")}});
  ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why();
  ASSERT_TRUE(session->waitForOutput(QStringLiteral("HotCornersMenuBar: Menu bar setup complete"))) << why();
  // Without a tray nothing claims that the item was created successfully; the icon waits for the
  // tray with its picture set.
  EXPECT_FALSE(session->output().contains(QStringLiteral("Status item created successfully"))) << why();
  EXPECT_FALSE(session->output().contains(QStringLiteral("No Icon set"))) << why();

  TrayHost tray(session->display().name());
  ASSERT_TRUE(tray.ready()) << tray.error().toStdString();
  const auto program = [&](const QList<unsigned long>& windows) {
    for (const unsigned long w : windows) {
      if (tray.pidOf(w) == session->pid()) return true;
    }
    return false;
  };
  const bool inTime = waitUntil([&] { return program(tray.docked()); }, 1s);
  EXPECT_TRUE(inTime) << "no dock request from the program within a second of the tray's start\n" << why();
  if (!inTime) {
    ASSERT_TRUE(waitUntil([&] { return program(tray.docked()); }, 10s))
        << "the program never asked the tray to dock its item\n" << why();
  }
  // The docked item draws its picture in the tray: more than the tray's one colour.
  const QRect cell(TrayHost::area().topLeft(), QSize(TrayHost::kIconSide, TrayHost::kIconSide));
  EXPECT_TRUE(waitUntil([&] {
    const QImage shot = session->display().grab(cell);
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y));
    }
    return colours.size() > 2;
  }, 5s)) << "the docked item shows no picture\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

}  // namespace
}  // namespace e2e
