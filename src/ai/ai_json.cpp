/*
 * Reads typed values out of JSON objects, answering a breach with nothing and a recorded
 * description. document() starts from the raw bytes, and the readers of required keys all go
 * through required() before checking the type. They share error_: once it is set, the key and
 * element readers return nothing without looking at their input. A caller can thus make several
 * reads and ask failed() once, but has to ask it to tell an absent optional value from a breach.
 */
#include "ai/ai_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

void AIJsonReader::fail(QString description) {
  // Later descriptions are dropped, so the error names the cause and not its consequences. Nothing
  // clears it, so a reader that has failed stays failed.
  if (!error_) error_ = std::move(description);
}

std::optional<QJsonObject> AIJsonReader::document(const QByteArray& data) {
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    fail(QStringLiteral("The data isn't valid JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset));
    return std::nullopt;
  }
  // Valid JSON can still be refused here: `[]` parses but isn't an object.
  if (!doc.isObject()) {
    fail(QStringLiteral("Expected a JSON object at the top level"));
    return std::nullopt;
  }
  return doc.object();
}

std::optional<QJsonValue> AIJsonReader::required(const QJsonObject& object, const QString& key) {
  if (failed()) return std::nullopt;
  // Looking the key up, rather than taking its value, keeps two cases apart for the log: in {"a":
  // null}, "a" is reported as null and "b" as having no value.
  const auto it = object.constFind(key);
  if (it == object.constEnd()) {
    fail(QStringLiteral("No value associated with key \"%1\"").arg(key));
    return std::nullopt;
  }
  if (it->isNull() || it->isUndefined()) {
    fail(QStringLiteral("Value of key \"%1\" is null").arg(key));
    return std::nullopt;
  }
  return *it;
}

std::optional<QString> AIJsonReader::requiredString(const QJsonObject& object, const QString& key) {
  const auto value = required(object, key);
  if (!value) return std::nullopt;
  // Values aren't converted: the number 5 is a breach, where toString() alone would quietly give
  // an empty string.
  if (!value->isString()) {
    fail(QStringLiteral("Expected a string for key \"%1\"").arg(key));
    return std::nullopt;
  }
  return value->toString();
}

std::optional<QJsonArray> AIJsonReader::requiredArray(const QJsonObject& object, const QString& key) {
  const auto value = required(object, key);
  if (!value) return std::nullopt;
  if (!value->isArray()) {
    fail(QStringLiteral("Expected an array for key \"%1\"").arg(key));
    return std::nullopt;
  }
  return value->toArray();
}

std::optional<QJsonObject> AIJsonReader::requiredObject(const QJsonObject& object, const QString& key) {
  const auto value = required(object, key);
  if (!value) return std::nullopt;
  if (!value->isObject()) {
    fail(QStringLiteral("Expected an object for key \"%1\"").arg(key));
    return std::nullopt;
  }
  return value->toObject();
}

// One wrong element discards the whole list: ["a", 1] gives nothing, not ["a"]. An empty array is
// valid and gives an empty list.
std::optional<QStringList> AIJsonReader::requiredStringArray(const QJsonObject& object, const QString& key) {
  const auto array = requiredArray(object, key);
  if (!array) return std::nullopt;
  QStringList out;
  for (const QJsonValue& element : *array) {
    if (!element.isString()) {
      fail(QStringLiteral("Expected only strings in \"%1\"").arg(key));
      return std::nullopt;
    }
    out << element.toString();
  }
  return out;
}

std::optional<QString> AIJsonReader::optionalString(const QJsonObject& object, const QString& key) {
  if (failed()) return std::nullopt;
  // value() gives undefined for a missing key, so the test below covers absent and null alike
  // without recording an error.
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isString()) {
    fail(QStringLiteral("Expected a string for key \"%1\"").arg(key));
    return std::nullopt;
  }
  return value.toString();
}

std::optional<QJsonArray> AIJsonReader::optionalArray(const QJsonObject& object, const QString& key) {
  if (failed()) return std::nullopt;
  const QJsonValue value = object.value(key);
  // Unlike null, an empty array is a present value and is returned as one.
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isArray()) {
    fail(QStringLiteral("Expected an array for key \"%1\"").arg(key));
    return std::nullopt;
  }
  return value.toArray();
}

// `where` only goes into the message; the element itself has no key to name.
std::optional<QJsonObject> AIJsonReader::objectElement(const QJsonValue& value, const QString& where) {
  if (failed()) return std::nullopt;
  if (!value.isObject()) {
    fail(QStringLiteral("Expected an object in \"%1\"").arg(where));
    return std::nullopt;
  }
  return value.toObject();
}
