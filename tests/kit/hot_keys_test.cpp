// Hot keys: registrations share one grab per combination, a refused grab registers nothing,
// presses reach the handlers of their exact combination; the qt backend grabs only where it has
// an X connection (offscreen it refuses), and its key events tell the right-hand modifier keys
// from the left-hand ones.

#include "kit/application.h"
#include "kit/event_qt.h"
#include "kit/hot_keys.h"
#include "kit/test_backend.h"
#include "support/qt_backend_fixture.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

namespace MF = kit::ModifierFlag;
namespace KC = kit::KeyCode;

TEST(HotKeysTest, GrabsOncePerCombinationAndDeliversExactMatches) {
  kit::TestBackend backend;
  kit::HotKeys& keys = kit::hotKeys();
  QStringList pressed;
  // Caps lock and other noise in the flags are not part of a combination.
  const auto a = keys.registerHotKey(49, MF::command | MF::capsLock, [&] { pressed << "a"; });
  const auto b = keys.registerHotKey(49, MF::command, [&] { pressed << "b"; });
  ASSERT_TRUE(a && b);
  EXPECT_EQ(keys.simulated().grabbed(), (QList<std::pair<quint16, kit::ModifierFlags>>{{49, MF::command}}));
  keys.simulated().refuse(KC::f19, 0);
  kit::HotKeyGrab refusal = kit::HotKeyGrab::granted;
  EXPECT_FALSE(keys.registerHotKey(KC::f19, 0, [&] { pressed << "f19"; }, &refusal));
  EXPECT_EQ(refusal, kit::HotKeyGrab::heldElsewhere);

  keys.deliverPress(49, MF::command | MF::shift);
  keys.deliverPress(49, MF::command | MF::numericPad);
  keys.deliverPress(KC::f19, 0);
  EXPECT_EQ(pressed, (QStringList{"a", "b"}));

  keys.unregisterHotKey(*a);
  EXPECT_EQ(keys.simulated().grabbed().size(), 1);  // b still holds it
  keys.unregisterHotKey(*b);
  keys.unregisterHotKey(*b);
  EXPECT_TRUE(keys.simulated().grabbed().isEmpty());
  EXPECT_EQ(keys.count(), 0);
}

TEST(HotKeysTest, TheQtBackendRefusesWithoutAnXConnectionAndTellsModifierSides) {
  TemporaryHome home;
  QtBackendScope qt;
  kit::backend().windowServer();  // made on first use
  kit::HotKeyGrab refusal = kit::HotKeyGrab::granted;
  EXPECT_FALSE(kit::hotKeys().registerHotKey(KC::f19, 0, [] {}, &refusal).has_value());
  EXPECT_EQ(refusal, kit::HotKeyGrab::unavailable) << "no X connection is no other program";

  struct Case {
    int qtKey;
    quint32 keysym;
    QEvent::Type type;
    quint16 keyCode;
    kit::ModifierFlags flags;
  };
  const Case cases[] = {
      {Qt::Key_Control, 0xffe3, QEvent::KeyPress, KC::command, MF::command},
      {Qt::Key_Control, 0xffe4, QEvent::KeyPress, KC::rightCommand, MF::command},
      {Qt::Key_Alt, 0xffea, QEvent::KeyPress, KC::rightOption, MF::option},
      {Qt::Key_Shift, 0xffe2, QEvent::KeyRelease, KC::rightShift, 0},
      {Qt::Key_Meta, 0xffec, QEvent::KeyPress, KC::rightControl, MF::control},
      {Qt::Key_Alt, 0xffe9, QEvent::KeyPress, KC::option, MF::option},
  };
  for (const Case& c : cases) {
    const QKeyEvent key(c.type, c.qtKey, Qt::NoModifier, 0, c.keysym, 0);
    const kit::Event e = kit::eventFromQt(key);
    EXPECT_EQ(e.type, kit::EventType::flagsChanged);
    EXPECT_EQ(e.keyCode, c.keyCode) << c.keysym;
    EXPECT_EQ(e.modifierFlags, c.flags) << c.keysym;
  }
}

}  // namespace
