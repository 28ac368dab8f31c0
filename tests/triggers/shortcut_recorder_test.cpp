// The shortcut recorder: what a key while recording writes (or ignores), Delete alone clearing
// the value, cancelling by losing the keyboard or a click outside, the caret's blink, and the
// open shortcut's silence while recording and for 0.6 s after, and the note that another
// program holds the recorded combination.

#include "triggers/shortcut_recorder_view.h"

#include "diagnostics/log_manager.h"
#include "kit/application.h"
#include "kit/layer.h"
#include "kit/notification_center.h"
#include "kit/test_backend.h"
#include "kit/window.h"
#include "kit/window_server_testing.h"
#include "triggers/global_event_manager.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

namespace KC = kit::KeyCode;
namespace MF = kit::ModifierFlag;

// The recorder reads its value through a callback and writes through another, so a test can change
// stored directly, and writes tells a repeated or unwanted write from none.
class ShortcutRecorderTest : public ::testing::Test {
 protected:
  ShortcutRecorderTest() {
    window = kit::Window::create(QRectF(0, 0, 400, 300));
    recorder = makeShortcutRecorderField(
        hub, [this] { return stored; },
        [this](const QString& spec) {
          stored = spec;
          ++writes;
        });
    recorder->setFrame(QRectF(100, 100, 200, 30));
    window->contentView()->addSubview(recorder);
    window->makeKeyAndOrderFront();
  }
  kit::TestWindowServer& server() { return backend.testWindowServer(); }
  // The point lies inside the recorder, which covers 100 to 300 across and 100 to 130 down. The
  // server takes screen points, hence the conversion.
  void clickRecorder() { server().click(window->convertPointToScreen(QPointF(150, 110))); }

  kit::TestBackend backend;
  GlobalEventManager hub;
  std::shared_ptr<kit::Window> window;
  std::shared_ptr<ShortcutRecorderNSView> recorder;
  QString stored;
  int writes = 0;
};

