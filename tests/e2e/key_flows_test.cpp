// The keyboard as a person uses it on a real X display: a modifier tapped while the search field
// has the keyboard, the open shortcut's kinds (double Shift, the F4 kind's F19 and search keys),
// and a recorded shortcut that another program already holds.

#include "e2e/harness/launcher_flow.h"
#include "e2e/harness/screen_check.h"


#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <thread>

namespace e2e {
namespace {

// The keysym of the keyboard's search key (XF86Search).
constexpr KeySym kSearchKeysym = 0x1008FF1B;

class KeyFlows : public LauncherFlow {
 protected:
  void TearDown() override {
    if (hand_) XCloseDisplay(hand_);
    hand_ = nullptr;
    LauncherFlow::TearDown();
  }

  // Sets up the session with these settings saved, as if the user had chosen them in an earlier run.
  void setUpWithSettings(const QVariantMap& values) {
    setUpSession();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session->presetSettings(values)) << session->lastError().toStdString();
  }

  void start() { ASSERT_TRUE(session->start()) << session->lastError().toStdString() << '\n' << why(); }

  // A connection of another program on the session's display.
  Display* otherProgram() {
    if (!hand_) hand_ = XOpenDisplay(session->display().name().toLatin1().constData());
    return hand_;
  }

  // Gives the keyboard a key for `keysym` (`have`) or takes every key of it away, as the keyboard
  // of the case would be; the program started afterwards reads the keyboard so. The key code of
  // the key, when it has one, in `code`.
  void shapeKeyboard(KeySym keysym, bool have, KeyCode& code) {
    Display* d = otherProgram();
    ASSERT_NE(d, nullptr);
    int min = 0, max = 0, perCode = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &perCode);
    ASSERT_NE(map, nullptr);
    int found = 0, unused = 0;
    for (int c = max; c >= min; --c) {
      const KeySym* syms = map + (c - min) * perCode;
      const bool empty = std::all_of(syms, syms + perCode, [](KeySym s) { return s == NoSymbol; });
      const bool holds = std::find(syms, syms + perCode, keysym) != syms + perCode;
      if (empty && !unused) unused = c;
      if (holds && have && !found) found = c;
      if (holds && !have) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(d, c, 1, &none, 1);
      }
    }
    XFree(map);
    if (have && !found) {
      ASSERT_NE(unused, 0) << "the keyboard has no unused key code";
      KeySym one = keysym;
      XChangeKeyboardMapping(d, unused, 1, &one, 1);
      found = unused;
    }
    XSync(d, False);
    code = static_cast<KeyCode>(found);
  }

  // Presses and releases a key by its code (the harness's connection may still hold the keyboard
  // as it was before it was shaped).
  void tap(KeyCode code) {
    Display* d = otherProgram();
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(40ms);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
  }

  // Closes the launcher with Escape, as a person does before summoning it again.
  void closeWithEscape() {
    ASSERT_FALSE(waitForStillScreen(session->display()).isNull()) << why();
    session->display().key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !launcherShown(); })) << "Escape did not close the launcher\n" << why();
    waitForStillScreen(session->display());
  }

  // The launcher opened and, once the screen settled, is still open: the key acted once. The
  // program says each time it is asked to show its window (after `mark`, an output length taken
  // before the key); a second request that comes before the window shows leaves no other trace.
  void expectOpenedOnce(const char* what, qsizetype mark) {
    EXPECT_TRUE(waitUntil([&] { return launcherShown(); })) << what << " did not open the launcher\n" << why();
    EXPECT_FALSE(waitForStillScreen(session->display()).isNull()) << why();
    EXPECT_TRUE(launcherShown()) << what << " opened the launcher and closed it again\n" << why();
    const QString asked = QStringLiteral("Creating new Tilefold window");
    EXPECT_TRUE(session->waitForOutput(asked, mark)) << why();
    EXPECT_EQ(session->output().mid(mark).count(asked), 1)
        << what << " asked for the launcher more than once\n" << why();
  }

 private:
  Display* hand_ = nullptr;
};

