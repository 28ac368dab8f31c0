/*
 * Translates between Qt's key and modifier values and the key codes and flags of kit. One table
 * feeds two hashes, one for each direction. Several Qt keys can share a code, so a trip to a code
 * and back may end at a different Qt key. Modifiers are mapped bit by bit and agree with the
 * table's modifier keys: Qt's Control is command and Qt's Meta is control. From a code alone, the
 * last two functions derive the flags a key carries by itself and its unshifted text, the latter
 * by way of the reverse hash.
 */
#include "kit/key_codes.h"

#include <QHash>
#include <array>
#include <utility>

namespace kit {
namespace {

// One Qt key and its code. A code may stand in several entries, but a Qt key should stand in one:
// byQtKey would keep only the last.
struct KeyEntry {
  int qtKey;
  quint16 code;
};

// Unshifted keys first: the reverse lookup takes the first entry of a code.
constexpr std::array kTable{
    KeyEntry{Qt::Key_A, KeyCode::a}, KeyEntry{Qt::Key_B, KeyCode::b}, KeyEntry{Qt::Key_C, KeyCode::c},
    KeyEntry{Qt::Key_D, KeyCode::d}, KeyEntry{Qt::Key_E, KeyCode::e}, KeyEntry{Qt::Key_F, KeyCode::f},
    KeyEntry{Qt::Key_G, KeyCode::g}, KeyEntry{Qt::Key_H, KeyCode::h}, KeyEntry{Qt::Key_I, KeyCode::i},
    KeyEntry{Qt::Key_J, KeyCode::j}, KeyEntry{Qt::Key_K, KeyCode::k}, KeyEntry{Qt::Key_L, KeyCode::l},
    KeyEntry{Qt::Key_M, KeyCode::m}, KeyEntry{Qt::Key_N, KeyCode::n}, KeyEntry{Qt::Key_O, KeyCode::o},
    KeyEntry{Qt::Key_P, KeyCode::p}, KeyEntry{Qt::Key_Q, KeyCode::q}, KeyEntry{Qt::Key_R, KeyCode::r},
    KeyEntry{Qt::Key_S, KeyCode::s}, KeyEntry{Qt::Key_T, KeyCode::t}, KeyEntry{Qt::Key_U, KeyCode::u},
    KeyEntry{Qt::Key_V, KeyCode::v}, KeyEntry{Qt::Key_W, KeyCode::w}, KeyEntry{Qt::Key_X, KeyCode::x},
    KeyEntry{Qt::Key_Y, KeyCode::y}, KeyEntry{Qt::Key_Z, KeyCode::z},
    KeyEntry{Qt::Key_0, KeyCode::digit0}, KeyEntry{Qt::Key_1, KeyCode::digit1}, KeyEntry{Qt::Key_2, KeyCode::digit2},
    KeyEntry{Qt::Key_3, KeyCode::digit3}, KeyEntry{Qt::Key_4, KeyCode::digit4}, KeyEntry{Qt::Key_5, KeyCode::digit5},
    KeyEntry{Qt::Key_6, KeyCode::digit6}, KeyEntry{Qt::Key_7, KeyCode::digit7}, KeyEntry{Qt::Key_8, KeyCode::digit8},
    KeyEntry{Qt::Key_9, KeyCode::digit9},
    KeyEntry{Qt::Key_Equal, KeyCode::equal}, KeyEntry{Qt::Key_Minus, KeyCode::minus},
    KeyEntry{Qt::Key_BracketRight, KeyCode::rightBracket}, KeyEntry{Qt::Key_BracketLeft, KeyCode::leftBracket},
    KeyEntry{Qt::Key_Apostrophe, KeyCode::quote}, KeyEntry{Qt::Key_Semicolon, KeyCode::semicolon},
    KeyEntry{Qt::Key_Backslash, KeyCode::backslash}, KeyEntry{Qt::Key_Comma, KeyCode::comma},
    KeyEntry{Qt::Key_Slash, KeyCode::slash}, KeyEntry{Qt::Key_Period, KeyCode::period},
    KeyEntry{Qt::Key_QuoteLeft, KeyCode::grave},
    KeyEntry{Qt::Key_Return, KeyCode::returnKey}, KeyEntry{Qt::Key_Tab, KeyCode::tab},
    KeyEntry{Qt::Key_Space, KeyCode::space}, KeyEntry{Qt::Key_Backspace, KeyCode::deleteKey},
    KeyEntry{Qt::Key_Escape, KeyCode::escape}, KeyEntry{Qt::Key_Control, KeyCode::command},
    KeyEntry{Qt::Key_Shift, KeyCode::shift}, KeyEntry{Qt::Key_CapsLock, KeyCode::capsLock},
    KeyEntry{Qt::Key_Alt, KeyCode::option}, KeyEntry{Qt::Key_Meta, KeyCode::control},
    KeyEntry{Qt::Key_Enter, KeyCode::keypadEnter}, KeyEntry{Qt::Key_Clear, KeyCode::keypadClear},
    KeyEntry{Qt::Key_F1, KeyCode::f1}, KeyEntry{Qt::Key_F2, KeyCode::f2}, KeyEntry{Qt::Key_F3, KeyCode::f3},
    KeyEntry{Qt::Key_F4, KeyCode::f4}, KeyEntry{Qt::Key_F5, KeyCode::f5}, KeyEntry{Qt::Key_F6, KeyCode::f6},
    KeyEntry{Qt::Key_F7, KeyCode::f7}, KeyEntry{Qt::Key_F8, KeyCode::f8}, KeyEntry{Qt::Key_F9, KeyCode::f9},
    KeyEntry{Qt::Key_F10, KeyCode::f10}, KeyEntry{Qt::Key_F11, KeyCode::f11}, KeyEntry{Qt::Key_F12, KeyCode::f12},
    KeyEntry{Qt::Key_F13, KeyCode::f13}, KeyEntry{Qt::Key_F14, KeyCode::f14}, KeyEntry{Qt::Key_F15, KeyCode::f15},
    KeyEntry{Qt::Key_F16, KeyCode::f16}, KeyEntry{Qt::Key_F17, KeyCode::f17}, KeyEntry{Qt::Key_F18, KeyCode::f18},
    KeyEntry{Qt::Key_F19, KeyCode::f19}, KeyEntry{Qt::Key_F20, KeyCode::f20},
    KeyEntry{Qt::Key_Help, KeyCode::help}, KeyEntry{Qt::Key_Home, KeyCode::home},
    KeyEntry{Qt::Key_PageUp, KeyCode::pageUp}, KeyEntry{Qt::Key_Delete, KeyCode::forwardDelete},
    KeyEntry{Qt::Key_End, KeyCode::end}, KeyEntry{Qt::Key_PageDown, KeyCode::pageDown},
    KeyEntry{Qt::Key_Left, KeyCode::leftArrow}, KeyEntry{Qt::Key_Right, KeyCode::rightArrow},
    KeyEntry{Qt::Key_Down, KeyCode::downArrow}, KeyEntry{Qt::Key_Up, KeyCode::upArrow},
    // Shifted symbols and the other names Qt gives the same physical keys.
    KeyEntry{Qt::Key_Exclam, KeyCode::digit1}, KeyEntry{Qt::Key_At, KeyCode::digit2},
    KeyEntry{Qt::Key_NumberSign, KeyCode::digit3}, KeyEntry{Qt::Key_Dollar, KeyCode::digit4},
    KeyEntry{Qt::Key_Percent, KeyCode::digit5}, KeyEntry{Qt::Key_AsciiCircum, KeyCode::digit6},
    KeyEntry{Qt::Key_Ampersand, KeyCode::digit7}, KeyEntry{Qt::Key_Asterisk, KeyCode::digit8},
    KeyEntry{Qt::Key_ParenLeft, KeyCode::digit9}, KeyEntry{Qt::Key_ParenRight, KeyCode::digit0},
    KeyEntry{Qt::Key_Plus, KeyCode::equal}, KeyEntry{Qt::Key_Underscore, KeyCode::minus},
    KeyEntry{Qt::Key_BraceRight, KeyCode::rightBracket}, KeyEntry{Qt::Key_BraceLeft, KeyCode::leftBracket},
    KeyEntry{Qt::Key_QuoteDbl, KeyCode::quote}, KeyEntry{Qt::Key_Colon, KeyCode::semicolon},
    KeyEntry{Qt::Key_Bar, KeyCode::backslash}, KeyEntry{Qt::Key_Less, KeyCode::comma},
    KeyEntry{Qt::Key_Question, KeyCode::slash}, KeyEntry{Qt::Key_Greater, KeyCode::period},
    KeyEntry{Qt::Key_AsciiTilde, KeyCode::grave}, KeyEntry{Qt::Key_Backtab, KeyCode::tab},
    KeyEntry{Qt::Key_Super_L, KeyCode::control}, KeyEntry{Qt::Key_Super_R, KeyCode::rightControl},
    KeyEntry{Qt::Key_AltGr, KeyCode::rightOption},
};

// Built on the first call and only read afterwards. Each call returns the same map, which is why
// callers may compare an iterator from one call with the end from another.
const QHash<int, quint16>& byQtKey() {
  static const QHash<int, quint16> map = [] {
    QHash<int, quint16> m;
    for (const KeyEntry& e : kTable) m.insert(e.qtKey, e.code);
    return m;
  }();
  return map;
}

// The reverse of byQtKey, from the same table, so a new entry there serves both directions.
const QHash<quint16, int>& byCode() {
  static const QHash<quint16, int> map = [] {
    QHash<quint16, int> m;
    for (const KeyEntry& e : kTable) {
      // A plain insert would replace the earlier entry. With this check digit1 keeps Qt::Key_1 and
      // not the later Qt::Key_Exclam, and control keeps Qt::Key_Meta and not Qt::Key_Super_L.
      // charactersForKeyCode relies on it to get the unshifted symbol.
      if (!m.contains(e.code)) m.insert(e.code, e.qtKey);
    }
    return m;
  }();
  return map;
}

}  // namespace

// Tests each Qt bit on its own, so combinations add up: Control with Shift gives command | shift.
// Caps lock and function never come out of here, as Qt's modifiers have no bit for them;
// implicitFlagsForKeyCode supplies function from the key.
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
  ModifierFlags flags = 0;
  if (modifiers & Qt::ControlModifier) flags |= ModifierFlag::command;
  if (modifiers & Qt::AltModifier) flags |= ModifierFlag::option;
  if (modifiers & Qt::ShiftModifier) flags |= ModifierFlag::shift;
  if (modifiers & Qt::MetaModifier) flags |= ModifierFlag::control;
  if (modifiers & Qt::KeypadModifier) flags |= ModifierFlag::numericPad;
  return flags;
}

