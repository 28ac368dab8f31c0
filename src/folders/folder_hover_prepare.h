#pragma once
// Prepares a folder's opening while the pointer rests on its tile: after 0.1 s on a folder tile
// of the full-screen grid it posts "prepareFolder" (with "hover"), and withdraws it with
// "cancelPreparedFolder" as soon as the pointer leaves, the window stops being key or the user
// does anything else. One shared instance, main thread only.

#include "kit/event.h"
#include "kit/event_monitor.h"
#include "kit/main_queue.h"
#include "kit/notification_center.h"

#include <QMetaObject>
#include <QPointF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Window;
}

class FolderHoverPrepare {
 public:
  // What the hover reads of the program; an empty member takes the program's own answer (the
  // shared settings, catalogue, selection and folder tile frames), or an idle one where the
  // subsystem is elsewhere (drag-and-drop mode, the gesture presenter).
  struct Environment {
    std::function<bool()> compactMode;
    std::function<bool()> launchpadStyleFolderAnimation;
    std::function<bool(const kit::Window&)> isLauncherMainWindow;
    std::function<bool()> isPresenterBusy;  // a gesture session or landing of the window presenter
    std::function<bool()> isDragDropModeActive;
    std::function<bool()> isFolderOpen;
    std::function<bool()> hasSelection;
    std::function<std::optional<QUuid>(QPointF)> folderAt;  // window coordinates
    std::function<kit::Window*()> findLauncherMainWindow;
    // Calls `changed` whenever the open folder changes (none: no re-check after a close).
    std::function<QMetaObject::Connection(std::function<void()> changed)> observeOpenFolder;
  };

  static FolderHoverPrepare& shared();
  explicit FolderHoverPrepare(Environment environment = {});
  ~FolderHoverPrepare();
  FolderHoverPrepare(const FolderHoverPrepare&) = delete;
  FolderHoverPrepare& operator=(const FolderHoverPrepare&) = delete;

  Environment& environment() { return env_; }
  bool isStarted() const { return monitor_.has_value(); }
  const std::optional<QUuid>& hoveredFolderId() const { return hoveredFolderId_; }
  const std::optional<QUuid>& preparedFolderId() const { return preparedFolderId_; }

  // Installs the monitor, the observers and the open-folder subscription once.
  void start();
  // The monitor's handler: moves with a window evaluate it, every other event cancels. The event
  // is always delivered unchanged.
  kit::Event handleEvent(const kit::Event& event);
  void evaluate(kit::Window& window);
  void cancelHover();
  // "showFolder": back to idle without withdrawing anything.
  void resetHover();
  bool isEligible(const kit::Window& window) const;

 private:
  std::optional<QUuid> folderUnderPointer(const kit::Window& window) const;
  void fireDwell(const QUuid& folderId, kit::Window* window);
  void cancelDwell();
  void folderOpenChanged();

  Environment env_;
  std::optional<kit::MonitorToken> monitor_;
  std::optional<QUuid> hoveredFolderId_;
  std::optional<kit::TimerId> dwellWork_;
  std::optional<QUuid> preparedFolderId_;
  std::optional<kit::ObserverToken> resignObserver_;
  std::optional<kit::ObserverToken> showFolderObserver_;
  QMetaObject::Connection folderConnection_;
  std::optional<bool> noFolderOpen_;  // the last value seen; the first is not acted on
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
