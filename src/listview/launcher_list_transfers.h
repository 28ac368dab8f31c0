#pragma once
// Moving records dragged out of the launcher-style list into a folder or out of the open one:
// taking them from the list drag that carries them until they land, the test whether a record may
// join a folder, the two catalogue operations, and the wrapper that runs one as a single
// animated undo step (closing the open folder first when it would be emptied). Also the two
// drop targets that take the list drag: a folder chip of the folders bar and the launcher
// header's drop zone. Main thread only.

#include "catalogue/app_info.h"
#include "dock/launcher_list_drag.h"
#include "kit/view.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class AppManager;
class DockDragController;

namespace kit {
class MainQueue;
class NotificationCenter;
struct DraggingInfo;
}  // namespace kit

// What the transfers act on; null entries take the shared objects.
struct LauncherListTransferEnvironment {
  AppManager* catalogue = nullptr;
  // One undo step before a change (empty: the shared undo history's).
  std::function<void()> beginUndoChange;
  kit::MainQueue* mainQueue = nullptr;
  kit::NotificationCenter* notificationCenter = nullptr;
  // The controller whose sessions carry list drags (none: the shared one).
  DockDragController* dockDrag = nullptr;

  AppManager& appManager() const;
};
LauncherListTransferEnvironment& launcherListTransferEnvironment();

using LauncherListTransferAction = std::function<void()>;

// Posted (without a sender) on the transfers' centre as a transfer begins, before anything moves:
// the multi-selection clears on it.
inline const QString kLauncherListTransferWillBegin = QStringLiteral("LauncherListTransferWillBegin");

bool launcherListCanAddToFolder(const AppInfo& app, const std::optional<Folder>& folder);
void moveLauncherListAppsIntoFolder(const QList<AppInfo>& apps, const QUuid& folderId);
void removeLauncherListAppsFromFolder(const QList<AppInfo>& apps, const QUuid& folderId);
// Posts kLauncherListTransferWillBegin and runs `action` as one undo step animated over 0.3 s; when the
// open folder would be emptied, posts "springCloseFolder" and runs it 0.75 s later.
void performLauncherListFolderTransfer(const QList<AppInfo>& apps, LauncherListTransferAction action);

// Takes and clears the list drag, keeping the records `folder` (or any folder) may take.
QList<AppInfo> takeLauncherListDrag(const std::optional<Folder>& folder);
void scheduleLauncherListFolderTransfer(const QList<AppInfo>& apps, LauncherListTransferAction action);
// A folder chip's drop: true when it took the list drag (false: the caller handles the drop).
bool dropLauncherListDragOnFolder(const Folder& folder);
// The header's drop while `folder` is open: its records go back onto the grid.
bool removeLauncherListDragFromFolder(const Folder& folder);

// The drop zone over the launcher header: it exists for the Dock-drag controller's sessions only
// (hit testing passes every click through while none runs) and takes them only while a folder is
// open.
class LauncherHeaderDropZone : public kit::View {
 public:
  LauncherHeaderDropZone();
  kit::View* hitTest(QPointF point) override;
  int draggingEntered(const kit::DraggingInfo& info) override;
  int draggingUpdated(const kit::DraggingInfo& info) override;
  bool performDragOperation(const kit::DraggingInfo& info) override;
};
