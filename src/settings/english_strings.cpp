#include "settings/english_strings.h"

#include "kit/strings_table.h"

const QHash<QString, QString>& englishStrings() {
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
  };
  return strings;
}

void installEnglishStrings() { kit::addStringsTableEntries(englishStrings()); }
