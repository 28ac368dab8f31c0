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
#include <memory>
#include <optional>

class AppManager;
class DockDragController;

namespace kit {
class MainQueue;
class NotificationCenter;
struct DraggingInfo;
}  // namespace kit

// Posted (without a sender) on the transfers' centre as a transfer begins, before anything moves:
// the multi-selection clears on it.
inline const QString kLauncherListTransferWillBegin = QStringLiteral("LauncherListTransferWillBegin");

bool launcherListCanAddToFolder(const AppInfo& app, const std::optional<Folder>& folder);

using LauncherListTransferAction = std::function<void()>;

// The transfers over one catalogue; the composition root makes the program's and hands it to the
// drop targets that take the list drag.
class LauncherListTransfers {
 public:
  struct Environment {
    AppManager& catalogue;
    std::function<void()> beginUndoChange;  // one undo step before a change
    kit::MainQueue& mainQueue;
    kit::NotificationCenter& notificationCenter;
    DockDragController& dockDrag;  // the controller whose sessions carry list drags
  };

  explicit LauncherListTransfers(Environment environment) : env_(std::move(environment)) {}

  AppManager& catalogue() const { return env_.catalogue; }
  DockDragController& dockDrag() const { return env_.dockDrag; }

  void moveAppsIntoFolder(const QList<AppInfo>& apps, const QUuid& folderId);
  void removeAppsFromFolder(const QList<AppInfo>& apps, const QUuid& folderId);
  // Posts kLauncherListTransferWillBegin and runs `action` as one undo step animated over 0.3 s;
  // when the open folder would be emptied, posts "springCloseFolder" and runs it 0.75 s later.
  void performFolderTransfer(const QList<AppInfo>& apps, LauncherListTransferAction action);
  void scheduleFolderTransfer(const QList<AppInfo>& apps, LauncherListTransferAction action);
  // A folder chip's drop: true when it took the list drag (false: the caller handles the drop).
  bool dropDragOnFolder(const Folder& folder);
  // The header's drop while `folder` is open: its records go back onto the grid.
  bool removeDragFromFolder(const Folder& folder);

 private:
  Environment env_;
};

// Takes and clears the list drag, keeping the records `folder` (or any folder) may take.
QList<AppInfo> takeLauncherListDrag(const std::optional<Folder>& folder);

// The drop zone over the launcher header: it exists for the Dock-drag controller's sessions only
// (hit testing passes every click through while none runs) and takes them only while a folder is
// open.
class LauncherHeaderDropZone : public kit::View {
 public:
  explicit LauncherHeaderDropZone(std::shared_ptr<LauncherListTransfers> transfers);
  kit::View* hitTest(QPointF point) override;
  int draggingEntered(const kit::DraggingInfo& info) override;
  int draggingUpdated(const kit::DraggingInfo& info) override;
  bool performDragOperation(const kit::DraggingInfo& info) override;

 private:
  bool takesDrag(const kit::DraggingInfo& info) const;
  std::shared_ptr<LauncherListTransfers> transfers_;
};
