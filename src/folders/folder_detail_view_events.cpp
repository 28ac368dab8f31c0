// What the open folder does with the notifications, catalogue and settings changes and its own
// disappearance that its body subscribes to, and the small actions that end a close.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "grid/grid_notifications.h"
#include "grid/launchpad_pager.h"
#include "kit/application.h"
#include "kit/notification_center.h"
#include "settings/settings_manager.h"

#include <algorithm>

void FolderDetailView::mirrorDragDropMode(bool active) {
  isDragDropModeActive = active;
  update();
}

void FolderDetailView::handleClassicOpenReleased() {
  if (!waitsForTap || usesLayerZoom || isVisible || isClosing) return;
  waitsForTap = false;
  isVisible = true;
  scheduleOpeningStages(0.41, 0.51);
  scheduleQueuedOpenStep();
  update();
}

void FolderDetailView::handleOpenAnimationFinished() {
  if (!usesLayerZoom || isVisible || isClosing) return;
  isVisible = true;
  scheduleOpeningStages(0.12, 0.22);
  scheduleQueuedOpenStep();
  update();
}

void FolderDetailView::handleDisappear() {
  isVisible = false;
  removeInputMonitors();
  if (services().endFolderOverlayDrag) services().endFolderOverlayDrag();
  // The drag-out rectangles of a folder that is gone must not catch a drag any more.
  if (services().resetDragOutGeometry) services().resetDragOutGeometry();
}

void FolderDetailView::removeInputMonitors() {
  for (std::optional<kit::MonitorToken>* monitor : {&eventMonitor, &keyboardEventMonitor}) {
    if (*monitor) kit::application().removeMonitor(**monitor);
    monitor->reset();
  }
  removeFolderNameClickMonitor();
  scrollInput.resetWheelBurst();
  // A newer folder view may host the pager by now: only this view's own hosting ends.
  if (folderPager().host() && folderPager().hostToken() == launchpadPagerToken) folderPager().setHost(std::nullopt);
  selectedAppIndex.reset();
  isKeyboardNavigationActive = false;
  animatingAppIndex.reset();
}

void FolderDetailView::handleFoldersChanged() {
  // The view's own change of the folders (a rename) is already shown.
  if (ignoreNextFoldersUpdate) {
    ignoreNextFoldersUpdate = false;
    return;
  }
  refreshPages();
  update();
}

void FolderDetailView::handleOpenFolderChanged() {
  const std::optional<Folder>& open = appManager().currentlyOpenFolder();
  if (!open || open->id != folder.id) return;
  const QList<AppInfo> visible = appManager().visibleAppsInFolder(folder.id);
  const bool same = std::equal(visible.cbegin(), visible.cend(), cachedFolderApps.cbegin(), cachedFolderApps.cend(),
                               [](const AppInfo& a, const AppInfo& b) { return a.id == b.id; });
  if (same) return;
  refreshPages();
  update();
}

void FolderDetailView::handleBoxPositionChanged() {
  if (lastFolderKeepZoneLayout.width() > 1) publishKeepZone(lastFolderKeepZoneLayout);
  if (lastFolderBoxLayoutFrame.width() > 1) {
    folderBoxFrame = lastFolderBoxLayoutFrame.translated(0, settings().normalModeFolderBoxOffset());
    update();
  }
}

void FolderDetailView::handleBoxHeightChanged() {
  if (lastFolderKeepZoneLayout.width() > 1) publishKeepZone(lastFolderKeepZoneLayout);
}

void FolderDetailView::withUserInfoInt(const kit::Notification& notification, const QString& key,
                                       const std::function<void(int)>& action) {
  const QVariant value = notification.userInfo.value(key);
  const int type = value.typeId();
  if (type != QMetaType::Int && type != QMetaType::LongLong) return;
  action(value.toInt());
}

void FolderDetailView::handleSpringClose() {
  if (settings().compactMode()) return;
  closeFolder();
}

void FolderDetailView::handleBackgroundTap() {
  if (settings().compactMode()) return;
  // The first tap only ends an application's rename; the next closes.
  if (appManager().renamingAppId) {
    appManager().endRenaming();
    return;
  }
  closeFolder();
}

void FolderDetailView::handleResetAppButtonState() {
  selectedAppIndex.reset();
  isKeyboardNavigationActive = false;
  animatingAppIndex.reset();
  folderPager().resetMotion(true);
  update();
}

void FolderDetailView::handleWindowShown() {
  if (FolderZoomTransition* zoom = usesLayerZoom ? zoomTransition() : nullptr) {
    const FolderZoomTransition::Phase phase = zoom->phase();
    if (phase == FolderZoomTransition::Phase::idle || phase == FolderZoomTransition::Phase::open) {
      zoom->showOpenWithoutAnimation();
    }
  }
  // The window comes back with the folder at rest, whatever staging was still pending.
  isClosing = false;
  isVisible = true;
  deferHeavyFolderIconWork = false;
  intelGridRevealOpacity = 1;
  renderFolderGridContent = true;
  allowAdjacentPagesDuringPaging = true;
  suppressInitialGridAnimations = true;
  update();
  nextTurn([this] {
    suppressInitialGridAnimations = false;
    update();
  });
}

// --- The end of a close

void FolderDetailView::markClosing() { isClosing = true; }

void FolderDetailView::postCloseAnimationStarted() {
  notificationCenter().post(GridNotification::folderCloseAnimationStarted);
}

void FolderDetailView::finishClose() {
  // The owner removes this view from its tree while `onClose` runs.
  const kit::ViewPtr keep = shared_from_this();
  appManager().setCurrentlyOpenFolder(std::nullopt);
  if (onClose) onClose();
}

std::function<void()> FolderDetailView::makeFinishCloseOnce() {
  auto done = std::make_shared<bool>(false);
  std::weak_ptr<kit::View> weak = weak_from_this();
  return [weak, done] {
    if (*done) return;
    *done = true;
    if (const auto self = weak.lock()) static_cast<FolderDetailView*>(self.get())->finishClose();
  };
}
