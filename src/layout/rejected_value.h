#pragma once
// Keeping a stored user-defaults value that could not be read. Such a value is ignored as a whole
// and the next save replaces it; a copy on disk first leaves the user's data recoverable.

#include <QString>
#include <QVariant>

// Writes `value` to "<key>-rejected-<yyyyMMdd-HHmmss>.json" under the program's Application
// Support folder (a "-2", "-3", ... suffix keeps earlier copies), logs one line naming the file,
// and returns its path. Data values are written byte for byte, strings as UTF-8 text, arrays and
// dictionaries as JSON. Returns an empty string, after logging why, when nothing could be written
// or `value` is invalid. Main thread.
QString preserveRejectedDefaultsValue(const QString& key, const QVariant& value);
