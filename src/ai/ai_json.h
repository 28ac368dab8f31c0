#pragma once
// Strict reading of the AI services' JSON: a required key must be present with a non-null
// value of its type, an optional key may be absent or null, unknown keys are ignored. The
// first breach is kept as a readable description for the log.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class AIJsonReader {
 public:
  bool failed() const { return error_.has_value(); }
  const QString& error() const { return *error_; }

  // Parses a whole body that must be an object.
  std::optional<QJsonObject> document(const QByteArray& data);

  std::optional<QString> requiredString(const QJsonObject& object, const QString& key);
  std::optional<QJsonArray> requiredArray(const QJsonObject& object, const QString& key);
  std::optional<QJsonObject> requiredObject(const QJsonObject& object, const QString& key);
  std::optional<QStringList> requiredStringArray(const QJsonObject& object, const QString& key);
  // Absent or null reads as nothing; a value of another type is a breach.
  std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
  std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key);
  // An element of an array that must be an object.
  std::optional<QJsonObject> objectElement(const QJsonValue& value, const QString& where);

 private:
  std::optional<QJsonValue> required(const QJsonObject& object, const QString& key);
  void fail(QString description);
  std::optional<QString> error_;
};
