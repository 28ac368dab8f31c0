/*
 * Writes a saved layout as indented JSON and reads it back. Decoding is all or nothing: a missing
 * or mistyped required value, or one tile or folder that cannot be read, refuses the whole text,
 * so a caller never gets part of a layout. Both directions use the same keys and must change
 * together.
 */
#include "backup/layout_backup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

QByteArray LayoutBackup::encoded() const {
  // QJsonObject keeps its keys in ascending order, so the file's keys come out sorted at
  // every level.
  QJsonArray pageList;
  for (const QList<AppInfo>& page : pages) {
    QJsonArray tiles;
    for (const AppInfo& tile : page) tiles.append(tile.toJson());
    pageList.append(tiles);
  }
  QJsonArray folderList;
  for (const Folder& folder : folders) folderList.append(folder.toJson());
  QJsonObject root;
  root.insert(QStringLiteral("version"), version);
  root.insert(QStringLiteral("exportDate"), referenceSeconds(exportDate));
  root.insert(QStringLiteral("pages"), pageList);
  root.insert(QStringLiteral("folders"), folderList);
  // The key is left out when no list is set, so that decode can tell an absent list from an empty
  // one.
  if (hiddenApps) root.insert(QStringLiteral("hiddenApps"), QJsonArray::fromStringList(*hiddenApps));
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<LayoutBackup> LayoutBackup::decode(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();

  LayoutBackup backup;
  const QJsonValue version = root.value(QStringLiteral("version"));
  if (!version.isDouble()) return std::nullopt;
  const double v = version.toDouble();
  // Refuses fractions such as 2.5 and sizes beyond 9.0e15. That bound lies just under 2^53, so a
  // double holds each whole number in the range exactly and the cast to qint64 cannot overflow.
  if (v != std::trunc(v) || std::abs(v) > 9.0e15) return std::nullopt;
  backup.version = static_cast<qint64>(v);

  const QJsonValue date = root.value(QStringLiteral("exportDate"));
  if (!date.isDouble()) return std::nullopt;
  backup.exportDate = dateFromReferenceSeconds(date.toDouble());

  const QJsonValue pages = root.value(QStringLiteral("pages"));
  if (!pages.isArray()) return std::nullopt;
  for (const QJsonValue& page : pages.toArray()) {
    if (!page.isArray()) return std::nullopt;
    QList<AppInfo> tiles;
    for (const QJsonValue& tile : page.toArray()) {
      if (!tile.isObject()) return std::nullopt;
      auto app = AppInfo::fromJson(tile.toObject());
      if (!app) return std::nullopt;
      tiles << std::move(*app);
    }
    backup.pages << tiles;
  }

  const QJsonValue folders = root.value(QStringLiteral("folders"));
  if (!folders.isArray()) return std::nullopt;
  for (const QJsonValue& entry : folders.toArray()) {
    if (!entry.isObject()) return std::nullopt;
    auto folder = Folder::fromJson(entry.toObject());
    if (!folder) return std::nullopt;
    backup.folders << std::move(*folder);
  }

  const QJsonValue hidden = root.value(QStringLiteral("hiddenApps"));
  // An empty array gives a list with no entries, while a missing key or null leaves hiddenApps
  // unset. A value of another type, or an entry that is not a string, refuses the backup.
  if (hidden.isArray()) {
    QStringList paths;
    for (const QJsonValue& path : hidden.toArray()) {
      if (!path.isString()) return std::nullopt;
      paths << path.toString();
    }
    backup.hiddenApps = paths;
  } else if (!hidden.isUndefined() && !hidden.isNull()) {
    return std::nullopt;
  }
  return backup;
}
