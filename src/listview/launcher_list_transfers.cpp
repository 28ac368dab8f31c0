/*
 * Moves dragged records into and out of folders. A drop first takes the shared drag records, which
 * empties them, then queues the catalogue change on the main queue and reports success before that
 * change has run. The queued step announces the transfer, works out whether the open folder would
 * be left empty, and runs the change inside an animated transaction, at once or after a delay. The
 * header drop zone at the end feeds the removal path with drags made while a folder is open.
 */
#include "listview/launcher_list_transfers.h"

#include "catalogue/app_manager.h"
#include "grid/grid_notifications.h"
#include "kit/backend.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"
#include "kit/pasteboard_drag.h"
#include "kit/transaction.h"
#include "dock/dock_drag_controller.h"

#include <QSet>

namespace {

bool holdsPath(const Folder& folder, const QString& path) {
  for (const AppInfo& app : folder.apps) {
    if (app.path == path) return true;
  }
  return false;
}

}  // namespace

bool launcherListCanAddToFolder(const AppInfo& app, const std::optional<Folder>& folder) {
  if (app.isFolderTile()) return false;
  if (app.isEmptyIcon || app.path.isEmpty()) return false;
  // Without a folder only the record itself is judged; with one, a path it already holds is
  // refused, so a drop cannot add a duplicate.
  if (!folder) return true;
  return !holdsPath(*folder, app.path);
}

void LauncherListTransfers::moveAppsIntoFolder(const QList<AppInfo>& apps, const QUuid& folderId) {
  AppManager& catalogue = env_.catalogue;
  for (const AppInfo& app : apps) {
    // Looked up afresh for each record, because the moves made for earlier records change the
    // catalogue.
    if (!AppManager::findFolder(folderId, catalogue.folders())) continue;
    if (app.isEmptyIcon) continue;
    std::optional<Folder> source;
    for (const Folder& folder : catalogue.folders()) {
      if (holdsPath(folder, app.path)) {
        source = folder;
        break;
      }
    }
    if (!source) {
      catalogue.moveAppIntoFolder(app, folderId);
      continue;
    }
    if (source->id == folderId) continue;
    const std::optional<Folder> target = AppManager::findFolder(folderId, catalogue.folders());
    // This test must come before the removal: if the target already holds the path, the record
    // stays in its source folder instead of being taken out with nowhere to go.
    if (target && holdsPath(*target, app.path)) continue;
    catalogue.removeAppFromFolder(app, source->id, false);
    if (AppManager::findFolder(folderId, catalogue.folders())) catalogue.moveAppIntoFolder(app, folderId);
  }
}

void LauncherListTransfers::removeAppsFromFolder(const QList<AppInfo>& apps, const QUuid& folderId) {
  AppManager& catalogue = env_.catalogue;
  for (const AppInfo& app : apps) {
    if (!AppManager::findFolder(folderId, catalogue.folders())) continue;
    catalogue.removeAppFromFolder(app, folderId, true);
  }
}

void LauncherListTransfers::performFolderTransfer(const QList<AppInfo>& apps, LauncherListTransferAction action) {
  env_.notificationCenter.post(kLauncherListTransferWillBegin);
  AppManager& catalogue = env_.catalogue;
  QSet<QString> paths;
  for (const AppInfo& app : apps) paths.insert(app.path);
  bool empties = false;
  if (const auto& open = catalogue.currentlyOpenFolder()) {
    if (const auto current = AppManager::findFolder(open->id, catalogue.folders())) {
      // Empty icons don't count as remaining content. With A, B and an empty icon in the open
      // folder, moving A and B gives true, while moving A alone gives false because B stays.
      bool allLeave = !paths.isEmpty();
      for (const AppInfo& app : current->apps) {
        if (!app.isEmptyIcon && !paths.contains(app.path)) allLeave = false;
      }
      empties = current->apps.isEmpty() || allLeave;
    }
  }
  // Owns the action and the undo step by value, since it may run after this method has returned.
  // The undo step, if set, runs before the action alters anything.
  auto change = [action = std::move(action), undo = env_.beginUndoChange] {
    if (undo) undo();
    kit::Transaction::begin();
    kit::Transaction::setAnimationDuration(0.3);
    kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeInEaseOut());
    if (action) action();
    kit::Transaction::commit();
  };
  // When the open folder would end up empty, the close notification goes out first and the change
  // follows 0.75 seconds later; otherwise the change runs before this method returns.
  if (empties) {
    env_.notificationCenter.post(GridNotification::springCloseFolder);
    env_.mainQueue.after(0.75, std::move(change));
  } else {
    change();
  }
}

