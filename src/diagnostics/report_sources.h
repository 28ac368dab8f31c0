#pragma once
// What the technical-data report reads of the catalogue and of the layout backups. The
// catalogue and the backup manager implement these; the report works without them.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct ReportTile {
  QString name;
  QString path;
  bool isEmptyIcon = false;
};

struct ReportFolder {
  QString name;
  QList<ReportTile> apps;
};

class CatalogueReportSource {
 public:
  virtual ~CatalogueReportSource() = default;
  // Called on the main thread.
  virtual QList<QList<ReportTile>> reportPages() const = 0;
  virtual QList<ReportFolder> reportFolders() const = 0;
  virtual QSet<QString> reportHiddenApps() const = 0;
};

class BackupReportSource {
 public:
  virtual ~BackupReportSource() = default;
  // The automatic backup files, newest first.
  virtual QStringList automaticBackupFiles() const = 0;
};
