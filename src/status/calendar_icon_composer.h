#pragma once
// The finished live Calendar icon: the face (plate and styled month and day at every
// representation size) over the stock Calendar icon on the 26 generation of the system, or one
// representation per size of the stage before it. Runs on the render queue.

#include "status/calendar_stage.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace calendar_icon {

// The system's text effects for the Calendar icon's month and day. No platform here offers
// them, so the program makes none (cache token "own"); tests bring a stand-in.
class DockTileTextStyler {
 public:
  virtual ~DockTileTextStyler() = default;
  // `source` (black text on clear) in the look of `preset` ("IconMonthBevel", "IconDayBevel").
  virtual std::optional<QImage> styleImage(const QImage& source, const QString& preset, double scale) = 0;
};
// The platform's styler, or null when it has none.
std::unique_ptr<DockTileTextStyler> makeDockTileTextStyler();

// The month's font before styling: bold, from 21 points down in steps of 0.125 until its line
// is at most 90.5 units wide.
QFont styledMonthFont(const QString& month);
// The day's horizontal centre in the 128-unit box.
double styledDayCentre(const QString& day);

// Draws the styled month and day into `bitmap` within `rect` (its pixels, rows from the top).
void drawStyledText(DockTileTextStyler* styler, const QString& month, const QString& day, QImage& bitmap,
                    const QRectF& rect, bool generation26);

// A copy in which every alpha above 16 becomes opaque; none for an empty bitmap.
std::optional<QImage> hardenedAlphaImage(const QImage& bitmap);

// The stage and the stock icon are taken by value: handed over (moved), they are drawn on in
// place instead of being copied. The bitmap is premultiplied ARGB, as the tiles draw it.
LiveIconImage composeLiveIcon26(QImage stage, const std::optional<PerRepresentationFace>& face, QImage stockIcon,
                                DockTileTextStyler* styler);
LiveIconImage composeLiveIconLegacy(const QImage& stage, const std::optional<PerRepresentationFace>& face,
                                    const QImage& stockIcon, DockTileTextStyler* styler);

}  // namespace calendar_icon
