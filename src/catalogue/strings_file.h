#pragma once
// Reading the platform's ".strings" files in-process: the old text form ("key" = "value";
// with comments and escapes, in UTF-8 or UTF-16) and the property-list forms (XML or binary).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// Every key and value of a strings file; nothing when the bytes are in none of the forms.
std::optional<QMap<QString, QString>> parseStringsFile(const QByteArray& bytes);
std::optional<QMap<QString, QString>> readStringsFile(const QString& path);
// Text of a file that may carry a UTF-16 or UTF-8 byte-order mark; UTF-8 otherwise.
QString decodeTextWithBom(const QByteArray& bytes);
