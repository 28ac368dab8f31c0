/*
 * Turns tile and folder records into JSON and back. Encoding walks a list and asks each record for
 * its object; decoding runs the other way, and a required key that is missing or a value of the
 * wrong type makes the record, and with it the whole list, come back as nothing. Images are not
 * written, so decoding takes them from the caller's image sources or, for empty tiles, from the
 * shared appearance. Decoding a record can also read the disk, to follow an alias or find a bundle
 * identifier.
 */
#include "catalogue/app_info.h"

#include "catalogue/app_bundle.h"
#include "catalogue/app_icon.h"
#include "catalogue/empty_icon_appearance.h"

#include <QJsonDocument>

namespace {

const QDateTime kReferenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

std::optional<QString> requiredString(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// A failed parse also gives the null id, so the text itself is compared to tell a stored all-zero
// id, which is accepted, from malformed text, which is not.
std::optional<QUuid> requiredUuid(const QJsonObject& o, const char* key) {
  const auto text = requiredString(o, key);
  if (!text) return std::nullopt;
  const QUuid id = QUuid::fromString(*text);
  if (id.isNull() && *text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  return id;
}

}  // namespace

// Works in whole milliseconds: 1500 ms after the reference date gives 1.5, and earlier dates give
// negative values.
double referenceSeconds(const QDateTime& date) {
  return static_cast<double>(kReferenceDate.msecsTo(date)) / 1000.0;
}

// Rounds instead of truncating, because a decimal fraction is rarely exact in binary: 1.005 * 1000
// comes out just below 1005, and a plain cast would lose a millisecond.
QDateTime dateFromReferenceSeconds(double seconds) {
  return kReferenceDate.addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

QString uuidString(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Folder tiles carry a made-up path with no bundle behind it, so they get a null image. The empty
// second function is why Folder::fromJson tests it before calling.
RecordImageSources directRecordImageSources() {
  return {[](const QString& path, const std::optional<QString>&) {
            return path.startsWith(QLatin1String("folder_")) ? QImage() : applicationIconAt(path);
          },
          {}};
}

// Absent optionals are left out rather than written as null; fromJson accepts both forms.
QJsonObject AppInfo::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("id"), uuidString(id));
  o.insert(QStringLiteral("name"), name);
  if (customName) o.insert(QStringLiteral("customName"), *customName);
  o.insert(QStringLiteral("path"), path);
  if (bundleIdentifier) o.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
  o.insert(QStringLiteral("category"), category);
  o.insert(QStringLiteral("isEmptyIcon"), isEmptyIcon);
  o.insert(QStringLiteral("isAlias"), isAlias);
  return o;
}

std::optional<AppInfo> AppInfo::fromJson(const QJsonObject& o, const RecordImageSources* images) {
  AppInfo app;
  const auto id = requiredUuid(o, "id");
  const auto name = requiredString(o, "name");
  const auto path = requiredString(o, "path");
  const auto category = requiredString(o, "category");
  const QJsonValue isEmpty = o.value(QStringLiteral("isEmptyIcon"));
  // Checked before any alias or bundle is looked up, so a record lacking these keys costs no disk
  // access.
  if (!id || !name || !path || !category || !isEmpty.isBool()) return std::nullopt;
  app.id = *id;
  app.name = *name;
  app.path = *path;
  app.category = *category;
  app.isEmptyIcon = isEmpty.toBool();

  const QJsonValue custom = o.value(QStringLiteral("customName"));
  if (custom.isString()) {
    // An empty custom name is kept as present: displayName() ignores it, but operator== tells it
    // from an absent one.
    app.customName = custom.toString();
  } else if (!custom.isUndefined() && !custom.isNull()) {
    return std::nullopt;
  }
  const QJsonValue alias = o.value(QStringLiteral("isAlias"));
  if (alias.isBool()) {
    app.isAlias = alias.toBool();
  } else if (!alias.isUndefined() && !alias.isNull()) {
    return std::nullopt;
  }
  const QJsonValue bundle = o.value(QStringLiteral("bundleIdentifier"));
  if (!bundle.isUndefined() && !bundle.isNull() && !bundle.isString()) return std::nullopt;

  // A bundle reached through an alias is the alias's target.
  std::optional<QString> target;
  if (app.isAlias) target = resolveAliasTargetPath(app.path);
  // Only the lookups below use the target; app.path stays the alias's own path, so encoding the
  // record again keeps the alias.
  const QString contentPath = target.value_or(app.path);

  // An empty stored identifier counts as missing and is looked up again. This happens even when no
  // image sources are given.
  if (bundle.isString() && !bundle.toString().isEmpty()) {
    app.bundleIdentifier = bundle.toString();
  } else if (!app.isEmptyIcon && !app.isFolderTile()) {
    app.bundleIdentifier = bundleIdentifierAt(contentPath);
  }

  // Empty tiles get their image even without image sources. Visibility is read once, at decoding,
  // so the record keeps the image chosen then.
  if (app.isEmptyIcon) {
    app.icon = EmptyIconAppearance::shared().isVisible() ? EmptyIconAppearance::placeholderImage()
                                                         : EmptyIconAppearance::clearImage();
  } else if (images && images->icon) {
    // Must follow the identifier step above, since the source is handed the identifier found
    // there.
    app.icon = images->icon(contentPath, app.bundleIdentifier);
  }
  return app;
}

QJsonObject Folder::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("id"), uuidString(id));
  o.insert(QStringLiteral("name"), name);
  QJsonArray list;
  for (const AppInfo& a : apps) list.append(a.toJson());
  o.insert(QStringLiteral("apps"), list);
  o.insert(QStringLiteral("createdAt"), referenceSeconds(createdAt));
  return o;
}