// The inverse of modifierFlagsFromQt for the five flags both know; the two must be changed
// together. Other flags, such as function, are dropped, so flags taken through Qt and back may
// lose bits.
Qt::KeyboardModifiers qtModifiersFromFlags(ModifierFlags flags) {
  Qt::KeyboardModifiers m;
  if (flags & ModifierFlag::command) m |= Qt::ControlModifier;
  if (flags & ModifierFlag::option) m |= Qt::AltModifier;
  if (flags & ModifierFlag::shift) m |= Qt::ShiftModifier;
  if (flags & ModifierFlag::control) m |= Qt::MetaModifier;
  if (flags & ModifierFlag::numericPad) m |= Qt::KeypadModifier;
  return m;
}

// Looks at the key alone. Qt::Key_5 therefore gives digit5 even when the press came from the
// keypad, a difference that remains only in the numericPad flag from modifierFlagsFromQt. Shifted
// symbols give their physical key: Qt::Key_Plus and Qt::Key_Equal both give equal. A key missing
// from the table gives none.
std::optional<quint16> keyCodeFromQtKey(int qtKey) {
  const auto it = byQtKey().constFind(qtKey);
  if (it == byQtKey().constEnd()) return std::nullopt;
  return *it;
}

// Gives the first Qt key listed for the code, so tab gives Qt::Key_Tab and not Qt::Key_Backtab.
// Codes that no entry names, such as keypad0, give none.
std::optional<int> qtKeyFromKeyCode(quint16 keyCode) {
  const auto it = byCode().constFind(keyCode);
  if (it == byCode().constEnd()) return std::nullopt;
  return *it;
}