TEST_F(KeyFlows, AnAltTapWhileTheSearchFieldHasTheKeyboardLeavesTheGridAsItWas) {
  startLauncher();
  const QImage before = waitForStillScreen(session->display());
  ASSERT_FALSE(before.isNull()) << why();

  session->display().key(QStringLiteral("Alt_L"));

  // Held, Option puts the tiles in the drag-and-drop mode; let go, they come to rest again.
  const QImage after = waitForStillScreen(session->display());
  ASSERT_FALSE(after.isNull()) << "the grid never comes to rest after an Alt tap (the tiles wiggle)\n" << why();
  EXPECT_TRUE(samePicture(before, after)) << "the grid looks different after an Alt tap ("
                                          << session->saveScreenshot(QStringLiteral("after-alt")).toStdString()
                                          << ")\n" << why();
  EXPECT_TRUE(session->responsive()) << why();
}

TEST_F(KeyFlows, DoubleShiftClosesTheShownLauncherAndOpensItAgain) {
  setUpWithSettings({{QStringLiteral("openShortcut"), QStringLiteral("DoubleShift")}});
  start();
  ASSERT_FALSE(waitForStillScreen(session->display()).isNull()) << why();

  session->display().key(QStringLiteral("Shift_L"));
  session->display().key(QStringLiteral("Shift_L"));
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "double Shift did not close the launcher\n" << why();
  waitForStillScreen(session->display());

  const qsizetype mark = session->outputMark();
  session->display().key(QStringLiteral("Shift_L"));
  session->display().key(QStringLiteral("Shift_R"));
  expectOpenedOnce("double Shift", mark);
}

TEST_F(KeyFlows, TheSearchKeyOfAKeyboardWithoutF19OpensTheLauncherWithTheF4Kind) {
  setUpWithSettings({{QStringLiteral("openShortcut"), QStringLiteral("F4")}});
  KeyCode f19 = 0, search = 0;
  shapeKeyboard(XK_F19, false, f19);
  shapeKeyboard(kSearchKeysym, true, search);
  if (HasFatalFailure()) return;
  start();
  closeWithEscape();

  const qsizetype mark = session->outputMark();
  tap(search);
  expectOpenedOnce("the search key", mark);
}

TEST_F(KeyFlows, OneF19PressTogglesTheLauncherOnce) {
  setUpWithSettings({{QStringLiteral("openShortcut"), QStringLiteral("F4")}});
  KeyCode f19 = 0;
  shapeKeyboard(XK_F19, true, f19);
  if (HasFatalFailure()) return;
  start();
  closeWithEscape();

  const qsizetype mark = session->outputMark();
  tap(f19);
  expectOpenedOnce("F19", mark);

  tap(f19);
  EXPECT_TRUE(waitUntil([&] { return !launcherShown(); })) << "F19 did not close the launcher\n" << why();
}

TEST_F(KeyFlows, ARecordedShortcutAnotherProgramHoldsIsReportedAndStillWatched) {
  setUpWithSettings({{QStringLiteral("openShortcut"), QStringLiteral("Custom")},
                     {QStringLiteral("customOpenShortcut"), QStringLiteral("keyCode:49;mods:command")}});
  // Another program took Ctrl+Space (the command flag's key here) before the launcher started.
  Display* d = otherProgram();
  ASSERT_NE(d, nullptr);
  const KeyCode space = XKeysymToKeycode(d, XK_space);
  for (const unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
    XGrabKey(d, space, ControlMask | lock, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  }
  XSync(d, False);
  start();
  EXPECT_TRUE(session->waitForOutput(QStringLiteral("Another program holds the open shortcut")))
      << "no word that another program holds the shortcut\n" << why();

  // The launcher still answers the combination, through its watch of the keyboard.
  closeWithEscape();
  const qsizetype mark = session->outputMark();
  session->display().key(QStringLiteral("ctrl+space"));
  expectOpenedOnce("Ctrl+Space", mark);
}

}  // namespace
}  // namespace e2e
