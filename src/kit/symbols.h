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
// The symbol's image `side` pixels square: the desktop's icon, else the drawn glyph (black on
// clear, for tinting); none when neither exists.
QImage symbolImage(const QString& symbolName, int side);
// Whether the symbol can be shown at all (a glyph of ours or an icon of the theme).
bool hasSymbol(const QString& symbolName);

// Whether a line glyph of ours exists for the symbol.
bool hasSymbolGlyph(const QString& symbolName);
// Draws the symbol's glyph in `color`, as large as fits centred in `rect`; false (nothing drawn)
// when there is no glyph for it.
bool drawSymbolGlyph(QPainter& painter, const QString& symbolName, const QRectF& rect, const QColor& color);

}  // namespace kit
