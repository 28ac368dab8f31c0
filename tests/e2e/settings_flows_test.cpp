// The settings window as a person uses it: opened from the launcher with Ctrl+comma, its rows
// changed with the pointer.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"

namespace e2e {
namespace {

class SettingsFlows : public LauncherFlow {
 protected:
  // The settings window, while the program shows one.
  bool settingsShown() {
    for (const ServerWindow& w : session->display().windowsOf(session->pid())) {
      if (w.title == QStringLiteral("Tilefold Settings") && !w.frame.isEmpty()) return true;
    }
    return false;
  }

  // The settings window centred on the screen, on the Options tab with its sections closed.
  void openSettings() {
    startLauncher();
    waitForStillScreen(session->display());
    session->display().key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(waitUntil([&] { return settingsShown(); })) << "Ctrl+comma showed no settings window\n" << why();
    waitForStillScreen(session->display());
  }

  // The confirmation of switching to compact mode, asked for from the Design section.
  void showCompactModeConfirmation() {
    ASSERT_NO_FATAL_FAILURE(openSettings());
    VirtualDisplay& display = session->display();
    display.click(QPoint(960, 267));  // the Design section's header
    waitForStillScreen(display);
    const qsizetype mark = session->outputMark();
    display.click(QPoint(827, 317));  // its Compact mode switch
    ASSERT_TRUE(session->waitForOutput(QStringLiteral("CompactMode Toggle: Showing confirmation dialog"), mark)) << why();
    waitForStillScreen(display);
    ASSERT_TRUE(settingsShown()) << "the confirmation took the settings window away\n" << why();
  }
};

// The confirmation of a window-mode change comes as a sheet of the settings window; Cancel leaves
// the user where they were: in the settings, with the mode unchanged.
TEST_F(SettingsFlows, CancellingTheCompactModeConfirmationLeavesTheSettingsOpen) {
  ASSERT_NO_FATAL_FAILURE(showCompactModeConfirmation());
  VirtualDisplay& display = session->display();

  display.click(QPoint(1030, 492));  // Cancel
  waitForStillScreen(display);
  EXPECT_TRUE(settingsShown()) << "after Cancel the settings window is gone\n" << why();
  EXPECT_NE(session->settings().value(QStringLiteral("compactMode")), QVariant(true));
  EXPECT_TRUE(session->responsive()) << why();
}

// The wheel scrolls the column that an opened section made longer than the window, notches coming
// as fast as a person turns the wheel; a row scrolled into view takes its click.
TEST_F(SettingsFlows, TheWheelScrollsAnOpenedSectionAndItsRowsTakeClicks) {
  ASSERT_NO_FATAL_FAILURE(openSettings());
  VirtualDisplay& display = session->display();
  display.click(QPoint(960, 651));  // the "Other awesome options" header
  waitForStillScreen(display);
  const QRect column(770, 200, 380, 600);
  const QImage before = display.grab(column);
  for (int notch = 0; notch < 60; ++notch) display.click(QPoint(960, 600), 5);
  waitForStillScreen(display);
  ASSERT_FALSE(samePicture(display.grab(column), before)) << "the wheel did not scroll the settings\n" << why();

  // At the end of the column: "Select apps with keyboard", the last row.
  const bool wasOn = session->settings().value(QStringLiteral("enableKeyboardSelection")).toBool();
  display.click(QPoint(818, 802));
  EXPECT_TRUE(waitUntil([&] {
    return session->settings().value(QStringLiteral("enableKeyboardSelection")).toBool() != wasOn;
  })) << "the check box at the end of the column took no click\n"
      << session->saveScreenshot(QStringLiteral("column-end")).toStdString() << '\n'
      << why();
  EXPECT_TRUE(session->responsive()) << why();
}

// Confirming the change keeps the settings window up until the program relaunches itself; the new
// instance comes up in the compact window.
TEST_F(SettingsFlows, ConfirmingCompactModeRelaunchesIntoTheCompactWindow) {
  ASSERT_NO_FATAL_FAILURE(showCompactModeConfirmation());
  VirtualDisplay& display = session->display();

  display.click(QPoint(907, 492));  // "Change and relaunch"
  const std::optional<ExitStatus> end = session->waitForExit();
  ASSERT_TRUE(end.has_value()) << "the program did not end for its relaunch\n" << why();
  EXPECT_FALSE(end->signalled) << end->describe().toStdString();
  EXPECT_EQ(session->settings().value(QStringLiteral("compactMode")), QVariant(true));
  // The new instance's compact window, centred on the screen: the old full-screen one is gone.
  EXPECT_TRUE(waitUntil([&] {
    const QImage middle = display.grab(QRect(940, 520, 40, 40));
    const QImage corner = display.grab(QRect(20, 20, 40, 40));
    return display.windowAt(QPoint(960, 540)) != 0 && !samePicture(middle, corner);
  })) << "no compact window came up after the relaunch\n"
      << session->saveScreenshot(QStringLiteral("relaunched")).toStdString();
}

}  // namespace
}  // namespace e2e