// Flags that follow from which key it is, not from a modifier held down: home gives function,
// keypad5 gives numericPad, a letter gives 0. HotKeys masks both flags away, so they have no
// effect on matching a hot key.
ModifierFlags implicitFlagsForKeyCode(quint16 keyCode) {
  switch (keyCode) {
    case KeyCode::leftArrow:
    case KeyCode::rightArrow:
    case KeyCode::downArrow:
    case KeyCode::upArrow:
      // Arrows carry both flags, unlike home, end and the page keys below, which carry function
      // alone.
      return ModifierFlag::function | ModifierFlag::numericPad;
    case KeyCode::f1: case KeyCode::f2: case KeyCode::f3: case KeyCode::f4: case KeyCode::f5:
    case KeyCode::f6: case KeyCode::f7: case KeyCode::f8: case KeyCode::f9: case KeyCode::f10:
    case KeyCode::f11: case KeyCode::f12: case KeyCode::f13: case KeyCode::f14: case KeyCode::f15:
    case KeyCode::f16: case KeyCode::f17: case KeyCode::f18: case KeyCode::f19: case KeyCode::f20:
    case KeyCode::help: case KeyCode::home: case KeyCode::end: case KeyCode::pageUp:
    case KeyCode::pageDown: case KeyCode::forwardDelete:
      return ModifierFlag::function;
    case KeyCode::keypadDecimal: case KeyCode::keypadMultiply: case KeyCode::keypadPlus:
    case KeyCode::keypadClear: case KeyCode::keypadDivide: case KeyCode::keypadEnter:
    case KeyCode::keypadMinus: case KeyCode::keypadEquals: case KeyCode::keypad0: case KeyCode::keypad1:
    case KeyCode::keypad2: case KeyCode::keypad3: case KeyCode::keypad4: case KeyCode::keypad5:
    case KeyCode::keypad6: case KeyCode::keypad7: case KeyCode::keypad8: case KeyCode::keypad9:
      return ModifierFlag::numericPad;
    default:
      return 0;
  }
}

