#pragma once
// The keyboard as the system's code sees it: the platform's virtual key codes and modifier flags,
// translated from Qt's keys and modifiers by one table, so that shortcut code written against
// key code 53 (Escape) or the Command flag works the same on every backend.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kit {

namespace KeyCode {
// Letters and digits (US layout positions).
inline constexpr quint16 a = 0x00, s = 0x01, d = 0x02, f = 0x03, h = 0x04, g = 0x05, z = 0x06, x = 0x07,
                         c = 0x08, v = 0x09, b = 0x0B, q = 0x0C, w = 0x0D, e = 0x0E, r = 0x0F, y = 0x10,
                         t = 0x11, o = 0x1F, u = 0x20, i = 0x22, p = 0x23, l = 0x25, j = 0x26, k = 0x28,
                         n = 0x2D, m = 0x2E;
inline constexpr quint16 digit1 = 0x12, digit2 = 0x13, digit3 = 0x14, digit4 = 0x15, digit6 = 0x16,
                         digit5 = 0x17, digit9 = 0x19, digit7 = 0x1A, digit8 = 0x1C, digit0 = 0x1D;
inline constexpr quint16 equal = 0x18, minus = 0x1B, rightBracket = 0x1E, leftBracket = 0x21, quote = 0x27,
                         semicolon = 0x29, backslash = 0x2A, comma = 0x2B, slash = 0x2C, period = 0x2F,
                         grave = 0x32;
// Keys independent of the layout.
inline constexpr quint16 returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53, command = 0x37,
                         shift = 0x38, capsLock = 0x39, option = 0x3A, control = 0x3B, rightCommand = 0x36,
                         rightShift = 0x3C, rightOption = 0x3D, rightControl = 0x3E, function = 0x3F;
inline constexpr quint16 keypadDecimal = 0x41, keypadMultiply = 0x43, keypadPlus = 0x45, keypadClear = 0x47,
                         keypadDivide = 0x4B, keypadEnter = 0x4C, keypadMinus = 0x4E, keypadEquals = 0x51,
                         keypad0 = 0x52, keypad1 = 0x53, keypad2 = 0x54, keypad3 = 0x55, keypad4 = 0x56,
                         keypad5 = 0x57, keypad6 = 0x58, keypad7 = 0x59, keypad8 = 0x5B, keypad9 = 0x5C;
inline constexpr quint16 f1 = 0x7A, f2 = 0x78, f3 = 0x63, f4 = 118, f5 = 0x60, f6 = 0x61, f7 = 0x62, f8 = 0x64,
                         f9 = 0x65, f10 = 0x6D, f11 = 0x67, f12 = 0x6F, f13 = 0x69, f14 = 0x6B, f15 = 0x71,
                         f16 = 0x6A, f17 = 0x40, f18 = 0x4F, f19 = 0x50, f20 = 0x5A;
inline constexpr quint16 help = 0x72, home = 0x73, pageUp = 0x74, forwardDelete = 0x75, end = 0x77,
                         pageDown = 0x79, leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
}  // namespace KeyCode

// The platform's modifier flags; the values are the platform's own bits.
namespace ModifierFlag {
inline constexpr quint64 capsLock = 0x10000, shift = 0x20000, control = 0x40000, option = 0x80000,
                         command = 0x100000, numericPad = 0x200000, help = 0x400000, function = 0x800000;
// The bits that describe keys held, without device-dependent noise.
inline constexpr quint64 deviceIndependentMask = 0xFFFF0000;
}  // namespace ModifierFlag

using ModifierFlags = quint64;

// Flags for Qt's keyboard modifiers: Ctrl is Command, Alt is Option, Meta is Control (the
// conventional Linux mapping of the Command-based shortcuts).
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromFlags(ModifierFlags flags);

// The platform key code of a Qt key, or none when the table has no such key. Shifted symbols
// map to the key that produces them on a US layout ('!' is the 1 key).
std::optional<quint16> keyCodeFromQtKey(int qtKey);
// The Qt key of a platform key code (the unshifted key), or none.
std::optional<int> qtKeyFromKeyCode(quint16 keyCode);
// Flags that the platform adds by itself to a key's events: Function for arrows, function keys
// and the navigation block, and NumericPad for arrows and the keypad.
ModifierFlags implicitFlagsForKeyCode(quint16 keyCode);
// The characters a key produces without modifiers (empty for keys that produce none); the
// platform reports the arrows and function keys as private-use characters.
QString charactersForKeyCode(quint16 keyCode);

}  // namespace kit
