#pragma once
// The Calendar icon's cache file: the day's stage (bitmap and tile rectangle) kept between
// launches, valid only for an identical token line. The file is never deleted; one that fails a
// check is ignored and replaced after the next render.

#include "status/calendar_stage.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace calendar_icon {

// The cache token: the day token, the text styling ("docktile" or "own"), the system version,
// the program build and the executable's modification time in whole seconds.
QString diskCacheToken(const QString& dayToken, bool styled);

// The file's location: the user's caches folder, the program's bundle identifier ("Tilefold"
// without one), "CalendarLiveIcon.bin". Empty when there is no caches folder.
QString diskCacheURL();

// The second line of the file: "-" without a rectangle, else its four numbers.
QByteArray tileRectLine(const std::optional<QRectF>& rect);
// A number as its shortest text that reads back the same, with at least one digit after the point.
QString shortestDecimal(double value);

// The whole file for a stage and token; none when the bitmap is not a 1024 canvas.
std::optional<QByteArray> encodeCacheFile(const Stage& stage, const QString& token);
// The stage in a file's bytes; none when any check fails.
std::optional<Stage> decodeCacheFile(const QByteArray& bytes, const QString& token);

// Reads the file at `diskCacheURL`; none when it is missing or fails a check.
std::optional<Stage> loadDiskCache(const QString& token);
// Compresses and writes the stage in the background (the global utility queue), atomically.
void writeDiskCache(const Stage& stage, const QString& token);

}  // namespace calendar_icon
