/*
 * Turns a stored shortcut text into a key code and modifier flags, and turns such a pair back into
 * stored text or into a label for people. Parsing and storing share one table of modifier names,
 * so a name written by one is known to the other. The label puts the modifier signs before the
 * key's name, which comes from a switch that depends on the function flag, then from two fixed
 * tables, and last from the bare number.
 */
#include "triggers/shortcut_spec.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <utility>

namespace {

namespace MF = kit::ModifierFlag;

// The format's order of modifier names.
constexpr std::array<std::pair<const char*, kit::ModifierFlags>, 5> kModifierNames{{
    {"command", MF::command},
    {"option", MF::option},
    {"shift", MF::shift},
    {"control", MF::control},
    {"function", MF::function},
}};

// Names of keys that print nothing useful, and of the US layout's symbols and digits.
const QHash<quint16, QString>& fixedNames() {
  static const QHash<quint16, QString> names{
      {18, "1"},  {19, "2"},  {20, "3"},     {21, "4"},          {22, "6"},    {23, "5"},     {24, "="},
      {25, "9"},  {26, "7"},  {27, "-"},     {28, "8"},          {29, "0"},    {30, "]"},     {33, "["},
      {36, "⏎"},  {39, "'"},  {41, ";"},     {42, "\\"},         {43, ","},    {44, "/"},     {47, "."},
      {48, "Tab"}, {49, "Space"}, {50, "`"}, {53, "⎋"},          {71, "Clear"}, {76, "⌤"},    {96, "F5"},
      {97, "F6"}, {98, "F7"}, {99, "F3"},    {100, "F8"},        {101, "F9"},  {103, "F11"},  {105, "F13"},
      {106, "F16"}, {107, "F14"}, {109, "F10"}, {111, "F12"},    {113, "F15"}, {114, "Help"}, {115, "Home"},
      {116, "Page Up"}, {118, "F4"}, {119, "End"}, {120, "F2"},  {121, "Page Down"}, {122, "F1"},
  };
  return names;
}

// Key codes stand for places on the keyboard, not characters, so the numbers don't follow the
// alphabet: 12 is Q and 13 is W. No code is in both tables, so it doesn't matter which one is
// searched first.
const QHash<quint16, QString>& letterNames() {
  static const QHash<quint16, QString> names{
      {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},
      {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {31, "O"},
      {32, "U"}, {34, "I"}, {35, "P"}, {37, "L"}, {38, "J"}, {40, "K"}, {45, "N"}, {46, "M"},
  };
  return names;
}

}  // namespace

// Pieces may come in either order. A later valid key code replaces an earlier one, an invalid one
// leaves it alone, and modifiers from several "mods" pieces add up.
std::optional<ShortcutSpec> parseShortcutSpec(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return std::nullopt;
  std::optional<quint16> keyCode;
  kit::ModifierFlags modifiers = 0;
  for (const QString& piece : pieces) {
    const qsizetype colon = piece.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    QStringList parts{piece.left(colon), piece.mid(colon + 1)};
    // Drops an empty name or value, so "keyCode:" and "mods:" fail the size test and are skipped.
    parts.removeAll(QString());
    if (parts.size() != 2) continue;
    if (parts[0] == QLatin1String("keyCode")) {
      // Digits with an optional sign, nothing else, within 16 bits.
      const QString& value = parts[1];
      const qsizetype start = value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')) ? 1 : 0;
      bool digits = value.size() > start;
      // Checked by hand because toInt would also take surrounding spaces, and isDigit alone would
      // let in digits of other scripts. "+49" gives 49; "-1" passes here but fails the range test
      // below, as does 65536.
      for (qsizetype i = start; i < value.size() && digits; ++i) digits = value[i].isDigit() && value[i].unicode() < 128;
      bool ok = false;
      const int code = digits ? value.toInt(&ok) : -1;
      if (ok && code >= 0 && code <= 0xFFFF) keyCode = static_cast<quint16>(code);
    } else if (parts[0] == QLatin1String("mods")) {
      for (const QString& raw : parts[1].split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toLower();
        for (const auto& [known, flag] : kModifierNames) {
          if (name == QLatin1String(known)) modifiers |= flag;
        }
      }
    }
  }
  if (!keyCode) return std::nullopt;
  return ShortcutSpec{*keyCode, modifiers};
}

// Flags outside the name table are dropped. Key 49 with command and shift gives
// "keyCode:49;mods:command|shift"; without modifiers it gives "keyCode:49;mods:", which parses
// back to zero flags.
QString shortcutSpecString(quint16 keyCode, kit::ModifierFlags modifiers) {
  QStringList names;
  for (const auto& [name, flag] : kModifierNames) {
    if (modifiers & flag) names << QLatin1String(name);
  }
  return QStringLiteral("keyCode:%1;mods:%2").arg(keyCode).arg(names.join(QLatin1Char('|')));
}

QString shortcutDisplayString(quint16 keyCode, kit::ModifierFlags modifiers) {
  QStringList parts;
  if (modifiers & MF::command) parts << QStringLiteral("⌘");
  if (modifiers & MF::option) parts << QStringLiteral("⌥");
  if (modifiers & MF::shift) parts << QStringLiteral("⇧");
  if (modifiers & MF::control) parts << QStringLiteral("⌃");
  if (modifiers & MF::function) parts << QStringLiteral("fn");
  // The modifiers go along because the function flag changes some names: key 115 reads "fn + ←"
  // with it and "Home" without it.
  parts << shortcutKeyName(keyCode, modifiers);
  return parts.join(QStringLiteral(" + "));
}

// The desktop offers no keyboard-layout translation to the program, so the US layout's names
// below stand for every layout.
QString shortcutKeyName(quint16 keyCode, kit::ModifierFlags modifiers) {
  // This must come before the table lookups: 115, 116, 119 and 121 are also in the fixed table as
  // Home, Page Up, End and Page Down, and with the function flag they are to read as the arrow
  // keys that produce them.
  if (modifiers & MF::function) {
    switch (keyCode) {
      case 51: return QStringLiteral("⌫");
      case 117: return QStringLiteral("⌦");
      case 115: case 123: return QStringLiteral("←");
      case 116: case 126: return QStringLiteral("↑");
      case 119: case 124: return QStringLiteral("→");
      case 121: case 125: return QStringLiteral("↓");
      default: break;
    }
  } else {
    switch (keyCode) {
      case 51: return QStringLiteral("⌫");
      case 117: return QStringLiteral("⌦");
      case 123: return QStringLiteral("←");
      case 124: return QStringLiteral("→");
      case 125: return QStringLiteral("↓");
      case 126: return QStringLiteral("↑");
      default: break;
    }
  }
  if (const auto it = fixedNames().constFind(keyCode); it != fixedNames().constEnd()) return *it;
  if (const auto it = letterNames().constFind(keyCode); it != letterNames().constEnd()) return *it;
  // A code without a name still gets a visible label, such as "#10".
  return QStringLiteral("#%1").arg(keyCode);
}
