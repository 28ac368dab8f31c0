/*
 * Builds a launcher layout in which the last applications of a list sit in two folders, and saves
 * it in two forms. sampleFolderFiles() does the work in memory: it makes one flat list of tiles
 * and one of folders, then serialises them as a paged backup and as separate saved lists.
 * writeSampleFolders() puts the backup under the root and the lists into a property list under the
 * configuration folder. Tile paths come from bundlePath(), so the same root and applications must
 * be used as for writing the bundles.
 */
#include "make_sample_apps/sample_folders.h"

#include "kit/main_bundle.h"
#include "kit/property_list.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

namespace sampleapps {

namespace {

constexpr int kTilesPerPage = 35;  // the full-screen grid's default 5 rows of 7
// Times are stored as seconds from this moment, so 2 January 2001, 00:00 UTC would be 86400.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QJsonObject tile(const QUuid& id, const QString& name, const QString& path, const QString& identifier,
                 const QString& category) {
  QJsonObject o;
  o.insert(QStringLiteral("id"), idText(id));
  o.insert(QStringLiteral("name"), name);
  o.insert(QStringLiteral("path"), path);
  // Folder tiles pass an empty identifier and so have no such key.
  if (!identifier.isEmpty()) o.insert(QStringLiteral("bundleIdentifier"), identifier);
  o.insert(QStringLiteral("category"), category);
  o.insert(QStringLiteral("isEmptyIcon"), false);
  o.insert(QStringLiteral("isAlias"), false);
  return o;
}

QJsonObject appTile(const QString& root, const SampleApp& app) {
  // Each call makes a new random id, so two runs give different files for the same applications.
  return tile(QUuid::createUuid(), app.name, bundlePath(root, app), app.identifier, QStringLiteral("Other"));
}

}  // namespace

std::optional<SampleFolderFiles> sampleFolderFiles(const QString& root, const QList<SampleApp>& apps,
                                                   const QDateTime& now) {
  const qsizetype inFolders = kSmallFolderSize + kLargeFolderSize;
  if (apps.size() < inFolders) return std::nullopt;
  // With 100 applications and folders of 4 and 80 this is 16: indexes 0 to 15 stay loose, 16 to 19
  // go into the small folder and 20 to 99 into the large one.
  const qsizetype firstInFolders = apps.size() - inFolders;
  const double created = double(kReferenceDate.msecsTo(now)) / 1000.0;

  QJsonArray folders, gridTiles;
  auto addFolder = [&](const QString& name, qsizetype from, qsizetype count) {
    const QUuid id = QUuid::createUuid();
    QJsonArray members;
    for (qsizetype i = from; i < from + count; ++i) members.append(appTile(root, apps[i]));
    QJsonObject folder;
    folder.insert(QStringLiteral("id"), idText(id));
    folder.insert(QStringLiteral("name"), name);
    folder.insert(QStringLiteral("apps"), members);
    folder.insert(QStringLiteral("createdAt"), created);
    folders.append(folder);
    // The tile has an id of its own and points to its folder through the path, "folder_" plus the
    // folder's id. Both must be formatted by idText() for the two to match.
    gridTiles.append(tile(QUuid::createUuid(), name, QStringLiteral("folder_") + idText(id), QString(),
                          QStringLiteral("Folder")));
  };
  // Call order sets grid order: the large folder's tile comes first, then the small one's, then
  // the loose applications.
  addFolder(kLargeFolderName, firstInFolders + kSmallFolderSize, kLargeFolderSize);
  addFolder(kSmallFolderName, firstInFolders, kSmallFolderSize);
  for (qsizetype i = 0; i < firstInFolders; ++i) gridTiles.append(appTile(root, apps[i]));

  QJsonArray pages, page;
  for (const QJsonValue& t : gridTiles) {
    page.append(t);
    // With 200 applications there are 116 loose ones and 2 folders, 118 tiles in all, giving pages
    // of 35, 35, 35 and 13.
    if (page.size() == kTilesPerPage) {
      pages.append(page);
      page = {};
    }
  }
  // Skipped when the tiles fill the last page exactly, so no empty page is stored.
  if (!page.isEmpty()) pages.append(page);
  QJsonObject backup;
  backup.insert(QStringLiteral("version"), 1);
  backup.insert(QStringLiteral("exportDate"), created);
  backup.insert(QStringLiteral("pages"), pages);
  backup.insert(QStringLiteral("folders"), folders);

  SampleFolderFiles files;
  files.backup = QJsonDocument(backup).toJson(QJsonDocument::Indented);
  // The saved form is the flat tile list without pages, unlike the backup.
  files.savedApps = QJsonDocument(gridTiles).toJson(QJsonDocument::Compact);
  files.savedFolders = QJsonDocument(folders).toJson(QJsonDocument::Compact);
  return files;
}

QString defaultsFilePath(const QString& configHome) {
  // The file name follows the bundle identifier that this process reports.
  return configHome + QStringLiteral("/Tilefold/") + kit::MainBundle::current().bundleIdentifier() +
         QStringLiteral(".plist");
}

WriteResult writeSampleFolders(const QString& root, const QList<SampleApp>& apps) {
  WriteResult result;
  const std::optional<SampleFolderFiles> files = sampleFolderFiles(root, apps, QDateTime::currentDateTimeUtc());
  if (!files) {
    result.error = QStringLiteral("the folders need at least %1 applications").arg(kSmallFolderSize + kLargeFolderSize);
    return result;
  }
  const QString backupPath = root + u'/' + kFoldersBackupName;
  QSaveFile backup(backupPath);
  // No folder is made for the backup, so root must already exist.
  if (!backup.open(QIODevice::WriteOnly) || backup.write(files->backup) != files->backup.size() || !backup.commit()) {
    result.error = QStringLiteral("cannot write %1").arg(backupPath);
    return result;
  }
  const QString defaultsPath = defaultsFilePath(root + u'/' + kFoldersConfigName);
  // The run starts on the grid: the first-run pages would cover the folders.
  const QVariantMap defaults{{QStringLiteral("savedApps"), files->savedApps},
                             {QStringLiteral("savedFolders"), files->savedFolders},
                             {QStringLiteral("hasCompletedOnboarding"), true}};
  QString error;
  // The || makes sure the property list is only tried once its folder exists.
  if (!QDir().mkpath(QFileInfo(defaultsPath).absolutePath()) ||
      !kit::writePropertyListFile(defaultsPath, defaults, kit::PropertyListFormat::Xml, &error)) {
    result.error = QStringLiteral("cannot write %1: %2").arg(defaultsPath, error);
    return result;
  }
  // Counts the two folders, and only when both files were written.
  result.bundles = 2;
  return result;
}

}  // namespace sampleapps
