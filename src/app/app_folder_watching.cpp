#include "app/app_folder_watching.h"

#include "catalogue/app_manager.h"

AppFolderWatching::AppFolderWatching(AppManager& catalogue, kit::AppFolderMonitor::Timing timing)
    : catalogue_(catalogue), monitor_([this] { reload(); }, timing) {
  scanned_ = QObject::connect(&catalogue, &AppManager::installedFoldersScanned,
                              [this](const QStringList& folders) { monitor_.watch(folders); });
}

AppFolderWatching::~AppFolderWatching() { QObject::disconnect(scanned_); }

void AppFolderWatching::reload() {
  // A load publishing under a tile being dragged or renamed would pull it away from the hand or
  // the field: the burst is taken up again once the folders and the user are both done.
  if (catalogue_.isDragging || catalogue_.renamingAppId) {
    monitor_.noteChange();
    return;
  }
  catalogue_.loadApps(false, true);
}
