#pragma once
// Keeps the catalogue in step with the application folders while the program runs: the folders
// each load read are watched, and a burst of changes in them starts one load in the background,
// so that the next show of the launcher holds the applications installed or removed meanwhile
// while the show itself keeps to the records it has.

#include "kit/app_folder_monitor.h"

#include <QMetaObject>

class AppManager;

class AppFolderWatching {
 public:
  explicit AppFolderWatching(AppManager& catalogue,
                             kit::AppFolderMonitor::Timing timing = kit::AppFolderMonitor::kDefaultTiming);
  ~AppFolderWatching();
  AppFolderWatching(const AppFolderWatching&) = delete;
  AppFolderWatching& operator=(const AppFolderWatching&) = delete;

  kit::AppFolderMonitor& monitor() { return monitor_; }

 private:
  void reload();

  AppManager& catalogue_;
  kit::AppFolderMonitor monitor_;
  QMetaObject::Connection scanned_;
};
