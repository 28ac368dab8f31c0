#pragma once
// The record of one tile: an application, a folder tile, an empty placeholder or an App Store
// installing tile; and the record of one user folder. Plain values, stored as JSON.

#include <QDateTime>
#include <functional>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <optional>

// Where decoding a record gets what the record does not store: the icon of a path (called on
// any thread: scans build records on workers) and the folder background. Each catalogue holds
// its own (AppManager::imageSources()).
struct RecordImageSources {
  std::function<QImage(const QString& path, const std::optional<QString>& bundleIdentifier)> icon;
  std::function<QImage()> folderBackground;
};
// Icons read from the applications' own files; no folder background.
RecordImageSources directRecordImageSources();

struct AppInfo {
  QUuid id;
  QString name;
  std::optional<QString> customName;
  QImage icon;  // never stored; rebuilt on every read
  QString path;
  std::optional<QString> bundleIdentifier;
  QString category;
  bool isEmptyIcon = false;
  bool isAlias = false;

  // The name shown: the custom name when present and not empty, else the name.
  QString displayName() const { return customName && !customName->isEmpty() ? *customName : name; }
  bool isFolderTile() const { return path.startsWith(QLatin1String("folder_")); }

  // Tiles are the same tile when their ids and custom names agree; nothing else counts.
  friend bool operator==(const AppInfo& a, const AppInfo& b) { return a.id == b.id && a.customName == b.customName; }

  QJsonObject toJson() const;
  // Fails (nothing) when a required key is missing or of the wrong type. Fills a missing
  // bundle identifier from the bundle, and the icon from `images` (none: no icon, as for a
  // record that only says where a tile goes: the saved order, merged with the records of a scan).
  static std::optional<AppInfo> fromJson(const QJsonObject& object, const RecordImageSources* images = nullptr);
};

struct Folder {
  QUuid id;
  QString name;
  QList<AppInfo> apps;
  QImage icon{};  // the shared folder background; never stored
  QDateTime createdAt{};

  QJsonObject toJson() const;
  // Its applications' icons and its background from `images` (none: neither).
  static std::optional<Folder> fromJson(const QJsonObject& object, const RecordImageSources* images = nullptr);
};

// Seconds since 2001-01-01 00:00 UTC, the stored form of dates in these records.
double referenceSeconds(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);
// The platform's "distant past": the start of year 1.
QDateTime distantPast();

// An upper-case canonical UUID string, as tile paths and stored records write it.
QString uuidString(const QUuid& id);

// Lists of records as JSON arrays; a list with one bad element fails as a whole.
QByteArray encodeAppInfos(const QList<AppInfo>& apps);
std::optional<QList<AppInfo>> decodeAppInfos(const QByteArray& json, const RecordImageSources* images = nullptr);
QByteArray encodeFolders(const QList<Folder>& folders);
std::optional<QList<Folder>> decodeFolders(const QByteArray& json, const RecordImageSources* images = nullptr);


// Records travel in notifications' user info.
Q_DECLARE_METATYPE(AppInfo)
Q_DECLARE_METATYPE(Folder)
