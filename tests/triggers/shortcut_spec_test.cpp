// The stored form of the custom open shortcut: what parses to which key and modifiers, what
// fails, and the names people see for a combination.

#include "triggers/shortcut_spec.h"

#include <gtest/gtest.h>

namespace {

namespace MF = kit::ModifierFlag;

// Fields are split at semicolons and may come in any order. A later valid key code replaces an
// earlier one, so 5 then 7 gives 7, while 5 then x keeps 5. Modifiers from several mods fields add
// up, and unknown names such as hyper are skipped.
TEST(ShortcutSpecTest, ParsesTheStoredFormAndIgnoresWhatItDoesNotKnow) {
  struct Case {
    const char* text;
    // Empty when no valid key code was found, whatever the modifiers say. A code must fit 16 bits:
    // 65535 passes, 70000 does not.
    std::optional<ShortcutSpec> expected;
  };
  const Case cases[] = {
      {"keyCode:49;mods:command|shift", ShortcutSpec{49, MF::command | MF::shift}},
      {"mods: Command |shift;keyCode:49", ShortcutSpec{49, MF::command | MF::shift}},
      {"keyCode:123;mods:", ShortcutSpec{123, 0}},
      {"keyCode:5;keyCode:x", ShortcutSpec{5, 0}},
      {"keyCode:5;keyCode:7", ShortcutSpec{7, 0}},
      {"keyCode:+9;mods:option;mods:control|hyper|function", ShortcutSpec{9, MF::option | MF::control | MF::function}},
      {"keyCode:0;;;mods:shift", ShortcutSpec{0, MF::shift}},
      {"keyCode:65535", ShortcutSpec{65535, 0}},
      {" keyCode:49;mods:command", std::nullopt},  // the key is compared exactly
      {"KeyCode:49", std::nullopt},
      {"keyCode:70000;mods:command", std::nullopt},
      {"keyCode:abc", std::nullopt},
      {"keyCode: 49", std::nullopt},
      {"keyCode:-1", std::nullopt},
      {"mods:command", std::nullopt},
      {"", std::nullopt},
      {";;", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseShortcutSpec(QString::fromUtf8(c.text)), c.expected) << c.text;
  }
}

// The order of the flags in the call has no influence. Without modifiers the mods field is still
// written, with nothing after its colon.
TEST(ShortcutSpecTest, WritesModifierNamesInTheFormatsOrder) {
  EXPECT_EQ(shortcutSpecString(49, MF::shift | MF::command), "keyCode:49;mods:command|shift");
  EXPECT_EQ(shortcutSpecString(123, 0), "keyCode:123;mods:");
  EXPECT_EQ(shortcutSpecString(1, MF::function | MF::control | MF::shift | MF::option | MF::command),
            "keyCode:1;mods:command|option|shift|control|function");
  // What is written reads back the same.
  EXPECT_EQ(parseShortcutSpec(shortcutSpecString(96, MF::option | MF::control)), (ShortcutSpec{96, MF::option | MF::control}));
}

TEST(ShortcutSpecTest, NamesKeysAndCombinations) {
  struct Case {
    quint16 keyCode;
    kit::ModifierFlags flags;
    const char* display;
  };
  // Under fn, codes 115 and 116 are named after the arrow keys; without it, 115 is Home. A code
  // without a name appears as its number, so 80 becomes #80.
  const Case cases[] = {
      {49, MF::command | MF::shift, "⌘ + ⇧ + Space"},
      {123, 0, "←"},
      {51, MF::command, "⌘ + ⌫"},
      {115, MF::function, "fn + ←"},  // Home under fn is the arrow it sits on
      {115, 0, "Home"},
      {116, MF::function, "fn + ↑"},
      {121, 0, "Page Down"},
      {0, MF::control | MF::option, "⌥ + ⌃ + A"},
      {46, MF::function | MF::shift, "⇧ + fn + M"},
      {18, MF::command, "⌘ + 1"},
      {36, 0, "⏎"},
      {118, 0, "F4"},
      {80, 0, "#80"},
      {255, 0, "#255"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortcutDisplayString(c.keyCode, c.flags), QString::fromUtf8(c.display)) << c.keyCode;
  }
}

}  // namespace
