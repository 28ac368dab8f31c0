/*
 * Shows a tab picker above the content of one tab and opens folder sheets on request. A tab change
 * runs through selectTab, which updates the picker, stores the choice and has showTab build a new
 * view in place of the old one. Entering a window starts the observers and then handles a folder
 * or app given at construction; leaving the window or destruction stops the observers.
 */
#include "settingsui/settings_root_view.h"

#include "catalogue/app_manager.h"
#include "kit/backend.h"
#include "kit/localized.h"
#include "kit/notification_center.h"
#include "kit/window.h"
#include "settings/settings_helpers.h"
#include "settings/settings_manager.h"
#include "settingsui/apps_list_icon_cache.h"
#include "settingsui/apps_tab_view.h"
#include "settingsui/folder_sheets.h"
#include "settingsui/folders_tab_view.h"
#include "settingsui/settings_buttons.h"

namespace {

QStringList tabTitles() {
  return {kit::localized("SettingsTabs", "Apps", "Settings tab"), kit::localized("SettingsTabs", "Folders", "Settings tab"),
          kit::localized("SettingsTabs", "Options", "Settings tab")};
}

}  // namespace

// The starting tab is worked out from the members, since the parameters have been moved from by
// then. Those members must therefore be declared before selectedTab_.
SettingsRootView::SettingsRootView(SettingsTabContext context, std::optional<Folder> folderToEdit,
                                   std::optional<AppInfo> appForNewFolder)
    : context_(std::move(context)),
      folderToEdit_(std::move(folderToEdit)),
      appForNewFolder_(std::move(appForNewFolder)),
      selectedTab_(folderToEdit_ || appForNewFolder_ ? folders : context_.settings.settingsSelectedTab()) {
  // A stored index above 2 marks the third segment, which matches showTab, where the default case
  // builds the options tab.
  picker_ = kit::View::make<SegmentedPicker>(tabTitles(), std::min(selectedTab_, 2));
  picker_->onChange = [this](int index) { selectTab(index); };
  addSubview(picker_);
  showTab();
  setNeedsDisplay();
}

SettingsRootView::~SettingsRootView() { stopObserving(); }

void SettingsRootView::selectTab(int index) {
  if (index == selectedTab_) return;
  const int old = selectedTab_;
  selectedTab_ = index;
  picker_->setSelectedIndex(std::min(index, 2));
  // Goes out before showTab runs, while the folders view is still in place.
  if (old == folders && index != folders) kit::notificationCenter().post(aiSortingCancelRequestedNotification);
  context_.settings.setSettingsSelectedTab(index);
  showTab();
}

void SettingsRootView::showTab() {
  if (tab_) tab_->removeFromSuperview();
  switch (selectedTab_) {
    case apps: tab_ = std::make_shared<AppsTabView>(context_); break;
    case folders: tab_ = std::make_shared<FoldersTabView>(context_); break;
    default: tab_ = makeOptionsTab(context_); break;
  }
  if (!tab_) tab_ = std::make_shared<kit::View>();
  addSubview(tab_);
  setNeedsLayout();
  layoutSubtreeIfNeeded();
}

void SettingsRootView::layout() {
  const double w = bounds().width();
  picker_->setFrame(QRectF(std::round((w - pickerWidth) / 2), (headerHeight - 24) / 2, pickerWidth, 24));
  if (tab_) tab_->setFrame(QRectF(0, headerHeight + 1, w, std::max(0.0, bounds().height() - headerHeight - 1)));
}

void SettingsRootView::draw(QPainter& painter) {
  const kit::ControlStyle style = kit::ControlStyle::current();
  painter.fillRect(bounds(), style.listBackground());
  painter.fillRect(QRectF(0, headerHeight, bounds().width(), 1), style.separator());
}

void SettingsRootView::viewDidMoveToWindow() {
  if (window()) {
    observeFolderRequests();
    wasShown();
  } else {
    stopObserving();
  }
}

void SettingsRootView::wasShown() {
  QList<QImage> icons;
  for (const AppInfo& app : context_.appManager.allAppsIncludingHidden()) icons << app.icon;
  context_.iconCache.prefetch(icons);
  if (folderToEdit_) {
    switchToFoldersForRequest();
    if (context_.sheets.presentEditFolderSheet) {
      // The builder captures copies and not `this`, so it does not depend on this view still
      // existing when it is called.
      const SettingsTabContext context = context_;
      const Folder folder = *folderToEdit_;
      context_.sheets.presentEditFolderSheet(
          [context, folder](std::function<void()> dismiss) { return makeEditFolderSheet(context, folder, std::move(dismiss)); });
    }
  }
  if (appForNewFolder_) {
    switchToFoldersForRequest();
    if (context_.sheets.presentCreateFolderSheet) {
      const SettingsTabContext context = context_;
      const AppInfo app = *appForNewFolder_;
      context_.sheets.presentCreateFolderSheet(
          [context, app](std::function<void()> dismiss) { return makeCreateFolderSheet(context, app, std::move(dismiss)); });
    }
  }
}

void SettingsRootView::switchToFoldersForRequest() {
  if (selectedTab_ != folders) {
    selectTab(folders);
  } else {
    // selectTab would return early here without storing anything. A view opened for a folder or
    // app starts on this tab without having stored it, so the choice is written directly.
    context_.settings.setSettingsSelectedTab(folders);
  }
}

void SettingsRootView::observeFolderRequests() {
  if (!observers_.empty()) return;
  auto& center = kit::notificationCenter();
  std::weak_ptr<kit::View> weak = weak_from_this();
  auto handler = [this, weak](const QString& key, QMetaType type) {
    return [this, weak, key, type](const kit::Notification& n) {
      if (weak.expired()) return;
      // A missing key yields an invalid QVariant, whose type does not match either, so such a
      // notification is ignored.
      if (n.userInfo.value(key).metaType() != type) return;
      switchToFoldersForRequest();
    };
  };
  observers_.push_back(center.addObserver(QStringLiteral("triggerFolderEdit"), handler(QStringLiteral("folder"), QMetaType::fromType<Folder>())));
  observers_.push_back(
      center.addObserver(QStringLiteral("triggerNewFolderCreation"), handler(QStringLiteral("app"), QMetaType::fromType<AppInfo>())));
}

void SettingsRootView::stopObserving() {
  // Without a backend the notification centre is not touched, which matters when the destructor
  // runs late. Clearing the tokens makes a second call harmless and lets observeFolderRequests
  // register again.
  if (!kit::hasBackend()) return;
  for (quint64 token : observers_) kit::notificationCenter().removeObserver(token);
  observers_.clear();
}
