/*
 * Supplies the English wording for texts that are looked up by key, as one fixed table handed over
 * to the kit's strings table. The table is built the first time it is asked for, and installing it
 * is a single call that passes it on whole. Some keys are mere identifiers, others are full
 * sentences written with Mac key symbols, whose values name Ctrl and Alt instead. Nothing here
 * changes after the table is built, so a wording is edited in its entry and nowhere else in this
 * code.
 */
#include "settings/english_strings.h"

#include "kit/strings_table.h"

// The reference points to a static that lives until the program ends, so callers may keep it and
// need no copy. C++ runs the initialiser once even if several threads make the first call
// together. A key that is absent has no fallback here: QHash's value() would give an empty string
// for it.
const QHash<QString, QString>& englishStrings() {
  // A key matches only character for character, including case, symbols and spaces at the end, so
  // a key edited here must be edited where it is looked up too. Neighbouring literals join into
  // one string without a separator, which is why each piece carries its own space at the break.
  // The onboarding sentences end in "press " and the key's name is an entry of its own, such as
  // "Ctrl". Each key should stand once, since QHash keeps a single value per key. Equal values are
  // fine: two keys give "Default" and can be reworded separately.
  static const QHash<QString, QString> strings{
      // Displays & performance: under the screen menu.
      {QStringLiteral("Opening Tilefold on hint"),
       QStringLiteral("With more than one display, “Active screen” opens Tilefold on the screen that holds the mouse "
                      "pointer, and “Main screen” on the screen with the menu bar.")},
      // Other options: gestures.
      {QStringLiteral("GestureSensitivityDefault"), QStringLiteral("Default")},
      {QStringLiteral("Require 5 fingers explanation"),
       QStringLiteral("When this is on, only gestures made with exactly five fingers open or close Tilefold. When it "
                      "is off, four to six fingers are enough.")},
      {QStringLiteral("Delete App (picker)"), QStringLiteral("Delete App")},
      // Other options: the menu-bar item's symbols.
      {QStringLiteral("Menu bar icon option - Grid 4x4"), QStringLiteral("Grid")},
      {QStringLiteral("Menu bar icon option - Go"), QStringLiteral("Go")},
      {QStringLiteral("Menu bar icon option - Magic"), QStringLiteral("Magic")},
      {QStringLiteral("Menu bar icon option - Circle grid"), QStringLiteral("Circle grid")},
      {QStringLiteral("Menu bar icon option - Circle grid fill"), QStringLiteral("Filled circle grid")},
      {QStringLiteral("Menu bar icon option - Square grid 3x3"), QStringLiteral("Square grid")},
      {QStringLiteral("Menu bar icon option - Square grid 3x3 fill"), QStringLiteral("Filled square grid")},
      {QStringLiteral("Menu bar icon option - Retro grid"), QStringLiteral("Retro grid")},
      {QStringLiteral("Menu bar icon option - Home"), QStringLiteral("Home")},
      // Other options: menus that need the menu-bar item or the Dock icon.
      {QStringLiteral("Menu bar apps list visibility hint"),
       QStringLiteral("The apps list is shown in Tilefold’s menu bar icon, which the current visibility choice hides.")},
      {QStringLiteral("Dock icon context menu visibility hint"),
       QStringLiteral("This menu opens from Tilefold’s Dock icon, which the current visibility choice hides.")},
      // Centre label of the position sliders at 100 %.
      {QStringLiteral("AdvancedLayoutDefaultLabel"), QStringLiteral("Default")},
      // Design section.
      {QStringLiteral("Dynamic wallpaper hint"),
       QStringLiteral("The background is a blur of your desktop picture, as the former Launchpad showed it. After "
                      "you change the desktop picture, press Refresh.")},
      {QStringLiteral("Liquid Glass settings preview hint"),
       QStringLiteral("Try the glass styles from the Service menu of the launcher to see each one at once.")},
      // Triggers & shortcuts section. Sentences that name a visibility option use its label word for word.
      {QStringLiteral("Hidden visibility hint"),
       QStringLiteral("Tilefold shows neither a Dock icon nor a menu bar icon. Open it with its shortcut, a hot corner "
                      "or a gesture; start Tilefold again from your applications to reach its settings.")},
      {QStringLiteral("Launchpad style Dock icon hint"),
       QStringLiteral("A separate Dock icon that opens and closes Tilefold with one click, as the Launchpad icon did. "
                      "Add it here, or drag the icon into the Dock.")},
      {QStringLiteral("Launchpad style Dock icon visibility hint"),
       QStringLiteral("It works best with the visibility set to Only menu bar or Hidden, so that Tilefold’s own icon "
                      "does not stand beside it.")},
      {QStringLiteral("Launchpad style Dock icon hide menu bar hint"),
       QStringLiteral("With Hide the menu bar on, the regular Dock icon may show for a moment while Tilefold opens.")},
      {QStringLiteral("Launchpad style Dock icon drag hint"),
       QStringLiteral("Drag this icon into the Dock to pin the Tilefold tile.")},
      {QStringLiteral("Launchpad style Dock icon visibility alert"),
       QStringLiteral("Tilefold still shows its own icon in the Dock. Switch to Only menu bar so that only the "
                      "Launchpad style icon stays there?")},
      // The onboarding names the keys of this desktop: Command is Ctrl, Option is Alt.
      {QStringLiteral("Onboarding::You can switch between compact mode and full screen mode in settings. There "
                      "you'll find appearance settings and many other options. To open settings, just press ⌘ "),
       QStringLiteral("You can switch between compact mode and full screen mode in settings. There you'll find "
                      "appearance settings and many other options. To open settings, just press ")},
      {QStringLiteral("Onboarding::Command"), QStringLiteral("Ctrl")},
      {QStringLiteral("Onboarding::You can also drag & drop apps to create a folder or move apps to a folder. To "
                      "activate this mode, press the ⌥ "),
       QStringLiteral("You can also drag & drop apps to create a folder or move apps to a folder. To activate this "
                      "mode, press the ")},
      {QStringLiteral("Onboarding::Option key"), QStringLiteral("Alt key")},
      {QStringLiteral("Onboarding::⇧⌘C"), QStringLiteral("Shift+Ctrl+C")},
      // Advanced layout sheet: Option is the Alt key here.
      {QStringLiteral("Hold ⌥ Option for 1% steps. Scroll down to see more"),
       QStringLiteral("Hold Alt for 1% steps. Scroll down to see more")},
  };
  return strings;
}

// Builds the table if this is its first use. Until this has run, these wordings have not been
// passed to the strings table, so it belongs before the first text is looked up.
void installEnglishStrings() { kit::addStringsTableEntries(englishStrings()); }
