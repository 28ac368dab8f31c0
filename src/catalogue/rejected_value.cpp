#include "catalogue/rejected_value.h"

#include "diagnostics/log_manager.h"
#include "kit/atomic_file.h"
#include "kit/backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

void log(const QString& line) { LogManager::shared().log(line); }

QByteArray bytesOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QByteArray:
      return value.toByteArray();
    case QMetaType::QString:
      return value.toString().toUtf8();
    case QMetaType::QVariantMap:
      return QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
      return QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson();
    case QMetaType::QDateTime:
      return value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
      return value.toString().toUtf8();
  }
}

QString kindOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QByteArray:
      return QStringLiteral("data");
    case QMetaType::QString:
      return QStringLiteral("a string");
    case QMetaType::Bool:
      return QStringLiteral("a Boolean");
    case QMetaType::QDateTime:
      return QStringLiteral("a date");
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
      return QStringLiteral("an array");
    case QMetaType::QVariantMap:
      return QStringLiteral("a dictionary");
    default:
      return QStringLiteral("a number");
  }
}

// A name that no earlier copy uses, so two rejections within one second keep both.
QString unusedPath(const QDir& folder, const QString& stem) {
  QString path = folder.filePath(stem + QStringLiteral(".json"));
  for (int n = 2; QFileInfo::exists(path); ++n) {
    path = folder.filePath(stem + QStringLiteral("-%1.json").arg(n));
  }
  return path;
}

// Creates the folder; the error that stopped it, or nothing.
std::optional<QString> makeFolder(const QString& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  if (error) return QStringLiteral("the folder cannot be made (%1)").arg(QString::fromStdString(error.message()));
  if (!QFileInfo(path).isDir()) return QStringLiteral("it exists and is not a folder");
  return std::nullopt;
}

}  // namespace

QString preserveRejectedDefaultsValue(const QString& key, const QVariant& value) {
  if (!value.isValid()) return {};
  const QString folderPath = kit::paths().applicationSupport;
  const QString stem =
      key + QStringLiteral("-rejected-") + kit::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const auto fail = [&](const QString& where, const QString& error) {
    log(QStringLiteral("DEFAULTS: Could not keep the unreadable \"%1\" value at %2: %3").arg(key, where, error));
    return QString();
  };

  if (const auto error = makeFolder(folderPath)) return fail(folderPath, *error);
  const QString path = unusedPath(QDir(folderPath), stem);
  if (const auto error = kit::writeFileAtomically(path, bytesOf(value))) return fail(path, *error);
  log(QStringLiteral("DEFAULTS: Kept the unreadable \"%1\" value at %2").arg(key, path));
  return path;
}

QString unreadableStoredValueReason(const QVariant& value, QJsonValue::Type expected, const QString& shapeProblem) {
  if (value.metaType().id() != QMetaType::QByteArray) return kindOf(value) + QStringLiteral(", not data");
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(value.toByteArray(), &error);
  if (error.error != QJsonParseError::NoError) {
    return QStringLiteral("data that is not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset);
  }
  if (expected == QJsonValue::Array && !document.isArray()) return QStringLiteral("JSON that is not an array");
  if (expected == QJsonValue::Object && !document.isObject()) return QStringLiteral("JSON that is not an object");
  return shapeProblem;
}

void RejectedDefaultsValue::reject(const QVariant& value, const QString& reason) {
  if (!value.isValid() || (handled_.isValid() && handled_ == value)) return;
  handled_ = value;
  log(QStringLiteral("DEFAULTS: The stored \"%1\" value cannot be read (%2); starting without it").arg(key_, reason));
  if (!preserveRejectedDefaultsValue(key_, value).isEmpty()) return;
  if (!held_) {
    held_ = true;
    log(QStringLiteral("DEFAULTS: \"%1\" stays as it is stored and changes to it are not saved in this run").arg(key_));
  }
}
