#pragma once
// Images of context-menu items. The menus name each item's image by the platform's symbol name;
// here the desktop theme's icon of the same meaning stands in for it, and systems whose menus
// show no symbols get no image.

#include <QImage>
#include <QString>

// The desktop theme's icon names tried for a symbol, in order; empty when none has its meaning.
QStringList themeIconNamesForSymbol(const QString& symbolName);

// Whether the system's menus show item symbols (version 26 and later).
bool contextMenusShowSymbols();

// The image of an item with the symbol `symbolName`: none when the menus show no symbols or the
// theme has no icon of that meaning.
QImage contextMenuSymbolImage(const QString& symbolName);
