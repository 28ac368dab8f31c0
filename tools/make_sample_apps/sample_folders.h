#pragma once
// Two sample folders over written sample bundles, for looking at open folders: a small one of 4
// applications and a large one of 80 (three pages). They are written as a layout backup file and
// as the launcher's saved tiles and folders in a user-defaults file of a configuration folder of
// their own, so a run that points XDG_CONFIG_HOME there starts with them (on the grid, past the
// first-run pages).

#include "make_sample_apps/sample_apps.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace sampleapps {

inline constexpr int kSmallFolderSize = 4;
inline constexpr int kLargeFolderSize = 80;
inline const QString kSmallFolderName = QStringLiteral("Small Folder");
inline const QString kLargeFolderName = QStringLiteral("Large Folder");
inline const QString kFoldersBackupName = QStringLiteral("sample-folders.tilefoldbackup");
inline const QString kFoldersConfigName = QStringLiteral("folders-config");

// The content of the files, made from the bundles of `apps` under `root`: the last 80 go into the
// large folder, the 4 before them into the small one; the main grid holds the two folder tiles
// first, then the other applications.
struct SampleFolderFiles {
  QByteArray backup;        // the layout backup file
  QByteArray savedApps;     // the main grid's tiles, as the launcher saves them
  QByteArray savedFolders;  // the folders, as the launcher saves them
};
// Nothing when `apps` holds fewer than 84 applications.
std::optional<SampleFolderFiles> sampleFolderFiles(const QString& root, const QList<SampleApp>& apps,
                                                   const QDateTime& now);

// The user-defaults file of the launcher under a configuration folder.
QString defaultsFilePath(const QString& configHome);

// Writes `<root>/sample-folders.tilefoldbackup` and the defaults file under
// `<root>/folders-config`; `result.bundles` counts the folders.
WriteResult writeSampleFolders(const QString& root, const QList<SampleApp>& apps);

}  // namespace sampleapps
