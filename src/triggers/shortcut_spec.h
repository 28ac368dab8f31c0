#pragma once
// The custom open shortcut as it is stored: "keyCode:<code>;mods:<names>" with the held
// modifiers' names ("command", "option", "shift", "control", "function") joined by "|", and its
// form for people ("⌘ + ⇧ + Space").

#include "kit/key_codes.h"

#include <QString>
#include <optional>

struct ShortcutSpec {
  quint16 keyCode = 0;
  kit::ModifierFlags modifiers = 0;  // only the five flags the format names
  bool operator==(const ShortcutSpec&) const = default;
};

// None when no piece gives a valid key code; unknown pieces and modifier names are ignored.
std::optional<ShortcutSpec> parseShortcutSpec(const QString& text);
// The stored text of a combination, modifier names in the format's order.
QString shortcutSpecString(quint16 keyCode, kit::ModifierFlags modifiers);
QString shortcutDisplayString(quint16 keyCode, kit::ModifierFlags modifiers);
QString shortcutKeyName(quint16 keyCode, kit::ModifierFlags modifiers);
