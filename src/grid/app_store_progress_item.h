#pragma once
// One tile's observable App Store progress: the tiles hold on to it and redraw when its snapshot
// changes; the progress manager of the status subsystem makes the items and writes their
// snapshots. Main thread only.

#include "grid/app_store_progress_snapshot.h"

#include <QObject>
#include <QString>

// Posted when downloads began or ended; tiles ask for their progress items again.
inline const QString kAppStoreProgressItemsChangedNotification = QStringLiteral("AppStoreProgressItemsChanged");

class AppStoreProgressItem : public QObject {
  Q_OBJECT
 public:
  explicit AppStoreProgressItem(QString path, app_store_progress::Snapshot snapshot)
      : path_(std::move(path)), snapshot_(snapshot) {}
  const QString& path() const { return path_; }
  const app_store_progress::Snapshot& snapshot() const { return snapshot_; }
  // Replaces the snapshot when it differs.
  void setSnapshot(const app_store_progress::Snapshot& snapshot);

 signals:
  void snapshotChanged();

 private:
  QString path_;
  app_store_progress::Snapshot snapshot_;
};
