#pragma once
// Draws the stage of the live Calendar icon: the empty plate from the program's resources and,
// without a text styler, today's month and day in the program's own text rendering. Before the
// 26 generation of the system the plate also gets a drop shadow and is fitted onto the stock
// icon's tile. Coordinates are in pixels with rows from the top. Runs on the render queue.

#include "status/calendar_stage.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>

namespace calendar_icon {

// The empty plate: "Calendar_empty_macOS_26" first on the 26 generation, else (or when it is
// missing) "Calendar_empty", both of type "icns" among the program's resources.
std::optional<QImage> emptyPlateImage(bool generation26);

// The upper-cased stand-alone abbreviated month name and the day of the month without a
// leading zero, in `locale`.
std::pair<QString, QString> monthAndDayStrings(const QDate& date, const QLocale& locale);

struct RenderInputs {
  QDate date;
  QLocale locale;
  QImage stockIcon;
  std::optional<QImage> plate;  // none: no stage
  bool styled = false;          // a text styler draws the text later
  bool generation26 = true;
};
std::optional<Stage> renderStage(const RenderInputs& inputs);

// --- The pieces, for the composer and for tests.

struct FaceText {
  QString text;
  QColor colour;
  bool isDay = false;
  QFont::Weight weight = QFont::Normal;
  double tracking = 0;   // letter spacing per point of font size
  QRectF box;            // rows from the top
  double largestInkWidth = 692.16;
};
// The month's and the day's layout on the 1024 canvas.
FaceText monthFaceText(const QString& month);
FaceText dayFaceText(const QString& day);

// Where drawFaceText puts a text: the font size found, the letter spacing and the origin of
// the text's own drawing box. None when the ink cannot be measured.
struct FaceTextPlacement {
  double fontSize = 0;
  double letterSpacing = 0;
  QPointF origin;
};
std::optional<FaceTextPlacement> placeFaceText(const FaceText& text);
void drawFaceText(QImage& canvas, const FaceText& text);

// The ink of a text in a font, relative to the top-left corner of its drawing box; none without
// ink.
std::optional<QRectF> inkBounds(const QString& text, const QFont& font);

// The opaque tile of a bitmap (alpha of at least 201 in rows and columns of more than 255 such
// pixels, spanning more than 512 pixels), rows from the top; none otherwise.
std::optional<QRect> opaqueTileBounds(const QImage& bitmap);
// A copy in which alpha above 200 becomes opaque black and everything else clear.
std::optional<QImage> plateShadowMask(const QImage& bitmap);
QImage shadowedPlateCanvas(const QImage& canvas, bool drawPlate);
// The canvas moved and scaled onto the stock icon's tile with the target rectangle; none when
// the tile already sits where the plate does or cannot be found.
std::optional<std::pair<QImage, QRectF>> fitCanvasToStockTile(const QImage& canvas, const QImage& stockIcon);
QImage rasterizeIcon1024(const QImage& image);

}  // namespace calendar_icon
