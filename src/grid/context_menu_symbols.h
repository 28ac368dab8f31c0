#pragma once
// Images of context-menu items. The menus name each item's image by the platform's symbol name;
// systems whose menus show no symbols get no image.

#include <QImage>
#include <QString>

// Whether the system's menus show item symbols (version 26 and later).
bool contextMenusShowSymbols();

// The image of an item with the symbol `symbolName`: none when the menus show no symbols or the
// desktop has no image of that meaning.
QImage contextMenuSymbolImage(const QString& symbolName);