std::optional<Folder> Folder::fromJson(const QJsonObject& o, const RecordImageSources* images) {
  Folder f;
  const auto id = requiredUuid(o, "id");
  const auto name = requiredString(o, "name");
  const QJsonValue apps = o.value(QStringLiteral("apps"));
  if (!id || !name || !apps.isArray()) return std::nullopt;
  f.id = *id;
  f.name = *name;
  for (const QJsonValue& v : apps.toArray()) {
    if (!v.isObject()) return std::nullopt;
    auto app = AppInfo::fromJson(v.toObject(), images);
    // One unreadable application fails the whole folder, so a folder never comes back with some of
    // its tiles silently dropped.
    if (!app) return std::nullopt;
    f.apps.append(std::move(*app));
  }
  const QJsonValue created = o.value(QStringLiteral("createdAt"));
  if (created.isDouble()) {
    f.createdAt = dateFromReferenceSeconds(created.toDouble());
  } else if (created.isUndefined() || created.isNull()) {
    // A folder stored without a date is still accepted and sorts as older than any folder with a
    // real one.
    f.createdAt = distantPast();
  } else {
    return std::nullopt;
  }
  if (images && images->folderBackground) f.icon = images->folderBackground();
  return f;
}

QByteArray encodeAppInfos(const QList<AppInfo>& apps) {
  QJsonArray list;
  for (const AppInfo& a : apps) list.append(a.toJson());
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

std::optional<QList<AppInfo>> decodeAppInfos(const QByteArray& json, const RecordImageSources* images) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  // Empty input is a parse error and gives nothing, whereas "[]" gives an empty list; callers can
  // tell the two apart.
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  QList<AppInfo> out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) return std::nullopt;
    auto app = AppInfo::fromJson(v.toObject(), images);
    if (!app) return std::nullopt;
    out.append(std::move(*app));
  }
  return out;
}

QByteArray encodeFolders(const QList<Folder>& folders) {
  QJsonArray list;
  for (const Folder& f : folders) list.append(f.toJson());
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Keeps the stored order, and passes the same image sources down to every folder and the
// applications in it.
std::optional<QList<Folder>> decodeFolders(const QByteArray& json, const RecordImageSources* images) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  QList<Folder> out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) return std::nullopt;
    auto folder = Folder::fromJson(v.toObject(), images);
    if (!folder) return std::nullopt;
    out.append(std::move(*folder));
  }
  return out;
}
