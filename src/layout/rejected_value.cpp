/*
 * Saves a copy of a settings value before it is replaced. The value is turned into bytes according
 * to its type, a file name not yet taken is chosen, and the bytes are written through a temporary
 * file that takes the final name only on commit. A failure at any step is logged and gives an
 * empty path.
 */
#include "layout/rejected_value.h"

#include "diagnostics/log_manager.h"
#include "kit/backend.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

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
    default:
      // Other types are kept as far as they convert to text; one with no text form gives an empty
      // file.
      return value.toString().toUtf8();
  }
}

// A name that no earlier copy uses, so two rejections within one second keep both.
QString unusedPath(const QDir& folder, const QString& stem) {
  QString path = folder.filePath(stem + QStringLiteral(".json"));
  // The count starts at 2: with "a.json" and "a-2.json" present, the result is "a-3.json".
  for (int n = 2; QFileInfo::exists(path); ++n) {
    path = folder.filePath(stem + QStringLiteral("-%1.json").arg(n));
  }
  return path;
}

}  // namespace

QString preserveRejectedDefaultsValue(const QString& key, const QVariant& value) {
  if (!value.isValid()) return {};
  const QDir folder(kit::paths().applicationSupport);
  const QString stem =
      key + QStringLiteral("-rejected-") + kit::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString path = unusedPath(folder, stem);

  QSaveFile file(path);
  const QByteArray bytes = bytesOf(value);
  // The order matters: the folder must exist before the file can be opened in it, and a short
  // write stops before the commit, so no partial copy appears under the final name.
  if (!folder.mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly) ||
      file.write(bytes) != bytes.size() || !file.commit()) {
    LogManager::shared().log(QStringLiteral("DEFAULTS: Could not keep the unreadable \"%1\" value at %2: %3")
                                 .arg(key, path, file.errorString()));
    return {};
  }
  LogManager::shared().log(
      QStringLiteral("DEFAULTS: Kept the unreadable \"%1\" value at %2 before replacing it").arg(key, path));
  return path;
}