TEST_F(ShortcutRecorderTest, RecordsAKeyWithModifiersOrAnArrowAlone) {
  struct Case {
    quint16 keyCode;
    kit::ModifierFlags flags;
    const char* spec;  // null: ignored, still recording
    const char* label;
  };
  // Shift alone is enough to make a letter count, caps lock is not. The modifiers are written in
  // the format's order, so shift with command gives command|shift.
  const Case cases[] = {
      {KC::a, 0, nullptr, "Press keys…"},
      {KC::a, MF::shift, "keyCode:0;mods:shift", "⇧ + A"},
      {KC::space, MF::shift | MF::command, "keyCode:49;mods:command|shift", "⌘ + ⇧ + Space"},
      {KC::deleteKey, MF::command, "keyCode:51;mods:command", "⌘ + ⌫"},
      {KC::leftArrow, 0, "keyCode:123;mods:", "←"},  // the arrow's own fn does not count
      {KC::f5, 0, nullptr, "Press keys…"},  // the F-keys' own fn mark is no modifier
      {KC::f5, MF::control, "keyCode:96;mods:control", "⌃ + F5"},
      {KC::a, MF::capsLock, nullptr, "Press keys…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyCode);
    clickRecorder();
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_TRUE(hub.isRecordingShortcut);
    EXPECT_EQ(window->firstResponder(), recorder.get());
    // The count runs on through all cases, so an ignored key is checked against the value just
    // before it.
    const int before = writes;
    server().key(kit::EventType::keyDown, c.keyCode, c.flags);
    EXPECT_EQ(recorder->label(), QString::fromUtf8(c.label));
    if (!c.spec) {
      EXPECT_TRUE(recorder->isRecording());
      EXPECT_EQ(writes, before);
      // An ignored key leaves the recorder waiting; cancelling lets the next case start with a
      // recording of its own.
      recorder->cancelRecording();
      continue;
    }
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(hub.isRecordingShortcut);
    EXPECT_EQ(stored, QString::fromUtf8(c.spec));
    // A finished recording also gives the keyboard back, leaving the window without a first
    // responder.
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(recorder->caretVisible());
  }
}

// Without modifiers the key writes one empty value and the label returns to the placeholder; with
// Command the same key is recorded as a combination.
TEST_F(ShortcutRecorderTest, DeleteAloneClearsTheValue) {
  stored = QStringLiteral("keyCode:49;mods:command");
  clickRecorder();
  server().key(kit::EventType::keyDown, KC::deleteKey);
  EXPECT_EQ(stored, QString());
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(recorder->label(), ShortcutRecorderNSView::placeholder());
}

// The first pass takes the keyboard away, the second clicks at (10, 10), outside the recorder.
// Both end the recording without a write, and the label shows the stored combination again.
TEST_F(ShortcutRecorderTest, LosingTheKeyboardOrAClickOutsideKeepsTheStoredValue) {
  stored = QStringLiteral("keyCode:49;mods:command");
  for (int way = 0; way < 2; ++way) {
    clickRecorder();
    if (way == 0) {
      window->makeFirstResponder(nullptr);
    } else {
      server().click(window->convertPointToScreen(QPointF(10, 10)));
    }
    EXPECT_FALSE(recorder->isRecording()) << way;
    EXPECT_EQ(recorder->label(), QStringLiteral("⌘ + Space"));
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(hub.isRecordingShortcut);
  }
}

TEST_F(ShortcutRecorderTest, TheCaretBlinksAndTheShortcutStaysSilentALittleLonger) {
  hub.hooks().openShortcut = [] { return OpenShortcutType::f4; };
  int toggles = 0;
  // Closing and showing share one counter, so a toggle counts whichever way the hub decides to go.
  hub.hooks().closeMainWindow = [&toggles](bool) { ++toggles; };
  hub.hooks().showMainWindow = [&toggles] { return ++toggles, true; };
  clickRecorder();
  EXPECT_TRUE(recorder->caretVisible());
  // The caret is visible at the click, hidden at 0.6 s and visible again at 1.2 s.
  backend.virtualClock().advance(0.6);
  EXPECT_FALSE(recorder->caretVisible());
  backend.virtualClock().advance(0.6);
  EXPECT_TRUE(recorder->caretVisible());
  hub.triggerOpenShortcut();
  // This key ends the recording, and the 0.6 s of silence run from here. The trigger at 0.59 s is
  // still swallowed; the one at 0.6 s toggles once.
  server().key(kit::EventType::keyDown, KC::a, MF::command);
  backend.virtualClock().advance(0.59);
  hub.triggerOpenShortcut();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(toggles, 0);
  backend.virtualClock().advance(0.01);
  hub.triggerOpenShortcut();
  backend.virtualClock().runUntilIdle();
  EXPECT_EQ(toggles, 1);
}

TEST_F(ShortcutRecorderTest, ShowsTheStoredValueBeforeAnyClick) {
  // No setter is needed because nothing is recorded here.
  auto fresh = makeShortcutRecorderField(hub, [] { return QStringLiteral("keyCode:49;mods:command"); }, nullptr);
  fresh->setFrame(QRectF(100, 200, 200, 30));
  window->contentView()->addSubview(fresh);
  window->displayIfNeeded();
  EXPECT_FALSE(fresh->layer()->contents().isNull()) << "the box is not drawn until clicked";
  EXPECT_EQ(fresh->label(), QStringLiteral("⌘ + Space"));
}

TEST_F(ShortcutRecorderTest, SaysWhenAnotherProgramHoldsTheRecordedCombination) {
  hub.hooks().openShortcut = [] { return OpenShortcutType::custom; };
  // The hook reads stored at each call, so the hub gets the latest recorded value when it installs
  // the shortcut.
  hub.hooks().customOpenShortcut = [this] { return std::optional<QString>(stored); };
  // Only Space with exactly Command is refused, so the same key with Shift added can still be
  // registered.
  kit::hotKeys().simulated().refuse(KC::space, MF::command);
  hub.initializeMonitors();
  // Each recorded value is installed at once, as the settings store announces it.
  const auto record = [&](quint16 keyCode, kit::ModifierFlags flags) {
    clickRecorder();
    server().key(kit::EventType::keyDown, keyCode, flags);
    kit::notificationCenter().post(QStringLiteral("OpenShortcutChanged"));
    // The picture is thrown away; its size matches the recorder's frame of 200 by 30.
    QImage canvas(200, 30, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    recorder->draw(painter);
  };

  record(KC::space, MF::command);
  EXPECT_EQ(stored, QStringLiteral("keyCode:49;mods:command"));
  // The refusal does not undo the recording: the value stays stored, while the hub marks the
  // combination as held and keeps a key-down monitor in place of the hot key.
  EXPECT_TRUE(hub.isOpenShortcutHeldElsewhere);
  EXPECT_TRUE(hub.globalKeyDownMonitor.has_value()) << "the key-down watch stands in";
  EXPECT_EQ(recorder->label(), ShortcutRecorderNSView::heldElsewhere(QStringLiteral("⌘ + Space")));
  EXPECT_TRUE(LogManager::shared().getAllLogs().contains(QStringLiteral("Another program holds the open shortcut ⌘ + Space")));

  // A combination that can be registered clears the mark, and the label loses its note.
  record(KC::space, MF::command | MF::shift);
  EXPECT_FALSE(hub.isOpenShortcutHeldElsewhere);
  EXPECT_EQ(recorder->label(), QStringLiteral("⌘ + ⇧ + Space"));
}

}  // namespace