// The text of the key without any modifier; empty for a code that has neither a special character
// nor a printable Qt key.
QString charactersForKeyCode(quint16 keyCode) {
  // Private-use characters the platform reports for keys without text.
  static const QHash<quint16, char16_t> special{
      {KeyCode::upArrow, 0xF700},   {KeyCode::downArrow, 0xF701}, {KeyCode::leftArrow, 0xF702},
      {KeyCode::rightArrow, 0xF703}, {KeyCode::f1, 0xF704},       {KeyCode::f2, 0xF705},
      {KeyCode::f3, 0xF706},        {KeyCode::f4, 0xF707},        {KeyCode::f5, 0xF708},
      {KeyCode::f6, 0xF709},        {KeyCode::f7, 0xF70A},        {KeyCode::f8, 0xF70B},
      {KeyCode::f9, 0xF70C},        {KeyCode::f10, 0xF70D},       {KeyCode::f11, 0xF70E},
      {KeyCode::f12, 0xF70F},       {KeyCode::forwardDelete, 0xF728}, {KeyCode::home, 0xF729},
      {KeyCode::end, 0xF72B},       {KeyCode::pageUp, 0xF72C},    {KeyCode::pageDown, 0xF72D},
      {KeyCode::returnKey, u'\r'},  {KeyCode::keypadEnter, 0x03}, {KeyCode::tab, u'\t'},
      {KeyCode::space, u' '},       {KeyCode::deleteKey, 0x7F},   {KeyCode::escape, 0x1B},
  };
  // Every key in this map has a Qt value outside the range accepted below (space is 0x20, just
  // under it), so without this lookup each would give empty text.
  if (const auto it = special.constFind(keyCode); it != special.constEnd()) return QString(QChar(*it));
  const std::optional<int> qtKey = qtKeyFromKeyCode(keyCode);
  // Qt's values for printable ASCII keys are the character codes themselves, so inside this range
  // the value can serve as the character. Keys such as f13 have far larger values and end here
  // with empty text, as do codes without a Qt key.
  if (!qtKey || *qtKey > 0x7E || *qtKey < 0x21) return {};
  // Qt names letters by their capitals: code a gives Qt::Key_A, 0x41, hence "A", lowered to "a".
  // Digits and punctuation pass through unchanged.
  return QString(QChar(*qtKey)).toLower();
}

}  // namespace kit
