#pragma once
// The platform's symbols ("trash", "folder.badge.plus", "paintbrush"), which this desktop does not
// have. The icons of its theme with the same meaning stand in for them; where the theme has none,
// a line glyph of our own is drawn in its place; a symbol that neither knows is absent, and its
// users leave its room out rather than show a blank space. Main thread only.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace kit {

// The theme's icon names tried for a symbol, best first; empty when none has its meaning.
QStringList themeIconNamesForSymbol(const QString& symbolName);
// The desktop's icon for the symbol, `side` pixels square; none when its theme has none (menus
// then show no image: they take the desktop's icons only).
QImage symbolImage(const QString& symbolName, int side);
// Whether the symbol can be shown at all (a glyph of ours or an icon of the theme).
bool hasSymbol(const QString& symbolName);

// Whether a line glyph of ours exists for the symbol.
bool hasSymbolGlyph(const QString& symbolName);
// Draws the symbol's glyph in `color`, as large as fits centred in `rect`; false (nothing drawn)
// when there is no glyph for it.
bool drawSymbolGlyph(QPainter& painter, const QString& symbolName, const QRectF& rect, const QColor& color);

}  // namespace kit
