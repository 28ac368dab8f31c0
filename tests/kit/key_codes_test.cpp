// The key-code table: Qt keys to the platform's virtual key codes, and modifiers to flags.

#include "kit/event.h"
#include "kit/key_codes.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  int qtKey;
  quint16 code;
};

class KeyCodeTable : public ::testing::TestWithParam<KeyCase> {};

// The lookup gives an optional, and an empty one equals no number. That keeps a missing mapping
// apart from code 0, which is a real code, the one for Key_A.
TEST_P(KeyCodeTable, MapsQtKeyToPlatformCode) {
  EXPECT_EQ(kit::keyCodeFromQtKey(GetParam().qtKey), GetParam().code);
}

// Several Qt keys may share one code: Key_1 and Key_Exclam both give 18, Key_0 and Key_ParenRight
// 29, Key_Tab and Key_Backtab 48. The mapping therefore has no one-to-one inverse.
INSTANTIATE_TEST_SUITE_P(NamedKeys, KeyCodeTable,
                         ::testing::Values(KeyCase{Qt::Key_Return, 36}, KeyCase{Qt::Key_Escape, 53},
                                           KeyCase{Qt::Key_Left, 123}, KeyCase{Qt::Key_Right, 124},
                                           KeyCase{Qt::Key_Down, 125}, KeyCase{Qt::Key_Up, 126},
                                           KeyCase{Qt::Key_Space, 49}, KeyCase{Qt::Key_F4, 118},
                                           KeyCase{Qt::Key_Tab, 48}, KeyCase{Qt::Key_Backspace, 51},
                                           KeyCase{Qt::Key_Delete, 117}, KeyCase{Qt::Key_Enter, 76},
                                           KeyCase{Qt::Key_A, 0}, KeyCase{Qt::Key_S, 1}, KeyCase{Qt::Key_F, 3},
                                           KeyCase{Qt::Key_Z, 6}, KeyCase{Qt::Key_Q, 12}, KeyCase{Qt::Key_W, 13},
                                           KeyCase{Qt::Key_M, 46}, KeyCase{Qt::Key_1, 18}, KeyCase{Qt::Key_5, 23},
                                           KeyCase{Qt::Key_9, 25}, KeyCase{Qt::Key_0, 29},
                                           KeyCase{Qt::Key_Comma, 43}, KeyCase{Qt::Key_Backtab, 48},
                                           // Shifted symbols are the key that makes them.
                                           KeyCase{Qt::Key_Exclam, 18}, KeyCase{Qt::Key_ParenRight, 29},
                                           KeyCase{Qt::Key_Question, 44}));

TEST(KeyCodes, UnknownKeysHaveNoCode) {
  EXPECT_FALSE(kit::keyCodeFromQtKey(Qt::Key_MediaPlay).has_value());
  // 0x7F is 127, one past the up arrow's 126, and has no Qt key.
  EXPECT_FALSE(kit::qtKeyFromKeyCode(0x7F).has_value());
}

TEST(KeyCodes, ReverseLookupGivesTheUnshiftedKey) {
  // Key_1 and Key_Exclam lead to the same code, so the way back has to settle on one of them.
  EXPECT_EQ(kit::qtKeyFromKeyCode(kit::KeyCode::digit1), Qt::Key_1);
  EXPECT_EQ(kit::qtKeyFromKeyCode(kit::KeyCode::returnKey), Qt::Key_Return);
}

TEST(KeyCodes, ModifiersMapCtrlToCommandAltToOptionMetaToControl) {
  using namespace kit::ModifierFlag;
  EXPECT_EQ(kit::modifierFlagsFromQt(Qt::ControlModifier), command);
  EXPECT_EQ(kit::modifierFlagsFromQt(Qt::AltModifier), option);
  EXPECT_EQ(kit::modifierFlagsFromQt(Qt::ShiftModifier), shift);
  EXPECT_EQ(kit::modifierFlagsFromQt(Qt::MetaModifier), control);
  // The literal bits are checked as well, since the checks above would still pass if a constant
  // changed its value and the mapping followed it.
  EXPECT_EQ(command, 0x100000u);
  EXPECT_EQ(option, 0x80000u);
  EXPECT_EQ(shift, 0x20000u);
  EXPECT_EQ(control, 0x40000u);
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
  // Each modifier has a bit of its own, so the four together make 0x1E0000 and come back without
  // loss.
  EXPECT_EQ(kit::qtModifiersFromFlags(kit::modifierFlagsFromQt(all)), all);
}

TEST(KeyCodes, KeyEventsCarryThePlatformsImplicitFlagsAndCharacters) {
  // No modifiers are passed in here; key() adds both flags itself for an arrow key.
  const kit::Event up = kit::Event::key(kit::EventType::keyDown, kit::KeyCode::upArrow);
  EXPECT_TRUE(up.modifierFlags & kit::ModifierFlag::function);
  EXPECT_TRUE(up.modifierFlags & kit::ModifierFlag::numericPad);
  EXPECT_EQ(up.characters, QString(QChar(0xF700)));

  const kit::Event a = kit::Event::key(kit::EventType::keyDown, kit::KeyCode::a, kit::ModifierFlag::shift);
  // Compared as a whole and not bit by bit: a letter key gets no flag beyond those passed in.
  EXPECT_EQ(a.modifierFlags, kit::ModifierFlag::shift);
  EXPECT_EQ(a.charactersIgnoringModifiers, "a");
  EXPECT_EQ(a.characters, "A");
  EXPECT_EQ(kit::Event::key(kit::EventType::keyDown, kit::KeyCode::returnKey).characters, "\r");
}

TEST(KeyCodes, EventMasksArePowersOfTheTypeNumbers) {
  // A mask is 1 shifted left by the type's number. 0x1E has bits 1 to 4 set, one for each of the
  // four button types; 4096 is 1 << 12 and 1024 is 1 << 10.
  EXPECT_EQ(kit::EventMasks::leftMouseDown | kit::EventMasks::leftMouseUp | kit::EventMasks::rightMouseDown |
                kit::EventMasks::rightMouseUp,
            0x1Eu);
  EXPECT_EQ(kit::EventMasks::flagsChanged, 4096u);
  EXPECT_EQ(kit::EventMasks::keyDown, 1024u);
}

}  // namespace
