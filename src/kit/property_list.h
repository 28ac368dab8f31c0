#pragma once
// Reading and writing property lists (XML and binary) as QVariant trees.
//
// Types map as the platform's do: Boolean <-> bool, integer <-> qint64, real <-> double,
// string <-> QString, data <-> QByteArray, date <-> QDateTime (UTC), array <-> QVariantList,
// dictionary <-> QVariantMap.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace kit {

enum class PropertyListFormat { Xml, Binary };

struct PropertyListError {
  QString message;
};

// Parses XML or binary property-list bytes. Returns nothing and fills `error` when the bytes are
// not a property list.
std::optional<QVariant> parsePropertyList(const QByteArray& bytes, QString* error = nullptr);

// Serialises a QVariant tree. Values of other types are converted where a lossless form exists
// (int, uint, float, QStringList, QVariantHash); anything else is dropped from its container.
QByteArray serializePropertyList(const QVariant& root, PropertyListFormat format = PropertyListFormat::Xml);

// Reads a property-list file; nothing when it is missing or not a property list.
std::optional<QVariant> readPropertyListFile(const QString& path, QString* error = nullptr);

// Writes a property-list file atomically; false with `error` filled on failure.
bool writePropertyListFile(const QString& path, const QVariant& root,
                           PropertyListFormat format = PropertyListFormat::Xml, QString* error = nullptr);

// Seconds between 1970-01-01 and 2001-01-01, the platform's reference date.
inline constexpr qint64 kReferenceDateOffset = 978307200;

}  // namespace kit
