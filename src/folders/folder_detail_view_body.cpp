// The open folder's body: an overlay over the whole grid holding the box presentation, and the
// fixed, ordered set of subscriptions through which settings, the catalogue, drags, the window
// and the rest of the program reach an open folder. They start when the grid puts the view in
// its window and end when it takes it out; change subscriptions fire on changes only.

#include "catalogue/app_manager.h"
#include "folders/folder_detail_view.h"
#include "grid/grid_notifications.h"
#include "kit/backend.h"
#include "kit/notification_center.h"
#include "kit/transaction.h"
#include "layout/app_grid_page_store.h"
#include "settings/settings_manager.h"

#include <QObject>

void FolderDetailView::viewDidMoveToWindow() {
  if (window() && !inWindow_) {
    inWindow_ = true;
    if (!boxPresentation_) {
      boxPresentation_ = makeBoxPresentation();
      addSubview(boxPresentation_);
      setNeedsLayout();
    }
    subscribe();
    handleAppear();
  } else if (!window() && inWindow_) {
    inWindow_ = false;
    handleDisappear();
    subscriptions_.clear();
  }
}

void FolderDetailView::subscribe() {
  subscriptions_.clear();
  kit::NotificationCenter* center = &notificationCenter();
  const auto notification = [this, center](const QString& name, std::function<void(const kit::Notification&)> handler) {
    const kit::ObserverToken token = center->addObserver(name, std::move(handler));
    subscriptions_.emplace_back([center, token] {
      if (kit::hasBackend()) center->removeObserver(token);
    });
  };
  const auto connection = [this](QMetaObject::Connection c) {
    subscriptions_.emplace_back([c] { QObject::disconnect(c); });
  };
  // A setting's change, not every assignment of it.
  const auto settingChange = [this, &connection](QLatin1String name, auto read, std::function<void()> handler) {
    auto last = std::make_shared<decltype(read(settings()))>(read(settings()));
    connection(settings().observe({name}, &settings(), [this, read, last, handler = std::move(handler)] {
      const auto now = read(settings());
      if (now == *last) return;
      *last = now;
      handler();
    }));
  };
  const auto refresh = [this] {
    refreshPages();
    update();
  };

  // 1. Drag-and-drop mode.
  if (services().observeDragDropMode) {
    subscriptions_.emplace_back(services().observeDragDropMode([this](bool active) { mirrorDragDropMode(active); }));
  }
  // 2, 3. The two ends of an opening's wait.
  notification(GridNotification::classicFolderOpenReleased,
               [this](const kit::Notification&) { handleClassicOpenReleased(); });
  notification(GridNotification::folderOpenAnimationFinished,
               [this](const kit::Notification&) { handleOpenAnimationFinished(); });
  // 4, 5. The box frame and the overlay bounds: compared in update().
  observedBoxFrame_ = folderBoxFrame;
  observedOverlayBounds_ = overlayBounds;
  // 6, 7. Appearance and disappearance: viewDidMoveToWindow.
  // 8, 9. The catalogue's folders and its open folder.
  connection(QObject::connect(&appManager(), &AppManager::foldersChanged, [this] { handleFoldersChanged(); }));
  connection(
      QObject::connect(&appManager(), &AppManager::currentlyOpenFolderChanged, [this] { handleOpenFolderChanged(); }));
  // 10 to 13. Settings.
  settingChange(SettingName::normalModeRows, [](const SettingsManager& s) { return s.normalModeRows(); }, refresh);
  settingChange(SettingName::compactMode, [](const SettingsManager& s) { return s.compactMode(); }, refresh);
  settingChange(SettingName::normalModeFolderBoxPositionPercent,
                [](const SettingsManager& s) { return s.normalModeFolderBoxPositionPercent(); },
                [this] { handleBoxPositionChanged(); });
  settingChange(SettingName::normalModeFolderBoxHeightPercent,
                [](const SettingsManager& s) { return s.normalModeFolderBoxHeightPercent(); },
                [this] { handleBoxHeightChanged(); });
  // 14, 15. Drags held at the box edge, and drags that landed.
  notification(GridNotification::folderDragEdgeSwitch, [this](const kit::Notification& n) {
    withUserInfoInt(n, GridUserInfoKey::targetPage, [this](int page) { handleDragEdgeSwitch(page); });
  });
  notification(GridNotification::folderDragLanded, [this](const kit::Notification& n) {
    withUserInfoInt(n, GridUserInfoKey::page, [this](int page) { setPageWithoutAnimation(page); });
  });
  // 16, 17. Close requests.
  notification(GridNotification::springCloseFolder, [this](const kit::Notification&) { handleSpringClose(); });
  notification(GridNotification::folderBackgroundTap, [this](const kit::Notification&) { handleBackgroundTap(); });
  // 18. The page store.
  notification(AppGridPageStore::didChangeNotification, [refresh](const kit::Notification&) { refresh(); });
  // 19. The end of a drag of the folder's tiles.
  // The manager calls copies of its observers: what was last seen lives outside them.
  auto wasDragging = std::make_shared<bool>(folderDragManager.isDragging());
  const int dragToken = folderDragManager.observe([this, wasDragging] {
    const bool dragging = folderDragManager.isDragging();
    if (dragging == *wasDragging) return;
    *wasDragging = dragging;
    if (!dragging) settlePageAfterDrag();
  });
  subscriptions_.emplace_back([this, dragToken] { folderDragManager.removeObserver(dragToken); });
  // 20. The window was hidden.
  notification(GridNotification::resetAppButtonState,
               [this](const kit::Notification&) { handleResetAppButtonState(); });
  // 21. The preloading of neighbouring pages hears of changes from the first update on.
  preloadHooks = FolderLaunchpadPreloadHooks();
  preloadHooks.onChange = [this](FolderLaunchpadPreloadHooks::Change change) { handlePreloadChange(change); };
  subscriptions_.emplace_back([this] { preloadHooks = FolderLaunchpadPreloadHooks(); });
  // 22. The window shows again.
  notification(GridNotification::windowShown, [this](const kit::Notification&) { handleWindowShown(); });
}

void FolderDetailView::compareObservedValues() {
  if (!inWindow_) return;
  if (folderBoxFrame != observedBoxFrame_) {
    observedBoxFrame_ = folderBoxFrame;
    scheduleOpenStart();
    publishFirstClickBoxFrame();
  }
  if (overlayBounds != observedOverlayBounds_) {
    observedOverlayBounds_ = overlayBounds;
    scheduleOpenStart();
  }
}

void FolderDetailView::update() {
  compareObservedValues();
  if (inWindow_) preloadHooks.observe(allowAdjacentPagesDuringPaging, currentPage, isClosing);
  if (boxPresentation_) boxPresentation_->update();
}

kit::View* FolderDetailView::hitTest(QPointF point) {
  kit::View* hit = kit::View::hitTest(point);
  return hit == this ? nullptr : hit;
}

void FolderDetailView::layout() {
  if (!boxPresentation_) return;
  kit::Transaction::withoutActions([this] { boxPresentation_->setFrame(bounds()); });
  // The presentation reports the box frame and the overlay bounds from its layout: they are
  // known, and compared, once it has run.
  boxPresentation_->layoutSubtreeIfNeeded();
  compareObservedValues();
}