QList<AppInfo> takeLauncherListDrag(const std::optional<Folder>& folder) {
  std::optional<AppInfo>& app = launcherListDragApp();
  QList<AppInfo>& others = launcherListDragOthers();
  if (!app) return {};
  // Copied before the reset below, since both names refer to the shared drag state. That state is
  // cleared even if the filter rejects every record, so a second call returns an empty list.
  QList<AppInfo> all{*app};
  all.append(others);
  QList<AppInfo> kept;
  for (const AppInfo& item : all) {
    if (launcherListCanAddToFolder(item, folder)) kept.append(item);
  }
  app.reset();
  others.clear();
  return kept;
}

// The scheduled steps carry a copy of the transfers (references and the undo step), never the object.
void LauncherListTransfers::scheduleFolderTransfer(const QList<AppInfo>& apps, LauncherListTransferAction action) {
  env_.mainQueue.async([self = *this, apps, action = std::move(action)]() mutable { self.performFolderTransfer(apps, action); });
}

bool LauncherListTransfers::dropDragOnFolder(const Folder& folder) {
  const QList<AppInfo> taken = takeLauncherListDrag(folder);
  if (taken.isEmpty()) return false;
  const QUuid id = folder.id;
  scheduleFolderTransfer(taken, [self = *this, taken, id]() mutable { self.moveAppsIntoFolder(taken, id); });
  return true;
}

bool LauncherListTransfers::removeDragFromFolder(const Folder& folder) {
  QSet<QString> paths;
  for (const AppInfo& app : folder.apps) paths.insert(app.path);
  QList<AppInfo> kept;
  // Taken with no folder, because the duplicate test would reject exactly the records that are to
  // leave. The path check then keeps only those this folder holds.
  for (const AppInfo& app : takeLauncherListDrag(std::nullopt)) {
    if (paths.contains(app.path)) kept.append(app);
  }
  if (kept.isEmpty()) return false;
  const QUuid id = folder.id;
  scheduleFolderTransfer(kept, [self = *this, kept, id]() mutable { self.removeAppsFromFolder(kept, id); });
  return true;
}

// --- LauncherHeaderDropZone

LauncherHeaderDropZone::LauncherHeaderDropZone(std::shared_ptr<LauncherListTransfers> transfers)
    : transfers_(std::move(transfers)) {
  registerForDraggedTypes({kit::PasteboardType::fileURL, kit::PasteboardType::string, kit::PasteboardType::url});
}

// Only the controller's own session counts (another program's drag, or one of this program that
// the controller did not begin, never does), and only while a folder is open.
bool LauncherHeaderDropZone::takesDrag(const kit::DraggingInfo& info) const {
  return info.isFromThisProcess && transfers_->dockDrag().isSessionActive() &&
         transfers_->catalogue().currentlyOpenFolder().has_value();
}

kit::View* LauncherHeaderDropZone::hitTest(QPointF point) {
  // Outside a drag session the zone claims no point, so it doesn't intercept ordinary clicks.
  if (!transfers_->dockDrag().isSessionActive()) return nullptr;
  return kit::View::hitTest(point);
}

int LauncherHeaderDropZone::draggingEntered(const kit::DraggingInfo& info) {
  return takesDrag(info) ? kit::DragOperation::move : kit::DragOperation::none;
}

int LauncherHeaderDropZone::draggingUpdated(const kit::DraggingInfo& info) { return draggingEntered(info); }

bool LauncherHeaderDropZone::performDragOperation(const kit::DraggingInfo& info) {
  if (!takesDrag(info)) return false;
  AppManager& catalogue = transfers_->catalogue();
  // The open folder is known to exist after the check above; its id is used to fetch the
  // catalogue's current record, which may be gone.
  const std::optional<Folder> folder = AppManager::findFolder(catalogue.currentlyOpenFolder()->id, catalogue.folders());
  if (!folder) return false;
  return transfers_->removeDragFromFolder(*folder);
}
